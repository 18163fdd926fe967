#include "wallpapermanager.h"

#include "config/settingconfig.h"
#include "config/systemhelper.h"
#include "desktop/waylandsession.h"
#include "desktop/workerutil.h"
#include "mine/minelibrary.h"
#include "update/datacenter.h"
#include "wallpaper/hostedwallpaper.h"
#include "wallpaper/pageevent.h"
#include "wallpaper/wallpaper.h"
#include "wallpaper/wallpaperhostlink.h"
#include "wallpaper/webwallpaper.h"

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>

#include <algorithm>

WallpaperManager::WallpaperManager(QObject *parent)
    : QObject(parent)
    , m_factory([](QScreen *screen) -> WallPaper * {
        // In a Wayland session the pages live in the wallpaper host.
        if (WaylandSession::isActive())
            return new HostedWallPaper(screen);
        return new WebWallPaper(screen);
    })
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_voiced = SettingConfig::instance()->value(Settings::IsVoiced);
    m_soundOn = m_voiced;

    for (QScreen *screen : QGuiApplication::screens()) {
        connect(screen, &QScreen::availableGeometryChanged, this, &WallpaperManager::onScreenGeometryChange,
                Qt::UniqueConnection);
    }
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &WallpaperManager::onScreenAdd);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WallpaperManager::onScreenRemoved);
    connect(&m_timer, &QTimer::timeout, this, &WallpaperManager::onTimeOut);
    m_rebuildTimer.setSingleShot(true);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &WallpaperManager::onRebuildTimer);
    connect(DataCenter::instance(), &DataCenter::htmlPageRefresh, this, &WallpaperManager::onRefreshAllWebWallpaper);
    // Whether one page can serve every screen is the host's to say.
    if (WaylandSession::isActive())
        connect(WallpaperHostLink::instance(), &WallpaperHostLink::frameSharingChanged, this,
                [this] { requestRebuild(true); });
}

WallpaperManager::~WallpaperManager()
{
    closeWallpapers(-1);
}

void WallpaperManager::setWindowFactory(WindowFactory factory)
{
    m_factory = std::move(factory);
}

void WallpaperManager::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

bool WallpaperManager::setScreenMode(bool singleScreen, int screenIndex)
{
    int index = screenIndex < 0 ? SystemHelper::primaryScreenIndex() : screenIndex;

    if (!singleScreen) {
        closeWallpapers(-1);
        createWallpapers(SystemHelper::screenIndexes().toVector());
        loadContentEverywhere();
    } else if (!m_wallpapers.isEmpty()) {
        // A screen that is not there falls back to the first one, as a new
        // window would, rather than parking the window on no screen at all.
        if (index >= SystemHelper::screenCount())
            index = 0;
        WallPaper *there = m_wallpapers.value(index);
        if (!there || there->frameSource()) {
            // Keep the running page: move it over instead of loading a new
            // one. A window that only showed its frames makes room.
            WallPaper *kept = firstPage() ? firstPage() : m_wallpapers.first();
            const int oldIndex = m_wallpapers.key(kept);
            if (there) {
                m_wallpapers.remove(index);
                dispose(there);
            }
            QScreen *screen = nullptr;
            SystemHelper::screenAt(index, screen);
            kept->setScreen(screen);
            kept->fitToScreen();
            m_wallpapers.remove(oldIndex);
            m_wallpapers.insert(index, kept);
        }
        closeWallpapers(index);
        if (WallPaper *first = firstPage())
            sendEvent(first, PageEvent::buildScreenNumEvent(m_wallpapers.size()));
    } else {
        createWallpaper(index);
        loadContentEverywhere();
    }

    SettingConfig::instance()->setValue(Settings::IsVoiced, m_voiced);
    sendVoiceState(m_voiced);
    followDesktop(false);
    return true;
}

void WallpaperManager::setWallpaperVisible(bool show)
{
    if (show) {
        resumeAfterShow();
    } else {
        m_timer.stop();
        m_rememberedSound = m_voiced ? 1 : 0;
        sendVoiceState(false);
    }
    for (WallPaper *wallpaper : qAsConst(m_wallpapers)) {
        if (show)
            wallpaper->showWallpaper();
        else
            wallpaper->hideWallpaper();
    }
    followDesktop(false);
}

void WallpaperManager::resumeAfterShow()
{
    m_timer.start(CoveragePollMs);
    // Sound muted while hidden comes back only if it is still wanted: a mute
    // from the tray while hidden must not be undone by showing again.
    if (m_rememberedSound == 1 && m_voiced)
        sendVoiceState(true);
}

bool WallpaperManager::isAnyWallpaperVisible() const
{
    for (WallPaper *wallpaper : m_wallpapers) {
        if (wallpaper->isWallpaperVisible())
            return true;
    }
    return false;
}

