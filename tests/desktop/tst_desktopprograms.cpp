// The wallpaper on desktops as people have them: a real icon manager
// (pcmanfm --desktop) that starts before or after the wallpaper, is killed and
// comes back, and a window manager that is replaced or missing. What counts
// is what the X server shows: the wallpaper's colour away from the icons, and
// ordinary windows above it. Runs on an X server of its own (OWN_X_SERVER):
// it starts and stops window managers.

#include "testenv.h"
#include "xwindows.h"

#include "wallpaper/wallpaper.h"
#include "wallpaper/wallpapermanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QX11Info>

#include <algorithm>
#include <memory>

using XWindows::Xid;

namespace {

constexpr long WallpaperColour = 0xc03080;
constexpr long OrdinaryColour = 0x00ff00;
// Where pcmanfm puts no icon (they go down the left edge) and no ordinary
// window of the tests lies.
const QPoint AwayFromIcons(900, 500);
// Inside the ordinary window of the tests.
const QRect OrdinaryArea(100, 400, 300, 200);
// A poll comes every 3 s; on a loaded machine a timer may be late.
constexpr int PollWaitMs = 30000;
// Programs may start slowly on a loaded machine.
constexpr int ProgramStartMs = 120000;

// A wallpaper window in one plain colour that counts the coverage polls (each
// sends COVER or WAKEUP to the page).
class SolidWallPaper final : public WallPaper
{
public:
    SolidWallPaper(QScreen *screen, int *polls)
        : WallPaper(screen)
        , m_polls(polls)
    {
    }

    void publishToPage(const QString &argument, const QString &) override
    {
        const QString type =
            QJsonDocument::fromJson(argument.toUtf8()).object().value(QStringLiteral("type")).toString();
        if (type == QLatin1String("COVER") || type == QLatin1String("WAKEUP"))
            ++*m_polls;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(QRgb(WallpaperColour)));
    }

private:
    int *m_polls;
};

// Waits for a program to end while this one goes on answering the X server:
// a window manager that lets go of our windows may wait for them.
bool finished(QProcess *process)
{
    return QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, ProgramStartMs);
}

QString hexColour(long colour)
{
    return QStringLiteral("#%1").arg(colour, 6, 16, QLatin1Char('0'));
}

} // namespace

class DesktopProgramsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void iconManagerBeforeTheWallpaperKilledAndRestarted();
    void iconManagerAfterTheWallpaper();
    void windowManagerReplaced();
    void noWindowManager();

private:
    // Shows the wallpaper on the screen, as the main window does.
    void startWallpaper();
    WallPaper *wallpaper() const { return m_manager->wallpapers().value(0); }
    Xid ordinaryWindow(const QRect &area);
    // Waits until the manager has polled that many more times.
    bool waitPolls(int count);

    void startWindowManager(bool replace);
    void stopWindowManager();
    void startIconManager();
    void killIconManager();
    std::vector<Xid> iconWindows() const { return XWindows::clients("Pcmanfm", "_NET_WM_WINDOW_TYPE_DESKTOP"); }

    // Empty when the wallpaper is seen away from the icons and stacked as the
    // rule says: above pcmanfm's opaque window, below the ordinary windows.
    QString placementProblem() const;

    QTemporaryDir m_home;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<WallpaperManager> m_manager;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_iconManager;
    std::vector<Xid> m_ordinary;
    int m_polls = 0;
};

