/*
 * Brings the local wallpaper catalogue in line with the service's. On resInfoUpdate, own-content
 * styles and game video groups whose min_version rose each get an UpdateTask, the feedback address
 * and the theme state file are written at once, and a new signed player package is downloaded,
 * checked on a private copy, unpacked into a staging folder and swapped in. Every branch ends in
 * finishCheck, which acts only once taskMap is empty and no player install is pending, then adopts
 * the online catalogue through resDataUpdateFinish or only refreshes the pages. Signals of the
 * shared download and extractor instances are filtered by playerGroupId and extracting.
 */
#include "updateresources.h"

#include "config/settingconfig.h"
#include "download/downloadmanager.h"
#include "download/md5checkworker.h"
#include "download/taskmodel.h"
#include "report/reporter.h"
#include "uncompress/uncompressmanager.h"
#include "update/datacenter.h"
#include "update/packagesignature.h"
#include "update/updatetask.h"
#include "update/verifiedpackage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {

constexpr auto SourcePath = "update/updateresources.cpp";

QJsonObject dataOf(const QJsonDocument &doc)
{
    // A missing or non-object "data" gives an empty object, so every reader below sees empty
    // values instead of failing.
    return doc.object().value(QLatin1String("data")).toObject();
}

QJsonObject sweetConfOf(const QJsonDocument &doc)
{
    return dataOf(doc).value(QLatin1String("sweet_conf")).toObject();
}

QJsonObject groupVideosOf(const QJsonDocument &doc)
{
    return dataOf(doc).value(QLatin1String("group_videos")).toObject();
}

QString fileNameOf(const QJsonObject &video)
{
    // The last path segment of the video URL: one ending in /clips/sea.mp4 gives sea.mp4, the name
    // looked for on disk.
    return QUrl(video.value(QLatin1String("video")).toString()).fileName();
}

// 32 hexadecimal digits: anything else cannot verify a download.
bool isMd5(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return pattern.match(text).hasMatch();
}

bool sameMd5(const QString &a, const QString &b)
{
    // An empty first value never matches, even against an empty second one.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where the player package is downloaded and unpacked, apart from the
// player's own files so that nothing in the package can reach them.
QString packageDir()
{
    // The download folder and the staging folder below both live under the player's folder, beside
    // its dist.
    return SettingConfig::instance()->playerPath(QStringLiteral("package"));
}

QString stagingDir()
{
    return SettingConfig::instance()->playerPath(QStringLiteral("package_unpacked"));
}

} // namespace

UpdateResources::UpdateResources(QObject *parent)
    : QObject(parent)
{
    DataCenter *center = DataCenter::instance();
    connect(this, &UpdateResources::resDataUpdateFinish, center, &DataCenter::onResDataUpdateFinish);
    connect(this, &UpdateResources::playerRefresh, center, &DataCenter::htmlPageRefresh);
    connect(center, &DataCenter::resInfoUpdate, this, &UpdateResources::onCheckResUpdate);
    connect(center, &DataCenter::resInfoAdopted, this, &UpdateResources::onCatalogueAdopted);

    DownloadManager *downloads = DownloadManager::instance();
    connect(downloads, &DownloadManager::finish, this, &UpdateResources::onDownloadFinish);
    connect(downloads, &DownloadManager::error, this, &UpdateResources::onDownloadError);

    UncompressManager *unzip = UncompressManager::instance();
    connect(unzip, &UncompressManager::unzipFinished, this, &UpdateResources::onUnzipFinish);
    connect(unzip, &UncompressManager::unzipError, this, &UpdateResources::onUnzipError);
    connect(unzip, &QThread::finished, this, &UpdateResources::onUnzipThreadFinished);
}

UpdateResources::~UpdateResources()
{
    // The extractor may still read the private copy.
    if (extracting)
        UncompressManager::instance()->wait();
    // Only while the manager instance still exists; a player download still in progress is dropped
    // with this object.
    if (playerGroupId != -1 && DownloadManager::instance())
        DownloadManager::instance()->removeGroup(playerGroupId);
}

// Gives 1 when second is newer, -1 when first is newer, 0 when equal or when only trailing parts
// differ, and -2 when a compared part is not a decimal number: ("1.2","1.10") gives 1,
// ("1.2.0","1.2") gives 0, and an empty local version against "1.0" gives -2, since "" does not
// parse.
int UpdateResources::compareVersion(const QString &first, const QString &second)
{
    if (first == second)
        return 0;
    const QStringList firstParts = first.split(QLatin1Char('.'));
    const QStringList secondParts = second.split(QLatin1Char('.'));
    const int common = qMin(firstParts.size(), secondParts.size());
    for (int i = 0; i < common; ++i) {
        bool firstOk = false;
        bool secondOk = false;
        const int a = firstParts.at(i).toInt(&firstOk, 10);
        const int b = secondParts.at(i).toInt(&secondOk, 10);
        if (!firstOk || !secondOk)
            return -2;
        if (a != b)
            return a < b ? 1 : -1;
    }
    return 0;
}

