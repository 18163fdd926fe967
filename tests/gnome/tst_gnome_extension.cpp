// The GNOME Shell extension on a real GNOME Shell 43, run headless with two
// virtual monitors (tests/support/own-gnome.sh): installed with
// `cmake --install`, it starts the wallpaper host for the program that
// attaches, places the host's windows as wallpapers and reports covered
// monitors over the session bus. A small Wayland client (wallpaperprobe)
// stands in for the host here; what the Shell shows is read back from it.
#include "gnomeshell.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

using namespace GnomeShell;

// Waits by the clock, not by QTRY's count of its own sleeps: every check
// here asks the Shell, which takes a while each time on a busy machine.
#define WAIT_VERIFY(condition, ms) QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, ms), #condition)
#define WAIT_VERIFY2(condition, message, ms) QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, ms), message)
#define WAIT_COMPARE(actual, expected, ms)                                                                             \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ms);                                             \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)

namespace {

const QStringList BothMonitors{QStringLiteral("Meta-0"), QStringLiteral("Meta-1")};
// The probe's colours for window ids 1 and 2.
const QRgb Red = qRgb(200, 40, 40);
const QRgb Green = qRgb(40, 170, 60);
const QRgb UserBlue = qRgb(48, 80, 240);

QDBusMessage attachCall(const QString &socket, const QStringList &monitors)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName), QString::fromLatin1(ServicePath),
                                       QString::fromLatin1(ServiceInterface), QStringLiteral("Attach"));
    call << socket << monitors;
    return call;
}

QStringList coveredMonitors()
{
    QDBusInterface iface(QString::fromLatin1(ServiceName), QString::fromLatin1(ServicePath),
                         QString::fromLatin1(ServiceInterface), QDBusConnection::sessionBus());
    return iface.property("CoveredMonitors").toStringList();
}

// JavaScript that finds a window by its title.
QString byTitle(const QString &title)
{
    return QStringLiteral("global.display.list_all_windows().find(w => w.get_title() === '%1')").arg(title);
}

QString wallpaperTitle(const QString &output)
{
    return QStringLiteral("haloscape-wallpaper:") + output;
}

