#include "updateprogram.h"

#include "config/settingconfig.h"
#include "download/downloadmanager.h"
#include "download/taskmodel.h"
#include "ui/dlgyesno.h"
#include "update/datacenter.h"

#include <QDebug>
#include <QJsonObject>
#include <QProgressBar>
#include <QRegularExpression>
#include <QVariantMap>

namespace {
// The package is run by the updater: without a hash to verify it against,
// it is not fetched at all.
bool isMd5(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return pattern.match(text).hasMatch();
}

// The package is saved under its address's file name in the update folder,
// and the updater is told that file: an address without one (a folder, "."
// or "..") would name the folder itself or the one above it.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
} // namespace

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
    if (release.value(QStringLiteral("has_update")).toString() != QLatin1String("true"))
        return false;
    const QString md5 = release.value(QStringLiteral("package_md5")).toString();
    if (!isMd5(md5)) {
        qWarning().noquote() << "release offers a package without a usable package_md5; not installed";
        return false;
    }
    const QString address = release.value(QStringLiteral("package_url")).toString();
    const QUrl packageUrl(address);
    if (!packageUrl.isValid() || !isPlainFileName(packageUrl.fileName())) {
        qWarning().noquote() << "release offers a package_url that names no package file; not installed:" << address;
        return false;
    }
    m_updateType = release.value(QStringLiteral("update_type")).toInt();
    m_packageName = release.value(QStringLiteral("package_name")).toString();
    m_packageVersion = release.value(QStringLiteral("package_version")).toString();
    m_packageUrl = packageUrl;
    m_packageMd5 = md5;
    return true;
}

void UpdateProgram::onCheckProgramUpdate(QJsonDocument obj)
{
    if (parseReleaseInfo(obj)) {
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
    config->setUpdateDeclined(m_packageVersion, false);

    DlgYesNo dialog;
    dialog.setTitleAndText(tr("提示"), tr("检测到有最新版本，请进行更新。"));
    dialog.setOkText(tr("更新"));
    dialog.setCloseVisible(true);
    if (m_updateType == MandatoryUpdate) {
        dialog.setCancelHidden(true);
        if (dialog.exec() == QDialog::Accepted)
            startDownload();
        else
            emit quitApp();
        return;
    }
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
    m_groupId = downloads->addTasks({model});
    downloads->startGroup(m_groupId);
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
    m_progress.setProgressValue(static_cast<int>(qBound<qint64>(0, nFinish * 100 / nTotal, 100)));
}

void UpdateProgram::onDownloadFinish(int nGroupId)
{
    if (nGroupId != m_groupId || m_groupId == -1)
        return;
    m_progress.hide();
    emit doUnzip(m_packageUrl.fileName());
}

void UpdateProgram::onDownloadError(int, QString msg, int nGroupId, TaskModel *)
{
    if (nGroupId != m_groupId || m_groupId == -1)
        return;
    m_progress.hide();
    // The engine ends a group whose task failed with `finish` as well; that
    // must not pass for a complete package.
    const int failedGroup = m_groupId;
    m_groupId = -1;
    DlgYesNo dialog;
    dialog.setTitleAndText(tr("提示"), msg);
    dialog.setOkText(tr("重试"));
    if (dialog.exec() == QDialog::Accepted) {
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
