/*
 * Holds the resource catalogue as a JSON document, keeps a copy of it in the cache directory and
 * maps each catalogue video to its local file path. A catalogue enters through onResInfoReply,
 * when there is no valid local copy, or through onResDataUpdateFinish. Both store it in
 * curJsonData, write it with saveLocalData and read it back with loadLocalData, which parses it,
 * rebuilds the path map and sets localDataValid. When a valid local copy exists, an online
 * catalogue is only passed on together with the local one. The mutex-guarded path map serves the
 * lookup methods, which hasLocalFiles uses to check downloaded files.
 */
#include "datacenter.h"

#include "ui/dlgbubbletip.h"

#include "config/settingconfig.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>
#include <QUrl>

#include <atomic>

namespace {
// A single process-wide object, created on demand by instance() and deleted by destroyInstance();
// s_creationMutex serialises creation and deletion.
std::atomic<DataCenter *> s_instance{nullptr};
QMutex s_creationMutex;

QString veskKey(const QString &style, const QString &key)
{
    // Wallpaper keys take the prefix 0 and game keys the prefix 1, so both kinds share
    // videoPathMap: style "a" with key "b" gives "0_a_b", and vid "7" gives "1_7".
    return QStringLiteral("%1_%2_%3").arg(0).arg(style, key);
}

QString gameKey(const QString &vid)
{
    return QStringLiteral("%1_%2").arg(1).arg(vid);
}

// A name taken from the catalogue becomes one path component under the
// cache; anything that could climb out of it or name another folder is
// refused.
bool isPlainFileName(const QString &name)
{
    // The empty-name check also drops videos whose address has no file name.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The local file name of a download address: its last path segment, the
// query left out.
QString localFileName(const QString &address)
{
    return QUrl(address).fileName();
}
} // namespace

DataCenter *DataCenter::instance()
{
    // Callers that find an object pass without the mutex; the second load, under the mutex, keeps
    // two threads from both creating one.
    DataCenter *center = s_instance.load(std::memory_order_acquire);
    if (!center) {
        QMutexLocker locker(&s_creationMutex);
        center = s_instance.load(std::memory_order_relaxed);
        if (!center) {
            center = new DataCenter;
            // The release store pairs with the acquire load above, so a thread that sees the
            // pointer also sees a fully constructed object.
            s_instance.store(center, std::memory_order_release);
            // Lives until the process ends; deleted with the application.
            if (QCoreApplication::instance())
                QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { destroyInstance(); });
        }
    }
    return center;
}

void DataCenter::resetForTests()
{
    destroyInstance();
}

void DataCenter::destroyInstance()
{
    QMutexLocker locker(&s_creationMutex);
    // The pointer is cleared before deletion, so a later instance() builds a new object; with no
    // object, delete on null does nothing.
    delete s_instance.exchange(nullptr);
}

QString DataCenter::modelFilePath() const
{
    return QStringLiteral("%1/%2").arg(SettingConfig::instance()->getCacheDir(), QLatin1String(ModelFileName));
}

QByteArray DataCenter::serialize(const QJsonDocument &document)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // QDataStream writes the bytes with a length prefix, and loadLocalData reads them back with
    // the matching >>, so both sides must keep this framing.
    stream << document.toJson(QJsonDocument::Compact);
    return bytes;
}

void DataCenter::loadLocalData(const QString &modelFile)
{
    QFile file(modelFile.isEmpty() ? modelFilePath() : modelFile);
    // A missing or unreadable file marks the data invalid, leaves curJsonData and the path map as
    // they were, and emits nothing.
    if (!file.open(QIODevice::ReadOnly)) {
        localDataValid = false;
        return;
    }
    QByteArray bytes;
    QDataStream stream(&file);
    stream >> bytes;
    file.close();

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const bool parsed = error.error == QJsonParseError::NoError;
    // On a parse failure the catalogue becomes an empty document, so the map rebuilt from it is
    // empty.
    curJsonData = parsed ? document : QJsonDocument();
    rebuildVideoPathMap(curJsonData);
    // A missing retcode reads as 0, so a parsed document without one counts as valid.
    localDataValid = parsed && curJsonData.object().value(QLatin1String("retcode")).toInt() == 0;
    emit resInfoRefresh(curJsonData);
}

