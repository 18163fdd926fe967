#pragma once

#include <QPointer>
#include <QScreen>
#include <QWidget>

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

    // Loads what the window shows; nothing to load in the plain window.
    virtual void loadContent();
    // Hands an event to the page's function. Windows without a page ignore it.
    virtual void publishToPage(const QString &argument, const QString &function);

    // True when this window is attached behind the desktop icons.
    bool attachToDesktop();
    bool detachFromDesktop();
    void showWallpaper();
    void hideWallpaper();
    bool isWallpaperVisible() const;

    QScreen *screen() const { return m_screen; }
    void setScreen(QScreen *screen);
    // Covers the available area of the window's screen, keeping visibility.
    void fitToScreen();

    // Whether the page gets sound when it loads (the address it loads with).
    bool pageVoiced() const { return m_pageVoiced; }
    void setPageVoiced(bool voiced) { m_pageVoiced = voiced; }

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

signals:
    // nStatus 0: the page finished loading; 1: the page reached its play
    // limit, strMsg holding its message.
    void htmlLoadStatusChange(int nStatus, const QString &strMsg = QString());
    void frameShown();

protected:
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
