/*
 * Represents a wallpaper whose page runs in a separate host process, addressed by the id the link
 * hands out at registration. Each manager call becomes a JSON message built by message or
 * placeMessage and sent through WallpaperHostLink. The constructor opens and shows the host
 * window; the destructor closes it and unregisters. Replies reach onHostMessage, which updates
 * readiness and exposure, and coverageChanged fires only when isCovered's answer flips. After a
 * reconnect, replayToHost resends placement, visibility and the page. A window built with a source
 * is a mirror and skips load and publish.
 */
#include "wallpaper/hostedwallpaper.h"

#include "browser/playerinstaller.h"
#include "update/datacenter.h"
#include "wallpaper/wallpaperhostlink.h"
#include "wallpaper/webwallpaper.h"

#ifdef HALOSCAPE_WAYLAND
#include "desktop/shellextensionlink.h"
#include "desktop/waylandwindowlist.h"
#endif

#include <QJsonArray>

// m_id is taken in the initialiser list, so the open and show messages sent at the end of the
// constructor already carry it.
HostedWallPaper::HostedWallPaper(QScreen *screen, HostedWallPaper *source)
    : WallPaper(screen, NoWindow{})
    , m_id(WallpaperHostLink::instance()->registerWallpaper(this))
    , m_source(source)
{
#ifdef HALOSCAPE_WAYLAND
    // On Wayland builds, changes in the window list or in the shell extension both recheck
    // coverage; either may be absent.
    if (WaylandWindowList *windows = WallpaperHostLink::instance()->windowList())
        connect(windows, &WaylandWindowList::windowsChanged, this, &HostedWallPaper::checkCoverage);
    if (ShellExtensionLink *extension = WallpaperHostLink::instance()->shellExtension())
        connect(extension, &ShellExtensionLink::coveredChanged, this, &HostedWallPaper::checkCoverage);
#endif
    WallpaperHostLink::instance()->send(placeMessage("open"));
    WallpaperHostLink::instance()->send(message("show"));
}

HostedWallPaper::~HostedWallPaper()
{
    WallpaperHostLink::instance()->send(message("close"));
    WallpaperHostLink::instance()->unregisterWallpaper(m_id);
}

bool HostedWallPaper::sharesFrames() const
{
    // A mirror never hands out frames; a page window does only when the link reports that the host
    // can.
    return !m_source && WallpaperHostLink::instance()->hostSharesFrames();
}

WallPaper *HostedWallPaper::createMirror(QScreen *screen)
{
    return new HostedWallPaper(screen, this);
}

QJsonObject HostedWallPaper::message(const char *op) const
{
    // For example, message("hide") with id 3 yields {"op":"hide","id":3}.
    return {{QStringLiteral("op"), QLatin1String(op)}, {QStringLiteral("id"), m_id}};
}

QString HostedWallPaper::outputName() const
{
    return screen() ? screen()->name() : QString();
}

QJsonObject HostedWallPaper::placeMessage(const char *op) const
{
    QJsonObject place = message(op);
    // Without a screen, the output is an empty string and the geometry is sent as [0,0,0,0].
    const QRect geometry = screen() ? screen()->geometry() : QRect();
    place.insert(QStringLiteral("output"), outputName());
    // Once the source is destroyed the QPointer reads null, and the window is then placed without
    // a mirror key.
    if (m_source)
        place.insert(QStringLiteral("mirror"), m_source->hostId());
    place.insert(QStringLiteral("geometry"),
                 QJsonArray{geometry.x(), geometry.y(), geometry.width(), geometry.height()});
    return place;
}

void HostedWallPaper::loadContent()
{
    if (m_source)
        return;
    PlayerInstaller::ensureInstalled();
    m_address = WebWallPaper::pageAddress(pageVoiced());
    // Readiness is cleared until the host answers with a successful "loaded" or the page reports
    // its limit.
    setReady(false);
    QJsonObject load = message("load");
    load.insert(QStringLiteral("url"), m_address.toString(QUrl::FullyEncoded));
    // Sends the catalogue path, which the page may play files from, along with the address.
    load.insert(QStringLiteral("model"), DataCenter::instance()->modelFilePath());
    WallpaperHostLink::instance()->send(load);
}

void HostedWallPaper::publishToPage(const QString &argument, const QString &function)
{
    if (m_source)
        return;
    QJsonObject publish = message("publish");
    publish.insert(QStringLiteral("function"), function);
    publish.insert(QStringLiteral("argument"), argument);
    WallpaperHostLink::instance()->send(publish);
}

