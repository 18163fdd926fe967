/*
 * Carries out the program's self-update from the release reply that DataCenter relays.
 * onCheckProgramUpdate parses the release and refuses it when the installation folder cannot be
 * written or no signature decodes; otherwise promptUpdate asks the user and startDownload adds a
 * DownloadManager group. Progress, finish and error signals from the shared manager are filtered
 * by m_groupId. A finished package is checked against its Ed25519 signature and the configured
 * public key before doUnzip is emitted. programVerUpdateSelReply is sent true when a download
 * starts and false on the paths that drop the update.
 */
#include "updateprogram.h"

#include "config/buildversion.h"
#include "config/installation.h"
#include "config/settingconfig.h"
#include "download/downloadmanager.h"
#include "download/errordefine.h"
#include "download/taskmodel.h"
#include "report/reporter.h"
#include "ui/dlgyesno.h"
#include "update/datacenter.h"
#include "update/packagesignature.h"
#include "update/updateresources.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProgressBar>
#include <QRegularExpression>
#include <QVariantMap>

namespace {
// Given with __LINE__ to Reporter as the source of each error record.
constexpr auto SourcePath = "update/updateprogram.cpp";
constexpr auto UpdaterNoteName = "update-note.json";

// The package is run by the updater: without a hash to verify it against,
// it is not fetched at all.
bool isMd5(const QString &text)
{
    // Exactly 32 hexadecimal digits in either case; a release whose package_md5 fails this is
    // dropped by parseReleaseInfo.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return pattern.match(text).hasMatch();
}

UpdateProgram::WritableProbe &writableProbe()
{
    // Empty until a test sets one; onCheckProgramUpdate then falls back to
    // Installation::isWritable.
    static UpdateProgram::WritableProbe probe;
    return probe;
}
} // namespace

QString UpdateProgram::installationDir()
{
    return SettingConfig::executableDir();
}

void UpdateProgram::setWritableProbe(WritableProbe probe)
{
    writableProbe() = std::move(probe);
}

UpdateProgram::UpdateProgram(QObject *parent)
    : QObject(parent)
{
    connect(DataCenter::instance(), &DataCenter::programInfoUpdate, this, &UpdateProgram::onCheckProgramUpdate);
    DownloadManager *downloads = DownloadManager::instance();
    connect(downloads, &DownloadManager::progress, this, &UpdateProgram::onDownloadProgressUpdate);
    connect(downloads, &DownloadManager::finish, this, &UpdateProgram::onDownloadFinish);
    connect(downloads, &DownloadManager::error, this, &UpdateProgram::onDownloadError);
    connect(&m_progress, &DlgProgress::cancelProgressDlg, this, &UpdateProgram::onCancelDownload);
}

UpdateProgram::~UpdateProgram() = default;

bool UpdateProgram::parseReleaseInfo(const QJsonDocument &reply)
{
    const QVariantMap release = reply.object().toVariantMap();
    // A JSON boolean true also passes, since QVariant turns it into the string "true".
    if (release.value(QStringLiteral("has_update")).toString() != QLatin1String("true"))
        return false;
    // A reply served as a plain file offers the same release to every
    // version, this one included once it is installed: a release that is
    // not newer than this program is no update.
    const QString offered = release.value(QStringLiteral("package_version")).toString();
    // compareVersion gives -1 when the first version is newer and 0 when equal: with this program
    // at 2.1.0, an offered 2.1.0 or 2.0.9 is no update, while 2.1.1 gives 1 and goes on. An empty
    // package_version skips the comparison.
    const int order = UpdateResources::compareVersion(BuildVersion::text(), offered);
    if (!offered.isEmpty() && (order == 0 || order == -1)) {
        qInfo().noquote() << "release" << offered << "is not newer than" << BuildVersion::text() << "- no update";
        return false;
    }
    const QString md5 = release.value(QStringLiteral("package_md5")).toString();
    if (!isMd5(md5)) {
        qWarning().noquote() << "release offers a package without a usable package_md5; not installed";
        return false;
    }
    // The members are overwritten only after every check has passed, so a refused reply leaves the
    // earlier release's values in place.
    m_updateType = release.value(QStringLiteral("update_type")).toInt();
    m_packageName = release.value(QStringLiteral("package_name")).toString();
    m_packageVersion = release.value(QStringLiteral("package_version")).toString();
    m_packageUrl = QUrl(release.value(QStringLiteral("package_url")).toString());
    m_packageMd5 = md5;
    // Kept as given: onCheckProgramUpdate checks that it decodes, onDownloadFinish that it matches
    // the file.
    m_packageSignature = release.value(QStringLiteral("package_signature")).toString();
    return true;
}