void WallpaperManager::setVoiced(bool voiced)
{
    SettingConfig::instance()->setValue(Settings::IsVoiced, voiced);
    m_voiced = voiced;
    sendVoiceState(voiced);
}

bool WallpaperManager::isVoiced() const
{
    return m_voiced;
}

void WallpaperManager::switchContent(bool isGame, const QString &id, const QString &fileName)
{
    broadcastEvent(isGame ? PageEvent::buildSwitchGameVideoEvent(id, fileName) : PageEvent::buildSwitchThemeEvent(id));
}

bool WallpaperManager::switchMine(const QString &id)
{
    MineWallpaper wallpaper;
    if (!MineLibrary::instance()->find(id, &wallpaper))
        return false;
    broadcastEvent(PageEvent::buildSwitchMineEvent(wallpaper.id, MineWallpaper::kindName(wallpaper.kind),
                                                   wallpaper.playerSource()));
    return true;
}

void WallpaperManager::broadcastEvent(const QString &event)
{
    for (WallPaper *wallpaper : qAsConst(m_wallpapers))
        sendEvent(wallpaper, event);
}

void WallpaperManager::closeWallpapers(int keepIndex)
{
    QMutexLocker locker(&m_removalLock);
    for (auto it = m_wallpapers.begin(); it != m_wallpapers.end();) {
        WallPaper *wallpaper = it.value();
        if (!wallpaper || it.key() == keepIndex) {
            ++it;
            continue;
        }
        it = m_wallpapers.erase(it);
        dispose(wallpaper);
    }
}

void WallpaperManager::dispose(WallPaper *wallpaper)
{
    m_reloading.remove(wallpaper);
    m_pageReloads.remove(wallpaper);
    wallpaper->hideWallpaper();
    wallpaper->detachFromDesktop();
    delete wallpaper;
}

WallPaper *WallpaperManager::createWallpaper(int index, WallPaper *frameSource)
{
    if (m_wallpapers.contains(index))
        return nullptr;
    if (index >= QGuiApplication::screens().size())
        index = 0;
    QScreen *screen = nullptr;
    if (index < 0 || index >= SystemHelper::screenCount() || !SystemHelper::screenAt(index, screen))
        return nullptr;
    WallPaper *wallpaper = frameSource ? frameSource->createMirror(screen) : m_factory(screen);
    if (!wallpaper)
        return nullptr;
    connect(wallpaper, &WallPaper::htmlLoadStatusChange, this, &WallpaperManager::onWebWallpaperLoadStatusChange);
    connect(wallpaper, &WallPaper::coverageChanged, this, &WallpaperManager::onWallpaperCoverageChanged);
    // Queued: the engine is still telling about the renderer's end. The
    // window is the context, so a window closed meanwhile is not reloaded.
    connect(
        wallpaper, &WallPaper::pageEnded, wallpaper, [this, wallpaper] { reloadEndedPage(wallpaper); },
        Qt::QueuedConnection);
    m_wallpapers.insert(index, wallpaper);
    wallpaper->attachToDesktop();
    return wallpaper;
}

bool WallpaperManager::createWallpapers(const QVector<int> &indexes)
{
    closeWallpapers(-1);
    if (indexes.isEmpty())
        return false;
    // The same wallpaper on every screen is played once: one page, on the
    // largest screen, and the other screens show its frames, scaled down
    // where they are smaller. A page that cannot hand out its frames is
    // played on every screen.
    const int pageIndex = largestScreen(indexes);
    WallPaper *page = createWallpaper(pageIndex);
    for (int index : indexes) {
        if (index != pageIndex)
            createWallpaper(index, page && page->sharesFrames() ? page : nullptr);
    }
    return true;
}

int WallpaperManager::largestScreen(const QVector<int> &indexes)
{
    int largest = indexes.value(0, 0);
    qint64 largestArea = -1;
    for (int index : indexes) {
        QScreen *screen = nullptr;
        if (!SystemHelper::screenAt(index, screen) || !screen)
            continue;
        const qint64 area = qint64(screen->geometry().width()) * screen->geometry().height();
        if (area > largestArea) {
            largest = index;
            largestArea = area;
        }
    }
    return largest;
}

void WallpaperManager::sendVoiceState(bool voiced)
{
    m_soundOn = voiced;
    // A page that is loading now misses the events below: what its address
    // says must agree, and START repeats it.
    assignPageSound();
    const QString mute = PageEvent::buildVoiceEvent(false);
    for (WallPaper *wallpaper : qAsConst(m_wallpapers))
        sendEvent(wallpaper, mute);
    // Sound plays on one screen only: the lowest-index one with a page.
    if (voiced) {
        if (WallPaper *first = firstPage())
            sendEvent(first, PageEvent::buildVoiceEvent(true));
    }
}

