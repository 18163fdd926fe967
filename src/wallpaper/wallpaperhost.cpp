/*
 * Runs in the host process: it takes JSON commands from the program over a HostChannel and keeps
 * one Entry per id with the output, geometry, address and show/pause state of a wallpaper window.
 * onMessage dispatches on "op", and "open" and "move" go through findScreen and place. place makes
 * either a WebWallPaper that loads the page or a MirrorWallPaper that shows another entry's page,
 * then rebuilds that page's mirrors. Screen signals drop and remake windows while the entry stays,
 * so a new window gets the same address and state. Expose events are filtered, debounced and
 * reported back; connectTo is to have succeeded before any message arrives, as the callbacks send
 * over m_channel.
 */
#include "wallpaper/wallpaperhost.h"

#include "browser/enginebootstrap.h"
#include "browser/wallpaperpage.h"
#include "update/datacenter.h"
#include "wallpaper/hostchannel.h"
#include "wallpaper/mirrorwallpaper.h"
#include "wallpaper/webwallpaper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLocalSocket>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// Outlives its window, so that a window made again (output back, move, mirror rebuilt) starts with
// what the program last said.
struct WallpaperHost::Entry
{
    // The program's id, echoed in every message sent back about this window.
    int id = 0;
    QString output;
    QRect geometry;
    // The window whose page this one's frames come from (0: it has a page
    // of its own).
    int mirrorOf = 0;
    // Null while the output is not (or no longer) there.
    QPointer<WallPaper> window;
    // Shown and paused hold the last show/hide and pause messages, even while there is no window,
    // so place and updatePause apply them later.
    bool shown = true;
    bool paused = false;
    // The exposure state last reported; place resets it to true with each new window, so the
    // program first hears of a window when it stops being drawn.
    bool exposed = true;
    // What the page loads, kept for a window made later.
    QUrl address;
    // Since when the compositor has not drawn the window (invalid: it does).
    QElapsedTimer hiddenSince;

    // Null both without a window and for a MirrorWallPaper, so mirrors get no load, publish or
    // pause of their own.
    WebWallPaper *page() const { return qobject_cast<WebWallPaper *>(window.data()); }
};

WallpaperHost::WallpaperHost(const QString &placement, QObject *parent)
    : QObject(parent)
    , m_placement(placement)
{
    // Connected at once so windows follow outputs from the start, before the channel exists.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &WallpaperHost::onScreenAdded);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WallpaperHost::onScreenRemoved);
}

WallpaperHost::~WallpaperHost()
{
    // Entries themselves go with the unique_ptrs; a null window (output gone) makes the delete a
    // no-op.
    for (auto &entry : m_entries)
        delete entry.second->window;
}

bool WallpaperHost::connectTo(const QString &serverName)
{
    auto *socket = new QLocalSocket;
    socket->connectToServer(serverName);
    // Blocks for up to five seconds; on failure m_channel stays empty.
    if (!socket->waitForConnected(5000)) {
        qWarning().noquote() << "cannot connect to the program at" << serverName << socket->errorString();
        delete socket;
        return false;
    }
    m_channel = std::make_unique<HostChannel>(socket);
    connect(m_channel.get(), &HostChannel::received, this, &WallpaperHost::onMessage);
    // Queued, so finished is emitted from the event loop and not inside the channel's own signal
    // handling.
    connect(m_channel.get(), &HostChannel::disconnected, this, &WallpaperHost::finished, Qt::QueuedConnection);
    // The hello tells the program whether one page's frames can be shown on other outputs, that
    // is, whether mirror entries are worth asking for.
    m_channel->send({{QStringLiteral("op"), QStringLiteral("hello")},
                     {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                     {QStringLiteral("placement"), m_placement},
                     {QStringLiteral("sharesFrames"), EngineBootstrap::framesCanBeShared()}});
    return true;
}

QScreen *WallpaperHost::findScreen(const QString &outputName, const QRect &geometry)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        // A name match wins over geometry: with outputName "DP-1" and no screen of that name, the
        // result is nullptr even when a screen has the same geometry.
        if (!outputName.isEmpty() && screen->name() == outputName)
            return screen;
    }
    // Names differ where the compositor gives none: the place tells then.
    for (QScreen *screen : screens) {
        // Geometry is used only when no name was given; an empty name with an invalid rect gives
        // nullptr.
        if (geometry.isValid() && screen->geometry() == geometry && outputName.isEmpty())
            return screen;
    }
    return nullptr;
}