void DataCenter::saveLocalData()
{
    const QString cacheDir = SettingConfig::instance()->getCacheDir();
    QDir dir(cacheDir);
    if (!dir.exists())
        QDir().mkdir(dir.absolutePath());

    // Written to a temporary file and renamed over model.dd on commit, so an
    // interrupted write leaves the previous catalogue intact.
    QSaveFile file(modelFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(serialize(curJsonData));
    if (!file.commit())
        qDebug() << "model.dd not written:" << file.errorString();
}

void DataCenter::rebuildVideoPathMap(const QJsonDocument &document)
{
    SettingConfig *config = SettingConfig::instance();
    const QJsonObject data = document.object().value(QLatin1String("data")).toObject();
    const QJsonObject sweetConf = data.value(QLatin1String("sweet_conf")).toObject();
    const QJsonObject groupVideos = data.value(QLatin1String("group_videos")).toObject();
    // Both version settings are overwritten on every rebuild, with an empty string when the
    // catalogue lacks them.
    config->setValue(Settings::CurVeskVer, sweetConf.value(QLatin1String("min_version")).toString());
    config->setValue(Settings::CurStatuslessVer, groupVideos.value(QLatin1String("min_version")).toString());

    QMap<QString, QString> paths;
    const QJsonArray resources = sweetConf.value(QLatin1String("resources")).toArray();
    for (const QJsonValue &resourceValue : resources) {
        const QJsonObject resource = resourceValue.toObject();
        if (!resource.contains(QLatin1String("videos")))
            continue;
        const QString style = resource.value(QLatin1String("style")).toString();
        if (!isPlainFileName(style)) {
            qDebug() << "catalogue: wallpaper style is not a plain name, skipped:" << style;
            continue;
        }
        // The download status of every kept wallpaper style goes back to 0 on each load.
        config->setDownloadStatus(style, 0);
        const QString folder = config->veskPath(style);
        const QJsonArray videos = resource.value(QLatin1String("videos")).toArray();
        for (const QJsonValue &videoValue : videos) {
            const QJsonObject video = videoValue.toObject();
            const QString fileName = localFileName(video.value(QLatin1String("video")).toString());
            // A rejected name leaves the video out of the map, so a later lookup for it returns an
            // empty path.
            if (!isPlainFileName(fileName))
                continue;
            // insert overwrites, so a key repeated in the catalogue maps to its last video.
            paths.insert(veskKey(style, video.value(QLatin1String("key")).toString()),
                         folder + QLatin1Char('/') + fileName);
        }
    }

    const QString gameFolder = config->gamePath();
    const QJsonArray groups = groupVideos.value(QLatin1String("video_groups")).toArray();
    for (const QJsonValue &groupValue : groups) {
        const QJsonArray videos = groupValue.toObject().value(QLatin1String("videos")).toArray();
        for (const QJsonValue &videoValue : videos) {
            const QJsonObject video = videoValue.toObject();
            const QString fileName = localFileName(video.value(QLatin1String("video")).toString());
            if (!isPlainFileName(fileName))
                continue;
            paths.insert(gameKey(video.value(QLatin1String("vid")).toString()),
                         gameFolder + QLatin1Char('/') + fileName);
        }
    }

    // The map is built without the lock and swapped in under it, so readers see the whole old map
    // or the whole new one and wait only for the swap.
    QMutexLocker locker(&mutex);
    videoPathMap.swap(paths);
}

bool DataCenter::hasLocalFiles(bool game, const QString &id)
{
    if (!localDataValid || id.isEmpty())
        return false;
    QStringList paths;
    if (game) {
        paths << gameVideoPath(id);
    } else {
        const QJsonArray resources = curJsonData.object()
                                         .value(QLatin1String("data"))
                                         .toObject()
                                         .value(QLatin1String("sweet_conf"))
                                         .toObject()
                                         .value(QLatin1String("resources"))
                                         .toArray();
        // Every resource with this style adds all of its videos; a video with no map entry adds an
        // empty path, which fails the check below.
        for (const QJsonValue &resourceValue : resources) {
            const QJsonObject resource = resourceValue.toObject();
            if (resource.value(QLatin1String("style")).toString() != id)
                continue;
            for (const QJsonValue &video : resource.value(QLatin1String("videos")).toArray())
                paths << veskVideoPath(id, video.toObject().value(QLatin1String("key")).toString());
        }
    }
    // An unknown style or one with no videos counts as not downloaded.
    if (paths.isEmpty())
        return false;
    for (const QString &path : qAsConst(paths)) {
        const QFileInfo file(path);
        // Every file must be a regular, non-empty file: a style with three videos, one of them
        // zero bytes, gives false.
        if (path.isEmpty() || !file.isFile() || file.size() == 0)
            return false;
    }
    return true;
}

QString DataCenter::gameVideoPath(const QString &vid)
{
    QMutexLocker locker(&mutex);
    return videoPathMap.value(gameKey(vid));
}

QString DataCenter::veskVideoPath(const QString &style, const QString &key)
{
    QMutexLocker locker(&mutex);
    return videoPathMap.value(veskKey(style, key));
}

QMap<QString, QString> DataCenter::videoPaths()
{
    QMutexLocker locker(&mutex);
    // A copy taken under the lock, so the caller can read it while the map is replaced.
    return videoPathMap;
}

void DataCenter::onProgramUpdateInfoReply(QJsonDocument jsonDoc)
{
    emit programInfoUpdate(jsonDoc);
}

void DataCenter::onResInfoReply(QJsonDocument jsonDoc)
{
    if (localDataValid) {
        // Both catalogues go out together, local first; nothing is saved here.
        emit resInfoUpdate(curJsonData, jsonDoc);
        return;
    }
    // No usable local catalogue: the online one becomes it as it is.
    curJsonData = jsonDoc;
    saveLocalData();
    // Reading back from disk rebuilds the path map and checks retcode again; if the file cannot be
    // opened, curJsonData keeps the reply while the map stays as it was and the data stays
    // invalid.
    loadLocalData();
    const QJsonObject data = curJsonData.object().value(QLatin1String("data")).toObject();
    qInfo().noquote() << QStringLiteral("catalogue adopted: %1 wallpaper(s), %2 game video group(s)")
                             .arg(data.value(QLatin1String("sweet_conf"))
                                      .toObject()
                                      .value(QLatin1String("resources"))
                                      .toArray()
                                      .size())
                             .arg(data.value(QLatin1String("group_videos"))
                                      .toObject()
                                      .value(QLatin1String("video_groups"))
                                      .toArray()
                                      .size());
    emit resInfoAdopted();
}

void DataCenter::onResDataUpdateFinish(QJsonDocument jsonDoc, bool bNeedReloadHtml)
{
    curJsonData = jsonDoc;
    // The same save-and-reload as on adoption, so the map and validity follow the new catalogue.
    saveLocalData();
    loadLocalData();
    if (!bNeedReloadHtml)
        return;
    // Tell the user without waiting for an answer; the tip deletes itself.
    auto *tip = new DlgBubbleTip;
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setTipText(tr("更新提示"), tr("资源已更新。"));
    tip->show();
    // Only a reload request shows the tip and sends this signal.
    emit htmlPageRefresh();
}

#include "moc_datacenter.cpp"
