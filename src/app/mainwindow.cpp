#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "app/commandline.h"
#include "app/systemtray.h"
#include "browser/engineinspector.h"
#include "config/settingconfig.h"
#include "config/systemhelper.h"
#include "desktop/waylandsession.h"
#include "download/downloadmanager.h"
#include "mine/mineimporter.h"
#include "mine/minelibrary.h"
#include "report/reporter.h"
#include "ui/dlgbubbletip.h"
#include "ui/dlgresoucemanager.h"
#include "ui/dlgresourcemigration.h"
#include "ui/dlgscreenchoose.h"
#include "ui/dlgsetting.h"
#include "ui/dlgyesno.h"
#include "ui/language.h"
#include "update/applicationinfo.h"
#include "update/datacenter.h"
#include "update/updateprogram.h"
#include "update/updateresources.h"
#include "wallpaper/pageevent.h"
#include "wallpaper/wallpaperhostlink.h"
#include "wallpaper/wallpapermanager.h"

#ifdef HALOSCAPE_WAYLAND
#include "desktop/shellextensionlink.h"
#endif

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
    // Queued: the message waits until the resource check has ended.
    connect(m_updateResources, &UpdateResources::playerPackageRefused, this, &MainWindow::onPlayerPackageRefused,
            Qt::QueuedConnection);
    m_updateProgram = new UpdateProgram(this);

    // The user's own wallpapers, before the resource manager lists them.
    MineLibrary::instance()->reload();
    connect(MineLibrary::instance(), &MineLibrary::removed, this, &MainWindow::onMineRemoved);

    createMineImporter();

    // The local catalogue, before any service request: it decides whether
    // the next resource reply is compared or adopted, and it tells the media
    // scheme where the wallpaper files are.
    DataCenter::instance()->loadLocalData();

    connect(m_updateProgram, &UpdateProgram::quitApp, this, &MainWindow::onExit);
    connect(m_updateProgram, &UpdateProgram::programVerUpdateSelReply, this, &MainWindow::onProgramVerUpdateSelReply);
    connect(m_updateProgram, &UpdateProgram::doUnzip, this, &MainWindow::onUpdatePkgDownloadFinish);
    // An update the updater did not install: told once the program runs.
    QTimer::singleShot(0, m_updateProgram, &UpdateProgram::reportUpdaterNote);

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
    // On a fresh cache the first catalogue is adopted without a comparison;
    // the wallpaper must not wait for the next hourly check.
    connect(DataCenter::instance(), &DataCenter::resInfoAdopted, this, &MainWindow::onStartWallpaper);

    createWallpaperManager();
    // What the cache can play starts now, not after the update check: with a
    // service that does not answer that takes minutes. A catalogue adopted
    // later reaches the pages as it always does. From the event loop, so
    // that the screen dialog (several screens) is not run from in here.
    if (selectionPlaysFromCache())
        QTimer::singleShot(0, this, &MainWindow::onStartWallpaper);

    m_tray->setActionVisible(ChangeAudioKey, SettingConfig::instance()->value(Settings::SupportVoiced));

    connect(&m_statTimer, &QTimer::timeout, this, &MainWindow::onStatTimeOut);
    m_statTimer.start(StatisticsIntervalMs);
}

MainWindow::~MainWindow()
{
    ui.reset();
    m_settingDlg.reset();
    m_resManager.reset();
    m_tray.reset();
}

namespace {
MainWindow::MigrationObserver &migrationObserver()
{
    static MainWindow::MigrationObserver observer;
    return observer;
}
} // namespace

void MainWindow::setMigrationObserver(MigrationObserver observer)
{
    migrationObserver() = std::move(observer);
}

DlgSetting *MainWindow::settingDialog()
{
    if (m_settingDlg)
        return m_settingDlg.get();
    m_settingDlg = std::make_unique<DlgSetting>();
    m_settingDlg->setModal(true);
    connect(m_settingDlg.get(), &DlgSetting::settingChange, this, &MainWindow::onSettingChange);
    connect(m_settingDlg.get(), &DlgSetting::resourceDirChange, this, &MainWindow::onMigrationResource);
    connect(m_settingDlg.get(), &DlgSetting::checkUpdate, this, &MainWindow::onCheckUpdate);
    return m_settingDlg.get();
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
    if (!chosen)
        resourceManager()->showNormal();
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
    DlgResouceManager *dialog = resourceManager();
    dialog->showNormal();
    // Brought to the front when it was open behind other windows.
    dialog->raise();
    dialog->activateWindow();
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
    DlgSetting *dialog = settingDialog();
    dialog->refreshScreens();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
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
    resourceManager()->showNormal();
}