void WallpaperHost::onMessage(const QJsonObject &message)
{
    const QString op = message.value(QLatin1String("op")).toString();
    // A message without an id reads as 0, which no open can be looked up by unless the program
    // used it.
    const int id = message.value(QLatin1String("id")).toInt();
    if (op == QLatin1String("quit")) {
        emit finished();
        return;
    }
    if (op == QLatin1String("open")) {
        open(id, message);
        return;
    }
    // Every op but quit and open needs an existing entry; any other op for an unknown id is
    // dropped.
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    Entry &entry = *found->second;
    if (op == QLatin1String("close")) {
        close(id);
    } else if (op == QLatin1String("move")) {
        // Stored first so that a later onScreenAdded or place uses the new output even when no
        // screen matches now.
        entry.output = message.value(QLatin1String("output")).toString();
        entry.geometry = HostChannel::geometryOf(message);
        if (QScreen *screen = findScreen(entry.output, entry.geometry)) {
            if (entry.window) {
                entry.window->setScreen(screen);
                entry.window->fitToScreen();
            } else {
                place(entry);
            }
        } else {
            // The entry stays without a window; onScreenAdded places it again when an output of
            // that name appears.
            delete entry.window;
        }
    } else if (op == QLatin1String("load")) {
        load(entry, message);
    } else if (op == QLatin1String("publish")) {
        // The catalogue file is read again if it changed, before the page receives the call.
        refreshCatalogue();
        if (WebWallPaper *page = entry.page())
            page->publishToPage(message.value(QLatin1String("argument")).toString(),
                                message.value(QLatin1String("function")).toString());
    } else if (op == QLatin1String("show") || op == QLatin1String("hide")) {
        // Recorded even with no window, so place hides a window made later.
        entry.shown = op == QLatin1String("show");
        if (entry.window) {
            if (entry.shown)
                entry.window->show();
            else
                entry.window->hide();
        }
        // Showing or hiding also changes whether the page plays.
        updatePause(entry);
    } else if (op == QLatin1String("pause")) {
        entry.paused = message.value(QLatin1String("paused")).toBool();
        updatePause(entry);
    }
}

void WallpaperHost::open(int id, const QJsonObject &message)
{
    // An open for an id already in use replaces it: the old window is deleted first.
    close(id);
    auto entry = std::make_unique<Entry>();
    entry->id = id;
    entry->output = message.value(QLatin1String("output")).toString();
    entry->geometry = HostChannel::geometryOf(message);
    entry->mirrorOf = message.value(QLatin1String("mirror")).toInt();
    // A mirror of itself would wait forever for its own page, so it is treated as a page.
    if (entry->mirrorOf == id)
        entry->mirrorOf = 0;
    // The reference stays valid after the move: the map holds a pointer to the heap Entry, which
    // rehashing does not move.
    Entry &placed = *entry;
    m_entries[id] = std::move(entry);
    place(placed);
}