void WallpaperManager::sendEvent(WallPaper *wallpaper, const QString &event)
{
    wallpaper->publishToPage(event, QString::fromLatin1(PageEvent::PublishFunction));
}

void WallpaperManager::assignPageSound()
{
    const WallPaper *first = firstPage();
    for (WallPaper *wallpaper : qAsConst(m_wallpapers))
        wallpaper->setPageVoiced(m_soundOn && wallpaper == first);
}

void WallpaperManager::loadContentEverywhere()
{
    // Every page loads now and starts with the others.
    m_reloading.clear();
    assignPageSound();
    for (WallPaper *wallpaper : qAsConst(m_wallpapers))
        wallpaper->loadContent();
}

WallPaper *WallpaperManager::firstWallpaper() const
{
    return m_wallpapers.isEmpty() ? nullptr : m_wallpapers.first();
}

WallPaper *WallpaperManager::firstPage() const
{
    for (WallPaper *wallpaper : m_wallpapers) {
        if (!wallpaper->frameSource())
            return wallpaper;
    }
    return nullptr;
}

void WallpaperManager::onScreenGeometryChange()
{
    requestRebuild(false);
}

void WallpaperManager::requestRebuild(bool deferred)
{
    const qint64 now = m_clock();
    const qint64 sinceRebuild = now - m_lastRebuild;
    const bool quietLongEnough = m_lastRebuild == 0 || sinceRebuild > GeometryQuietMs;
    if (quietLongEnough && !deferred && !m_geometryBusy) {
        rebuildForScreens();
        return;
    }
    // Not dropped: the last change of a burst is the layout that stays.
    // One rebuild runs once the quiet time is over and reads the screens
    // as they are then.
    qint64 wait = quietLongEnough ? 0 : GeometryQuietMs + 1 - sinceRebuild;
    if (m_geometryBusy)
        wait = qMax<qint64>(wait, 100);
    if (!m_rebuildTimer.isActive() || m_rebuildTimer.remainingTime() > wait)
        m_rebuildTimer.start(static_cast<int>(wait));
}

void WallpaperManager::onRebuildTimer()
{
    // The clock decides; the timer only wakes us.
    requestRebuild(false);
}

void WallpaperManager::rebuildForScreens()
{
    m_rebuildTimer.stop();
    m_lastRebuild = m_clock();
    // Nothing to follow before the wallpaper was started, or while it is
    // closed for a move of the cache: that would start it behind the main
    // window's back.
    if (m_wallpapers.isEmpty())
        return;
    m_geometryBusy = true;
    const bool visible = isAnyWallpaperVisible();
    SettingConfig *config = SettingConfig::instance();
    QVector<int> indexes;
    if (config->value(Settings::ShowScreensType) == 1)
        indexes.append(config->value(Settings::ShowScreenIndex));
    else
        indexes = SystemHelper::screenIndexes().toVector();
    qInfo().noquote() << "screens changed: wallpaper rebuilt for" << QGuiApplication::screens().size() << "screen(s)";
    createWallpapers(indexes);
    loadContentEverywhere();
    if (visible) {
        resumeAfterShow();
        for (WallPaper *wallpaper : qAsConst(m_wallpapers))
            wallpaper->showWallpaper();
    }
    followDesktop(false);
    m_geometryBusy = false;
}

void WallpaperManager::onScreenRemoved(QScreen *screen)
{
    disconnect(screen, &QScreen::availableGeometryChanged, this, &WallpaperManager::onScreenGeometryChange);
    // A screen that goes may change no other screen's geometry.
    requestRebuild(true);
}

void WallpaperManager::onScreenAdd(QScreen *screen)
{
    connect(screen, &QScreen::availableGeometryChanged, this, &WallpaperManager::onScreenGeometryChange,
            Qt::UniqueConnection);
    // A new screen changes no geometry of its own, but needs a wallpaper.
    requestRebuild(true);
}

void WallpaperManager::followDesktop(bool keepPlaced)
{
    if (m_wallpapers.isEmpty())
        return;
    WorkerWinManger *desktop = WorkerWinManger::GetInstance();
    const bool hidden = keepPlaced ? desktop->KeepPlaced() : desktop->DesktopIconsHidden();
    if (hidden == m_iconsHidden)
        return;
    m_iconsHidden = hidden;
    if (hidden) {
        qInfo() << "desktop icons hidden: the icon manager paints an opaque window, the wallpaper lies above it";
        emit desktopIconsHidden();
    } else {
        qInfo() << "desktop icons shown again";
    }
}

