/*
 * Links all wallpaper items of the process to the program over one local socket. tryConnect
 * connects, starting the program once if nothing answers and retrying on a timer. onMessage turns
 * the program's per-window ops into Window entries keyed by the program's id and pushes their
 * state to the HostView on the same screen. Scheme requests go out as numbered "media" ops, and
 * the answers reply to the waiting job. Adding, removing or moving a view re-runs assign for
 * windows without a view; a disconnect detaches all views and fails all pending jobs.
 */
#include "plasmahost.h"

#include "browser/mediafiledevice.h"
#include "hostview.h"
#include "mediaschemehandler.h"
#include "wallpaper/hostchannel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QWebEngineUrlRequestJob>
#include <QtWebEngine/QQuickWebEngineProfile>

namespace {
PlasmaHost *s_instance = nullptr;

QString text(const QJsonObject &message, const char *key)
{
    return message.value(QLatin1String(key)).toString();
}
} // namespace

PlasmaHost *PlasmaHost::instance()
{
    if (!s_instance) {
        s_instance = new PlasmaHost;
        // Parented to the application, so it is deleted with it and the destructor resets
        // s_instance.
        s_instance->setParent(QCoreApplication::instance());
    }
    return s_instance;
}

PlasmaHost::PlasmaHost()
{
    // Single-shot: each failed attempt restarts it, so retries end once connected.
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &PlasmaHost::tryConnect);
}

PlasmaHost::~PlasmaHost()
{
    if (s_instance == this)
        s_instance = nullptr;
}

bool PlasmaHost::isConnected() const
{
    return m_channel && m_channel->isConnected();
}

QQuickWebEngineProfile *PlasmaHost::profile()
{
    if (!m_profile) {
        // No storage name: kept in memory only.
        m_profile = new QQuickWebEngineProfile(this);
        m_profile->installUrlSchemeHandler("haloscape", new MediaSchemeHandler(m_profile));
    }
    return m_profile;
}

void PlasmaHost::tryConnect()
{
    // One host of the program's at a time: plasmashell's.
    if (isConnected() || m_connecting || !HostView::hostsPages())
        return;
    m_connecting = true;
    auto *socket = new QLocalSocket(this);
    connect(socket, &QLocalSocket::connected, this, [this, socket] {
        m_connecting = false;
        // Drops both lambdas, so a later errorOccurred on this socket cannot run the failure path.
        socket->disconnect(this);
        // Only this user's program: it names the files the pages are served.
        if (!HostChannel::peerIsThisUser(socket)) {
            qWarning().noquote() << "Haloscape wallpaper: what listens at" << socket->fullServerName()
                                 << "is not this user's program; not used";
            socket->deleteLater();
            m_retry.start();
            return;
        }
        m_channel = std::make_unique<HostChannel>(socket);
        connect(m_channel.get(), &HostChannel::received, this, &PlasmaHost::onMessage);
        connect(m_channel.get(), &HostChannel::disconnected, this, &PlasmaHost::onDisconnected, Qt::QueuedConnection);
        onConnected();
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] {
        m_connecting = false;
        socket->disconnect(this);
        socket->deleteLater();
        // Nothing answered: start the program if not yet tried, then try again after RetryMs.
        startProgramOnce();
        m_retry.start();
    });
    socket->connectToServer(HostChannel::defaultServerName());
}