void DesktopProgramsTest::initTestCase()
{
    QVERIFY2(QX11Info::isPlatformX11(), "needs an X server");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pcmanfm")).isEmpty(),
             "needs pcmanfm (scripts/install-deps.sh)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(), "needs openbox");
    // The X server of this test only: nobody else's window manager on it.
    QVERIFY2(!XWindows::windowManagerCheck(), "expects an X server of its own (tests/support/own-x.sh)");

    // A fresh user for the desktop programs: a Desktop folder with a few
    // files, and an icon manager that paints its background black.
    QVERIFY(m_home.isValid());
    const QDir home(m_home.path());
    QVERIFY(home.mkpath(QStringLiteral("Desktop")) && home.mkpath(QStringLiteral(".config/pcmanfm/default")) &&
            home.mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("todo.txt")}) {
        QFile file(home.filePath(QStringLiteral("Desktop/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a file on the desktop\n");
    }
    QFile config(home.filePath(QStringLiteral(".config/pcmanfm/default/desktop-items-0.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[*]\nwallpaper_mode=color\ndesktop_bg=#000000\ndesktop_fg=#ffffff\ndesktop_shadow=#000000\n");
    config.close();

    startWindowManager(false);
}

void DesktopProgramsTest::cleanup()
{
    m_manager.reset();
    m_env.reset();
    for (Xid window : m_ordinary)
        XWindows::destroy(window);
    m_ordinary.clear();
    if (m_iconManager)
        killIconManager();
    // The next test starts with a window manager again.
    if (!XWindows::windowManagerCheck())
        startWindowManager(false);
}

void DesktopProgramsTest::cleanupTestCase()
{
    if (m_windowManager)
        stopWindowManager();
}

void DesktopProgramsTest::startWallpaper()
{
    m_env = std::make_unique<TestEnv>();
    m_polls = 0;
    m_manager = std::make_unique<WallpaperManager>();
    m_manager->setWindowFactory([this](QScreen *screen) { return new SolidWallPaper(screen, &m_polls); });
    m_manager->setScreenMode(true, 0);
    m_manager->setWallpaperVisible(true);
    QVERIFY(wallpaper());
    QVERIFY(QTest::qWaitForWindowExposed(wallpaper()));
}

Xid DesktopProgramsTest::ordinaryWindow(const QRect &area)
{
    XWindows::Spec spec;
    spec.x = area.x();
    spec.y = area.y();
    spec.width = area.width();
    spec.height = area.height();
    spec.background = OrdinaryColour;
    spec.undecorated = true;
    const Xid window = XWindows::create(spec);
    m_ordinary.push_back(window);
    return window;
}

bool DesktopProgramsTest::waitPolls(int count)
{
    const int target = m_polls + count;
    return QTest::qWaitFor([&] { return m_polls >= target; }, PollWaitMs);
}

void DesktopProgramsTest::startWindowManager(bool replace)
{
    const Xid before = XWindows::windowManagerCheck();
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments;
    if (replace)
        arguments << QStringLiteral("--replace");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral("openbox"), arguments);
    QVERIFY(process->waitForStarted());
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const Xid now = XWindows::windowManagerCheck();
                     return now && now != before;
                 },
                 ProgramStartMs),
             "openbox did not take over");
    if (replace && m_windowManager) {
        // The one replaced leaves by itself, once it has handed over our
        // windows too: keep answering them meanwhile.
        QVERIFY(finished(m_windowManager.get()));
    }
    m_windowManager = std::move(process);
}

void DesktopProgramsTest::stopWindowManager()
{
    m_windowManager->terminate();
    QVERIFY(finished(m_windowManager.get()));
    m_windowManager.reset();
    QTRY_VERIFY(!XWindows::windowManagerCheck());
}

void DesktopProgramsTest::startIconManager()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    // No session bus of anyone else's: pcmanfm runs without one.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Now and then pcmanfm starts without ever showing its desktop window
    // (seen on a loaded machine, before any wallpaper exists); a second
    // start shows it.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_iconManager = std::make_unique<QProcess>();
        m_iconManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_iconManager->setStandardOutputFile(QProcess::nullDevice());
        m_iconManager->setProcessEnvironment(environment);
        m_iconManager->start(QStringLiteral("pcmanfm"), {QStringLiteral("--desktop")});
        QVERIFY(m_iconManager->waitForStarted());
        if (QTest::qWaitFor([&] { return !iconWindows().empty(); }, ProgramStartMs / 4))
            return;
        qWarning("pcmanfm showed no desktop window (start %d)", attempt);
        m_iconManager->kill();
        QVERIFY(finished(m_iconManager.get()));
    }
    QFAIL("pcmanfm showed no desktop window");
}

void DesktopProgramsTest::killIconManager()
{
    m_iconManager->kill();
    QVERIFY(finished(m_iconManager.get()));
    m_iconManager.reset();
    QTRY_VERIFY(iconWindows().empty());
}

