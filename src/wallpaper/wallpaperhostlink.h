#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class HostChannel;
class HostedWallPaper;
class QLocalServer;
class QProcess;
class ShellExtensionLink;
class WaylandWindowList;

// The program's side of the wallpaper host (Wayland sessions). A process
// whose windows are layer surfaces can have no ordinary window (LayerShellQt
// makes every window of a process one), so the pages live in a host process
// and the tray and dialogs stay here. This object listens on a local socket,
// starts the host program, restarts it when it dies, and hands each hosted
// window its messages. A host started by something else (a desktop's
// extension) connects to the same socket and is used the same way.
class WallpaperHostLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallpaperHostLink)
public:
    // Environment: a host program to start in place of the one beside the
    // program, or "external" to start none and wait for one to connect.
    static constexpr const char *HostProgramVariable = "HALOSCAPE_WALLPAPER_HOST";
    static constexpr int FirstRestartDelayMs = 1000;
    static constexpr int MaxRestartDelayMs = 30000;
    // A host that ran this long before it died starts again at once.
    static constexpr int StableRunMs = 60000;

    static WallpaperHostLink *instance();
    ~WallpaperHostLink() override;

    // Listens, looks at what the compositor offers and, with a layer shell,
    // starts the host. Safe to call again.
    void start();
    bool hasLayerShell() const { return m_layerShell; }
    // The socket a host connects to (what --connect takes).
    QString serverName() const;
    // The name a host looks for without --connect: the one of this user's
    // program (and of HALOSCAPE_CONFIG_DIR when that is set).
    static QString defaultServerName();
    static QString hostProgram();
    // Haloscape's Plasma wallpaper plugin: its id, and whether this is a
    // Plasma session where it is installed. There plasmashell draws the
    // pages (a layer surface would hide Plasma's desktop or be hidden by
    // it), and the plugin connects as the host.
    static constexpr const char *PlasmaPluginId = "com.brenlo.haloscape";
    static bool plasmaPluginInstalled();
    // Whether a desktop of this user's Plasma has it as its wallpaper type
    // (plasmashell's own configuration file says).
    static bool plasmaPluginChosen();
    bool waitsForPlasma() const { return m_plasma; }

    bool isHostConnected() const;
    // Whether the host can show one page's frames on other outputs (it
    // draws in software). Until a host says, what this process does.
    bool hostSharesFrames() const { return m_hostSharesFrames; }
    // The compositor's window list, for the covered state of each output.
    WaylandWindowList *windowList() const { return m_windowList.get(); }
    // GNOME Shell, which has no layer shell: the extension that runs the
    // host and tells which outputs are covered (null with a layer shell).
    ShellExtensionLink *shellExtension() const { return m_shellExtension.get(); }

    int registerWallpaper(HostedWallPaper *wallpaper);
    void unregisterWallpaper(int id);
    // A wallpaper's output changed: the extension learns the new set.
    void outputsChanged();
    // Dropped while no host is connected: each window tells a new host
    // everything again.
    void send(const QJsonObject &message);

signals:
    void hostConnected();
    void hostLost();
    // A host that connected shares frames where the windows were made as
    // if it did not, or the other way round: they are to be made again.
    void frameSharingChanged();

private:
    WallpaperHostLink();
    void listen();
    void onNewConnection();
    void onMessage(const QJsonObject &message);
    void onDisconnected();
    void launchHost();
    void onHostFinished();
    void scheduleRestart();
    void answerMedia(const QJsonObject &message);

    std::unique_ptr<QLocalServer> m_server;
    std::unique_ptr<HostChannel> m_channel;
    QPointer<QProcess> m_process;
    std::unique_ptr<WaylandWindowList> m_windowList;
    std::unique_ptr<ShellExtensionLink> m_shellExtension;
    QMap<int, HostedWallPaper *> m_wallpapers;
    int m_nextId = 1;
    bool m_started = false;
    bool m_layerShell = false;
    bool m_stopping = false;
    bool m_plasma = false;
    bool m_hostSharesFrames = false;
    int m_restartDelayMs = FirstRestartDelayMs;
    QElapsedTimer m_hostRunTime;
    QTimer m_restartTimer;
};
