// Desktop embedding and coverage test on a real X server with openbox (the
// two-screen Xorg of the test fixture).

#include "desktop/workerutil.h"
#include "xscreens.h"
#include "xwindows.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using XWindows::Xid;

// Registering these types with Qt's meta-type system lets addColumn and QFETCH carry them as test
// data columns in coverage and keepsPositionOnSecondScreen.
Q_DECLARE_METATYPE(std::vector<XWindows::Spec>)
Q_DECLARE_METATYPE(XScreens::Side)

namespace {

// In the window-manager hints standard, this _NET_WM_DESKTOP value means the window is on every
// workspace, so isEmbedded expects it and coverage_data uses it for the onAllWorkspaces row.
constexpr long AllWorkspaces = 0xFFFFFFFFl;
// What the manager answered when it was made before the application (main).
WId g_workerBeforeApplication = 1;
// The geometry of DUMMY0 while the second screen lies to its right; cleanup compares against it to
// spot a layout that a test changed.
const QRect PrimaryScreen(0, 0, XScreens::ScreenWidth, XScreens::ScreenHeight);

// What a call writes to the standard error stream (file descriptor 2).
QByteArray stderrOf(const std::function<void()> &call)
{
    // The temporary file lives only inside this call; whatever the call writes is read back before
    // it is removed.
    QTemporaryFile file;
    // If no file can be opened, the returned text matches none of the expected messages, so the
    // comparison in refusals fails instead of passing silently.
    if (!file.open())
        return "cannot capture stderr";
    // Flushing before the redirection keeps earlier buffered output out of the captured text.
    std::fflush(stderr);
    // The original descriptor 2 is kept so it can be put back after the call.
    const int saved = dup(2);
    dup2(file.handle(), 2);
    call();
    // Flushing again before restoring makes sure everything the call wrote reaches the file, not
    // the terminal.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The write position is at the end after the call, so it must return to the start before
    // reading.
    file.seek(0);
    return file.readAll();
}

// Reports success only when the program ends within 20 s, exits normally and returns code 0; a
// program that cannot be started fails the wait and so returns false.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString hex(Xid window)
{
    // Formats the id as lower-case hexadecimal with a 0x prefix, for example 255 gives 0xff, which
    // is the form wmctrl -i and xdotool are given.
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

QPoint rootPosition(WId window)
{
    // Both start at -1, so an unwritten position cannot equal a real one in the tests'
    // comparisons.
    int x = -1;
    int y = -1;
    XWindows::rootPosition(window, &x, &y);
    return QPoint(x, y);
}

bool isEmbedded(WId window)
{
    // A window counts as embedded only if its type is exactly the desktop type and nothing else,
    // it is below and skipped by taskbar and pager, it is neither above nor full screen, and it is
    // on every workspace.
    return XWindows::atoms(window, "_NET_WM_WINDOW_TYPE") == std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DESKTOP"} &&
           XWindows::hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_BELOW") &&
           XWindows::hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR") &&
           XWindows::hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER") &&
           !XWindows::hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE") &&
           !XWindows::hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN") &&
           XWindows::cardinal(window, "_NET_WM_DESKTOP") == AllWorkspaces;
}

// Only the geometry is set; every other Spec field keeps its default, which the helpers below and
// the tests change as needed.
XWindows::Spec rect(int x, int y, int width, int height)
{
    XWindows::Spec spec;
    spec.x = x;
    spec.y = y;
    spec.width = width;
    spec.height = height;
    return spec;
}

// An unmanaged window: no frame, exactly the given pixels.
XWindows::Spec bare(int x, int y, int width, int height)
{
    XWindows::Spec spec = rect(x, y, width, height);
    spec.overrideRedirect = true;
    return spec;
}

// The small geometry is only the unmaximised size; the coverage rows expect the maximised window
// to cover the whole wallpaper.
XWindows::Spec maximised()
{
    XWindows::Spec spec = rect(100, 100, 300, 200);
    spec.maximised = true;
    return spec;
}

} // namespace

// QTest runs the private slots in declaration order and calls cleanup after each one; all of them
// share one WorkerWinManger instance.
class DesktopTest : public QObject
{
    Q_OBJECT

private slots:
    // Fails the whole run unless Qt uses X11 and the two-screen server is there; it then puts the
    // second screen to the right of the primary one.
    void initTestCase();
    // Restores the shared state after each test: nothing attached, no test windows, workspace 0
    // and the usual screen layout.
    void cleanup();