void WallpaperHost::place(Entry &entry)
{
    QScreen *screen = findScreen(entry.output, entry.geometry);
    // Returning leaves the entry without a window; onScreenAdded or a later move places it.
    if (!screen) {
        // The program may see an output before this process does.
        qInfo().noquote() << "output" << entry.output << "not here yet; its window waits for it";
        return;
    }
    WallPaper *window = nullptr;
    if (entry.mirrorOf) {
        // Shows the frames of a page that plays on another output.
        auto source = m_entries.find(entry.mirrorOf);
        WebWallPaper *page = source != m_entries.end() ? source->second->page() : nullptr;
        // The source entry is missing, has no window, or is itself a mirror: this one waits until
        // placeMirrorsOf runs for that source.
        if (!page) {
            qInfo().noquote() << "output" << entry.output << "waits for the page whose frames it shows";
            return;
        }
        window = new MirrorWallPaper(screen, page);
        qInfo().noquote() << "output" << entry.output << "shows the frames of the page on" << source->second->output;
    } else {
        window = new WebWallPaper(screen);
        qInfo().noquote() << "the page plays on" << entry.output;
    }
    entry.window = window;
    entry.exposed = true;
    // The filter is what turns this window's Expose events into reports to the program.
    if (window->windowHandle())
        window->windowHandle()->installEventFilter(this);
    if (!entry.shown)
        window->hide();
    // Set by an earlier load, so a remade window loads the same page; for a mirror, load just
    // keeps the address.
    if (entry.address.isValid()) {
        QJsonObject reload{{QStringLiteral("url"), entry.address.toString(QUrl::FullyEncoded)},
                           {QStringLiteral("model"), m_modelFile}};
        load(entry, reload);
    }
    // A new page window leaves its mirrors holding the old page, so they are rebuilt; a mirror has
    // no mirrors of its own.
    if (!entry.mirrorOf)
        placeMirrorsOf(entry.id);
}

void WallpaperHost::placeMirrorsOf(int pageId)
{
    // A page window made anew (its output came back): the windows that
    // showed the old one's frames follow the new one.
    for (auto &item : m_entries) {
        // place neither inserts nor erases entries, so looping over the map while placing is
        // possible.
        Entry &mirror = *item.second;
        if (mirror.mirrorOf != pageId)
            continue;
        // Deleted even when it still exists, since it was made with the previous page's pointer.
        delete mirror.window;
        place(mirror);
    }
}

void WallpaperHost::close(int id)
{
    // An unknown id is a no-op, which lets open call this for every id.
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    delete found->second->window;
    m_entries.erase(found);
}

void WallpaperHost::refreshCatalogue()
{
    if (m_modelFile.isEmpty())
        return;
    // A file that does not exist gives an invalid time; equal to the reset m_modelTime, so nothing
    // is loaded.
    const QDateTime modified = QFileInfo(m_modelFile).lastModified();
    if (modified == m_modelTime)
        return;
    // Recorded before loading, so a file that fails to load is not retried until it changes again.
    m_modelTime = modified;
    DataCenter::instance()->loadLocalData(m_modelFile);
}

void WallpaperHost::load(Entry &entry, const QJsonObject &message)
{
    const QString model = message.value(QLatin1String("model")).toString();
    // An empty or unchanged model keeps the current file; a new one resets the time so it is read
    // even if its time matches the old file's.
    if (!model.isEmpty() && model != m_modelFile) {
        m_modelFile = model;
        m_modelTime = QDateTime();
    }
    refreshCatalogue();
    // Stored before the page check so a window without a page, or one made later, keeps the
    // address.
    entry.address = QUrl(message.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    if (!entry.page())
        return;
    // Only local player pages: the address comes from the program, but a
    // page is what runs with the media scheme's files.
    if (!entry.address.isLocalFile()) {
        qWarning().noquote() << "refused to load" << entry.address.toString() << ": not a local page";
        return;
    }
    WebWallPaper *window = entry.page();
    // No page before the first load: the signals below are connected once, and later loads do not
    // add a second pair.
    const bool firstPage = !window->page();
    window->loadAddress(entry.address);
    if (firstPage && window->page()) {
        // The lambdas capture the id, not the entry, and tag what they send with it.
        const int id = entry.id;
        connect(window->page(), &QWebEnginePage::loadFinished, this, [this, id](bool ok) {
            m_channel->send({{QStringLiteral("op"), QStringLiteral("loaded")},
                             {QStringLiteral("id"), id},
                             {QStringLiteral("ok"), ok}});
        });
        connect(window->page(), &WallpaperPage::pageMessage, this, [this, id](const QString &text) {
            m_channel->send({{QStringLiteral("op"), QStringLiteral("message")},
                             {QStringLiteral("id"), id},
                             {QStringLiteral("text"), text}});
        });
    }
}

void WallpaperHost::updatePause(Entry &entry)
{
    // A hidden window's page has nobody to play for either.
    if (WebWallPaper *page = entry.page())
        page->setPaused(entry.paused || !entry.shown);
}

bool WallpaperHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose) {
        for (auto &item : m_entries) {
            Entry &entry = *item.second;
            if (entry.window && entry.window->windowHandle() == watched) {
                // isExposed() holds the new state once the event is handled.
                const int id = entry.id;
                // Looked up by id when it runs, since the entry may have been closed in the
                // meantime.
                QTimer::singleShot(0, this, [this, id] {
                    auto found = m_entries.find(id);
                    if (found != m_entries.end())
                        reportExposure(*found->second);
                });
                break;
            }
        }
    }
    // The event always goes on to the window; nothing is swallowed here.
    return QObject::eventFilter(watched, event);
}