// Helper mode: attaches from this executable's own process (the extension
// runs the host found beside it) and stays attached until stdin closes.
int attachAndWait(const QString &socket)
{
    QDBusMessage reply = QDBusConnection::sessionBus().call(attachCall(socket, BothMonitors), QDBus::Block, 60000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::printf("error %s %s\n", qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
        return 1;
    }
    std::printf("attached\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

} // namespace

class GnomeExtensionTest final : public QObject
{
    Q_OBJECT

public slots:
    void onCoveredChanged(const QStringList &monitors) { m_coveredSignals.append(monitors); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void installedAndEnabled();
    void wallpaperOnEveryMonitor();
    void ordinaryWindowAbove();
    void hiddenFromSwitcherListsAndOverview();
    void raisedOrFocusedGoesBack();
    void covered_data();
    void covered();
    void lockedScreenCoversAll();
    void monitorRemovedAndAdded();
    void hostStartsAgainWhenItDies();
    void refusesOthersAndOptions();
    void hostBesideTheCaller();
    void programLeavingStopsTheHost();
    void extensionOffAndOn();

private:
    bool attach(const QStringList &monitors = BothMonitors);
    bool detach();
    bool startHost();
    QProcess *startUserWindow(const QString &title, const QString &colour);
    // The stacking order, bottom first, of the windows with these titles.
    QStringList stacking();

    HostServer m_host;
    QList<QStringList> m_coveredSignals;
    QList<QProcess *> m_userWindows;
};

void GnomeExtensionTest::initTestCase()
{
    if (!inSession())
        QSKIP("needs a GNOME Shell session (tests/support/own-gnome.sh)");
    WAIT_VERIFY(serviceRunning(), 30000);
    QVERIFY(QDBusConnection::sessionBus().connect(
        QString::fromLatin1(ServiceName), QString::fromLatin1(ServicePath), QString::fromLatin1(ServiceInterface),
        QStringLiteral("CoveredChanged"), this, SLOT(onCoveredChanged(QStringList))));
    QVERIFY(startHost());
}

void GnomeExtensionTest::cleanupTestCase()
{
    for (QProcess *process : qAsConst(m_userWindows)) {
        process->kill();
        process->waitForFinished(5000);
        delete process;
    }
}

bool GnomeExtensionTest::attach(const QStringList &monitors)
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(attachCall(m_host.name(), monitors));
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning() << "Attach:" << reply.errorName() << reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool GnomeExtensionTest::detach()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName), QString::fromLatin1(ServicePath),
                                       QString::fromLatin1(ServiceInterface), QStringLiteral("Detach"));
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// Attaches, waits for the host and has it open a window on each monitor.
bool GnomeExtensionTest::startHost()
{
    if (!attach())
        return false;
    const QJsonObject hello = m_host.waitForHello();
    if (hello.isEmpty())
        return false;
    m_host.openWindow(1, QStringLiteral("Meta-0"));
    m_host.openWindow(2, QStringLiteral("Meta-1"));
    const QString placed =
        QStringLiteral("[0, 1].every(i => { const w = %1; if (!w) return false; "
                       "const r = w.get_frame_rect(); const m = Main.layoutManager.monitors[i]; "
                       "return r.x === m.x && r.width === m.width && r.y + r.height === m.y + m.height; })");
    const QString find = QStringLiteral("global.display.list_all_windows().find(w => w.get_title() === "
                                        "'haloscape-wallpaper:Meta-' + i)");
    return QTest::qWaitFor([&] { return eval(placed.arg(find)).toBool(); }, 30000);
}

QProcess *GnomeExtensionTest::startUserWindow(const QString &title, const QString &colour)
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(qEnvironmentVariable("HALOSCAPE_WALLPAPER_HOST"),
                   {QStringLiteral("--window"), title, QStringLiteral("--color"), colour});
    m_userWindows.append(process);
    if (!QTest::qWaitFor([&] { return eval(byTitle(title) + QStringLiteral(" !== undefined")).toBool(); }, 30000))
        return nullptr;
    return process;
}

QStringList GnomeExtensionTest::stacking()
{
    QStringList titles;
    const QJsonArray list =
        eval(QStringLiteral("global.get_window_actors().map(a => a.meta_window.get_title())")).toArray();
    for (const QJsonValue &value : list)
        titles.append(value.toString());
    return titles;
}

void GnomeExtensionTest::installedAndEnabled()
{
    // The copy that `cmake --install` laid out, not one from the source tree.
    QCOMPARE(extensionState(QString::fromLatin1(ExtensionUuid)), 1);
    const QString path = extensionPath(QString::fromLatin1(ExtensionUuid));
    QVERIFY2(path.startsWith(qEnvironmentVariable("HALOSCAPE_GNOME_DATA_DIR")), qPrintable(path));
    QVERIFY(QFile::exists(path + QStringLiteral("/metadata.json")));
}

void GnomeExtensionTest::wallpaperOnEveryMonitor()
{
    const QList<QRect> screens = monitors();
    QCOMPARE(screens.size(), 2);
    const QRgb colours[] = {Red, Green};
    for (int i = 0; i < 2; ++i) {
        const QString window = byTitle(wallpaperTitle(QStringLiteral("Meta-%1").arg(i)));
        const QJsonArray state =
            eval(QStringLiteral("(w => [w.get_monitor(), w.is_on_all_workspaces(), w.skip_taskbar, w.has_focus()])(%1)")
                     .arg(window))
                .toArray();
        QCOMPARE(state.at(0).toInt(), i);
        QVERIFY2(state.at(1).toBool(), "on every workspace");
        QVERIFY2(state.at(2).toBool(), "skips the task bar");
        QVERIFY2(!state.at(3).toBool(), "never focused");

        // Seen below the top bar's strip, and moving: the probe's bar
        // crosses the window.
        const QRect lower(screens[i].x(), screens[i].y() + screens[i].height() / 4, screens[i].width(),
                          screens[i].height() * 3 / 4);
        WAIT_VERIFY2(share(screenshot(lower), QRect(), colours[i]) > 0.7,
                     qPrintable(QStringLiteral("monitor %1").arg(i)), 20000);
        const QImage first = screenshot(lower);
        QVERIFY(QTest::qWaitFor([&] { return screenshot(lower) != first; }, 10000));
    }
}

