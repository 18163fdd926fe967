/*
 * Program side of the wallpaper host: a singleton, made on first use and parented to the
 * application object. start probes the compositor (in Wayland builds), listens on a per-user local
 * socket and launches the host unless an external or Plasma host is expected. The accepted
 * connection becomes the one HostChannel: "hello" has each registered HostedWallPaper replay its
 * state, "media" is answered from VideoResourceHandler, and any other message goes to the
 * wallpaper whose id it carries. A host process this object started is restarted when it ends,
 * with a delay that doubles up to a cap and resets after a stable run.
 */
#include "wallpaper/wallpaperhostlink.h"

#include "browser/enginebootstrap.h"
#include "browser/videoresourcehandler.h"
#include "desktop/waylandsession.h"
#include "wallpaper/hostchannel.h"
#include "wallpaper/hostedwallpaper.h"

#ifdef HALOSCAPE_WAYLAND
#include "desktop/shellextensionlink.h"
#include "desktop/waylandwindowlist.h"
#endif

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Cleared by the destructor, so instance() after that makes a new object.
WallpaperHostLink *s_instance = nullptr;
} // namespace

WallpaperHostLink *WallpaperHostLink::instance()
{
    if (!s_instance) {
        s_instance = new WallpaperHostLink;
        // Goes before the application object does, and takes the host along.
        s_instance->setParent(QCoreApplication::instance());
    }
    return s_instance;
}

WallpaperHostLink::WallpaperHostLink()
    : m_hostSharesFrames(EngineBootstrap::framesCanBeShared())
{
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &WallpaperHostLink::launchHost);
}