void WallpaperHost::reportExposure(Entry &entry)
{
    // A window the program hid is not drawn by design, so its exposure is not reported.
    if (!entry.window || !entry.window->windowHandle() || !entry.shown)
        return;
    const bool exposed = entry.window->windowHandle()->isExposed();
    if (exposed == entry.exposed) {
        // Back to the reported state before the delay ran out: the pending unexposed report is
        // dropped.
        entry.hiddenSince.invalidate();
        return;
    }
    if (!exposed) {
        // Frames held back for a moment are no cover: a busy compositor
        // does that. Drawing nothing for a while is.
        if (!entry.hiddenSince.isValid())
            entry.hiddenSince.start();
        if (entry.hiddenSince.elapsed() < UnexposedForMs) {
            const int id = entry.id;
            // The check runs again when the delay is up: unexposed at t = 0 schedules a recheck at
            // 1010 ms, which finds 1000 ms or more elapsed and reports.
            QTimer::singleShot(UnexposedForMs - int(entry.hiddenSince.elapsed()) + 10, this, [this, id] {
                auto found = m_entries.find(id);
                if (found != m_entries.end())
                    reportExposure(*found->second);
            });
            return;
        }
    }
    // Becoming exposed is reported at once; only losing exposure waits.
    entry.hiddenSince.invalidate();
    entry.exposed = exposed;
    qInfo().noquote() << "window on" << entry.output << (exposed ? "exposed" : "no longer exposed");
    m_channel->send({{QStringLiteral("op"), QStringLiteral("exposed")},
                     {QStringLiteral("id"), entry.id},
                     {QStringLiteral("exposed"), exposed}});
}

void WallpaperHost::onScreenAdded(QScreen *screen)
{
    for (auto &item : m_entries) {
        Entry &entry = *item.second;
        // Only a name match places here, so an entry given by geometry alone waits for a move. A
        // mirror met before its page waits, and is placed by placeMirrorsOf when the page is
        // placed.
        if (!entry.window && entry.output == screen->name())
            place(entry);
    }
}

void WallpaperHost::onScreenRemoved(QScreen *screen)
{
    // The compositor closes a removed output's surfaces; the window and its
    // page go at once rather than land on another output. The surface may
    // have left the output before Qt drops the screen, and Qt then has moved
    // the window already: the output's name is what still ties them.
    for (auto &item : m_entries) {
        Entry &entry = *item.second;
        if (entry.window && (entry.window->screen() == screen || entry.output == screen->name())) {
            qInfo().noquote() << "output" << entry.output << "removed: its window closed";
            entry.window->deleteLater();
            // Cleared at once rather than when deleteLater runs, so messages and onScreenAdded see
            // no window right away.
            entry.window = nullptr;
        }
    }
}

#include "moc_wallpaperhost.cpp"
