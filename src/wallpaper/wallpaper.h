#pragma once

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <functional>

class QPainter;

// A borderless window that covers one screen behind the desktop icons. The
// plain window paints a quiet background; the web wallpaper shows the player
// page in it and is the only kind that talks to a page.
class WallPaper : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallPaper)
public:
    explicit WallPaper(QScreen *screen);
    ~WallPaper() override;

    // Sets a window up before it is first shown, in place of keeping it over
    // its screen by geometry: where the compositor places the window (a
    // layer surface), that is all it needs. Process-wide; empty by default.
    using WindowPreparer = std::function<void(QWindow *window, QScreen *screen)>;
    static void setWindowPreparer(WindowPreparer preparer);

    // Loads what the window shows; nothing to load in the plain window.
    virtual void loadContent();
    // Hands an event to the page's function. Windows without a page ignore it.
    virtual void publishToPage(const QString &argument, const QString &function);

    // True when this window is attached behind the desktop icons.
    virtual bool attachToDesktop();
    virtual bool detachFromDesktop();
    virtual void showWallpaper();
    virtual void hideWallpaper();
    virtual bool isWallpaperVisible() const;

    QScreen *screen() const { return m_screen; }
    void setScreen(QScreen *screen);
    // Covers the available area of the window's screen, keeping visibility.
    virtual void fitToScreen();

    // Whether no pixel of area (the window's own rectangle when empty) can
    // be seen. On X11 the windows above are subtracted.
    virtual bool isCovered(const QRect &area) const;
    // True for windows whose screen the window system tells covered or not
    // on its own (a Wayland output): each is then paused by itself, rather
    // than every window by the first one's test.
    virtual bool reportsOwnCoverage() const { return false; }
    // Stops the page's work while nobody can see it, and starts it again.
    virtual void setPaused(bool /*paused*/) {}

    // Whether the page gets sound when it loads (the address it loads with).
    bool pageVoiced() const { return m_pageVoiced; }
    virtual void setPageVoiced(bool voiced) { m_pageVoiced = voiced; }

    // The page in this window is ready for the next synchronised event.
    bool isReady() const { return m_ready; }
    void setReady(bool ready) { m_ready = ready; }

    // Another screen may show what this window draws instead of drawing it
    // again (the same wallpaper on every screen): whether this window can
    // hand out its frames, and painting the last one it showed at (0, 0),
    // its own size, through the painter's transform (false before the
    // first). frameShown() tells that a new one is there.
    virtual bool sharesFrames() const { return false; }
    virtual bool paintFrame(QPainter *painter);
    // The window whose frames this one shows; null for a window that has
    // content of its own (a page).
    virtual WallPaper *frameSource() const { return nullptr; }
    // A window for screen that shows this window's frames (only asked of a
    // window that sharesFrames()).
    virtual WallPaper *createMirror(QScreen *screen);

signals:
    // nStatus 0: the page finished loading; 1: the page reached its play
    // limit, strMsg holding its message.
    void htmlLoadStatusChange(int nStatus, const QString &strMsg = QString());
    void frameShown();
    // What isCovered() answers may have changed (windows that report their
    // own coverage).
    void coverageChanged();
    // The page's renderer ended abnormally (crashed, killed, out of
    // memory): the window shows a picture that stands still until the page
    // loads again.
    void pageEnded();

protected:
    // For windows whose picture lives elsewhere (another process): no
    // native window is made here.
    struct NoWindow
    {
    };
    WallPaper(QScreen *screen, NoWindow);

    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int MaxPlaceCorrections = 3;

    void followScreen();
    // The area the window was last told to cover, and going back there when
    // something else moved it.
    void keepPlace(const QRect &place);
    void restorePlace();

    bool m_ready = false;
    bool m_pageVoiced = true;
    QPointer<QScreen> m_screen;
    QRect m_place;
    int m_corrections = 0;
};
