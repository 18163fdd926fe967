#pragma once

#include "wallpaper/wallpaper.h"

#include <QPointer>
#include <QUrl>

class QQuickWidget;
class QWebEngineView;
class WallpaperPage;

// The wallpaper window that shows the player page. The page learns what to
// play from its address; afterwards the wallpaper manager talks to it
// through publishToPage, and it answers through HaloscapeBridge.publish.
class WebWallPaper final : public WallPaper
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebWallPaper)
public:
    explicit WebWallPaper(QScreen *screen);
    ~WebWallPaper() override;

    // Creates the browser (once) and loads the player with the current
    // selection, volume and debug flag in its address.
    void loadContent() override;
    // Creates the browser (once) and loads address into it.
    void loadAddress(const QUrl &address);
    // Runs "<function>(<argument>)" in the page, line feeds removed; the
    // argument goes in as it stands, so JSON text becomes an object literal.
    void publishToPage(const QString &argument, const QString &function) override;
    void setPageVoiced(bool voiced) override;

    // <cache>/player/dist/index.html?mode=..&value=..&debug=2&volume=..,
    // volume 100 when voiced, else 0.
    static QUrl pageAddress(bool voiced);

    enum class PlayReport { NotPlay, BelowLimit, LimitReached };
    // How a page message counts: "PLAY" with data.playCount >= limitCount
    // reaches the limit; anything that is not a PLAY object does nothing.
    static PlayReport classifyPageMessage(const QString &text);

    // A paused page is hidden from the engine and frozen: its timers,
    // animation frames and media stop. Qt WebEngine does not slow down by
    // itself when its window cannot be seen.
    void setPaused(bool paused) override;
    bool isPaused() const { return m_paused; }

    WallpaperPage *page() const { return m_page; }
    QWebEngineView *view() const { return m_view; }

    // Where the engine's frames are drawn in software, the page's frames
    // are in memory already and other screens can show them as they are.
    // With OpenGL they would have to be read back from the graphics card.
    bool sharesFrames() const override;
    bool paintFrame(QPainter *painter) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyPause();
    void onLoadFinished(bool ok);
    void onPageMessage(const QString &text);
    // Follows the widget the engine draws the page into: it is made with
    // the page's first view of a document and again after a renderer ended.
    void followFrameWidget();

    QWebEngineView *m_view = nullptr;
    WallpaperPage *m_page = nullptr;
    QPointer<QQuickWidget> m_frameWidget;
    bool m_loading = false;
    bool m_paused = false;
};
