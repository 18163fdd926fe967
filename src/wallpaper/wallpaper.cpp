#include "wallpaper.h"

#include "tool/workerutil.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWindow>

WallPaper::WallPaper(QScreen *screen)
    : QWidget(nullptr)
    , m_screen(screen)
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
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
    // X11 window managers lift a focused full-screen window above every other
    // one, desktop type or not, so the window covers its screen by geometry
    // and is shown without taking the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(screen ? screen->geometry() : QRect());
    show();
#endif
}

WallPaper::~WallPaper() = default;

void WallPaper::loadContent()
{}

void WallPaper::publishToPage(const QString &, const QString &)
{}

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
    m_screen = screen;
}

void WallPaper::fitToScreen()
{
    if (!m_screen)
        return;
    const bool wasVisible = isWallpaperVisible();
    showWallpaper();
    const QRect area = m_screen->availableGeometry();
    if (windowHandle())
        windowHandle()->setScreen(m_screen);
    move(area.topLeft());
    resize(area.size());
    if (wasVisible)
        showWallpaper();
    else
        hideWallpaper();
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