    void createdBeforeTheApplication();
    void attachAndDetach();
    void refusals_data();
    void refusals();
    void keepsPositionOnSecondScreen_data();
    void keepsPositionOnSecondScreen();
    void iconWindowPlacement_data();
    void iconWindowPlacement();
    void wallpaperHideAndShowKeepEmbedding();
    void attachBeforeShowing();
    void moveAndRemoveAll();

    void coverage_data();
    void coverage();
    void coverageFollowsWindowManager();
    void coverageFollowsPropertyChanges();

private:
    // The manager is a single instance for the whole run, which is why cleanup must detach
    // everything a test attached.
    WorkerWinManger *manager() { return WorkerWinManger::GetInstance(); }
    // A frameless widget like a wallpaper window, shown at geometry.
    QWidget *wallpaper(const QRect &geometry);
    // Returns nullptr if the window cannot be shown in place or AddWindow returns anything but 0.
    QWidget *attachedWallpaper(const QRect &geometry);
    // Every window made here is recorded so cleanup destroys it, even when a test fails halfway.
    Xid xwindow(const XWindows::Spec &spec);

    // Owns every widget a test shows; clearing it in cleanup destroys their windows.
    std::vector<std::unique_ptr<QWidget>> m_widgets;
    // Raw X windows and selection owners to destroy in cleanup.
    std::vector<Xid> m_xwindows;
};

void DesktopTest::initTestCase()
{
    QVERIFY2(QX11Info::isPlatformX11(), "needs an X server");
    QVERIFY2(XScreens::available(), "needs the two-screen server (DUAL_SCREEN fixture)");
    // The other slots assume this layout; a primary screen that no longer sits at the origin would
    // shift every position they check.
    QVERIFY(XScreens::showSecond(XScreens::Side::RightOfPrimary));
}

void DesktopTest::cleanup()
{
    // keys() returns a separate list, so removing entries while looping over it does not disturb
    // the loop.
    for (WId window : manager()->attachedWindows().keys())
        manager()->RemoveWindow(window);
    // Windows are destroyed only after detaching, so RemoveWindow still finds live windows.
    for (Xid window : m_xwindows)
        XWindows::destroy(window);
    m_xwindows.clear();
    m_widgets.clear();
    // coverageFollowsWindowManager switches workspaces; going back to workspace 0 keeps the next
    // test on the workspace its windows appear on, and the result is not checked.
    run(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("0")});
    // keepsPositionOnSecondScreen can put the second screen on the left, which moves the primary
    // one; the layout is only reset when that happened.
    if (XScreens::geometry(QStringLiteral("DUMMY0")) != PrimaryScreen)
        QVERIFY(XScreens::showSecond(XScreens::Side::RightOfPrimary));
}

QWidget *DesktopTest::wallpaper(const QRect &geometry)
{
    // The returned pointer stays valid because the widget is moved into m_widgets; on failure the
    // unique_ptr deletes it at return.
    auto widget = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    // This colour is the 0x203040 that iconWindowPlacement reads back from the root window.
    widget->setStyleSheet(QStringLiteral("background: #203040"));
    widget->setGeometry(geometry);
    widget->show();
    // Waiting for the root position as well as exposure makes sure the window manager has finished
    // placing the window before a test checks positions or attaches it.
    if (!QTest::qWaitForWindowExposed(widget.get()) ||
        !QTest::qWaitFor([&] { return rootPosition(widget->winId()) == geometry.topLeft(); }, 10000))
        return nullptr;
    m_widgets.push_back(std::move(widget));
    return m_widgets.back().get();
}

QWidget *DesktopTest::attachedWallpaper(const QRect &geometry)
{
    QWidget *widget = wallpaper(geometry);
    // A refused attach still leaves the widget in m_widgets, so cleanup destroys it.
    if (widget && manager()->AddWindow(widget->winId()) != 0)
        return nullptr;
    return widget;
}

Xid DesktopTest::xwindow(const XWindows::Spec &spec)
{
    // The window is recorded right after creation, in the same order tests create them.
    const Xid window = XWindows::create(spec);
    m_xwindows.push_back(window);
    return window;
}