void GnomeExtensionTest::hiddenFromSwitcherListsAndOverview()
{
    const QString ours = QStringLiteral(".filter(w => w.get_title().startsWith('haloscape-wallpaper:')).length");
    // Alt+Tab's own list, the display's tab lists, the workspace's windows.
    QCOMPARE(eval(QStringLiteral("imports.ui.altTab.getWindows(null)") + ours).toInt(), 0);
    QCOMPARE(eval(QStringLiteral("global.display.get_tab_list(Meta.TabList.NORMAL_ALL, null)") + ours).toInt(), 0);
    QCOMPARE(eval(QStringLiteral("global.workspace_manager.get_active_workspace().list_windows()") + ours).toInt(), 0);
    // Nor does the dash count the host as a running application.
    QCOMPARE(eval(QStringLiteral("Shell.AppSystem.get_default().get_running().flatMap(a => a.get_windows())") + ours)
                 .toInt(),
             0);

    // The overview's window previews, with the overview open.
    QVERIFY(eval(QStringLiteral("Main.overview.show(); true")).toBool());
    WAIT_VERIFY(eval(QStringLiteral("Main.overview.visible && !Main.overview.animationInProgress")).toBool(), 20000);
    // Every window preview the overview shows, wherever it sits.
    const QString previews =
        QStringLiteral("(function collect(actor) { return (actor.metaWindow ? [actor.metaWindow] : [])"
                       ".concat(...actor.get_children().map(collect)); })(Main.layoutManager.overviewGroup)");
    QString error;
    const QJsonValue shown = eval(previews + QStringLiteral(".length"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(shown.toInt() > 0, "the overview shows the user's windows (the check finds previews)");
    QCOMPARE(eval(previews + ours).toInt(), 0);
    QVERIFY(eval(QStringLiteral("Main.overview.hide(); true")).toBool());
    WAIT_VERIFY(!eval(QStringLiteral("Main.overview.visible")).toBool(), 20000);
}

void GnomeExtensionTest::ordinaryWindowAbove()
{
    QVERIFY(startUserWindow(QStringLiteral("user window"), QStringLiteral("#3050f0")));
    // The user's window, once clicked, has the focus and lies above both
    // wallpapers.
    QVERIFY(eval(QStringLiteral("(%1).activate(global.get_current_time()); true")
                     .arg(byTitle(QStringLiteral("user window"))))
                .toBool());
    WAIT_COMPARE(
        eval(QStringLiteral("global.display.focus_window && global.display.focus_window.get_title()")).toString(),
        QStringLiteral("user window"), 20000);
    const QStringList order = stacking();
    QVERIFY2(order.indexOf(wallpaperTitle(QStringLiteral("Meta-0"))) < order.indexOf(QStringLiteral("user window")),
             qPrintable(order.join(QLatin1Char(','))));
    QVERIFY(order.indexOf(wallpaperTitle(QStringLiteral("Meta-1"))) < order.indexOf(QStringLiteral("user window")));

    const QJsonArray frame = eval(QStringLiteral("(r => [r.x, r.y, r.width, r.height])((%1).get_frame_rect())")
                                      .arg(byTitle(QStringLiteral("user window"))))
                                 .toArray();
    const QRect window(frame.at(0).toInt(), frame.at(1).toInt(), frame.at(2).toInt(), frame.at(3).toInt());
    const QRect screen = monitors().at(0);
    // Inside the window its own colour (its middle, away from the title
    // bar); around it the wallpaper.
    const QRect inside = window.adjusted(20, 60, -20, -20).translated(-screen.topLeft());
    const QRect below(0, window.bottom() + 20, screen.width(), screen.height() - window.bottom() - 40);
    WAIT_VERIFY2(share(screenshot(screen), inside, UserBlue) > 0.9, "the window is above the wallpaper", 20000);
    QVERIFY2(share(screenshot(screen), below, Red) > 0.6, "the wallpaper around it");
}

void GnomeExtensionTest::raisedOrFocusedGoesBack()
{
    const QString wallpaper = byTitle(wallpaperTitle(QStringLiteral("Meta-0")));
    // Something raises the wallpaper and hands it the focus (a click would).
    QVERIFY(eval(QStringLiteral("(w => { w.raise(); w.activate(global.get_current_time()); return true; })(%1)")
                     .arg(wallpaper))
                .toBool());
    WAIT_COMPARE(
        eval(QStringLiteral("global.display.focus_window && global.display.focus_window.get_title()")).toString(),
        QStringLiteral("user window"), 10000);
    WAIT_VERIFY(stacking().indexOf(wallpaperTitle(QStringLiteral("Meta-0"))) <
                    stacking().indexOf(QStringLiteral("user window")),
                10000);
}

void GnomeExtensionTest::covered_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");
    // A window on the primary monitor: GNOME keeps the other monitors on
    // every workspace.
    QTest::newRow("maximised on Meta-0") << QStringLiteral("w.maximize(Meta.MaximizeFlags.BOTH)")
                                         << QStringList{QStringLiteral("Meta-0")};
    QTest::newRow("minimised") << QStringLiteral("w.minimize()") << QStringList();
    QTest::newRow("shown again") << QStringLiteral("w.unminimize()") << QStringList{QStringLiteral("Meta-0")};
    QTest::newRow("on another workspace") << QStringLiteral("w.change_workspace_by_index(1, true)") << QStringList();
    QTest::newRow("that workspace shown")
        << QStringLiteral("global.workspace_manager.get_workspace_by_index(1).activate(global.get_current_time())")
        << QStringList{QStringLiteral("Meta-0")};
    QTest::newRow("the first shown") << QStringLiteral("global.workspace_manager.get_workspace_by_index(0)"
                                                       ".activate(global.get_current_time())")
                                     << QStringList();
    QTest::newRow("back, restored")
        << QStringLiteral("w.change_workspace_by_index(0, false); w.unmaximize(Meta.MaximizeFlags.BOTH)")
        << QStringList();
    QTest::newRow("maximised one way only")
        << QStringLiteral("w.maximize(Meta.MaximizeFlags.VERTICAL)") << QStringList();
    QTest::newRow("full screen on Meta-1")
        << QStringLiteral("w.unmaximize(Meta.MaximizeFlags.BOTH); w.move_to_monitor(1); w.make_fullscreen()")
        << QStringList{QStringLiteral("Meta-1")};
    QTest::newRow("restored on Meta-0") << QStringLiteral("w.unmake_fullscreen(); w.move_to_monitor(0)")
                                        << QStringList();
}

void GnomeExtensionTest::covered()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    const QString code =
        QStringLiteral("(w => { %1; return true; })(%2)").arg(action, byTitle(QStringLiteral("user window")));
    QString error;
    QVERIFY2(eval(code, &error).toBool(), qPrintable(error));
    WAIT_COMPARE(coveredMonitors(), expected, 10000);
    // The signal says the same, last.
    WAIT_VERIFY(!m_coveredSignals.isEmpty() && m_coveredSignals.last() == expected, 10000);
}