void HostedWallPaper::showWallpaper()
{
    m_shown = true;
    WallpaperHostLink::instance()->send(message("show"));
}

void HostedWallPaper::hideWallpaper()
{
    m_shown = false;
    WallpaperHostLink::instance()->send(message("hide"));
}

void HostedWallPaper::fitToScreen()
{
    // The host is told the new output first; then the link learns that outputs changed.
    WallpaperHostLink::instance()->send(placeMessage("move"));
    WallpaperHostLink::instance()->outputsChanged();
}

bool HostedWallPaper::isCovered(const QRect &) const
{
#ifdef HALOSCAPE_WAYLAND
    // GNOME Shell's extension sees every window and names the covered
    // outputs.
    ShellExtensionLink *extension = WallpaperHostLink::instance()->shellExtension();
    // The extension's answer wins whenever it is attached; the window list comes next, and
    // exposure is the last resort.
    if (extension && extension->isAttached())
        return extension->isCovered(outputName());
    // The compositor's window list where it grants one: it names the
    // full-screen and maximised windows. Exposure comes second: a slow
    // compositor also holds frames back now and then.
    WaylandWindowList *windows = WallpaperHostLink::instance()->windowList();
    if (windows && windows->source() != WaylandWindowList::Source::None) {
        const QRect geometry = screen() ? screen()->geometry() : QRect();
        return windows->isOutputCovered(outputName(), geometry);
    }
#endif
    // Only the host's "exposed" reports set m_exposed, so without them the window counts as
    // uncovered.
    return !m_exposed;
}

void HostedWallPaper::setPaused(bool paused)
{
    // Repeated calls with the same value send nothing, so the host sees only changes.
    if (paused == m_paused)
        return;
    m_paused = paused;
    QJsonObject pause = message("pause");
    pause.insert(QStringLiteral("paused"), paused);
    WallpaperHostLink::instance()->send(pause);
}

void HostedWallPaper::replayToHost()
{
    WallpaperHostLink *link = WallpaperHostLink::instance();
    // A new host is assumed to be drawing the window, and the coverage baseline is reset so that
    // the next check compares against the new state.
    m_exposed = true;
    m_lastCovered = isCovered(QRect());
    // The new page runs until the next coverage check says otherwise: a
    // page frozen while it loads would never report that it loaded.
    m_paused = false;
    link->send(placeMessage("open"));
    // The visibility last asked for is replayed, and the page is reloaded only when an address was
    // loaded before.
    link->send(message(m_shown ? "show" : "hide"));
    // The page starts anew: START follows once every page has loaded.
    if (m_address.isValid())
        loadContent();
}

void HostedWallPaper::onHostMessage(const QJsonObject &message)
{
    const QString op = message.value(QLatin1String("op")).toString();
    if (op == QLatin1String("loaded")) {
        // A page that failed to load does not count as ready.
        if (!message.value(QLatin1String("ok")).toBool())
            return;
        setReady(true);
        emit htmlLoadStatusChange(0, QString());
    } else if (op == QLatin1String("message")) {
        const QString text = message.value(QLatin1String("text")).toString();
        // A page that reached its play limit counts as ready and passes its text on as status 1;
        // one below the limit waits.
        switch (WebWallPaper::classifyPageMessage(text)) {
        case WebWallPaper::PlayReport::LimitReached:
            setReady(true);
            emit htmlLoadStatusChange(1, text);
            break;
        case WebWallPaper::PlayReport::BelowLimit:
            setReady(false);
            break;
        case WebWallPaper::PlayReport::NotPlay:
            break;
        }
    } else if (op == QLatin1String("exposed")) {
        const bool exposed = message.value(QLatin1String("exposed")).toBool();
        m_exposed = exposed;
        checkCoverage();
    }
}

void HostedWallPaper::checkCoverage()
{
    // Window lists report every title change of every window: only a
    // change of this output's state counts.
    const bool covered = isCovered(QRect());
    if (covered == m_lastCovered)
        return;
    m_lastCovered = covered;
    emit coverageChanged();
}

// With the host gone, the page is not ready, and exposure and the coverage baseline return to
// their starting state, as in replayToHost.
void HostedWallPaper::onHostLost()
{
    setReady(false);
    m_exposed = true;
    m_lastCovered = isCovered(QRect());
}

#include "moc_hostedwallpaper.cpp"
