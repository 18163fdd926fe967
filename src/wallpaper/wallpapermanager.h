#pragma once

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector>

#include <functional>

class QScreen;
class WallPaper;

// Decides how many wallpaper windows exist and on which screens, keeps them
// behind the desktop icons, shows, hides and mutes them, follows screen
// changes, pauses the pages while the desktop is covered, and is the only
// sender of events to the pages.
class WallpaperManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallpaperManager)
public:
    // Creates the window for one screen.
    using WindowFactory = std::function<WallPaper *(QScreen *)>;
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    static constexpr int CoveragePollMs = 3000;
    // At most one rebuild for screen changes in this time.
    static constexpr qint64 GeometryQuietMs = 5000;
    static constexpr int MaxPageReloads = 3;
    static constexpr qint64 PageReloadWindowMs = 60000;

    explicit WallpaperManager(QObject *parent = nullptr);
    ~WallpaperManager() override;

    // singleScreen: one window on screenIndex (negative: the primary screen);
    // otherwise one window on every screen. Always true.
    bool setScreenMode(bool singleScreen, int screenIndex);
    void setWallpaperVisible(bool show);
    bool isAnyWallpaperVisible() const;
    void setVoiced(bool voiced);
    bool isVoiced() const;
    void switchContent(bool isGame, const QString &id, const QString &fileName);
    // Plays one of the user's own wallpapers; false when it is not there.
    bool switchMine(const QString &id);
    void broadcastEvent(const QString &event);
    // Removes every window except the one under keepIndex (-1 keeps none).
    void closeWallpapers(int keepIndex);

    // Screen index -> window, ascending.
    QMap<int, WallPaper *> wallpapers() const { return m_wallpapers; }
    bool isCoveragePollActive() const { return m_timer.isActive(); }
    // A rebuild for screen changes is waiting for its turn.
    bool isRebuildPending() const { return m_rebuildTimer.isActive(); }
    // Whether the shown wallpaper hides the desktop icons (an icon manager
    // that paints an opaque window lies under it).
    bool hidesDesktopIcons() const { return m_iconsHidden; }

    // Seams: which window class is created, and what "now" is.
    void setWindowFactory(WindowFactory factory);
    void setClock(Clock clock);

signals:
    // The wallpaper now hides the desktop icons: the icon manager paints an
    // opaque window, and the wallpaper was put above it to be seen at all.
    void desktopIconsHidden();

public slots:
    void onScreenGeometryChange();
    void onScreenRemoved(QScreen *screen);
    void onScreenAdd(QScreen *screen);
    void onTimeOut();
    void onRefreshAllWebWallpaper();
    void onWebWallpaperLoadStatusChange(int nStatus, const QString &strMsg);
    void onWallpaperCoverageChanged();
    // Loads a page whose renderer ended again, alone: the other pages play
    // on, and it gets START of its own once loaded. A page that keeps
    // ending is left alone after MaxPageReloads in PageReloadWindowMs.
    void reloadEndedPage(WallPaper *wallpaper);

private:
    // Screen changes: rebuilds at once when the previous rebuild is long
    // enough ago, else once that time has passed, with the layout of then.
    // deferred always goes through the event loop (a screen that is being
    // removed is still half there).
    void requestRebuild(bool deferred);
    void onRebuildTimer();
    void rebuildForScreens();
    // Keeps the windows where the icon layer wants them (keepPlaced) or only
    // looks, and tells when they start hiding the icons.
    void followDesktop(bool keepPlaced);
    // The window for one screen: one that shows frameSource's frames, or
    // else one of the factory's. Null when none was made.
    WallPaper *createWallpaper(int index, WallPaper *frameSource = nullptr);
    bool createWallpapers(const QVector<int> &indexes);
    // Of the given screens, the one with the most pixels (the first of
    // those alike).
    static int largestScreen(const QVector<int> &indexes);
    // Hides, detaches and deletes a window that left the map, and forgets its reloads.
    void dispose(WallPaper *wallpaper);
    void sendVoiceState(bool voiced);
    // Pauses or wakes the page a window shows: covered once every screen
    // that shows it is.
    void applyCoverage(WallPaper *wallpaper);
    void sendEvent(WallPaper *wallpaper, const QString &event);
    // Loads every page with the sound state of the moment in its address:
    // sound for the first window only.
    void loadContentEverywhere();
    void assignPageSound();
    // Starts the coverage poll and gives the sound back that hiding took.
    void resumeAfterShow();
    WallPaper *firstWallpaper() const;
    // The first window with a page of its own: the one that gets the sound.
    WallPaper *firstPage() const;

    QMap<int, WallPaper *> m_wallpapers;
    bool m_voiced = true;
    QTimer m_timer;

    // Sound state when the wallpaper was hidden: -1 unset, 0 off, 1 on.
    int m_rememberedSound = -1;
    // The sound state last given to the pages (the flag, or off while hidden).
    bool m_soundOn = true;
    qint64 m_lastRebuild = 0;
    bool m_geometryBusy = false;
    QTimer m_rebuildTimer;
    bool m_iconsHidden = false;
    QString m_lastPlayMessage;
    // Pages loading again alone after their renderer ended.
    QSet<WallPaper *> m_reloading;
    // When each page was last loaded again that way.
    QHash<WallPaper *, QVector<qint64>> m_pageReloads;
    QMutex m_removalLock;

    WindowFactory m_factory;
    Clock m_clock;
};