void UpdateResources::onCheckResUpdate(QJsonDocument localJsonDoc, QJsonDocument onLineJsonDoc)
{
    // One check at a time: later ones wait for the next timer tick.
    if (!taskMap.isEmpty() || isPlayerPending())
        return;
    // Every per-check flag is reset before the four checks, which fill taskMap and may start the
    // player download.
    dataChanged = false;
    newData = onLineJsonDoc;
    tasksRan = false;
    lastTaskFinished = false;
    playerInstalled = false;

    checkVeskUpdate(localJsonDoc, onLineJsonDoc);
    checkGameUpdate(localJsonDoc, onLineJsonDoc);
    applyWebConf(onLineJsonDoc);
    checkPlayerUpdate(onLineJsonDoc);

    qDebug().noquote() << QStringLiteral(
                              "resource check: own content %1 -> %2, game videos %3 -> %4, %5 download group(s)")
                              .arg(sweetConfOf(localJsonDoc).value(QLatin1String("min_version")).toString(),
                                   sweetConfOf(onLineJsonDoc).value(QLatin1String("min_version")).toString(),
                                   groupVideosOf(localJsonDoc).value(QLatin1String("min_version")).toString(),
                                   groupVideosOf(onLineJsonDoc).value(QLatin1String("min_version")).toString())
                              .arg(taskMap.size());
    if (!taskMap.isEmpty()) {
        tasksRan = true;
        // Copied first: a task may end (and leave the map) while starting.
        const QList<UpdateTask *> tasks = taskMap.values();
        for (UpdateTask *task : tasks) {
            connect(task, &UpdateTask::taskUpdateFinish, this, &UpdateResources::onTaskFinish);
            connect(task, &UpdateTask::taskUpdateError, this, &UpdateResources::onTaskError);
        }
        for (UpdateTask *task : tasks)
            task->start();
        // Wallpapers may start from the present catalogue without waiting for the downloads.
        emit canInitWallpaper();
        return;
    }
    // With a player download running, endPlayerInstall calls finishCheck instead.
    if (!isPlayerPending())
        finishCheck();
    emit canInitWallpaper();
}

void UpdateResources::writeStateConfig(const QJsonObject &onlineSweetConf)
{
    SettingConfig *config = SettingConfig::instance();
    // The state file holds only the online triple_list.
    const QJsonObject state{
        {QStringLiteral("triple_list"), onlineSweetConf.value(QLatin1String("triple_list")).toArray()}};
    // A player that is already set up gets the list beside its own; it is
    // swapped in together with a new player package.
    const QString target = QFileInfo::exists(config->stateConfigPath())
                               ? config->stateConfigPath(QStringLiteral("_new"))
                               : config->stateConfigPath();
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QSaveFile writes a temporary file and replaces the target on commit, so the player never
    // reads a half-written file; if it cannot open, the old file stays.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(state).toJson());
    file.commit();
}

void UpdateResources::onCatalogueAdopted()
{
    // A catalogue taken as it is (the first one of a cache) is not compared
    // with anything, but the player still needs its themes: without the
    // state file every downloaded wallpaper would show the built-in one.
    const QString path = SettingConfig::instance()->stateConfigPath();
    // Only when no state file exists; an existing one is left for the next compared check.
    if (!QFileInfo::exists(path))
        writeStateConfig(sweetConfOf(DataCenter::instance()->currentData()));
}

void UpdateResources::checkVeskUpdate(const QJsonDocument &local, const QJsonDocument &online)
{
    const QJsonObject localConf = sweetConfOf(local);
    const QJsonObject onlineConf = sweetConfOf(online);
    // Written at every check, before the versions are compared, even when nothing else changes.
    writeStateConfig(onlineConf);

    // Only a rise (result 1) goes on; equal, older or unparseable versions (-2) create no tasks
    // and leave dataChanged false.
    if (compareVersion(localConf.value(QLatin1String("min_version")).toString(),
                       onlineConf.value(QLatin1String("min_version")).toString()) != 1)
        return;
    dataChanged = true;
    SettingConfig *config = SettingConfig::instance();
    const QJsonArray resources = onlineConf.value(QLatin1String("resources")).toArray();
    for (const QJsonValue &value : resources) {
        const QJsonObject resource = value.toObject();
        const QString style = resource.value(QLatin1String("style")).toString();
        // Styles whose status is no greater than Interrupted are skipped; only the others are
        // refreshed.
        if (config->getDownloadStatus(style) <= DownloadStatus::Interrupted)
            continue;
        auto *task = new UpdateTask(this);
        if (task->prepareVeskTask(resource))
            taskMap.insert(task->taskId(), task);
        else
            delete task;
    }
}