void GnomeExtensionTest::lockedScreenCoversAll()
{
    // What the screen shield does when it locks (it needs a login manager
    // that this session lacks): the extension stays and covers everything.
    QVERIFY(eval(QStringLiteral("Main.sessionMode.pushMode('unlock-dialog'); true")).toBool());
    WAIT_COMPARE(coveredMonitors(), BothMonitors, 10000);
    QVERIFY(m_host.isConnected());
    QVERIFY(eval(QStringLiteral("Main.sessionMode.popMode('unlock-dialog'); true")).toBool());
    WAIT_COMPARE(coveredMonitors(), QStringList(), 10000);
}

namespace {
// Applies a layout of the two virtual monitors through Mutter's display
// configuration interface (as the Settings panel does), positions by
// connector; a connector left out is switched off. Mutter wants the layout
// to start at 0,0.

QRect monitorOfSize(const QSize &size)
{
    for (const QRect &screen : monitors()) {
        if (screen.size() == size)
            return screen;
    }
    return QRect();
}
} // namespace

void GnomeExtensionTest::monitorRemovedAndAdded()
{
    auto restore = qScopeGuard([] { applyLayout(SideBySide); });
    const QString meta0 = byTitle(wallpaperTitle(QStringLiteral("Meta-0")));
    const QString meta1 = byTitle(wallpaperTitle(QStringLiteral("Meta-1")));
    const auto frameOf = [](const QString &window) {
        const QJsonArray r =
            eval(QStringLiteral("(r => [r.x, r.y, r.width, r.height])((%1).get_frame_rect())").arg(window)).toArray();
        return QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
    };

    QVERIFY(applyLayout({{QStringLiteral("Meta-0"), QPoint(0, 0)}}));
    WAIT_COMPARE(monitors().size(), 1, 20000);
    // The window of the monitor that went lands on the other one, below its
    // wallpaper, until the program closes it.
    WAIT_VERIFY(stacking().indexOf(wallpaperTitle(QStringLiteral("Meta-1"))) <
                    stacking().indexOf(wallpaperTitle(QStringLiteral("Meta-0"))),
                20000);
    WAIT_VERIFY(share(screenshot(QRect(0, 200, 1280, 500)), QRect(), Red) > 0.6, 20000);

    // Back on the left of the first one: both windows follow their monitors.
    QVERIFY(applyLayout({{QStringLiteral("Meta-1"), QPoint(0, 0)}, {QStringLiteral("Meta-0"), QPoint(800, 0)}}));
    WAIT_COMPARE(monitors().size(), 2, 20000);
    const QRect second = monitorOfSize(QSize(800, 600));
    const QRect first = monitorOfSize(QSize(1280, 720));
    QCOMPARE(second.topLeft(), QPoint(0, 0));
    WAIT_COMPARE(frameOf(meta1), second, 20000);
    WAIT_VERIFY(frameOf(meta0).x() == first.x() && frameOf(meta0).bottom() == first.bottom(), 20000);
    WAIT_VERIFY(share(screenshot(second), QRect(), Green) > 0.5, 20000);
    WAIT_VERIFY(share(screenshot(first.adjusted(0, 100, 0, 0)), QRect(), Red) > 0.5, 20000);

    restore.dismiss();
    QVERIFY(applyLayout(SideBySide));
    WAIT_COMPARE(frameOf(meta1), QRect(1280, 0, 800, 600), 20000);
}