WallpaperHostLink::~WallpaperHostLink()
{
    // Set first, so the disconnect and process-end handlers that follow neither warn nor schedule
    // a restart.
    m_stopping = true;
    if (m_channel) {
        // The quit is flushed and given half a second to be written before the process is waited
        // on.
        m_channel->send({{QStringLiteral("op"), QStringLiteral("quit")}});
        m_channel->socket()->flush();
        m_channel->socket()->waitForBytesWritten(500);
    }
    if (m_process) {
        // Cut off from this object, so the process ending here does not reach onHostFinished; a
        // host that does not quit within three seconds is killed.
        m_process->disconnect(this);
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    m_channel.reset();
    if (m_server)
        m_server->close();
    if (s_instance == this)
        s_instance = nullptr;
}

QString WallpaperHostLink::defaultServerName()
{
    return HostChannel::defaultServerName();
}

QString WallpaperHostLink::serverName() const
{
    // Before listen the default name is given; after, the server's full name.
    return m_server ? m_server->fullServerName() : defaultServerName();
}

QString WallpaperHostLink::hostProgram()
{
    const QString configured = qEnvironmentVariable(HostProgramVariable);
    if (!configured.isEmpty())
        return configured;
    // Without the variable, the host is looked for next to the program's executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/haloscape-wallpaper-host");
}

void WallpaperHostLink::start()
{
    // A guard: a second call does nothing.
    if (m_started)
        return;
    m_started = true;
#ifdef HALOSCAPE_WAYLAND
    m_windowList = std::make_unique<WaylandWindowList>();
    m_layerShell = m_windowList->hasLayerShell();
    const bool windowList = m_windowList->source() != WaylandWindowList::Source::None;
    qInfo().noquote() << "Wayland: layer shell" << (m_layerShell ? "offered" : "not offered")
                      << "by the compositor; covered outputs from"
                      << (windowList ? WaylandWindowList::sourceName(m_windowList->source())
                                     : QStringLiteral("the host's exposure (no window list granted)"));
#endif
    // Listens before the extension is made, so serverName() gives it the server's full name.
    listen();
#ifdef HALOSCAPE_WAYLAND
    // Without a layer shell only a desktop's own extension can keep windows
    // behind the others; GNOME Shell's runs the host when asked.
    if (!m_layerShell) {
        m_shellExtension = std::make_unique<ShellExtensionLink>(serverName());
        outputsChanged();
    }
#endif
    // External: only listens; neither a Plasma host nor a launched one is set up.
    if (qEnvironmentVariable(HostProgramVariable) == QLatin1String("external")) {
        qInfo().noquote() << "wallpaper host: waiting for one to connect to" << serverName();
        return;
    }
    if (m_layerShell && plasmaPluginInstalled()) {
        m_plasma = true;
        // Each of plasmashell's desktops draws its own page: one page per output.
        m_hostSharesFrames = false;
        qInfo().noquote() << "Plasma: the wallpapers are drawn by the wallpaper plugin" << PlasmaPluginId
                          << "(Configure Desktop, Wallpaper type \"Haloscape\"); waiting for it to connect to"
                          << serverName();
        return;
    }
    // Without a layer shell nothing is launched here: the extension runs the host.
    if (m_layerShell)
        launchHost();
}

bool WallpaperHostLink::plasmaPluginInstalled()
{
    // A colon list, as in "ubuntu:KDE"; KDE is matched case-insensitively.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    if (!desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return false;
    return !QStandardPaths::locate(
                QStandardPaths::GenericDataLocation,
                QStringLiteral("plasma/wallpapers/%1/metadata.json").arg(QLatin1String(PlasmaPluginId)))
                .isEmpty();
}

bool WallpaperHostLink::plasmaPluginChosen()
{
    QFile config(QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                        QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc")));
    // No such file, or one that cannot be read, counts as not chosen.
    if (!config.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray chosen = QByteArrayLiteral("wallpaperplugin=") + PlasmaPluginId;
    while (!config.atEnd()) {
        // Only a line that is exactly "wallpaperplugin=" and the id, after trimming, matches.
        if (config.readLine().trimmed() == chosen)
            return true;
    }
    return false;
}

void WallpaperHostLink::listen()
{
    m_server = std::make_unique<QLocalServer>();
    // The socket file is for this user alone.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = defaultServerName();
    if (!m_server->listen(name)) {
        // Only the one instance of the program gets here, so what is there
        // is left from one that was killed.
        QLocalServer::removeServer(name);
        // One retry after removing the old socket; if that fails too, the server does not listen
        // and no host can connect.
        if (!m_server->listen(name))
            qWarning().noquote() << "wallpaper host: cannot listen on" << name << m_server->errorString();
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &WallpaperHostLink::onNewConnection);
}

bool WallpaperHostLink::isHostConnected() const
{
    return m_channel && m_channel->isConnected();
}

void WallpaperHostLink::onNewConnection()
{
    // Takes every pending connection, refusing each one that fails a check.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Only a process of this user may be the host: it gets every page
        // event and tells the program when pages are ready.
        if (!HostChannel::peerIsThisUser(socket)) {
            qWarning() << "wallpaper host: refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (isHostConnected()) {
            // One host at a time: the one that is there keeps the windows.
            qWarning() << "wallpaper host: a second host connected; closed";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A channel whose host disconnected but is not yet reset by the queued onDisconnected is
        // replaced here.
        m_channel = std::make_unique<HostChannel>(socket);
        connect(m_channel.get(), &HostChannel::received, this, &WallpaperHostLink::onMessage);
        connect(m_channel.get(), &HostChannel::disconnected, this, &WallpaperHostLink::onDisconnected,
                Qt::QueuedConnection);
    }
}

void WallpaperHostLink::onMessage(const QJsonObject &message)
{
    const QString op = message.value(QLatin1String("op")).toString();
    if (op == QLatin1String("hello")) {
        qInfo().noquote() << "wallpaper host connected: pid" << message.value(QLatin1String("pid")).toInt()
                          << "placement" << message.value(QLatin1String("placement")).toString();
        const bool sharesFrames =
            message.value(QLatin1String("sharesFrames")).toBool(EngineBootstrap::framesCanBeShared());
        const bool sharingChanged = sharesFrames != m_hostSharesFrames;
        m_hostSharesFrames = sharesFrames;
        // Everything a new host must know, window by window.
        for (HostedWallPaper *wallpaper : qAsConst(m_wallpapers))
            wallpaper->replayToHost();
        // Every wallpaper has replayed its state before listeners hear of the host.
        emit hostConnected();
        if (sharingChanged) {
            qInfo().noquote() << "wallpaper host" << (sharesFrames ? "shares" : "does not share")
                              << "a page's frames between outputs";
            emit frameSharingChanged();
        }
        return;
    }
    if (op == QLatin1String("media")) {
        answerMedia(message);
        return;
    }
    // Unknown ids give a null pointer and the message is dropped.
    HostedWallPaper *wallpaper = m_wallpapers.value(message.value(QLatin1String("id")).toInt());
    if (wallpaper)
        wallpaper->onHostMessage(message);
}

void WallpaperHostLink::onDisconnected()
{
    // A guard against handling one disconnect twice.
    if (!m_channel)
        return;
    m_channel.reset();
    if (m_stopping)
        return;
    qWarning() << "wallpaper host disconnected";
    for (HostedWallPaper *wallpaper : qAsConst(m_wallpapers))
        wallpaper->onHostLost();
    emit hostLost();
    // A host we started is restarted when its process ends; one that came
    // by itself is waited for.
}

void WallpaperHostLink::launchHost()
{
    // Both start and the restart timer call this; a process that still runs, or shutdown, stops a
    // second launch.
    if (m_stopping || m_process)
        return;
    m_process = new QProcess(this);
    // The host's log lines go into the program's log.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::readyRead, this, [this] {
        // m_process is checked each time, since the process may have ended and been cleared.
        while (m_process && m_process->canReadLine()) {
            const QString line = QString::fromLocal8Bit(m_process->readLine()).trimmed();
            if (!line.isEmpty())
                qInfo().noquote() << "wallpaper host:" << line;
        }
    });
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &WallpaperHostLink::onHostFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess emits no finished for a program that did not start, so a restart is scheduled
        // here instead.
        if (error == QProcess::FailedToStart)
            onHostFinished();
    });
    const QString program = hostProgram();
    qInfo().noquote() << "starting the wallpaper host" << program;
    // Timed from the launch, so scheduleRestart can tell a stable run from a crash loop.
    m_hostRunTime.start();
    m_process->start(program, {QStringLiteral("--connect"), serverName()});
}