void WallpaperManager::onTimeOut()
{
    WallPaper *first = firstWallpaper();
    if (!first)
        return;
    // An icon manager or window manager that started, quit or restarted
    // since the last poll may have stacked a window over the wallpaper.
    followDesktop(true);
    if (first->reportsOwnCoverage()) {
        // Each page is paused by itself as the window system reports its
        // screens.
        for (WallPaper *wallpaper : qAsConst(m_wallpapers)) {
            if (!wallpaper->frameSource())
                applyCoverage(wallpaper);
        }
        m_timer.start(CoveragePollMs);
        return;
    }
    QRect area;
    if (m_wallpapers.size() == 1)
        area = first->geometry();
    else
        SystemHelper::primaryAvailableGeometry(area);
    const bool covered = first->isCovered(area);
    broadcastEvent(PageEvent::buildCoverEvent(covered));
    m_timer.start(CoveragePollMs);
}

void WallpaperManager::applyCoverage(WallPaper *wallpaper)
{
    // A page whose frames other screens show plays on while any of those
    // screens can be seen.
    WallPaper *page = wallpaper->frameSource() ? wallpaper->frameSource() : wallpaper;
    bool covered = page->isCovered(QRect());
    for (auto it = m_wallpapers.cbegin(); covered && it != m_wallpapers.cend(); ++it) {
        if (it.value()->frameSource() == page)
            covered = it.value()->isCovered(QRect());
    }
    page->setPaused(covered);
    sendEvent(page, PageEvent::buildCoverEvent(covered));
}

void WallpaperManager::onWallpaperCoverageChanged()
{
    // Between polls too, so that a page stops as soon as it is covered;
    // while hidden the poll is off and the pages stay as hiding left them.
    auto *wallpaper = qobject_cast<WallPaper *>(sender());
    if (!wallpaper || !m_timer.isActive() || !m_wallpapers.values().contains(wallpaper))
        return;
    applyCoverage(wallpaper);
}

void WallpaperManager::onRefreshAllWebWallpaper()
{
    broadcastEvent(PageEvent::buildRefreshEvent());
}

void WallpaperManager::onWebWallpaperLoadStatusChange(int nStatus, const QString &strMsg)
{
    if (nStatus != 0 && nStatus != 1)
        return;
    if (!m_wallpapers.isEmpty() && nStatus == 1)
        m_lastPlayMessage = strMsg;

    // A page that loaded again alone starts at once: the others play.
    auto *loaded = qobject_cast<WallPaper *>(sender());
    if (nStatus == 0 && loaded && m_reloading.remove(loaded)) {
        loaded->setReady(false);
        sendEvent(loaded, PageEvent::buildStartEvent());
        sendEvent(loaded, PageEvent::buildScreenNumEvent(m_wallpapers.size()));
        sendEvent(loaded, PageEvent::buildVoiceEvent(m_soundOn && loaded == firstWallpaper()));
        return;
    }

    // Windows that show another's frames have no page to wait for.
    for (WallPaper *wallpaper : qAsConst(m_wallpapers)) {
        if (!wallpaper->frameSource() && !wallpaper->isReady())
            return;
    }

    QString event;
    if (nStatus == 0) {
        event = PageEvent::buildStartEvent();
    } else {
        event = PageEvent::buildSyncEvent(m_lastPlayMessage);
        qDebug().noquote() << "sync event:" << event;
    }
    const WallPaper *first = firstPage();
    for (WallPaper *wallpaper : qAsConst(m_wallpapers)) {
        if (wallpaper->frameSource())
            continue;
        wallpaper->setReady(false);
        sendEvent(wallpaper, event);
        if (nStatus == 0) {
            sendEvent(wallpaper, PageEvent::buildScreenNumEvent(m_wallpapers.size()));
            // Volume events sent while the page loaded never reached it.
            sendEvent(wallpaper, PageEvent::buildVoiceEvent(m_soundOn && wallpaper == first));
        }
    }
}

void WallpaperManager::reloadEndedPage(WallPaper *wallpaper)
{
    if (std::find(m_wallpapers.cbegin(), m_wallpapers.cend(), wallpaper) == m_wallpapers.cend())
        return;
    const qint64 now = m_clock();
    QVector<qint64> &reloads = m_pageReloads[wallpaper];
    reloads.erase(
        std::remove_if(reloads.begin(), reloads.end(), [now](qint64 at) { return now - at >= PageReloadWindowMs; }),
        reloads.end());
    if (reloads.size() >= MaxPageReloads) {
        qWarning().noquote() << "the page on screen" << m_wallpapers.key(wallpaper)
                             << "keeps losing its renderer: not loaded again";
        return;
    }
    reloads.append(now);
    qInfo().noquote() << "the page on screen" << m_wallpapers.key(wallpaper) << "lost its renderer: loaded again";
    m_reloading.insert(wallpaper);
    wallpaper->loadContent();
}

#include "moc_wallpapermanager.cpp"
