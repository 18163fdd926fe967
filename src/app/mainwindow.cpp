#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "app/systemtray.h"
#include "config/settingconfig.h"
#include "config/systemhelper.h"
#include "report/reporter.h"
#include "ui/dlgresoucemanager.h"
#include "ui/dlgyesno.h"
#include "ui/language.h"
#include "update/applicationinfo.h"
#include "update/datacenter.h"
#include "update/updateprogram.h"
#include "update/updateresources.h"
#include "wallpaper/pageevent.h"
#include "wallpaper/wallpapermanager.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_programDir(QCoreApplication::applicationDirPath())
{
    m_statTimer.setInterval(StatisticsIntervalMs);
    m_exitTimer.setSingleShot(true);
    m_exitTimer.setInterval(ExitDelayMs);
    connect(&m_exitTimer, &QTimer::timeout, this, &MainWindow::onRealExit);
    ui->setupUi(this);
    // The settings dialog's change list may travel through queued connections.
    qRegisterMetaType<QVector<int>>("QVector<int>");

    cleanUpPlayer();

    // Never seen and never in the way: it only owns and wires the rest.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setWindowOpacity(0);
    setFocusPolicy(Qt::StrongFocus);

    applyStoredLanguage();
    applySettingsDefaults();

    m_updateResources = new UpdateResources(this);
    m_updateProgram = new UpdateProgram(this);

    // The resource manager follows the data center's catalogue, so it exists
    // before the catalogue loads.
    m_resManager = std::make_unique<DlgResouceManager>();
    connect(m_resManager.get(), &DlgResouceManager::curSelResItemChanged, this, &MainWindow::onSelVideoChanged);

    // The local catalogue, before any service request: it decides whether
    // the next resource reply is compared or adopted, and it tells the media
    // scheme where the wallpaper files are.
    DataCenter::instance()->loadLocalData();

    connect(m_updateProgram, &UpdateProgram::quitApp, this, &MainWindow::onExit);
    connect(m_updateProgram, &UpdateProgram::programVerUpdateSelReply, this, &MainWindow::onProgramVerUpdateSelReply);
    connect(m_updateProgram, &UpdateProgram::doUnzip, this, &MainWindow::onUpdatePkgDownloadFinish);

    createTray();
    openResourceManagerWithoutTray();

    // The first update check starts here; the timer runs from the first
    // resource reply on.
    m_applicationInfo = new ApplicationInfo(this);
    connect(&m_updateTimer, &QTimer::timeout, this, &MainWindow::onTimeOut);
    connect(m_applicationInfo, &ApplicationInfo::resourceInfoReply, this, &MainWindow::onResourceRequestReply);
    m_applicationInfo->requestProgramVerInfo();

    // The wallpaper starts once the resource check got far enough, or failed.
    connect(m_updateResources, &UpdateResources::canInitWallpaper, this, &MainWindow::onStartWallpaper);
    connect(m_applicationInfo, &ApplicationInfo::resourceInfoQueryErr, this, &MainWindow::onStartWallpaper);

    m_wallpaperManager = new WallpaperManager(this);

    m_tray->setActionVisible(ChangeAudioKey, SettingConfig::instance()->value(Settings::SupportVoiced));

    connect(&m_statTimer, &QTimer::timeout, this, &MainWindow::onStatTimeOut);
    m_statTimer.start(StatisticsIntervalMs);
}

MainWindow::~MainWindow()
{
    ui.reset();
    m_resManager.reset();
    m_tray.reset();
}

namespace {
MainWindow::TrayProbe &trayProbe()
{
    static MainWindow::TrayProbe probe;
    return probe;
}
} // namespace

void MainWindow::setTrayProbe(TrayProbe probe)
{
    trayProbe() = std::move(probe);
}