void UpdateResources::checkGameUpdate(const QJsonDocument &local, const QJsonDocument &online)
{
    const QJsonObject localGroups = groupVideosOf(local);
    const QJsonObject onlineGroups = groupVideosOf(online);
    if (compareVersion(localGroups.value(QLatin1String("min_version")).toString(),
                       onlineGroups.value(QLatin1String("min_version")).toString()) != 1)
        return;
    dataChanged = true;
    const QJsonArray groups = onlineGroups.value(QLatin1String("video_groups")).toArray();
    // Unlike styles, every online group gets a task, whatever its download status.
    for (const QJsonValue &value : groups) {
        auto *task = new UpdateTask(this);
        if (task->prepareGameTask(value.toObject()))
            taskMap.insert(task->taskId(), task);
        else
            delete task;
    }
}

void UpdateResources::applyWebConf(const QJsonDocument &online)
{
    const QJsonArray list =
        dataOf(online).value(QLatin1String("web_conf")).toObject().value(QLatin1String("conf_list")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        // Only the "feedback" entry is used; a later duplicate overwrites an earlier one.
        if (entry.value(QLatin1String("key")).toString() == QLatin1String("feedback"))
            SettingConfig::instance()->setValue(Settings::FeedbackUrl, entry.value(QLatin1String("val")).toString());
    }
}

void UpdateResources::onTaskFinish(int taskId)
{
    qDebug() << "resource update: download group of task" << taskId << "finished";
    // take removes the task from the map and returns it, so it is deleted once; an unknown id
    // gives null, and deleting null does nothing.
    delete taskMap.take(taskId);
    // Each ending overwrites the flag, so only the last task's outcome counts: an earlier failure
    // followed by a finish leaves adoption to checkFilesComplete.
    lastTaskFinished = true;
    finishCheck();
}

void UpdateResources::onTaskError(int taskId)
{
    qDebug() << "resource update: download group of task" << taskId << "failed";
    delete taskMap.take(taskId);
    lastTaskFinished = false;
    finishCheck();
}

void UpdateResources::finishCheck()
{
    if (!taskMap.isEmpty() || isPlayerPending())
        return;
    // With download tasks, the catalogue is adopted only when the last of
    // them finished and every promised file is on disk; otherwise the next
    // check compares the old catalogue again and retries.
    const bool adopt = tasksRan ? lastTaskFinished && checkFilesComplete(newData) : dataChanged || playerInstalled;
    if (adopt)
        qDebug() << "resource update: new catalogue adopted";
    else if (tasksRan)
        qDebug() << "resource update: catalogue kept, a group failed or files are missing; tried again next check";
    if (adopt)
        emit resDataUpdateFinish(newData, playerInstalled);
    else if (playerInstalled)
        emit playerRefresh();
    // dataChanged and newData stay until the next check resets them.
    tasksRan = false;
    playerInstalled = false;
}

bool UpdateResources::checkFilesComplete(const QJsonDocument &doc)
{
    SettingConfig *config = SettingConfig::instance();
    const QJsonArray resources = sweetConfOf(doc).value(QLatin1String("resources")).toArray();
    for (const QJsonValue &value : resources) {
        const QJsonObject resource = value.toObject();
        const QString style = resource.value(QLatin1String("style")).toString();
        const int status = config->getDownloadStatus(style);
        // Any style still downloading makes the catalogue incomplete.
        if (status == DownloadStatus::Downloading)
            return false;
        // Styles not marked complete are not required to have their files.
        if (status != DownloadStatus::Complete)
            continue;
        const QJsonArray videos = resource.value(QLatin1String("videos")).toArray();
        for (const QJsonValue &video : videos) {
            if (!QFileInfo::exists(config->veskFilePath(style, fileNameOf(video.toObject()))))
                return false;
        }
    }
    const QJsonArray groups = groupVideosOf(doc).value(QLatin1String("video_groups")).toArray();
    for (const QJsonValue &group : groups) {
        const QJsonArray videos = group.toObject().value(QLatin1String("videos")).toArray();
        for (const QJsonValue &value : videos) {
            const QJsonObject video = value.toObject();
            // A game video is required on disk only when its vid is marked complete.
            if (config->getDownloadStatus(video.value(QLatin1String("vid")).toString()) == DownloadStatus::Complete &&
                !QFileInfo::exists(config->gameFilePath(fileNameOf(video))))
                return false;
        }
    }
    return true;
}