void MainWindow::onSelVideoChanged(ResItemParam param)
{
    if (param.bMine) {
        if (!m_wallpaperManager)
            return;
        m_wallpaperManager->switchMine(param.strId);
        if (m_tray)
            m_tray->setActionVisible(ChangeAudioKey, param.bVoiced);
        report(2007);
        return;
    }
    switchWallpaperContent(param.bGameVideo, param.strId, param.strFileName, param.bVoiced);
}

void MainWindow::createMineImporter()
{
    m_mineInspector = new EngineInspector(this);
    m_mineImporter = new MineImporter(m_mineInspector, this);
    connect(m_mineImporter, &MineImporter::finished, this, &MainWindow::onMineImportFinished);
}

DlgResouceManager *MainWindow::resourceManager()
{
    if (m_resManager)
        return m_resManager.get();
    m_resManager = std::make_unique<DlgResouceManager>();
    DlgResouceManager *dialog = m_resManager.get();
    connect(dialog, &DlgResouceManager::curSelResItemChanged, this, &MainWindow::onSelVideoChanged);
    connect(dialog, &DlgResouceManager::addMineRequested, this, &MainWindow::onAddMine);
    if (m_mineImporter) {
        connect(dialog, &DlgResouceManager::cancelMineRequested, m_mineImporter, &MineImporter::cancelCurrent);
        connect(m_mineImporter, &MineImporter::started, dialog,
                [dialog](int, const QString &name) { dialog->onMineImportBusy(true, name); });
        connect(m_mineImporter, &MineImporter::progress, dialog, &DlgResouceManager::onMineImportProgress);
        connect(m_mineImporter, &MineImporter::busyChanged, dialog, [dialog](bool busy) {
            if (!busy)
                dialog->onMineImportBusy(false, QString());
        });
        // An addition from the command line may run before the dialog exists.
        if (m_mineImporter->isBusy())
            dialog->onMineImportBusy(true, m_mineImporter->currentName());
    }
    // The catalogue may have loaded before: the dialog follows it from now on.
    const QJsonDocument catalogue = DataCenter::instance()->currentData();
    if (!catalogue.isNull())
        dialog->onInitLayout(catalogue);
    return dialog;
}

void MainWindow::onAddMine(const QString &pathOrAddress)
{
    if (!m_mineImporter)
        return;
    m_mineDialogTickets.insert(m_mineImporter->add(pathOrAddress));
}

void MainWindow::onMineImportFinished(int ticket, const QString &id, int error, const QString &detail)
{
    if (m_mineReplies.contains(ticket)) {
        emit instanceReply(m_mineReplies.take(ticket), error == 0,
                           CommandLine::additionReply(error, error == 0 ? id : detail));
        return;
    }
    if (!m_mineDialogTickets.remove(ticket))
        return;
    const auto reason = MineImporter::Error(error);
    if (reason == MineImporter::Error::None || reason == MineImporter::Error::Cancelled)
        return;
    DlgYesNo::showMessage(tr("提示"), MineImporter::errorText(reason), false, DlgYesNo::IconInfo,
                          m_resManager && m_resManager->isVisible() ? m_resManager.get() : nullptr);
}

void MainWindow::onMineRemoved(const QString &id)
{
    SettingConfig *config = SettingConfig::instance();
    if (config->getCurResType() != MineLibrary::ResType || config->getCurResId() != id)
        return;
    config->setCurRes(0, Settings::CurSelResId.defaultValue);
    switchWallpaperContent(false, Settings::CurSelResId.defaultValue, QString(), false);
}