bool MainWindow::isTrayAvailable()
{
    return trayProbe() ? trayProbe()() : QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::openResourceManagerWithoutTray()
{
    if (isTrayAvailable())
        return;
    qWarning().noquote() << "no system tray available: the tray menu cannot be shown";
    SettingConfig *config = SettingConfig::instance();
    const bool chosen =
        !config->getStringValue(Settings::CurSelResId.group, Settings::CurSelResId.name, QString()).isEmpty();
    if (!chosen && m_resManager)
        m_resManager->showNormal();
}

void MainWindow::cleanUpPlayer()
{
    // dist_old is what a player replacement leaves behind. It is the only
    // copy of the player when the replacement stopped before the new dist
    // was in place, so it is restored then, and removed otherwise.
    SettingConfig *config = SettingConfig::instance();
    const QString oldDist = config->playerDistPath(QStringLiteral("_old"));
    const QString dist = config->playerDistPath();
    if (!QDir(oldDist).exists())
        return;
    if (!QDir(dist).exists() && QDir().rename(oldDist, dist))
        return;
    QDir(oldDist).removeRecursively();
}

void MainWindow::applySettingsDefaults()
{
    SettingConfig *config = SettingConfig::instance();
    if (config->getCacheDir().isEmpty())
        config->setCacheDir(SettingConfig::defaultCacheDir());
    config->setValue(Settings::IsUserUpdate, false);
}

void MainWindow::createTray()
{
    m_tray = std::make_unique<SystemTray>();
    m_tray->addMenuAction(tr("选择桌面"), this, &MainWindow::onShowResManagerDlg,
                          QStringLiteral(":/pic/icon/sel_win.png"), QString());
    m_tray->addMenuAction(tr("隐藏画面"), this, &MainWindow::onShowHide, QStringLiteral(":/pic/icon/show_win.png"),
                          ShowHideKey);
    m_tray->addMenuAction(tr("静音"), this, &MainWindow::onChangeAudio, QStringLiteral(":/pic/icon/mute.png"),
                          ChangeAudioKey);
    m_tray->addMenuAction(tr("设置"), this, &MainWindow::onShowSettingDlg, QStringLiteral(":/pic/icon/set.png"),
                          QString());
    m_tray->addMenuAction(tr("退出"), this, &MainWindow::onExit, QStringLiteral(":/pic/icon/exit.png"), QString());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &MainWindow::onBeforeSysMenuPoped);
    connect(m_tray.get(), &SystemTray::leftButtonClick, this, &MainWindow::onLeftButtonClickSysTray);
}

void MainWindow::report(int eventId, const QMap<QString, QString> &params)
{
    Reporter::instance()->reportBehavior(eventId, params);
}

void MainWindow::onShowResManagerDlg()
{
    if (m_resManager && m_resManager->isWindow()) {
        m_resManager->showNormal();
        // Brought to the front when it was open behind other windows.
        m_resManager->raise();
        m_resManager->activateWindow();
    }
    report(2009);
}

void MainWindow::onShowHide()
{
    if (!m_wallpaperManager)
        return;
    m_wallpaperManager->setWallpaperVisible(!m_wallpaperManager->isAnyWallpaperVisible());
    report(2001, {{QStringLiteral("show"),
                   m_wallpaperManager->isAnyWallpaperVisible() ? QStringLiteral("1") : QStringLiteral("0")}});
}

void MainWindow::onShowSettingDlg()
{
    // Refreshes the screen list of the settings dialog and shows it once it exists.
    report(2002);
}

void MainWindow::onChangeAudio()
{
    if (!m_wallpaperManager)
        return;
    m_wallpaperManager->setVoiced(!m_wallpaperManager->isVoiced());
    report(2008,
           {{QStringLiteral("muted"), m_wallpaperManager->isVoiced() ? QStringLiteral("1") : QStringLiteral("0")}});
}

void MainWindow::onExit()
{
    report(1003);
    m_exitTimer.start();
}

void MainWindow::applyStoredLanguage()
{
    // A language the user chose wins; otherwise the system's is used.
    const QString code = SettingConfig::instance()->value(Settings::CurLanguage);
    if (code.isEmpty())
        Language::instance()->detectLanguage();
    else
        Language::instance()->setLanguage(code);
}

void MainWindow::onRealExit()
{
    QCoreApplication::exit(0);
}

void MainWindow::onSettingChange(const QVector<int> &changedList)
{
    SettingConfig *config = SettingConfig::instance();
    for (int change : changedList) {
        switch (change) {
        case LanguageChanged:
            Language::instance()->setLanguage(
                config->getStringValue(Settings::CurLanguage.group, Settings::CurLanguage.name, QStringLiteral("zh")));
            break;
        case ScreenModeChanged:
            if (!m_wallpaperManager)
                break;
            if (config->value(Settings::ShowScreensType) == 1)
                m_wallpaperManager->setScreenMode(true, config->value(Settings::ShowScreenIndex));
            else
                m_wallpaperManager->setScreenMode(false, -1);
            m_wallpaperManager->setWallpaperVisible(true);
            break;
        default:
            break;
        }
    }
    report(2010);
}

void MainWindow::onBeforeSysMenuPoped()
{
    if (!m_wallpaperManager || !m_tray)
        return;
    m_tray->setActionText(ShowHideKey, m_wallpaperManager->isAnyWallpaperVisible() ? tr("隐藏画面") : tr("显示画面"));
    // The sound entry follows the manager's sound state.
    if (m_wallpaperManager->isVoiced())
        m_tray->setActionText(ChangeAudioKey, tr("静音"), QStringLiteral(":/pic/icon/mute.png"));
    else
        m_tray->setActionText(ChangeAudioKey, tr("取消静音"), QStringLiteral(":/pic/icon/cancel_mute.png"));
}