void GnomeExtensionTest::hostStartsAgainWhenItDies()
{
    const qint64 pid = m_host.waitForHello().value(QStringLiteral("pid")).toVariant().toLongLong();
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(m_host.waitForDisconnect());
    const QJsonObject hello = m_host.waitForHello(30000);
    QVERIFY2(!hello.isEmpty(), "the extension started the host again");
    QVERIFY(hello.value(QStringLiteral("pid")).toVariant().toLongLong() != pid);
    m_host.openWindow(1, QStringLiteral("Meta-0"));
    m_host.openWindow(2, QStringLiteral("Meta-1"));
    // The right of the second monitor: the user's window from the tests
    // before lies at its left.
    const QRect second = monitors().value(1);
    const QRect strip(second.right() - 300, second.top() + 100, 300, second.height() - 100);
    WAIT_VERIFY2(share(screenshot(strip), QRect(), Green) > 0.9, "the new host's window is the wallpaper again", 30000);
}

void GnomeExtensionTest::refusesOthersAndOptions()
{
    // Another program while this one is attached.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QDBusMessage reply = other.call(attachCall(QStringLiteral("elsewhere"), BothMonitors));
    QCOMPARE(reply.errorName(), QStringLiteral("com.brenlo.Haloscape.ShellExtension.Error.Busy"));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));

    // A socket name that the host would read as an option.
    reply = QDBusConnection::sessionBus().call(attachCall(QStringLiteral("--placement=layer-shell"), BothMonitors));
    QCOMPARE(reply.errorName(), QStringLiteral("com.brenlo.Haloscape.ShellExtension.Error.InvalidArgs"));
    QVERIFY(m_host.isConnected());
}