// ---- player package -------------------------------------------------------

void UpdateResources::checkPlayerUpdate(const QJsonDocument &online)
{
    const QJsonObject script = sweetConfOf(online).value(QLatin1String("web_script")).toObject();
    const QString address = script.value(QLatin1String("url")).toString();
    // No url means no player update at this check.
    if (address.isEmpty())
        return;
    const QString sign = script.value(QLatin1String("sign")).toString();
    const QString indexSign = script.value(QLatin1String("index_sign")).toString();
    const QString signature = script.value(QLatin1String("signature")).toString();
    // The player is code the pages run: a package that cannot be verified
    // is never fetched.
    if (!isMd5(sign) || !isMd5(indexSign)) {
        qWarning().noquote() << "player package: no usable sign or index_sign, not installed:" << address;
        return;
    }
    SettingConfig *config = SettingConfig::instance();
    // An installed index.html matching index_sign means this package is already in place.
    if (sameMd5(MD5CheckWorker::fileMd5(config->playerDistPath() + QStringLiteral("/index.html")), indexSign))
        return;
    if (PackageSignature::decodeSignature(signature).isEmpty()) {
        refusePlayerPackage(sign,
                            QStringLiteral("player package %1 carries no valid signature, not installed").arg(address));
        return;
    }
    const QString fileName = QUrl(address).fileName();
    // An address whose last segment is empty or starts with a dot is not downloaded.
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.'))) {
        qWarning().noquote() << "player package: the address names no file:" << address;
        return;
    }

    auto *model = new TaskModel(this);
    model->setTaskInfo(address, packageDir(), sign, 0);
    DownloadManager *downloads = DownloadManager::instance();
    const int groupId = downloads->addTasks({model});
    if (downloads->taskCount(groupId) == 0) {
        // The same package is already on its way.
        delete model;
        return;
    }
    playerSign = sign.toLower();
    playerIndexSign = indexSign.toLower();
    playerSignature = signature;
    playerGroupId = groupId;
    // Where the download lands; startPlayerInstall opens it and endPlayerInstall deletes it.
    playerPackage = model->filePath();
    qDebug().noquote() << "player package: downloading" << address;
    downloads->startGroup(groupId);
}

void UpdateResources::onDownloadFinish(int nGroupId)
{
    if (nGroupId != playerGroupId || playerGroupId == -1)
        return;
    // Cleared first, so later signals of this group are ignored.
    playerGroupId = -1;
    startPlayerInstall();
}

void UpdateResources::onDownloadError(int error, QString msg, int nGroupId, TaskModel *)
{
    if (nGroupId != playerGroupId || playerGroupId == -1)
        return;
    qWarning().noquote() << "player package: download failed:" << error << msg;
    DownloadManager::instance()->removeGroup(playerGroupId);
    playerGroupId = -1;
    endPlayerInstall(false);
}

void UpdateResources::startPlayerInstall()
{
    UncompressManager *unzip = UncompressManager::instance();
    // The package is dropped; the next check downloads it again while the installed index still
    // differs.
    if (unzip->isRunning()) {
        qWarning() << "player package: the extractor is busy; tried again at the next check";
        endPlayerInstall(false);
        return;
    }
    // Checked again on what is on disk, and on a private copy of it: the
    // package is run by the pages, and the copy that was checked is the one
    // unpacked.
    auto copy = std::make_unique<VerifiedPackage>();
    // The file on disk is opened against the MD5 sign, the signature and the configured public
    // key.
    if (!copy->open(playerPackage,
                    {playerSign, playerSignature, SettingConfig::instance()->value(Settings::PackagePublicKey)})) {
        const VerifiedPackage::Failure failure = copy->failure();
        const QString sign = playerSign;
        const QString why = QStringLiteral("player package %1 not installed: %2").arg(playerPackage, copy->error());
        endPlayerInstall(false);
        // Only signature failures reach the user and the error record; any other failure is
        // logged.
        if (failure == VerifiedPackage::Failure::SignatureInvalid ||
            failure == VerifiedPackage::Failure::SignatureMissing)
            refusePlayerPackage(sign, why);
        else
            qWarning().noquote() << why;
        return;
    }
    playerCopy = std::move(copy);
    // Emptied first so files of an earlier run cannot mix with this package.
    QDir(stagingDir()).removeRecursively();
    if (!QDir().mkpath(stagingDir())) {
        endPlayerInstall(false);
        return;
    }
    // extracting gates the three extractor slots; the two result flags are read when the thread
    // ends.
    extracting = true;
    unzipSucceeded = false;
    unzipFailed = false;
    // The private copy is unpacked, not playerPackage itself.
    unzip->setPaths(playerCopy->path(), stagingDir());
    unzip->start();
}