void WallpaperHostLink::onHostFinished()
{
    // A guard, as both errorOccurred and finished can lead here.
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    qWarning().noquote() << "wallpaper host ended:" << (crashed ? "crashed" : "exit code")
                         << (crashed ? QString() : QString::number(process->exitCode())) << process->errorString();
    // Deleted later because this runs inside one of the process's own signals.
    process->deleteLater();
    if (m_stopping)
        return;
    scheduleRestart();
}

void WallpaperHostLink::scheduleRestart()
{
    // A host that keeps dying is started less and less often.
    if (m_hostRunTime.isValid() && m_hostRunTime.elapsed() >= StableRunMs)
        m_restartDelayMs = FirstRestartDelayMs;
    qInfo().noquote() << "restarting the wallpaper host in" << m_restartDelayMs << "ms";
    m_restartTimer.start(m_restartDelayMs);
    m_restartDelayMs = qMin(m_restartDelayMs * 2, MaxRestartDelayMs);
}

void WallpaperHostLink::answerMedia(const QJsonObject &message)
{
    const QUrl url(message.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    const QUrl initiator(message.value(QLatin1String("initiator")).toString(), QUrl::StrictMode);
    const VideoResourceHandler::Answer found =
        VideoResourceHandler::answer(url, initiator, message.value(QLatin1String("range")).toString().toLatin1());
    // Indexed by the error enum's integer value, so the entries follow that enum's order.
    static const char *const errors[] = {"", "denied", "notfound", "range"};
    QJsonObject reply{{QStringLiteral("op"), QStringLiteral("media")},
                      {QStringLiteral("request"), message.value(QLatin1String("request"))},
                      {QStringLiteral("error"), QLatin1String(errors[int(found.error)])}};
    // Path, offset and type are sent only when the file was found.
    if (found.error == VideoResourceHandler::Answer::Error::None) {
        reply.insert(QStringLiteral("path"), found.path);
        reply.insert(QStringLiteral("hidden"), found.hiddenBytes);
        reply.insert(QStringLiteral("start"), found.start);
        reply.insert(QStringLiteral("mime"), QString::fromLatin1(found.mimeType));
    }
    send(reply);
}

int WallpaperHostLink::registerWallpaper(HostedWallPaper *wallpaper)
{
    // Ids start at 1 and grow, and none is reused while the process runs.
    const int id = m_nextId++;
    m_wallpapers.insert(id, wallpaper);
    outputsChanged();
    return id;
}

void WallpaperHostLink::unregisterWallpaper(int id)
{
    m_wallpapers.remove(id);
    outputsChanged();
}

void WallpaperHostLink::outputsChanged()
{
#ifdef HALOSCAPE_WAYLAND
    if (!m_shellExtension)
        return;
    QStringList outputs;
    for (HostedWallPaper *wallpaper : qAsConst(m_wallpapers))
        outputs.append(wallpaper->outputName());
    // Wallpapers without an output are left out; duplicate names stay.
    outputs.removeAll(QString());
    m_shellExtension->setOutputs(outputs);
#endif
}

void WallpaperHostLink::send(const QJsonObject &message)
{
    // Nothing is queued; a host that connects later gets the state through replayToHost.
    if (m_channel)
        m_channel->send(message);
}

#include "moc_wallpaperhostlink.cpp"