void PlasmaHost::onConnected()
{
    qInfo().noquote() << "Haloscape wallpaper: connected to the program";
    // The user runs the program: it is not started from here again.
    m_programStarted = true;
    m_channel->send({{QStringLiteral("op"), QStringLiteral("hello")},
                     {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                     {QStringLiteral("placement"), QStringLiteral("plasma")},
                     // Every desktop item shows a page of its own output.
                     {QStringLiteral("sharesFrames"), false}});
    emit connectedChanged(true);
}

void PlasmaHost::onDisconnected()
{
    // Runs once per channel: m_channel is null after the first call.
    if (!m_channel)
        return;
    qInfo().noquote() << "Haloscape wallpaper: the program went away; trying again every" << RetryMs << "ms";
    // Detach every view before forgetting the windows, so no item keeps showing a window the
    // program no longer has.
    for (Window &window : m_windows)
        release(window);
    m_windows.clear();
    for (const QPointer<QWebEngineUrlRequestJob> &job : qAsConst(m_mediaJobs)) {
        if (job)
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
    }
    m_mediaJobs.clear();
    // m_channel becomes null at once, so isConnected() turns false; the channel object itself is
    // deleted later by the event loop.
    m_channel.release()->deleteLater();
    emit connectedChanged(false);
    m_retry.start();
}

void PlasmaHost::send(const QJsonObject &message)
{
    if (isConnected())
        m_channel->send(message);
}

void PlasmaHost::onMessage(const QJsonObject &message)
{
    const QString op = text(message, "op");
    if (op == QLatin1String("quit")) {
        // The program ends: the views show their own background until it
        // is back.
        m_channel->socket()->disconnectFromServer();
        return;
    }
    if (op == QLatin1String("media")) {
        onMediaAnswer(message);
        return;
    }
    // A missing id reads as 0.
    const int id = message.value(QLatin1String("id")).toInt();
    if (op == QLatin1String("open")) {
        // A repeated open for a known id first detaches its view, then replaces the whole entry,
        // dropping any remembered load and pause state.
        if (m_windows.contains(id))
            release(m_windows[id]);
        Window &window = m_windows[id];
        window = Window();
        window.id = id;
        window.output = text(message, "output");
        window.geometry = HostChannel::geometryOf(message);
        assign(window);
        return;
    }
    auto found = m_windows.find(id);
    // Ops for ids never opened, or already closed, are ignored.
    if (found == m_windows.end())
        return;
    Window &window = *found;
    if (op == QLatin1String("close")) {
        release(window);
        m_windows.erase(found);
    } else if (op == QLatin1String("move")) {
        // Released and assigned again, so a view on the new output takes the window and replays
        // the remembered load.
        release(window);
        window.output = text(message, "output");
        window.geometry = HostChannel::geometryOf(message);
        assign(window);
    } else if (op == QLatin1String("load")) {
        // Kept so that a view assigned later, such as a new item on this screen, loads the same
        // page.
        window.load = message;
        if (window.view)
            window.view->load(QUrl(text(message, "url"), QUrl::StrictMode));
    } else if (op == QLatin1String("publish")) {
        // With no view the call is dropped, not kept for later.
        if (window.view)
            window.view->publish(text(message, "function"), text(message, "argument"));
    } else if (op == QLatin1String("show") || op == QLatin1String("hide") || op == QLatin1String("pause")) {
        // The view is paused if either flag says so: a "pause" with paused false on a hidden
        // window leaves it paused until "show".
        if (op == QLatin1String("pause"))
            window.paused = message.value(QLatin1String("paused")).toBool();
        else
            window.shown = op == QLatin1String("show");
        // A hidden window's page has nobody to play for either.
        if (window.view)
            window.view->setPaused(window.paused || !window.shown);
    }
}

HostView *PlasmaHost::viewFor(const Window &window) const
{
    for (const QPointer<HostView> &view : m_views) {
        // A view matches when it is on the window's output and is either free (id 0) or already
        // this window's. The first match in m_views wins, so two windows on one output share no
        // view.
        if (view && view->screenName() == window.output && (view->windowId() == 0 || view->windowId() == window.id))
            return view;
    }
    return nullptr;
}

void PlasmaHost::assign(Window &window)
{
    HostView *view = viewFor(window);
    if (!view)
        return;
    window.view = view;
    view->attach(window.id);
    view->setPaused(window.paused || !window.shown);
    // Replays the program's last load for this window on the newly attached view.
    if (!window.load.isEmpty())
        view->load(QUrl(text(window.load, "url"), QUrl::StrictMode));
}

void PlasmaHost::release(Window &window)
{
    if (window.view)
        window.view->detach();
    // Cleared even without a view, so the window counts as unassigned for the reassign loops.
    window.view = nullptr;
}

void PlasmaHost::addView(HostView *view)
{
    // Entries for deleted items are null QPointers; pruning them lets isEmpty() mean no live item.
    m_views.removeAll(nullptr);
    // The wallpaper chosen anew: without the program, it starts it.
    if (m_views.isEmpty() && !isConnected()) {
        // Resetting m_programStarted allows one new start. The deferred tryConnect runs after
        // append, so startProgramOnce then sees a live item.
        m_programStarted = false;
        m_retry.stop();
        QTimer::singleShot(0, this, &PlasmaHost::tryConnect);
    }
    m_views.append(view);
}

void PlasmaHost::removeView(HostView *view)
{
    m_views.removeAll(view);
    for (Window &window : m_windows) {
        // Only the pointer is cleared: the item is going away, so detach() is not called on it.
        if (window.view == view)
            window.view = nullptr;
    }
    // Another item on the same screen (Plasma makes the new one before the
    // old one goes) takes the window over.
    for (Window &window : m_windows) {
        if (!window.view)
            assign(window);
    }
}

void PlasmaHost::viewMoved(HostView *view)
{
    for (Window &window : m_windows) {
        // Only windows whose output no longer matches the view's screen are released, which frees
        // the view for viewFor.
        if (window.view == view && window.output != view->screenName())
            release(window);
    }
    for (Window &window : m_windows) {
        if (!window.view)
            assign(window);
    }
}

void PlasmaHost::requestMedia(QWebEngineUrlRequestJob *job)
{
    if (!isConnected()) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    QByteArray range;
    const QMap<QByteArray, QByteArray> headers = job->requestHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // Header names are compared without case; if several match, the last one wins.
        if (it.key().compare("Range", Qt::CaseInsensitive) == 0)
            range = it.value();
    }
    // Numbers only grow, so an answer matches at most one job; the QPointer in m_mediaJobs turns
    // null if the engine drops the job first.
    const int request = m_nextRequest++;
    m_mediaJobs.insert(request, job);
    m_channel->send({{QStringLiteral("op"), QStringLiteral("media")},
                     {QStringLiteral("request"), request},
                     {QStringLiteral("url"), job->requestUrl().toString(QUrl::FullyEncoded)},
                     {QStringLiteral("initiator"), job->initiator().toString(QUrl::FullyEncoded)},
                     {QStringLiteral("range"), QString::fromLatin1(range)}});
}

