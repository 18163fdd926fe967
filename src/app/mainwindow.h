#pragma once

#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QTimer>
#include <QVector>

#include "ui/resitemparam.h"

#include <functional>
#include <memory>

namespace Ui {
class MainWindow;
}
class DlgResourceMigration;
class DlgSetting;
class ApplicationInfo;
class DlgResouceManager;
class EngineInspector;
class MineImporter;
class SystemTray;
class UpdateProgram;
class UpdateResources;
class WallpaperManager;

// The hidden window that owns and wires every other part of the program:
// the tray, the wallpaper manager, the periodic update check and statistics,
// the reaction to settings changes, and the way out.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    static constexpr int UpdateCheckIntervalMs = 3600000;
    static constexpr int StatisticsIntervalMs = 300000;
    static constexpr int ExitDelayMs = 500;

    // Tray entry keys.
    static inline const QString ShowHideKey = QStringLiteral("showhide");
    static inline const QString ChangeAudioKey = QStringLiteral("changeAudio");
    // The selection that plays the player's built-in wallpaper: nothing to
    // download.
    static inline const QString BuiltInWallpaperId = QStringLiteral("gray");
    // TIP_STATUS key of the tip that the wallpaper hides the desktop icons.
    static inline const QString DesktopIconsTipKey = QStringLiteral("desktop_icons_hidden");
    // TIP_STATUS key of the tip that the Wayland compositor cannot show a
    // wallpaper behind the windows.
    static inline const QString LayerShellTipKey = QStringLiteral("wayland_no_layer_shell");
    static inline const QString PlasmaWallpaperTipKey = QStringLiteral("plasma_wallpaper_type");

    // Codes in the settings dialog's change list.
    enum SettingChange : int {
        AutoStartChanged = 0,
        LanguageChanged = 1,
        ScreenModeChanged = 2,
    };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    SystemTray *systemTray() const { return m_tray.get(); }
    // Built the first time it is asked for, like the resource manager.
    DlgSetting *settingDialog();
    // Built the first time it is asked for: its pages and tiles are memory a
    // wallpaper run from the tray may never need.
    DlgResouceManager *resourceManager();
    WallpaperManager *wallpaperManager() const { return m_wallpaperManager; }
    ApplicationInfo *applicationInfo() const { return m_applicationInfo; }
    UpdateResources *updateResources() const { return m_updateResources; }
    UpdateProgram *updateProgram() const { return m_updateProgram; }
    MineImporter *mineImporter() const { return m_mineImporter; }
    const QTimer &updateCheckTimer() const { return m_updateTimer; }
    const QTimer &statisticsTimer() const { return m_statTimer; }
    bool isExitPending() const { return m_exitTimer.isActive(); }

    // Puts the selected wallpaper on the pages; the sound entry is offered
    // only for content that has sound.
    void switchWallpaperContent(bool bGameVideo, const QString &strId, const QString &strFileName, bool bVoiced);
    // The updater program in programDir. The program's own folder is used,
    // never the working folder: started at log-on that is the home folder.
    static QString updaterProgram(const QString &programDir);
    // The updater's one argument: the package with its MD5 and signature,
    // the key it must be signed with, this program's executable and process
    // id (waited for), and where the updater logs.
    static QString updaterArgument(const QString &packagePath, const QString &packageMd5,
                                   const QString &packageSignature);
    // Where the updater is looked for; tests point it at a stand-in.
    void setProgramDir(const QString &strDir) { m_programDir = strDir; }

    // Test seam: sees each migration dialog after its paths are set and
    // before it starts. An empty function removes it.
    using MigrationObserver = std::function<void(DlgResourceMigration &dialog)>;
    static void setMigrationObserver(MigrationObserver observer);

    // Test seam: decides whether the desktop offers a system tray, in place
    // of asking the window system. An empty function asks it again.
    using TrayProbe = std::function<bool()>;
    static void setTrayProbe(TrayProbe probe);
    static bool isTrayAvailable();

public slots:
    void onShowResManagerDlg();
    void onShowHide();
    void onShowSettingDlg();
    void onChangeAudio();
    // Leaves the program through the normal exit path, after a short delay.
    void onExit();
    void onRealExit();
    void onSettingChange(const QVector<int> &changedList);
    void onBeforeSysMenuPoped();
    void onLeftButtonClickSysTray();
    void onSelVideoChanged(ResItemParam param);
    void onMigrationResource(const QString &strNewPath);
    void onStartWallpaper();
    void onCheckUpdate();
    void onTimeOut();
    void onStatTimeOut();
    void onResourceRequestReply();
    void onProgramVerUpdateSelReply(bool bUpdate);
    void onUpdatePkgDownloadFinish(const QString &strPkgName);
    void onPlayerPackageRefused(const QString &strText);
    // Tells the user, once, why the desktop icons are gone.
    void onDesktopIconsHidden();
    // Tells the user what to do where the compositor has no layer shell.
    void onLayerShellMissing();
    void onPlasmaWallpaperNotChosen();
    // A message from another start of the program: the command-line
    // requests (open a dialog, sound, show or hide, quit).
    void onInstanceMessage(const QString &message);
    // A request that waits for its answer (haloscape --add): answered with
    // instanceReply once the wallpaper is added or refused.
    void onInstanceRequest(const QString &message, int replyId);
    // Adds a path or address as the user's own wallpaper, from the resource
    // manager: a refusal is shown in a message.
    void onAddMine(const QString &pathOrAddress);

signals:
    void instanceReply(int replyId, bool done, const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cleanUpPlayer();
    void applyStoredLanguage();
    void applySettingsDefaults();
    void createTray();
    // Whether a wallpaper download is running; a migration waits for none.
    bool downloadsRunning() const;
    // Without a tray the resource manager is the way in: it opens by itself
    // while no wallpaper has been chosen yet.
    void openResourceManagerWithoutTray();
    void applyScreenMode();
    void createWallpaperManager();
    // The selected wallpaper plays from what is on disk: the built-in one,
    // an own one, or one whose files are all in the cache.
    bool selectionPlaysFromCache() const;
    void requestUpdateCheck(bool userStarted);
    void createMineImporter();
    void onMineImportFinished(int ticket, const QString &id, int error, const QString &detail);
    // A removed own wallpaper that is playing gives way to the built-in one.
    void onMineRemoved(const QString &id);
    // Behaviour events go to the reporter from here.
    void report(int eventId, const QMap<QString, QString> &params = {});

    std::unique_ptr<Ui::MainWindow> ui;
    std::unique_ptr<SystemTray> m_tray;
    std::unique_ptr<DlgSetting> m_settingDlg;
    std::unique_ptr<DlgResouceManager> m_resManager;
    WallpaperManager *m_wallpaperManager = nullptr;
    ApplicationInfo *m_applicationInfo = nullptr;
    UpdateResources *m_updateResources = nullptr;
    UpdateProgram *m_updateProgram = nullptr;
    EngineInspector *m_mineInspector = nullptr;
    MineImporter *m_mineImporter = nullptr;
    // Additions asked for from the interface, and from the command line
    // (ticket -> the request's answer id).
    QSet<int> m_mineDialogTickets;
    QMap<int, int> m_mineReplies;
    QTimer m_updateTimer;
    QTimer m_statTimer;
    QTimer m_exitTimer;
    // Cleared by the first wallpaper start; later starts change nothing.
    bool m_firstStart = true;
    QString m_programDir;
};