void MainWindow::onInstanceRequest(const QString &message, int replyId)
{
    QString pathOrAddress;
    if (!CommandLine::additionFromMessage(message, &pathOrAddress) || !m_mineImporter) {
        emit instanceReply(replyId, false, QStringLiteral("unknown request"));
        return;
    }
    m_mineReplies.insert(m_mineImporter->add(pathOrAddress), replyId);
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

bool MainWindow::downloadsRunning() const
{
    return m_resManager && m_resManager->isDownloading();
}

void MainWindow::onMigrationResource(const QString &strNewPath)
{
    report(2006);
    if (m_mineImporter && m_mineImporter->isBusy()) {
        DlgYesNo::showMessage(tr("提示"), tr("正在添加壁纸，无法迁移，请等添加完成后再试。"), false,
                              DlgYesNo::IconInfo);
        return;
    }
    if (downloadsRunning()) {
        DlgYesNo::showMessage(tr("提示"), tr("资源正在下载中，无法迁移，如需迁移请先暂停资源下载。"), false,
                              DlgYesNo::IconInfo);
        return;
    }

    // Nothing of the cache may be written or shown while it moves.
    if (m_settingDlg)
        m_settingDlg->hide();
    if (m_resManager)
        m_resManager->hide();
    DownloadManager::instance()->stopAll();
    DownloadManager::instance()->removeAll();
    if (m_wallpaperManager)
        m_wallpaperManager->closeWallpapers(-1);
    const QString source = SettingConfig::instance()->getCacheDir();

    {
        DlgResourceMigration migration;
        migration.setPaths(source, strNewPath);
        if (migrationObserver())
            migrationObserver()(migration);
        const bool moved = migration.start() && migration.exec() == QDialog::Accepted;
        if (moved) {
            // The catalogue and the media scheme's paths follow the new root.
            DataCenter::instance()->loadLocalData();
            MineLibrary::instance()->reload();
        }
        // The dialog has closed: the copy and the removal of the old folder
        // are over, whatever their outcome.
        qInfo().noquote() << QStringLiteral("cache migration ended: %1; the cache is %2")
                                 .arg(moved ? QStringLiteral("moved") : QStringLiteral("not completed"),
                                      SettingConfig::instance()->getCacheDir());
    }

    if (!m_wallpaperManager)
        return;
    applyScreenMode();
    m_wallpaperManager->setWallpaperVisible(true);
}

void MainWindow::onStartWallpaper()
{
    if (!m_wallpaperManager)
        createWallpaperManager();
    if (!m_firstStart)
        return;
    // Cleared before the screen dialog can open: its event loop may deliver
    // the catalogue's reply, which asks for the start a second time.
    m_firstStart = false;
    applyScreenMode();
    m_wallpaperManager->setWallpaperVisible(true);
    SettingConfig *config = SettingConfig::instance();
    qInfo().noquote() << QStringLiteral("wallpaper started: %1 \"%2\"")
                             .arg(config->value(Settings::CurSelResType) == 1 ? QStringLiteral("game video")
                                                                              : QStringLiteral("wallpaper"),
                                  config->value(Settings::CurSelResId));
}

bool MainWindow::selectionPlaysFromCache() const
{
    SettingConfig *config = SettingConfig::instance();
    const int type = config->value(Settings::CurSelResType);
    // An own wallpaper plays from its folder in the cache, or, when that is
    // gone, the built-in one does: neither waits for the service.
    if (type == MineLibrary::ResType)
        return true;
    const bool game = type == 1;
    const QString id = config->value(Settings::CurSelResId);
    if (!game && (id.isEmpty() || id == BuiltInWallpaperId))
        return true;
    return DataCenter::instance()->hasLocalFiles(game, id);
}

void MainWindow::createWallpaperManager()
{
    if (WaylandSession::isActive()) {
        WallpaperHostLink *host = WallpaperHostLink::instance();
        host->start();
        // Plasma draws the wallpapers once its desktops have Haloscape's
        // wallpaper type; until then the tip says where to choose it.
        if (host->waitsForPlasma() && !WallpaperHostLink::plasmaPluginChosen())
            onPlasmaWallpaperNotChosen();
        if (!host->hasLayerShell() &&
            qEnvironmentVariable(WallpaperHostLink::HostProgramVariable) != QLatin1String("external")) {
#ifdef HALOSCAPE_WAYLAND
            // GNOME Shell with the extension turned on places the wallpapers;
            // without it (or once it is turned off) the tip says what to do.
            ShellExtensionLink *extension = host->shellExtension();
            if (extension) {
                connect(extension, &ShellExtensionLink::availabilityChanged, this, [this](bool available) {
                    if (!available)
                        onLayerShellMissing();
                });
            }
            if (!extension || !extension->isAvailable())
                onLayerShellMissing();
#else
            onLayerShellMissing();
#endif
        }
    }
    m_wallpaperManager = new WallpaperManager(this);
    connect(m_wallpaperManager, &WallpaperManager::desktopIconsHidden, this, &MainWindow::onDesktopIconsHidden);
}

void MainWindow::onLayerShellMissing()
{
    qWarning().noquote() << "Wayland: the compositor does not offer zwlr_layer_shell_v1 and no desktop extension"
                            " places the wallpapers, so none can be put behind the windows; the tray and the"
                            " command line keep working";
    DlgBubbleTip::showOnce(LayerShellTipKey, tr("桌面提示"),
                           tr("当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开"
                              "“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），"
                              "或者在登录时选择 X11 会话。"));
}

void MainWindow::onPlasmaWallpaperNotChosen()
{
    qInfo().noquote() << "Plasma: no desktop has the wallpaper type" << WallpaperHostLink::PlasmaPluginId
                      << "yet; the wallpapers show once one has";
    DlgBubbleTip::showOnce(PlasmaWallpaperTipKey, tr("桌面提示"),
                           tr("右键点击桌面，选择“配置桌面和壁纸…”，把“壁纸类型”设为“Haloscape”以显示动态壁纸。"));
}

void MainWindow::onDesktopIconsHidden()
{
    DlgBubbleTip::showOnce(
        DesktopIconsTipKey, tr("桌面提示"),
        tr("您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。"));
}

void MainWindow::applyScreenMode()
{
    if (!m_wallpaperManager)
        return;
    bool singleScreen = true;
    int screenIndex = -1;
    if (SystemHelper::screenCount() > 1) {
        SettingConfig *config = SettingConfig::instance();
        // With no choice stored yet the user is asked once; closing the
        // dialog stores the choice it shows.
        if (config->value(Settings::ShowScreensType) == 0) {
            DlgScreenChoose chooser;
            chooser.exec();
        }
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

QString MainWindow::updaterArgument(const QString &packagePath, const QString &packageMd5,
                                    const QString &packageSignature)
{
    const QJsonObject argument{
        {QStringLiteral("pkg_dir"), packagePath},
        {QStringLiteral("exe_dir"), QCoreApplication::applicationFilePath()},
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
        {QStringLiteral("pkg_md5"), packageMd5},
        {QStringLiteral("pkg_sign"), packageSignature},
        {QStringLiteral("sign_key"), SettingConfig::instance()->value(Settings::PackagePublicKey)},
        {QStringLiteral("log_dir"), SettingConfig::logDirectory()}};
    return QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact));
}

void MainWindow::onUpdatePkgDownloadFinish(const QString &strPkgName)
{
    // The release's MD5 and signature, which were checked here; the updater
    // checks the file against both again before installing.
    const QString md5 = m_updateProgram ? m_updateProgram->packageMd5() : QString();
    const QString signature = m_updateProgram ? m_updateProgram->packageSignature() : QString();
    const QString json = updaterArgument(SettingConfig::instance()->updatePath(strPkgName), md5, signature);
    if (QProcess::startDetached(updaterProgram(m_programDir), {json})) {
        onExit();
        return;
    }
    qWarning().noquote() << "could not start the updater program" << updaterProgram(m_programDir);
    DlgYesNo::showMessage(tr("警告"), tr("启动更新程序错误!\n更新程序不存在或被破坏!\n请重新安装程序!"), false,
                          DlgYesNo::IconInfo);
}

void MainWindow::onPlayerPackageRefused(const QString &strText)
{
    DlgYesNo::showMessage(tr("提示"), strText, false, DlgYesNo::IconInfo);
}

void MainWindow::onInstanceMessage(const QString &message)
{
    CommandLine::Request request;
    if (!CommandLine::requestFromMessage(message, request))
        return;
    switch (request) {
    case CommandLine::Request::Resources:
        onShowResManagerDlg();
        break;
    case CommandLine::Request::Settings:
        onShowSettingDlg();
        break;
    case CommandLine::Request::Mute:
    case CommandLine::Request::Unmute:
        // The same toggle as the tray's, only when the state differs.
        if (m_wallpaperManager && m_wallpaperManager->isVoiced() != (request == CommandLine::Request::Unmute))
            onChangeAudio();
        break;
    case CommandLine::Request::Hide:
    case CommandLine::Request::Show:
        if (m_wallpaperManager &&
            m_wallpaperManager->isAnyWallpaperVisible() != (request == CommandLine::Request::Show))
            onShowHide();
        break;
    case CommandLine::Request::Quit:
        onExit();
        break;
    }
    // What a request changed is on disk at once, for whoever looks next.
    SettingConfig::instance()->sync();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_F12 && m_wallpaperManager)
        m_wallpaperManager->broadcastEvent(PageEvent::buildDebugEvent());
    QWidget::keyPressEvent(event);
}