void UpdateResources::refusePlayerPackage(const QString &packageSign, const QString &why)
{
    qWarning().noquote() << why;
    // A catalogue offers the same package at every check: said once.
    const QString tipKey = QStringLiteral("player_%1_refused").arg(packageSign.toLower());
    SettingConfig *config = SettingConfig::instance();
    if (config->getTipStatus(tipKey) == TipStatus::Shown)
        return;
    config->setTipStatus(tipKey, TipStatus::Shown);
    Reporter::instance()->reportLog(Reporter::Error, why, ErrorDefine::SETUP_SIGNATURE_ERROR, SourcePath, __LINE__);
    emit playerPackageRefused(tr("新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。"));
}

void UpdateResources::onUnzipFinish()
{
    if (extracting)
        unzipSucceeded = true;
}

void UpdateResources::onUnzipError(ErrorCode error, QString msg)
{
    if (!extracting)
        return;
    unzipFailed = true;
    qWarning().noquote() << "player package: extraction failed:" << ErrorDefine::errorCodeName(error) << msg;
}

void UpdateResources::onUnzipThreadFinished()
{
    if (!extracting)
        return;
    // The outcome is decided here because both finish and error may arrive; installing needs a
    // success and no error.
    extracting = false;
    // The copy is released only once the extractor thread has ended.
    playerCopy.reset();
    const bool installed = unzipSucceeded && !unzipFailed && swapInPlayer(stagingDir() + QStringLiteral("/dist"));
    QDir(stagingDir()).removeRecursively();
    endPlayerInstall(installed);
}

bool UpdateResources::swapInPlayer(const QString &extractedDist)
{
    const QFileInfo index(extractedDist + QStringLiteral("/index.html"));
    // index.html must be a regular file, not a link, and match index_sign; the archive was checked
    // against sign, this checks the page itself.
    if (!index.isFile() || index.isSymLink() || !sameMd5(MD5CheckWorker::fileMd5(index.filePath()), playerIndexSign)) {
        qWarning().noquote() << "player package: dist/index.html missing or not matching index_sign";
        return false;
    }
    SettingConfig *config = SettingConfig::instance();
    const QString dist = config->playerDistPath();
    const QString oldDist = config->playerDistPath(QStringLiteral("_old"));
    // A leftover _old from an earlier run is removed first, otherwise the rename aside could fail.
    QDir(oldDist).removeRecursively();
    const bool hadDist = QDir(dist).exists();
    if (hadDist && !QDir().rename(dist, oldDist)) {
        qWarning().noquote() << "player package: cannot move the current player aside";
        return false;
    }
    if (!QDir().rename(extractedDist, dist)) {
        qWarning().noquote() << "player package: cannot put the new player in place";
        if (hadDist)
            QDir().rename(oldDist, dist);
        return false;
    }
    QDir(oldDist).removeRecursively();
    // The state file is swapped together with the player; its result does not change the return
    // value.
    swapStateConfig();
    qDebug().noquote() << "player package: installed";
    return true;
}

bool UpdateResources::swapStateConfig()
{
    SettingConfig *config = SettingConfig::instance();
    const QString current = config->stateConfigPath();
    const QString fresh = config->stateConfigPath(QStringLiteral("_new"));
    const QString old = config->stateConfigPath(QStringLiteral("_old"));
    // Without a _new file there is nothing to swap, which counts as success.
    if (!QFileInfo::exists(fresh))
        return true;
    QFile::remove(old);
    const bool hadCurrent = QFileInfo::exists(current);
    if (hadCurrent && !QFile::rename(current, old))
        return false;
    if (!QFile::rename(fresh, current)) {
        if (hadCurrent)
            QFile::rename(old, current);
        return false;
    }
    QFile::remove(old);
    return true;
}

void UpdateResources::endPlayerInstall(bool installed)
{
    // A verified, installed or refused package is not kept; a partial
    // download stays for the engine to resume.
    if (!playerPackage.isEmpty())
        QFile::remove(playerPackage);
    playerGroupId = -1;
    playerPackage.clear();
    playerCopy.reset();
    // Read by finishCheck, which decides between adoption and a page refresh and then resets it.
    playerInstalled = installed;
    finishCheck();
}

#include "moc_updateresources.cpp"