void UpdateProgram::tellOnce(const QString &tipKey, const QString &text)
{
    SettingConfig *config = SettingConfig::instance();
    // A user's own check always gets the answer; the hourly one only once.
    if (!config->value(Settings::IsUserUpdate) && config->getTipStatus(tipKey) == TipStatus::Shown)
        return;
    // Marked shown on a user's check too, so the hourly checks after it stay silent for this key.
    config->setTipStatus(tipKey, TipStatus::Shown);
    DlgYesNo::showMessage(tr("提示"), text, false, DlgYesNo::IconInfo);
}

void UpdateProgram::onCheckProgramUpdate(QJsonDocument obj)
{
    if (parseReleaseInfo(obj)) {
        const QString dir = installationDir();
        // A probe set by setWritableProbe takes the place of the real check.
        const bool writable = writableProbe() ? writableProbe()(dir) : Installation::isWritable(dir);
        if (!writable) {
            // Accepting would only start the old program again.
            qWarning().noquote() << "release check: version" << m_packageVersion << "offered, but" << dir
                                 << "cannot be written by this user; not installed";
            tellOnce(QStringLiteral("%1_not_writable").arg(m_packageVersion),
                     tr("检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。"
                        "请用有写入权限的用户更新，或安装新版本。"));
            emit programVerUpdateSelReply(false);
            return;
        }
        if (PackageSignature::decodeSignature(m_packageSignature).isEmpty()) {
            const QString why =
                QStringLiteral("the release of version %1 carries no valid package_signature").arg(m_packageVersion);
            qWarning().noquote() << "release check:" << why + QStringLiteral("; not installed");
            const QString tipKey = QStringLiteral("%1_unsigned").arg(m_packageVersion);
            // The error record goes out only before the tip is first marked shown by tellOnce
            // below, so a user's repeated checks see the message each time but report once per
            // version.
            if (SettingConfig::instance()->getTipStatus(tipKey) != TipStatus::Shown)
                Reporter::instance()->reportLog(Reporter::Error, why, ErrorDefine::SETUP_SIGNATURE_ERROR, SourcePath,
                                                __LINE__);
            tellOnce(tipKey, tr("检测到有最新版本，但更新包没有有效的签名，已拒绝安装。"));
            emit programVerUpdateSelReply(false);
            return;
        }
        promptUpdate();
        return;
    }
    if (SettingConfig::instance()->value(Settings::IsUserUpdate))
        DlgYesNo::showMessage(tr("提示"), tr("当前已是最新版本"), false, DlgYesNo::IconSuccess);
    emit programVerUpdateSelReply(false);
}

void UpdateProgram::promptUpdate()
{
    SettingConfig *config = SettingConfig::instance();
    // The declined flag is cleared before asking; it is set again only when this optional prompt
    // is declined.
    config->setUpdateDeclined(m_packageVersion, false);

    DlgYesNo dialog;
    dialog.setTitleAndText(tr("提示"), tr("检测到有最新版本，请进行更新。"));
    dialog.setOkText(tr("更新"));
    dialog.setCloseVisible(true);
    // A mandatory update has no cancel button: anything but accepting emits quitApp.
    if (m_updateType == MandatoryUpdate) {
        dialog.setCancelHidden(true);
        if (dialog.exec() == QDialog::Accepted)
            startDownload();
        else
            emit quitApp();
        return;
    }
    // An optional update replaces the text with a question.
    dialog.setTitleAndText(tr("提示"), tr("检测到有最新版本，是否进行更新。"));
    if (dialog.exec() == QDialog::Accepted) {
        startDownload();
        return;
    }
    config->setUpdateDeclined(m_packageVersion, true);
    emit programVerUpdateSelReply(false);
}

void UpdateProgram::startDownload()
{
    emit programVerUpdateSelReply(true);
    auto *model = new TaskModel(this);
    model->setTaskInfo(m_packageUrl.toString(), SettingConfig::instance()->updatePath(), m_packageMd5, 0);
    DownloadManager *downloads = DownloadManager::instance();
    // The new group id is the filter for the three download slots; -1 means no download of ours is
    // running.
    m_groupId = downloads->addTasks({model});
    downloads->startGroup(m_groupId);
    // The range is reset because an unknown total may have left the bar in its busy 0-0 state.
    m_progress.progressBar()->setRange(0, 100);
    m_progress.setProgressValue(0);
    m_progress.show();
}

void UpdateProgram::onDownloadProgressUpdate(qlonglong nFinish, qlonglong nTotal, int nGroupId)
{
    if (nGroupId != m_groupId || m_groupId == -1)
        return;
    // Without a known total the bar only shows that something is happening.
    if (nTotal <= 0) {
        m_progress.progressBar()->setRange(0, 0);
        return;
    }
    m_progress.progressBar()->setRange(0, 100);
    // Computed in 64 bits and clamped: 30 MB of 40 MB gives 75, and a count past the total still
    // shows 100.
    m_progress.setProgressValue(static_cast<int>(qBound<qint64>(0, nFinish * 100 / nTotal, 100)));
}