QString DesktopProgramsTest::placementProblem() const
{
    const WId id = wallpaper()->winId();
    const int own = XWindows::stackIndex(id);
    if (own < 0)
        return QStringLiteral("wallpaper not in the stack");
    for (Xid icons : iconWindows()) {
        if (XWindows::stackIndex(icons) > own)
            return QStringLiteral("pcmanfm's window above the wallpaper");
    }
    for (Xid ordinary : m_ordinary) {
        if (XWindows::stackIndex(ordinary) < own)
            return QStringLiteral("an ordinary window below the wallpaper");
    }
    const long away = XWindows::rootPixel(AwayFromIcons.x(), AwayFromIcons.y());
    if (away != WallpaperColour)
        return QStringLiteral("%1 on screen away from the icons").arg(hexColour(away));
    if (!m_ordinary.empty()) {
        const long inside = XWindows::rootPixel(OrdinaryArea.center().x(), OrdinaryArea.center().y());
        if (inside != OrdinaryColour)
            return QStringLiteral("%1 on screen inside the ordinary window").arg(hexColour(inside));
    }
    return QString();
}

void DesktopProgramsTest::iconManagerBeforeTheWallpaperKilledAndRestarted()
{
    startIconManager();
    ordinaryWindow(OrdinaryArea);
    startWallpaper();
    QSignalSpy hidden(m_manager.get(), &WallpaperManager::desktopIconsHidden);
    // Placed at once: above pcmanfm's black window, icons hidden.
    QTRY_COMPARE(placementProblem(), QString());
    QVERIFY(m_manager->hidesDesktopIcons());

    // Killed: the wallpaper stays in sight, and the icons are no longer
    // hidden by it.
    killIconManager();
    QVERIFY(waitPolls(1));
    QCOMPARE(placementProblem(), QString());
    QVERIFY(!m_manager->hidesDesktopIcons());

    // Restarted: its new window comes up over the wallpaper; the next poll
    // puts the wallpaper above it again.
    startIconManager();
    QVERIFY(waitPolls(1));
    QTRY_COMPARE(placementProblem(), QString());
    QVERIFY(m_manager->hidesDesktopIcons());
    QCOMPARE(hidden.count(), 1);
}

void DesktopProgramsTest::iconManagerAfterTheWallpaper()
{
    ordinaryWindow(OrdinaryArea);
    startWallpaper();
    QSignalSpy hidden(m_manager.get(), &WallpaperManager::desktopIconsHidden);
    QTRY_COMPARE(placementProblem(), QString());
    QVERIFY(!m_manager->hidesDesktopIcons());

    startIconManager();
    QVERIFY(waitPolls(1));
    QTRY_COMPARE(placementProblem(), QString());
    QVERIFY(m_manager->hidesDesktopIcons());
    QCOMPARE(hidden.count(), 1);
}

void DesktopProgramsTest::windowManagerReplaced()
{
    ordinaryWindow(OrdinaryArea);
    startWallpaper();
    QTRY_COMPARE(placementProblem(), QString());

    startWindowManager(true);
    QVERIFY(waitPolls(1));
    QTRY_COMPARE(placementProblem(), QString());
    // A window opened under the new window manager comes up above it too.
    ordinaryWindow(QRect(600, 100, 200, 150));
    QVERIFY(waitPolls(1));
    QCOMPARE(placementProblem(), QString());
    QCOMPARE(XWindows::rootPixel(700, 175), OrdinaryColour);
}

void DesktopProgramsTest::noWindowManager()
{
    // The window manager goes away under a running wallpaper: it gives the
    // windows back to the root in an order of its own.
    ordinaryWindow(OrdinaryArea);
    startWallpaper();
    QTRY_COMPARE(placementProblem(), QString());
    stopWindowManager();
    QVERIFY(waitPolls(1));
    QTRY_COMPARE(placementProblem(), QString());

    // Started without any window manager, with an icon manager.
    m_manager.reset();
    startIconManager();
    startWallpaper();
    QTRY_COMPARE(placementProblem(), QString());
    QVERIFY(m_manager->hidesDesktopIcons());
    ordinaryWindow(QRect(600, 100, 200, 150));
    QVERIFY(waitPolls(1));
    QCOMPARE(placementProblem(), QString());
    QCOMPARE(XWindows::rootPixel(700, 175), OrdinaryColour);
}

QTEST_MAIN(DesktopProgramsTest)
#include "tst_desktopprograms.moc"