void PlasmaHost::onMediaAnswer(const QJsonObject &message)
{
    // A job the engine dropped meanwhile is gone from under its pointer.
    QPointer<QWebEngineUrlRequestJob> job = m_mediaJobs.take(message.value(QLatin1String("request")).toInt());
    if (!job)
        return;
    // "denied" maps to RequestDenied, "range" to RequestFailed, any other non-empty error to
    // UrlNotFound; an empty error means serve the file.
    const QString error = text(message, "error");
    if (error == QLatin1String("denied")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (!error.isEmpty() && error != QLatin1String("range")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (!error.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    auto *device =
        new MediaFileDevice(text(message, "path"), nullptr, qint64(message.value(QLatin1String("hidden")).toDouble()));
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const qint64 start = qint64(message.value(QLatin1String("start")).toDouble());
    // A missing or zero start reads from the beginning.
    if (start > 0)
        device->seek(start);
    // The engine reads the device until the job ends; it goes with the job.
    connect(job, &QObject::destroyed, device, &QObject::deleteLater);
    // The mime text is sent to the engine as Latin-1 bytes.
    job->reply(text(message, "mime").toLatin1(), device);
}

void PlasmaHost::startProgramOnce()
{
    m_views.removeAll(nullptr);
    // At most one start per m_programStarted reset, and only while some wallpaper item exists.
    if (m_programStarted || m_views.isEmpty())
        return;
    m_programStarted = true;
    // Choosing the wallpaper while Haloscape is not running starts it.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("haloscape"));
    if (program.isEmpty()) {
        qInfo().noquote() << "Haloscape wallpaper: the program is not running and not found to start";
        return;
    }
    qint64 pid = 0;
    // Detached, so the program is not a child process tied to plasmashell's lifetime.
    if (QProcess::startDetached(program, {}, QString(), &pid))
        qInfo().noquote() << "Haloscape wallpaper: started" << program << "pid" << pid;
    else
        qWarning().noquote() << "Haloscape wallpaper: cannot start" << program;
}

#include "moc_plasmahost.cpp"
