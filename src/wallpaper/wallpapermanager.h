#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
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
    static constexpr qint64 GeometryQuietMs = 5000;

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
    void broadcastEvent(const QString &event);
    // Removes every window except the one under keepIndex (-1 keeps none).
    void closeWallpapers(int keepIndex);

    // Screen index -> window, ascending.
    QMap<int, WallPaper *> wallpapers() const { return m_wallpapers; }
    bool isCoveragePollActive() const { return m_timer.isActive(); }

    // Seams: which window class is created, and what "now" is.
    void setWindowFactory(WindowFactory factory);
    void setClock(Clock clock);

public slots:
    void onScreenGeometryChange();
    void onScreenRemoved(QScreen *screen);
    void onScreenAdd(QScreen *screen);
    void onTimeOut();
    void onRefreshAllWebWallpaper();
    void onWebWallpaperLoadStatusChange(int nStatus, const QString &strMsg);

private:
    void createWallpaper(int index);
    bool createWallpapers(const QVector<int> &indexes);
    void sendVoiceState(bool voiced);
    void sendEvent(WallPaper *wallpaper, const QString &event);
    void loadContentEverywhere();
    // Starts the coverage poll and gives the sound back that hiding took.
    void resumeAfterShow();
    WallPaper *firstWallpaper() const;

    QMap<int, WallPaper *> m_wallpapers;
    bool m_voiced = true;
    QTimer m_timer;

    // Sound state when the wallpaper was hidden: -1 unset, 0 off, 1 on.
    int m_rememberedSound = -1;
    qint64 m_lastGeometryChange = 0;
    bool m_geometryBusy = false;
    QString m_lastPlayMessage;
    QMutex m_removalLock;

    WindowFactory m_factory;
    Clock m_clock;
};