void DesktopTest::createdBeforeTheApplication()
{
    // Without an X connection then it had no worker; it has one now.
    QCOMPARE(g_workerBeforeApplication, WId(0));
    // With no icon manager's window present, the test expects both lookups to give the root
    // window.
    QCOMPARE(manager()->FindWorkerWindow(), WId(XWindows::rootWindow()));
    QCOMPARE(manager()->RefreshWorker(), WId(XWindows::rootWindow()));
}

void DesktopTest::attachAndDetach()
{
    const Xid ordinary = xwindow(rect(300, 300, 200, 150));
    QWidget *widget = wallpaper(QRect(200, 150, 400, 300));
    QVERIFY(widget);
    const WId id = widget->winId();
    // A higher stackIndex means higher in the stack: the wallpaper shown later starts above the
    // ordinary window.
    QVERIFY(XWindows::stackIndex(id) > XWindows::stackIndex(ordinary));

    // AddWindow returns 0 on success, and the map records the worker the window was attached
    // under.
    QCOMPARE(manager()->AddWindow(id), 0);
    QCOMPARE(manager()->attachedWindows().keys(), QList<WId>{id});
    QCOMPARE(manager()->attachedWindows().value(id), manager()->FindWorkerWindow());
    QVERIFY(isEmbedded(id));
    // Attaching must not move the window from where it was shown.
    QCOMPARE(rootPosition(id), QPoint(200, 150));
    QVERIFY(manager()->IsWindowShown(id));
    // Now below the ordinary window, though it came later.
    QTRY_VERIFY(XWindows::stackIndex(id) < XWindows::stackIndex(ordinary));

    // Detaching must undo every mark that attaching set, including the saved-type property, while
    // leaving the window shown and in place.
    QCOMPARE(manager()->RemoveWindow(id), 0);
    QVERIFY(manager()->attachedWindows().isEmpty());
    QVERIFY(!XWindows::hasAtom(id, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP"));
    QVERIFY(!XWindows::hasAtom(id, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(!XWindows::hasAtom(id, "_NET_WM_STATE", "_NET_WM_STATE_BELOW"));
    // The window is back on workspace 0 rather than on every workspace.
    QCOMPARE(XWindows::cardinal(id, "_NET_WM_DESKTOP"), 0L);
    QVERIFY(!XWindows::hasProperty(id, "_HALOSCAPE_SAVED_TYPE"));
    QVERIFY(manager()->IsWindowShown(id));
    QCOMPARE(rootPosition(id), QPoint(200, 150));
    // An ordinary window again: it may be attached anew.
    QCOMPARE(manager()->AddWindow(id), 0);
    QVERIFY(isEmbedded(id));
}

void DesktopTest::refusals_data()
{
    // Each row gives attach or detach, which kind of window to use and the exact text expected on
    // stderr, double newline included.
    QTest::addColumn<bool>("attach");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("message");
    const QByteArray cantAdd("can't add this window\n\n");
    QTest::newRow("attach the worker") << true << "worker" << cantAdd;
    QTest::newRow("attach an icon window newer than the worker") << true << "icons" << cantAdd;
    QTest::newRow("attach a dock") << true << "dock" << cantAdd;
    QTest::newRow("attach the root window") << true << "root" << cantAdd;
    QTest::newRow("attach twice") << true << "attached" << QByteArray("already added\n\n");
    // Window 0 reaches the X lookup and fails there, so the message carries the zero id.
    QTest::newRow("attach no window") << true << "none" << QByteArray("XGetWindowAttributes failed, XID=00000000\n\n");
    QTest::newRow("detach the worker") << false << "worker" << QByteArray("can't del this window\n\n");
    QTest::newRow("detach a window never attached") << false << "stranger" << QByteArray("already removed\n\n");
    QTest::newRow("detach twice") << false << "removed" << QByteArray("already removed\n\n");
}

void DesktopTest::refusals()
{
    QFETCH(bool, attach);
    QFETCH(QString, target);
    QFETCH(QByteArray, message);
    // Something is attached already, so an unchanged record is not just an empty one.
    QWidget *other = attachedWallpaper(QRect(700, 100, 200, 200));
    QVERIFY(other);

    // A full-screen desktop-type window like an icon manager's; the worker and icons rows both
    // build one.
    XWindows::Spec icons = rect(0, 0, 1280, 720);
    icons.type = "_NET_WM_WINDOW_TYPE_DESKTOP";
    WId window = 0;
    if (target == QLatin1String("worker")) {
        // The icon manager's window, when there is one, is the worker.
        window = xwindow(icons);
        // Refreshing makes the new desktop window the worker before the attach is tried.
        QCOMPARE(manager()->RefreshWorker(), window);
    } else if (target == QLatin1String("icons")) {
        // Without a refresh the worker stays what it was, so this window is newer than the worker.
        window = xwindow(icons);
    } else if (target == QLatin1String("dock")) {
        XWindows::Spec panel = rect(0, 690, 1280, 30);
        panel.type = "_NET_WM_WINDOW_TYPE_DOCK";
        window = xwindow(panel);
    } else if (target == QLatin1String("root")) {
        window = XWindows::rootWindow();
    } else if (target == QLatin1String("stranger")) {
        window = xwindow(rect(100, 100, 200, 200));
    } else if (target == QLatin1String("none")) {
        window = 0;
    } else if (target == QLatin1String("removed")) {
        QWidget *widget = attachedWallpaper(QRect(100, 100, 200, 200));
        QVERIFY(widget);
        window = widget->winId();
        // Detached once successfully, so the second detach below is the refused one.
        QCOMPARE(manager()->RemoveWindow(window), 0);
    } else {
        // The remaining target, attached, reuses the wallpaper that is already attached.
        window = other->winId();
    }
    // Snapshots taken before the refused call; a refusal must leave the record, the window type
    // and the saved-type mark exactly as they were.
    const QMap<WId, WId> before = manager()->attachedWindows();
    const std::vector<std::string> typeBefore = XWindows::atoms(window, "_NET_WM_WINDOW_TYPE");
    const bool markedBefore = XWindows::hasProperty(window, "_HALOSCAPE_SAVED_TYPE");

    // Starts at -1 so the check against 1 fails if the call never runs.
    int result = -1;
    // Only output written during this one call is captured and compared.
    QCOMPARE(stderrOf([&] { result = attach ? manager()->AddWindow(window) : manager()->RemoveWindow(window); }),
             message);
    // Each refusal returns 1, unlike the 0 of a successful call.
    QCOMPARE(result, 1);
    QCOMPARE(manager()->attachedWindows(), before);
    QVERIFY(XWindows::atoms(window, "_NET_WM_WINDOW_TYPE") == typeBefore);
    QCOMPARE(XWindows::hasProperty(window, "_HALOSCAPE_SAVED_TYPE"), markedBefore);
}

void DesktopTest::keepsPositionOnSecondScreen_data()
{
    QTest::addColumn<XScreens::Side>("side");
    QTest::newRow("right of the primary") << XScreens::Side::RightOfPrimary;
    QTest::newRow("left of the primary") << XScreens::Side::LeftOfPrimary;
}

void DesktopTest::keepsPositionOnSecondScreen()
{
    QFETCH(XScreens::Side, side);
    QVERIFY(XScreens::showSecond(side));
    // The geometry is read at run time because it depends on the side, for example a second screen
    // at x 1280 gives a target at (1480, 150).
    const QRect second = XScreens::geometry(QStringLiteral("DUMMY1"));
    const QRect target(second.topLeft() + QPoint(200, 150), QSize(320, 240));

    QWidget *widget = wallpaper(target);
    QVERIFY(widget);
    QCOMPARE(manager()->AddWindow(widget->winId()), 0);
    QVERIFY(isEmbedded(widget->winId()));
    // Attaching must not pull the window back onto the primary screen.
    QCOMPARE(rootPosition(widget->winId()), target.topLeft());
    // Qt learns the new geometry and screen asynchronously, hence the retrying comparisons.
    QTRY_COMPARE(widget->geometry(), target);
    QTRY_COMPARE(widget->windowHandle()->screen()->name(), QStringLiteral("DUMMY1"));
}

void DesktopTest::iconWindowPlacement_data()
{
    // Of the four rows, only the one with both an alpha channel and a compositing manager lets the
    // wallpaper show through the icon window.
    QTest::addColumn<bool>("alphaChannel");
    QTest::addColumn<bool>("compositor");
    QTest::addColumn<bool>("showsThrough");
    QTest::newRow("opaque icon window") << false << false << false;
    QTest::newRow("alpha channel, no compositing manager") << true << false << false;
    QTest::newRow("compositing manager, no alpha channel") << false << true << false;
    QTest::newRow("alpha channel under a compositing manager") << true << true << true;
}

// A stand-in for the icon manager's window (pcmanfm, xfdesktop...): the
// wallpaper stays under it when it lets the wallpaper show through, and lies
// just above it otherwise, below ordinary windows either way.
void DesktopTest::iconWindowPlacement()
{
    QFETCH(bool, alphaChannel);
    QFETCH(bool, compositor);
    QFETCH(bool, showsThrough);
    // Owning the _NET_WM_CM_S0 selection announces a compositing manager on screen 0; the owner
    // window is recorded so cleanup destroys it and releases the selection.
    if (compositor)
        m_xwindows.push_back(XWindows::ownSelection("_NET_WM_CM_S0"));
    XWindows::Spec iconSpec = rect(0, 0, 1280, 720);
    iconSpec.type = "_NET_WM_WINDOW_TYPE_DESKTOP";
    iconSpec.argb = alphaChannel;
    // A black icon window makes a wallpaper left below it show black at the sampled pixel instead
    // of 0x203040.
    iconSpec.background = 0x000000;
    const Xid icons = xwindow(iconSpec);
    // The newest desktop-type window becomes the worker, replacing the root window.
    QCOMPARE(manager()->FindWorkerWindow(), WId(icons));
    XWindows::Spec ordinarySpec = rect(200, 200, 300, 200);
    ordinarySpec.background = 0x00ff00;
    const Xid ordinary = xwindow(ordinarySpec);

    QWidget *widget = wallpaper(PrimaryScreen);
    QVERIFY(widget);
    const WId id = widget->winId();
    QCOMPARE(manager()->AddWindow(id), 0);
    QCOMPARE(manager()->attachedWindows().value(id), WId(icons));
    // The worker is still the icon window, not the attached one.
    QCOMPARE(manager()->RefreshWorker(), WId(icons));
    // The wallpaper is below the icon window only when it can be seen through it.
    QCOMPARE(XWindows::stackIndex(id) < XWindows::stackIndex(icons), showsThrough);
    QVERIFY(XWindows::stackIndex(id) < XWindows::stackIndex(ordinary));
    // Icons count as hidden exactly when the wallpaper had to go above an opaque icon window.
    QCOMPARE(manager()->DesktopIconsHidden(), !showsThrough);
    QVERIFY(!manager()->IsWindowCovered(id));
    if (!showsThrough) {
        // Seen on screen, away from the ordinary window.
        QTRY_COMPARE(XWindows::rootPixel(1000, 600), 0x203040L);
        QCOMPARE(XWindows::rootPixel(300, 300), 0x00ff00L);
    }

    // An icon window that starts later comes up over the wallpaper; an
    // opaque one hides it until it is placed again.
    const Xid lateIcons = xwindow(iconSpec);
    // A newly created icon window starts above the wallpaper in every row.
    QVERIFY(XWindows::stackIndex(id) < XWindows::stackIndex(lateIcons));
    QCOMPARE(manager()->IsWindowCovered(id), !showsThrough);
    // The tests expect KeepPlaced to return true only when it had to move the wallpaper, that is,
    // when an opaque icon window covered it.
    QCOMPARE(manager()->KeepPlaced(), !showsThrough);
    // After KeepPlaced, an opaque wallpaper setup has the wallpaper above both icon windows, still
    // under the ordinary window.
    QCOMPARE(XWindows::stackIndex(id) > XWindows::stackIndex(lateIcons), !showsThrough);
    QCOMPARE(XWindows::stackIndex(id) > XWindows::stackIndex(icons), !showsThrough);
    QVERIFY(XWindows::stackIndex(id) < XWindows::stackIndex(ordinary));
    QVERIFY(!manager()->IsWindowCovered(id));
    if (!showsThrough)
        QTRY_COMPARE(XWindows::rootPixel(1000, 600), 0x203040L);

    // Without an icon manager nothing is hidden.
    XWindows::destroy(icons);
    XWindows::destroy(lateIcons);
    // With no desktop window left there is nothing to restack, so KeepPlaced returns false and
    // icons are no longer reported hidden.
    QVERIFY(!manager()->KeepPlaced());
    QVERIFY(!manager()->DesktopIconsHidden());
    QVERIFY(XWindows::stackIndex(id) < XWindows::stackIndex(ordinary));
    QTRY_COMPARE(XWindows::rootPixel(1000, 600), 0x203040L);
}

void DesktopTest::wallpaperHideAndShowKeepEmbedding()
{
    // The wallpaper windows' own way: a full-screen frameless window that
    // wants to stay on top, attached after it is shown and later hidden and
    // shown both through Qt and through the manager.
    auto owned = std::make_unique<QWidget>(nullptr, Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // m_widgets takes ownership; the raw pointer stays valid until cleanup.
    QWidget *widget = owned.get();
    m_widgets.push_back(std::move(owned));
    widget->setStyleSheet(QStringLiteral("background: #204020"));
    // This half-screen geometry is only the starting size; the full-screen request must still end
    // on the whole primary screen.
    widget->move(640, 360);
    widget->resize(640, 360);
    const Xid ordinary = xwindow(rect(200, 200, 300, 200));
    // Attached at once: the window manager may not have the window yet.
    widget->showFullScreen();
    const WId id = widget->winId();
    // The attach comes before waiting for exposure, so the test covers a window the window manager
    // may not have mapped yet.
    QCOMPARE(manager()->AddWindow(id), 0);
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QVERIFY(isEmbedded(id));
    // Full screen on the primary puts the window at the origin, not at the earlier (640, 360).
    QCOMPARE(rootPosition(id), QPoint(0, 0));
    QTRY_COMPARE(widget->geometry(), PrimaryScreen);
    QTRY_VERIFY(XWindows::stackIndex(id) < XWindows::stackIndex(ordinary));
    // Showing what is shown and attached keeps it where it is: no round
    // through the window manager, which would give it a new frame.
    const Xid frame = XWindows::topLevel(id);
    manager()->SetWindowShown(id, WorkerWinManger::ShowNormal);
    QCOMPARE(XWindows::topLevel(id), frame);
    QVERIFY(isEmbedded(id));

    widget->hide();
    // Hiding through the manager keeps the window attached, so it can be shown again without
    // attaching anew.
    manager()->SetWindowShown(id, WorkerWinManger::Hide);
    QVERIFY(!manager()->IsWindowShown(id));
    QVERIFY(manager()->attachedWindows().contains(id));

    widget->show();
    manager()->SetWindowShown(id, WorkerWinManger::ShowNormal);
    QVERIFY(manager()->IsWindowShown(id));
    QVERIFY(isEmbedded(id));
    // Showing again must restore the embedded marks, origin position, full-screen size and the
    // place below the ordinary window.
    QCOMPARE(rootPosition(id), QPoint(0, 0));
    QTRY_COMPARE(widget->geometry(), PrimaryScreen);
    QTRY_VERIFY(XWindows::stackIndex(id) < XWindows::stackIndex(ordinary));
}

void DesktopTest::attachBeforeShowing()
{
    // An opaque desktop window like an icon manager's, created before the wallpaper.
    XWindows::Spec iconSpec = rect(0, 0, 1280, 720);
    iconSpec.type = "_NET_WM_WINDOW_TYPE_DESKTOP";
    const Xid icons = xwindow(iconSpec);
    auto owned = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    QWidget *widget = owned.get();
    m_widgets.push_back(std::move(owned));
    // x 1380 is 100 pixels into the second screen, which initTestCase and cleanup put to the right
    // of the 1280-wide primary.
    widget->setGeometry(QRect(1280 + 100, 80, 400, 300));
    // winId creates the native window without showing it, so the attach below happens on an
    // unmapped window.
    const WId id = widget->winId();

    QCOMPARE(manager()->AddWindow(id), 0);
    // Attached but not yet shown: the manager reports it hidden while it is already marked as
    // embedded.
    QVERIFY(!manager()->IsWindowShown(id));
    QVERIFY(isEmbedded(id));

    widget->show();
    manager()->SetWindowShown(id, WorkerWinManger::ShowNormal);
    QVERIFY(manager()->IsWindowShown(id));
    QVERIFY(isEmbedded(id));
    QTRY_COMPARE(rootPosition(id), QPoint(1280 + 100, 80));
    // Over the opaque icon window, or it would never be seen.
    QTRY_VERIFY(XWindows::stackIndex(id) > XWindows::stackIndex(icons));
}

void DesktopTest::moveAndRemoveAll()
{
    QWidget *shown = attachedWallpaper(QRect(100, 100, 200, 150));
    QWidget *hidden = attachedWallpaper(QRect(400, 100, 200, 150));
    QVERIFY(shown && hidden);

    // The last two arguments act as right and bottom edges: (50, 60) to (450, 360) gives the 400
    // by 300 size checked next.
    QCOMPARE(manager()->MoveWindowTo(shown->winId(), 50, 60, 450, 360), 0);
    QTRY_COMPARE(rootPosition(shown->winId()), QPoint(50, 60));
    QTRY_COMPARE(shown->size(), QSize(400, 300));
    QVERIFY(isEmbedded(shown->winId()));
    // Window 0 is refused with 1.
    QCOMPARE(manager()->MoveWindowTo(0, 0, 0, 10, 10), 1);

    // Only visible windows are detached; the hidden one stays recorded.
    manager()->SetWindowShown(hidden->winId(), WorkerWinManger::Hide);
    manager()->RemoveAllWindows();
    // The shown window was detached and lost its desktop type.
    QCOMPARE(manager()->attachedWindows().keys(), QList<WId>{hidden->winId()});
    QVERIFY(!XWindows::hasAtom(shown->winId(), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP"));
}

void DesktopTest::coverage_data()
{
    QTest::addColumn<std::vector<XWindows::Spec>>("windows");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("covered");

    // Each variant starts from the maximised window that covers the wallpaper and changes one
    // thing.
    XWindows::Spec transparent = maximised();
    transparent.opacity = 0;
    XWindows::Spec halfOpaque = maximised();
    // In the window-manager hints standard, opacity runs up to 0xffffffff, so this is about half,
    // which still counts as covering.
    halfOpaque.opacity = 0x7fffffff;
    XWindows::Spec minimised = maximised();
    minimised.iconic = true;
    XWindows::Spec elsewhere = maximised();
    elsewhere.workspace = 1;
    XWindows::Spec desktopType = rect(0, 0, 1280, 720);
    desktopType.type = "_NET_WM_WINDOW_TYPE_DESKTOP";
    XWindows::Spec onAllWorkspaces = maximised();
    onAllWorkspaces.workspace = AllWorkspaces;
    // A null QRect, the rows' default area; their expectations match the wallpaper's whole primary
    // screen.
    const QRect own;

    using Windows = std::vector<XWindows::Spec>;
    QTest::newRow("nothing above") << Windows{} << own << false;
    QTest::newRow("maximised window") << Windows{maximised()} << own << true;
    QTest::newRow("minimised window") << Windows{minimised} << own << false;
    QTest::newRow("fully transparent window") << Windows{transparent} << own << false;
    QTest::newRow("half transparent window") << Windows{halfOpaque} << own << true;
    QTest::newRow("window on another workspace") << Windows{elsewhere} << own << false;
    QTest::newRow("window on every workspace") << Windows{onAllWorkspaces} << own << true;
    // An icon window that paints over the wallpaper hides it like any other.
    QTest::newRow("opaque icon window above") << Windows{desktopType} << own << true;
    // Override-redirect halves spanning columns 0..639 and 640..1279 cover the screen only
    // together.
    QTest::newRow("two halves together") << Windows{bare(0, 0, 640, 720), bare(640, 0, 640, 720)} << own << true;
    QTest::newRow("one half") << Windows{bare(0, 0, 640, 720)} << own << false;
    QTest::newRow("window beside the area") << Windows{bare(0, 0, 640, 720)} << QRect(640, 0, 640, 720) << false;
    QTest::newRow("area inside the covered half") << Windows{bare(0, 0, 640, 720)} << QRect(0, 0, 640, 720) << true;
    // Width 641 reaches column 640, which the left half leaves open.
    QTest::newRow("area one column wider") << Windows{bare(0, 0, 640, 720)} << QRect(0, 0, 641, 720) << false;
    // Height 719 leaves the bottom row 719 open, and one open row is enough to make the answer
    // false.
    QTest::newRow("last pixel row open") << Windows{bare(0, 0, 1280, 719)} << own << false;
    QTest::newRow("last pixel row open, area given") << Windows{bare(0, 0, 1280, 719)} << PrimaryScreen << false;
    QTest::newRow("every pixel covered, area given") << Windows{bare(0, 0, 1280, 720)} << PrimaryScreen << true;
    // Spanning -10..1289 by -10..729 holds the whole screen, so the parts off screen do not
    // matter.
    QTest::newRow("window that holds the area") << Windows{bare(-10, -10, 1300, 740)} << own << true;
}

void DesktopTest::coverage()
{
    QFETCH(std::vector<XWindows::Spec>, windows);
    QFETCH(QRect, area);
    QFETCH(bool, covered);

    // The wallpaper is attached before the windows above it are created, so they all start above
    // it.
    QWidget *widget = attachedWallpaper(PrimaryScreen);
    QVERIFY(widget);
    for (const XWindows::Spec &spec : windows)
        xwindow(spec);
    // The area is passed through as given, null in the default rows.
    QCOMPARE(manager()->IsWindowCovered(widget->winId(), area), covered);
}

void DesktopTest::coverageFollowsWindowManager()
{
    QWidget *widget = attachedWallpaper(PrimaryScreen);
    QVERIFY(widget);
    const WId id = widget->winId();
    const Xid cover = xwindow(maximised());
    // wmctrl -i and xdotool take the window id in this hexadecimal form.
    const QString coverId = hex(cover);
    QVERIFY(manager()->IsWindowCovered(id));

    // Minimising through xdotool uncovers the wallpaper, and wmctrl -a brings the window back.
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), coverId}));
    QTRY_VERIFY(!manager()->IsWindowCovered(id));
    QVERIFY(run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), coverId}));
    QTRY_VERIFY(manager()->IsWindowCovered(id));

    // To the next workspace: gone from here; following it there, the
    // wallpaper (on every workspace) is covered again.
    QVERIFY(run(QStringLiteral("wmctrl"),
                {QStringLiteral("-i"), QStringLiteral("-r"), coverId, QStringLiteral("-t"), QStringLiteral("1")}));
    QTRY_VERIFY(!manager()->IsWindowCovered(id));
    // Switching workspaces remaps the wallpaper, so the check waits until it is viewable before
    // asking about coverage.
    QVERIFY(run(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("1")}));
    QTRY_VERIFY(XWindows::isViewable(id));
    QTRY_VERIFY(manager()->IsWindowCovered(id));
    QVERIFY(run(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("0")}));
    QTRY_VERIFY(!manager()->IsWindowCovered(id));

    // Window 0 is reported as not covered.
    QVERIFY(!manager()->IsWindowCovered(0));
}

