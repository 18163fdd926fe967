#include "wallpapermanager.h"

#include "config/settingconfig.h"
#include "config/systemhelper.h"
#include "tool/workerutil.h"
#include "update/datacenter.h"
#include "wallpaper/pageevent.h"
#include "wallpaper/wallpaper.h"
#include "wallpaper/webwallpaper.h"

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>

WallpaperManager::WallpaperManager(QObject *parent)
    : QObject(parent)
    , m_factory([](QScreen *screen) -> WallPaper * { return new WebWallPaper(screen); })
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_voiced = SettingConfig::instance()->value(Settings::IsVoiced);

    for (QScreen *screen : QGuiApplication::screens())
        onScreenAdd(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &WallpaperManager::onScreenAdd);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WallpaperManager::onScreenRemoved);
    connect(&m_timer, &QTimer::timeout, this, &WallpaperManager::onTimeOut);
    connect(DataCenter::instance(), &DataCenter::htmlPageRefresh, this, &WallpaperManager::onRefreshAllWebWallpaper);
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
        if (!m_wallpapers.contains(index)) {
            // Keep the running page: move the first window over instead of
            // loading a new one.
            const int oldIndex = m_wallpapers.firstKey();
            WallPaper *kept = m_wallpapers.first();
            QScreen *screen = nullptr;
            SystemHelper::screenAt(index, screen);
            kept->setScreen(screen);
            kept->fitToScreen();
            m_wallpapers.remove(oldIndex);
            m_wallpapers.insert(index, kept);
        }
        closeWallpapers(index);
        if (WallPaper *first = firstWallpaper())
            sendEvent(first, PageEvent::buildScreenNumEvent(m_wallpapers.size()));
    } else {
        createWallpaper(index);
        loadContentEverywhere();
    }

    SettingConfig::instance()->setValue(Settings::IsVoiced, m_voiced);
    sendVoiceState(m_voiced);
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
        wallpaper->hideWallpaper();
        wallpaper->detachFromDesktop();
        delete wallpaper;
    }
}

void WallpaperManager::createWallpaper(int index)
{
    if (m_wallpapers.contains(index))
        return;
    if (index >= QGuiApplication::screens().size())
        index = 0;
    QScreen *screen = nullptr;
    if (index < 0 || index >= SystemHelper::screenCount() || !SystemHelper::screenAt(index, screen))
        return;
    WallPaper *wallpaper = m_factory(screen);
    if (!wallpaper)
        return;
    connect(wallpaper, &WallPaper::htmlLoadStatusChange, this, &WallpaperManager::onWebWallpaperLoadStatusChange);
    m_wallpapers.insert(index, wallpaper);
    wallpaper->attachToDesktop();
}

bool WallpaperManager::createWallpapers(const QVector<int> &indexes)
{
    closeWallpapers(-1);
    for (int index : indexes)
        createWallpaper(index);
    return !indexes.isEmpty();
}

void WallpaperManager::sendVoiceState(bool voiced)
{
    const QString mute = PageEvent::buildVoiceEvent(false);
    for (WallPaper *wallpaper : qAsConst(m_wallpapers))
        sendEvent(wallpaper, mute);
    // Sound plays on the lowest-index screen only.
    if (voiced) {
        if (WallPaper *first = firstWallpaper())
            sendEvent(first, PageEvent::buildVoiceEvent(true));
    }
}

void WallpaperManager::sendEvent(WallPaper *wallpaper, const QString &event)
{
    wallpaper->publishToPage(event, QString::fromLatin1(PageEvent::PublishFunction));
}

void WallpaperManager::loadContentEverywhere()
{
    for (WallPaper *wallpaper : qAsConst(m_wallpapers))
        wallpaper->loadContent();
}

WallPaper *WallpaperManager::firstWallpaper() const
{
    return m_wallpapers.isEmpty() ? nullptr : m_wallpapers.first();
}

void WallpaperManager::onScreenGeometryChange()
{
    const qint64 now = m_clock();
    const bool quietLongEnough = m_lastGeometryChange == 0 || now - m_lastGeometryChange > GeometryQuietMs;
    if (quietLongEnough && !m_geometryBusy) {
        m_geometryBusy = true;
        const bool visible = isAnyWallpaperVisible();
        SettingConfig *config = SettingConfig::instance();
        QVector<int> indexes;
        if (config->value(Settings::ShowScreensType) == 1)
            indexes.append(config->value(Settings::ShowScreenIndex));
        else
            indexes = SystemHelper::screenIndexes().toVector();
        createWallpapers(indexes);
        loadContentEverywhere();
        if (visible) {
            resumeAfterShow();
            for (WallPaper *wallpaper : qAsConst(m_wallpapers))
                wallpaper->showWallpaper();
        }
        m_geometryBusy = false;
    }
    m_lastGeometryChange = now;
}

void WallpaperManager::onScreenRemoved(QScreen *screen)
{
    disconnect(screen, &QScreen::availableGeometryChanged, this, &WallpaperManager::onScreenGeometryChange);
}

void WallpaperManager::onScreenAdd(QScreen *screen)
{
    connect(screen, &QScreen::availableGeometryChanged, this, &WallpaperManager::onScreenGeometryChange,
            Qt::UniqueConnection);
}

void WallpaperManager::onTimeOut()
{
    WallPaper *first = firstWallpaper();
    if (!first)
        return;
    QRect area;
    if (m_wallpapers.size() == 1)
        area = first->geometry();
    else
        SystemHelper::primaryAvailableGeometry(area);
    const bool covered = WorkerWinManger::GetInstance()->IsWindowCovered(first->internalWinId(), area);
    broadcastEvent(PageEvent::buildCoverEvent(covered));
    m_timer.start(CoveragePollMs);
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

    for (WallPaper *wallpaper : qAsConst(m_wallpapers)) {
        if (!wallpaper->isReady())
            return;
    }

    QString event;
    if (nStatus == 0) {
        event = PageEvent::buildStartEvent();
    } else {
        event = PageEvent::buildSyncEvent(m_lastPlayMessage);
        qDebug().noquote() << "sync event:" << event;
    }
    for (WallPaper *wallpaper : qAsConst(m_wallpapers)) {
        wallpaper->setReady(false);
        sendEvent(wallpaper, event);
        if (nStatus == 0)
            sendEvent(wallpaper, PageEvent::buildScreenNumEvent(m_wallpapers.size()));
    }
}

#include "moc_wallpapermanager.cpp"