void UpdateProgram::onDownloadFinish(int nGroupId)
{
    if (nGroupId != m_groupId || m_groupId == -1)
        return;
    // Cleared first, so a repeated finish or error for this group is ignored.
    m_groupId = -1;
    m_progress.hide();
    // The MD5 only tells a broken download; the signature tells that the
    // package is the maker's. The updater checks both again on its own copy.
    // (Read here, on this thread, once: a package is some tens of MB.)
    const QString package = SettingConfig::instance()->updatePath(m_packageUrl.fileName());
    const QString key = SettingConfig::instance()->value(Settings::PackagePublicKey);
    QString why;
    // verifyFile fails for an unreadable file, an undecodable signature or key, or a mismatch; why
    // carries which one into the record.
    if (!PackageSignature::verifyFile(package, m_packageSignature, key, &why)) {
        // The refused file is deleted so that no later download resumes it or finds it complete.
        QFile::remove(package);
        refusePackage(tr("更新包的签名校验失败，可能已被篡改，已拒绝安装。"),
                      QStringLiteral("update package %1 of version %2 refused: %3")
                          .arg(m_packageUrl.fileName(), m_packageVersion, why));
        emit programVerUpdateSelReply(false);
        return;
    }
    qInfo().noquote() << "update package" << m_packageUrl.fileName() << "of version" << m_packageVersion
                      << "verified: signed by the package key";
    // Only a verified package reaches here; programVerUpdateSelReply was already sent true by
    // startDownload.
    emit doUnzip(m_packageUrl.fileName());
}

void UpdateProgram::refusePackage(const QString &userText, const QString &logText)
{
    qWarning().noquote() << logText;
    Reporter::instance()->reportLog(Reporter::Error, logText, ErrorDefine::SETUP_SIGNATURE_ERROR, SourcePath, __LINE__);
    DlgYesNo::showMessage(tr("提示"), userText, false, DlgYesNo::IconInfo);
}

QString UpdateProgram::updaterNotePath()
{
    return QDir(SettingConfig::logDirectory()).filePath(QLatin1String(UpdaterNoteName));
}

bool UpdateProgram::reportUpdaterNote()
{
    QFile file(updaterNotePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most 64 KiB is parsed; a longer or invalid note gives an empty object, exit code 0, and
    // counts as no note.
    const QJsonObject note = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    file.close();
    // Removed before the result is looked at, so each note is handled once, a successful one
    // included.
    file.remove();
    const int exitCode = note.value(QStringLiteral("exit_code")).toInt();
    const QString failure = note.value(QStringLiteral("failure")).toString();
    const QString detail = note.value(QStringLiteral("detail")).toString();
    if (exitCode == 0)
        return false;
    const QString logText = QStringLiteral("the updater did not install the update (exit code %1, %2): %3")
                                .arg(exitCode)
                                .arg(failure, detail);
    qWarning().noquote() << logText;
    // "signature" and "not_writable" get their own messages; any other failure value gets the
    // generic one that points to update.log.
    const bool signature = failure == QLatin1String("signature");
    Reporter::instance()->reportLog(Reporter::Error, logText,
                                    signature ? ErrorDefine::SETUP_SIGNATURE_ERROR : ErrorDefine::SETUP_UPDATE_ERROR,
                                    SourcePath, __LINE__);
    QString text;
    if (signature)
        text = tr("更新包的签名校验失败，可能已被篡改，已拒绝安装。");
    else if (failure == QLatin1String("not_writable"))
        text = tr("当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。");
    else
        text = tr("更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。");
    DlgYesNo::showMessage(tr("提示"), text, false, DlgYesNo::IconInfo);
    return true;
}

void UpdateProgram::onDownloadError(int, QString msg, int nGroupId, TaskModel *)
{
    if (nGroupId != m_groupId || m_groupId == -1)
        return;
    m_progress.hide();
    // The engine ends a group whose task failed with `finish` as well; that
    // must not pass for a complete package.
    const int failedGroup = m_groupId;
    // With the id cleared, the finish the engine sends next for this group fails the filter in
    // onDownloadFinish and never reaches verification.
    m_groupId = -1;
    DlgYesNo dialog;
    dialog.setTitleAndText(tr("提示"), msg);
    dialog.setOkText(tr("重试"));
    if (dialog.exec() == QDialog::Accepted) {
        // The failed group is removed before the retry adds a fresh one.
        DownloadManager::instance()->removeGroup(failedGroup);
        startDownload();
        return;
    }
    emit programVerUpdateSelReply(false);
}

void UpdateProgram::onCancelDownload()
{
    // The partial package stays on disk and is resumed by the next download.
    if (m_groupId != -1)
        DownloadManager::instance()->pauseGroup(m_groupId);
}

#include "moc_updateprogram.cpp"