void MainWindow::onLeftButtonClickSysTray()
{
    if (m_resManager)
        m_resManager->showNormal();
}

void MainWindow::onSelVideoChanged(ResItemParam param)
{
    switchWallpaperContent(param.bGameVideo, param.strId, param.strFileName, param.bVoiced);
}

void MainWindow::switchWallpaperContent(bool bGameVideo, const QString &strId, const QString &strFileName, bool bVoiced)
{
    if (!m_wallpaperManager)
        return;
    m_wallpaperManager->switchContent(bGameVideo, strId, strFileName);
    if (m_tray)
        m_tray->setActionVisible(ChangeAudioKey, bVoiced);
    report(2007);
}

void MainWindow::onMigrationResource(const QString &)
{
    report(2006);
    // A running download refuses the migration, and the downloads are stopped
    // and the migration dialog run here, once those parts exist.
    if (!m_wallpaperManager)
        return;
    m_wallpaperManager->closeWallpapers(-1);
    applyScreenMode();
    m_wallpaperManager->setWallpaperVisible(true);
}

void MainWindow::onStartWallpaper()
{
    if (!m_wallpaperManager)
        m_wallpaperManager = new WallpaperManager(this);
    if (!m_firstStart)
        return;
    applyScreenMode();
    m_wallpaperManager->setWallpaperVisible(true);
    m_firstStart = false;
}

void MainWindow::applyScreenMode()
{
    if (!m_wallpaperManager)
        return;
    bool singleScreen = true;
    int screenIndex = -1;
    if (SystemHelper::screenCount() > 1) {
        SettingConfig *config = SettingConfig::instance();
        // With no choice stored yet, the screen dialog asks here once it exists.
        if (config->value(Settings::ShowScreensType) == 1) {
            screenIndex = config->value(Settings::ShowScreenIndex);
        } else {
            singleScreen = false;
        }
    }
    m_wallpaperManager->setScreenMode(singleScreen, screenIndex);
}

void MainWindow::requestUpdateCheck(bool userStarted)
{
    if (!m_applicationInfo)
        return;
    m_updateTimer.stop();
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, userStarted);
    m_applicationInfo->requestProgramVerInfo();
}

void MainWindow::onCheckUpdate()
{
    requestUpdateCheck(true);
}

void MainWindow::onTimeOut()
{
    requestUpdateCheck(false);
}

void MainWindow::onStatTimeOut()
{
    report(1002);
}

void MainWindow::onResourceRequestReply()
{
    m_updateTimer.start(UpdateCheckIntervalMs);
}

void MainWindow::onProgramVerUpdateSelReply(bool bUpdate)
{
    if (bUpdate) {
        // An update will be installed: no more checks in this run.
        m_updateTimer.stop();
        return;
    }
    if (m_applicationInfo)
        m_applicationInfo->requestResourceInfo();
}

QString MainWindow::updaterProgram(const QString &programDir)
{
#ifdef Q_OS_WIN
    return programDir + QStringLiteral("/updateProgram/Update.exe");
#else
    return programDir + QStringLiteral("/updateProgram/Update");
#endif
}

QString MainWindow::updaterArgument(const QString &packagePath, const QString &packageMd5)
{
    const QJsonObject argument{{QStringLiteral("pkg_dir"), packagePath},
                               {QStringLiteral("exe_dir"), QCoreApplication::applicationFilePath()},
                               {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                               {QStringLiteral("pkg_md5"), packageMd5},
                               {QStringLiteral("log_dir"), SettingConfig::logDirectory()}};
    return QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact));
}

void MainWindow::onUpdatePkgDownloadFinish(const QString &strPkgName)
{
    // The release's MD5, which the download engine checked; the updater
    // checks the file against it again before installing.
    const QString md5 = m_updateProgram ? m_updateProgram->packageMd5() : QString();
    const QString json = updaterArgument(SettingConfig::instance()->updatePath(strPkgName), md5);
    if (QProcess::startDetached(updaterProgram(m_programDir), {json})) {
        onExit();
        return;
    }
    qWarning().noquote() << "could not start the updater program" << updaterProgram(m_programDir);
    DlgYesNo::showMessage(tr("警告"), QStringLiteral("启动更新程序错误!\n更新程序不存在或被破坏!\n请重新安装程序!"),
                          false, DlgYesNo::IconInfo);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_F12 && m_wallpaperManager)
        m_wallpaperManager->broadcastEvent(PageEvent::buildDebugEvent());
    QWidget::keyPressEvent(event);
}
