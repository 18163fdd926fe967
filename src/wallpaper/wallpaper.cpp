#include "wallpaper.h"

#include "desktop/workerutil.h"
#include "wallpaper/mirrorwallpaper.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {
WallPaper::WindowPreparer &windowPreparer()
{
    static WallPaper::WindowPreparer preparer;
    return preparer;
}
} // namespace

void WallPaper::setWindowPreparer(WindowPreparer preparer)
{
    windowPreparer() = std::move(preparer);
}

WallPaper::WallPaper(QScreen *screen, NoWindow)
    : QWidget(nullptr)
{
    setScreen(screen);
}

WallPaper::WallPaper(QScreen *screen)
    : QWidget(nullptr)
{
    setScreen(screen);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
#ifdef Q_OS_WIN
    setAttribute(Qt::WA_TranslucentBackground);
#else
    // Nothing lies under a wallpaper that could show through it, and a
    // translucent window costs a full-screen clear before every frame the
    // page paints. Every pixel is painted, by the page or by paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
#endif
    // Start on the screen it belongs to, so going full screen picks that one.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (screen) {
        create();
        windowHandle()->setScreen(screen);
    }
    move(area.x() + area.width() / 2, area.y() + area.height() / 2);
    resize(area.width() / 2, area.height() / 2);
#ifdef Q_OS_WIN
    showFullScreen();
#else
    if (windowPreparer() && screen) {
        // The compositor sizes and places the window on its screen.
        setAttribute(Qt::WA_ShowWithoutActivating);
        windowPreparer()(windowHandle(), screen);
        resize(screen->geometry().size());
        show();
        return;
    }
    // X11 window managers lift a focused full-screen window above every other
    // one, desktop type or not, so the window covers its screen by geometry
    // and is shown without taking the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    keepPlace(screen ? screen->geometry() : QRect());
    setGeometry(m_place);
    show();
#endif
}

void WallPaper::followScreen()
{
#ifndef Q_OS_WIN
    // Covering the screen by geometry means following it when it moves: the
    // rebuild after a burst of screen changes runs at the first one only.
    // A window the compositor places keeps its output but asks for its size:
    // a new mode would otherwise leave it centred in the old size.
    if (!m_screen)
        return;
    if (windowPreparer()) {
        resize(m_screen->geometry().size());
        return;
    }
    keepPlace(m_screen->geometry());
    setGeometry(m_place);
#endif
}

void WallPaper::keepPlace(const QRect &place)
{
    if (windowPreparer())
        return;
    m_place = place;
    m_corrections = 0;
}

void WallPaper::restorePlace()
{
#ifndef Q_OS_WIN
    // The window manager may move desktop windows when the screen layout
    // changes under it (it keeps them on "their" monitor by position). Put the
    // window back where it belongs, a few times at most so that a manager that
    // insists cannot start a tug of war.
    if (m_place.isNull() || geometry() == m_place || m_corrections >= MaxPlaceCorrections)
        return;
    ++m_corrections;
    QTimer::singleShot(0, this, [this] {
        if (!m_place.isNull() && geometry() != m_place)
            setGeometry(m_place);
    });
#endif
}

WallPaper::~WallPaper() = default;

void WallPaper::loadContent()
{
}

void WallPaper::publishToPage(const QString &, const QString &)
{
}

WallPaper *WallPaper::createMirror(QScreen *screen)
{
    return new MirrorWallPaper(screen, this);
}

bool WallPaper::paintFrame(QPainter *)
{
    return false;
}

bool WallPaper::attachToDesktop()
{
    if (!internalWinId())
        return false;
    return WorkerWinManger::GetInstance()->AddWindow(internalWinId()) == 0;
}

bool WallPaper::detachFromDesktop()
{
    if (!internalWinId())
        return false;
    WorkerWinManger::GetInstance()->RemoveWindow(internalWinId());
    return true;
}

void WallPaper::showWallpaper()
{
    show();
    WorkerWinManger::GetInstance()->SetWindowShown(internalWinId(), WorkerWinManger::ShowNormal);
}

void WallPaper::hideWallpaper()
{
    hide();
    WorkerWinManger::GetInstance()->SetWindowShown(internalWinId(), WorkerWinManger::Hide);
}

bool WallPaper::isWallpaperVisible() const
{
    return WorkerWinManger::GetInstance()->IsWindowShown(internalWinId());
}

void WallPaper::setScreen(QScreen *screen)
{
    if (m_screen)
        disconnect(m_screen, &QScreen::geometryChanged, this, &WallPaper::followScreen);
    m_screen = screen;
    if (m_screen)
        connect(m_screen, &QScreen::geometryChanged, this, &WallPaper::followScreen);
}

bool WallPaper::isCovered(const QRect &area) const
{
    return WorkerWinManger::GetInstance()->IsWindowCovered(internalWinId(), area);
}

void WallPaper::fitToScreen()
{
    if (!m_screen)
        return;
    if (windowPreparer()) {
        // A placed surface cannot change its output: it is made anew there.
        const bool wasVisible = isVisible();
        hide();
        windowPreparer()(windowHandle(), m_screen);
        resize(m_screen->geometry().size());
        if (wasVisible)
            show();
        return;
    }
    const bool wasVisible = isWallpaperVisible();
    showWallpaper();
    const QRect area = m_screen->availableGeometry();
    if (windowHandle())
        windowHandle()->setScreen(m_screen);
    keepPlace(area);
    move(area.topLeft());
    resize(area.size());
    if (wasVisible)
        showWallpaper();
    else
        hideWallpaper();
}

void WallPaper::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    restorePlace();
}

void WallPaper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    restorePlace();
}

void WallPaper::paintEvent(QPaintEvent *)
{
    // A calm gradient, so a wallpaper without a page is still recognisable.
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(0x1b, 0x26, 0x3b));
    gradient.setColorAt(1, QColor(0x41, 0x5a, 0x77));
    painter.fillRect(rect(), gradient);
}

#include "moc_wallpaper.cpp"