// The answer is worked out again after a change that moves no window: a
// client's own property, read nowhere but in the coverage test.
void DesktopTest::coverageFollowsPropertyChanges()
{
    QWidget *widget = attachedWallpaper(PrimaryScreen);
    QVERIFY(widget);
    const WId id = widget->winId();
    const Xid cover = xwindow(maximised());
    QVERIFY(manager()->IsWindowCovered(id));
    // Asked a second time with nothing changed, so any answer kept from the first call is what the
    // property change below must replace.
    QVERIFY(manager()->IsWindowCovered(id));

    // The window manager copies the opacity to its frame in its own time.
    XWindows::setCardinal(cover, "_NET_WM_WINDOW_OPACITY", 0);
    QTRY_VERIFY(!manager()->IsWindowCovered(id));
    // Without the property the window counts as opaque again.
    XWindows::removeProperty(cover, "_NET_WM_WINDOW_OPACITY");
    QTRY_VERIFY(manager()->IsWindowCovered(id));

    // A client that goes while the window manager's frame is still there.
    XWindows::destroy(cover);
    QTRY_VERIFY(!manager()->IsWindowCovered(id));
}

int main(int argc, char **argv)
{
    // As a crash handler installed first would: the manager exists before the
    // application and its X connection.
    g_workerBeforeApplication = WorkerWinManger::GetInstance()->RefreshWorker();
    // The application, and with it the X connection, comes only after the manager was asked for
    // its worker without one.
    QApplication application(argc, argv);
    DesktopTest test;
    // argc and argv go to qExec as well, so single test functions can be chosen on the command
    // line.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_desktop.moc"