void GnomeExtensionTest::hostBesideTheCaller()
{
    // Without the override the extension runs the host that lies beside the
    // executable of the process that attaches: here a copy of this test
    // with the probe beside it as haloscape-wallpaper-host.
    QTemporaryDir dir;
    const QString caller = dir.filePath(QStringLiteral("caller"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), caller));
    const QString probe = qEnvironmentVariable("HALOSCAPE_WALLPAPER_HOST");
    QVERIFY(detach());
    QVERIFY(m_host.waitForDisconnect());
    QVERIFY(eval(QStringLiteral("GLib.unsetenv('HALOSCAPE_WALLPAPER_HOST'); true")).toBool());
    auto restore =
        qScopeGuard([&] { eval(QStringLiteral("GLib.setenv('HALOSCAPE_WALLPAPER_HOST', '%1', true)").arg(probe)); });

    HostServer server;
    QProcess helper;
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(caller, {QStringLiteral("--attach-and-wait"), server.name()});
    QVERIFY(helper.waitForFinished(60000));
    const QByteArray refused = helper.readAll();
    QVERIFY2(refused.contains("Error.NoHost"), refused.constData());

    QVERIFY(QFile::copy(probe, dir.filePath(QStringLiteral("haloscape-wallpaper-host"))));
    helper.start(caller, {QStringLiteral("--attach-and-wait"), server.name()});
    QVERIFY(helper.waitForReadyRead(60000));
    QCOMPARE(helper.readLine().trimmed(), QByteArray("attached"));
    const QJsonObject hello = server.waitForHello();
    QCOMPARE(hello.value(QStringLiteral("argv")).toArray().at(0).toString(),
             dir.filePath(QStringLiteral("haloscape-wallpaper-host")));
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(30000));
    QVERIFY2(server.waitForDisconnect(), "the caller left: its host stopped");

    restore.dismiss();
    QVERIFY(eval(QStringLiteral("GLib.setenv('HALOSCAPE_WALLPAPER_HOST', '%1', true)").arg(probe)).toBool());
    QVERIFY(startHost());
}

void GnomeExtensionTest::programLeavingStopsTheHost()
{
    // Attached from a connection of its own, which then closes as a program
    // that ends (or crashes) would.
    HostServer server;
    QVERIFY(detach());
    QVERIFY(m_host.waitForDisconnect());
    {
        QDBusConnection program = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("program"));
        QCOMPARE(program.call(attachCall(server.name(), BothMonitors)).type(), QDBusMessage::ReplyMessage);
        QVERIFY(!server.waitForHello().isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }
    QVERIFY(server.waitForDisconnect());
    WAIT_COMPARE(eval(QStringLiteral("global.display.list_all_windows().filter(w => "
                                     "w.get_title().startsWith('haloscape-wallpaper:')).length"))
                     .toInt(),
                 0, 20000);
    QVERIFY(startHost());
}

void GnomeExtensionTest::extensionOffAndOn()
{
    const QString uuid = QString::fromLatin1(ExtensionUuid);
    QVERIFY(setExtensionEnabled(uuid, false));
    WAIT_VERIFY(!serviceRunning(), 20000);
    QVERIFY2(m_host.waitForDisconnect(), "turned off: the host and its windows go");
    WAIT_COMPARE(eval(QStringLiteral("global.display.list_all_windows().filter(w => "
                                     "w.get_title().startsWith('haloscape-wallpaper:')).length"))
                     .toInt(),
                 0, 20000);
    // The tab list is the Shell's own again.
    QVERIFY(!eval(QStringLiteral("Meta.Display.prototype.get_tab_list.toString().includes('isWallpaper')")).toBool());

    QVERIFY(setExtensionEnabled(uuid, true));
    WAIT_VERIFY(serviceRunning(), 20000);
    QVERIFY(startHost());
    WAIT_VERIFY(share(screenshot(QRect(0, 200, 1280, 400)), QRect(), Red) > 0.5, 20000);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--attach-and-wait") == 0)
        return attachAndWait(QString::fromLocal8Bit(argv[2]));
    GnomeExtensionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gnome_extension.moc"
