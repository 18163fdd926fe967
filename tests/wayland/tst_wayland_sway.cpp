// The program in a sway session (headless, two outputs): wallpapers on the
// background layer of every output behind ordinary windows, the dialogs as
// ordinary windows, one page for both outputs, paused once full-screen
// windows cover both, an output added
// while it runs, and a wallpaper host that dies and comes back.
#include "waylanddesktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include <csignal>
#include <unistd.h>

// The session bus side of a tray that shows StatusNotifierItems (what
// Plasma, waybar and others run): items register here.
class StatusNotifierWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList items() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        // An item may name its path only; the bus name is the sender's then.
        m_items.append(service.startsWith(QLatin1Char('/')) ? message.service() : service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

namespace {
// Every window sway manages, flattened: {"pid", "name", "app_id", "fullscreen_mode", "output"...}.
void collectViews(const QJsonObject &node, QString output, QList<QJsonObject> &views)
{
    if (node.value(QLatin1String("type")).toString() == QLatin1String("output"))
        output = node.value(QLatin1String("name")).toString();
    if (node.contains(QLatin1String("pid"))) {
        QJsonObject view = node;
        view.insert(QStringLiteral("output"), output);
        views.append(view);
    }
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
            collectViews(child.toObject(), output, views);
    }
}

QList<QJsonObject> swayViews()
{
    QList<QJsonObject> views;
    collectViews(
        QJsonDocument::fromJson(WaylandDesktop::swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")})).object(),
        QString(), views);
    return views;
}

// Whether sway manages windows of all those titles. The program's own
// windows (a bubble tip after a catalogue update) are views too, so a test
// waits for its windows by name before it moves them.
bool viewsMapped(const QStringList &titles)
{
    const QList<QJsonObject> views = swayViews();
    return std::all_of(titles.cbegin(), titles.cend(), [&views](const QString &title) {
        return std::any_of(views.cbegin(), views.cend(), [&title](const QJsonObject &view) {
            return view.value(QLatin1String("name")).toString() == title;
        });
    });
}

// Whether a window of that process is on screen, as sway manages it.
bool windowOfProcessShown(qint64 pid)
{
    for (const QJsonObject &view : swayViews()) {
        if (view.value(QLatin1String("pid")).toVariant().toLongLong() == pid &&
            view.value(QLatin1String("visible")).toBool())
            return true;
    }
    return false;
}

// The output whose window plays the page, as the host last said.
QString pageOutput(const QString &output)
{
    static const QRegularExpression page(QStringLiteral("the page plays on (\\S+)"));
    QString name;
    for (auto matches = page.globalMatch(output); matches.hasNext();)
        name = matches.next().captured(1);
    return name;
}

qint64 hostPid(const QString &output, int nth = 1)
{
    static const QRegularExpression connected(QStringLiteral("wallpaper host connected: pid (\\d+)"));
    auto matches = connected.globalMatch(output);
    qint64 pid = 0;
    for (int i = 0; i < nth && matches.hasNext(); ++i)
        pid = matches.next().captured(1).toLongLong();
    return pid;
}
} // namespace

class TestWaylandSway final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_desktop.showOutputIfFailed(); }

    void initTestCase()
    {
        if (WaylandDesktop::compositor() != QLatin1String("sway"))
            QSKIP("runs in a sway session (tests/support/own-wayland.sh sway)");
        // A tray on the session bus before the program starts, as in a
        // desktop that shows one.
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                       QDBusConnection::ExportAllSignals));
        QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QVERIFY(m_desktop.prepare());
        QVERIFY(m_desktop.startProgram());
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.output().contains(QLatin1String("wallpaper host connected")), 30000);
    }

    void wallpaperOnEveryOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("first") << QStringLiteral("HEADLESS-1");
        QTest::newRow("second") << QStringLiteral("HEADLESS-2");
    }
    void wallpaperOnEveryOutput()
    {
        QFETCH(QString, output);
        QVERIFY2(m_desktop.waitForMovingWallpaper(output), qPrintable(m_desktop.output().right(3000)));
        QVERIFY(m_desktop.output().contains(QLatin1String("placement layer-shell")));
    }

    // The same wallpaper on both outputs is decoded once: one page, whose
    // frames the other output's window shows.
    void oneRendererForBothOutputs()
    {
        QCOMPARE(pageOutput(m_desktop.output()), QStringLiteral("HEADLESS-1"));
        QVERIFY(
            m_desktop.output().contains(QLatin1String("output HEADLESS-2 shows the frames of the page on HEADLESS-1")));
        QCOMPARE(m_desktop.rendererCount(), 1);
    }

    void ordinaryWindowAbove()
    {
        ProbeWindow probe(QStringLiteral("probe-above"));
        probe.show();
        QTRY_VERIFY(viewsMapped({QStringLiteral("probe-above")}));
        const QByteArray moved =
            WaylandDesktop::swaymsg({QStringLiteral("[title=\"probe-above\"]"), QStringLiteral("move"),
                                     QStringLiteral("position"), QStringLiteral("100"), QStringLiteral("100")});
        QVERIFY2(moved.contains("\"success\": true"), moved.constData());
        const QRect window(100, 100, 400, 300);
        // Inside the window its colour, outside it the wallpaper.
        QTRY_VERIFY_WITH_TIMEOUT(WaylandDesktop::share(m_desktop.grab(QStringLiteral("HEADLESS-1")),
                                                       window.adjusted(10, 10, -10, -10), ProbeWindow::Colour) > 0.95,
                                 10000);
        // Beside the window the wallpaper plays on.
        const QRect beside(600, 0, 680, 720);
        const QImage screen = m_desktop.grab(QStringLiteral("HEADLESS-1"));
        QCOMPARE(WaylandDesktop::share(screen, beside, ProbeWindow::Colour), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.grab(QStringLiteral("HEADLESS-1")).copy(beside) != screen.copy(beside),
                                 10000);
        m_desktop.saveShot(QStringLiteral("wayland-sway"),
                           {QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2")});
    }

    void dialogsAreOrdinaryWindows()
    {
        const qint64 program = m_desktop.program().processId();
        QCOMPARE(m_desktop.runRequest({QStringLiteral("--settings")}), 0);
        // The dialog is a toplevel that sway manages, of the program; the
        // host's windows are layer surfaces, which are no views at all.
        QTRY_VERIFY_WITH_TIMEOUT(windowOfProcessShown(program), 10000);
        const qint64 host = hostPid(m_desktop.output());
        QVERIFY(host > 0);
        for (const QJsonObject &view : swayViews())
            QVERIFY(view.value(QLatin1String("pid")).toVariant().toLongLong() != host);
        WaylandDesktop::swaymsg({QStringLiteral("[pid=%1]").arg(program), QStringLiteral("kill")});
        QTRY_VERIFY_WITH_TIMEOUT(!windowOfProcessShown(program), 10000);
    }

    // On Wayland the tray icon is a StatusNotifierItem: its menu is on the
    // session bus, and its entries work from there.
    void trayMenuOnSessionBus()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.items().isEmpty(), 10000);
        const QString item = m_watcher.items().constFirst().section(QLatin1Char('/'), 0, 0);
        auto gdbus = [&](const QStringList &arguments) {
            QProcess call;
            call.setProcessChannelMode(QProcess::MergedChannels);
            call.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                                            QStringLiteral("--dest"), item} +
                                                    arguments);
            call.waitForFinished(10000);
            return QString::fromUtf8(call.readAll());
        };
        const QString menuPath =
            gdbus({QStringLiteral("--object-path"), QStringLiteral("/StatusNotifierItem"), QStringLiteral("--method"),
                   QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("org.kde.StatusNotifierItem"),
                   QStringLiteral("Menu")})
                .section(QLatin1Char('\''), 1, 1);
        QVERIFY2(menuPath.startsWith(QLatin1Char('/')), qPrintable(menuPath));
        const QString layout = gdbus({QStringLiteral("--object-path"), menuPath, QStringLiteral("--method"),
                                      QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("--"),
                                      QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("@as []")});
        // The entries of the tray menu, the settings among them.
        static const QRegularExpression settingsEntry(QStringLiteral("\\((\\d+), \\{[^}]*'label': <'设置'>"));
        const QRegularExpressionMatch settings = settingsEntry.match(layout);
        QVERIFY2(settings.hasMatch(), qPrintable(layout));
        QVERIFY(layout.contains(QStringLiteral("'label': <'退出'>")));

        const qint64 program = m_desktop.program().processId();
        QVERIFY(!windowOfProcessShown(program));
        gdbus({QStringLiteral("--object-path"), menuPath, QStringLiteral("--method"),
               QStringLiteral("com.canonical.dbusmenu.Event"), settings.captured(1), QStringLiteral("clicked"),
               QStringLiteral("<0>"), QStringLiteral("0")});
        QTRY_VERIFY_WITH_TIMEOUT(windowOfProcessShown(program), 10000);
        WaylandDesktop::swaymsg({QStringLiteral("[pid=%1]").arg(program), QStringLiteral("kill")});
        QTRY_VERIFY_WITH_TIMEOUT(!windowOfProcessShown(program), 10000);
    }

    // The page plays while either output shows it: a full-screen window over
    // the page's own output leaves the other output's copy moving.
    void fullScreenWindowsPausePages()
    {
        const double playing = m_desktop.treeCpuShare(4000);
        ProbeWindow first(QStringLiteral("probe-1"));
        ProbeWindow second(QStringLiteral("probe-2"));
        auto fullScreenOn = [](const QString &index) {
            WaylandDesktop::swaymsg({QStringLiteral("[title=\"probe-%1\"]").arg(index), QStringLiteral("move"),
                                     QStringLiteral("container"), QStringLiteral("to"), QStringLiteral("output"),
                                     QStringLiteral("HEADLESS-%1").arg(index)});
            WaylandDesktop::swaymsg({QStringLiteral("[title=\"probe-%1\"]").arg(index), QStringLiteral("fullscreen"),
                                     QStringLiteral("enable")});
        };
        auto allProbe = [this](const QString &output) {
            return WaylandDesktop::share(m_desktop.grab(output), QRect(0, 0, 1280, 720), ProbeWindow::Colour) > 0.99;
        };
        const QString paused = QStringLiteral("[player] covered: paused");
        const QString playingAgain = QStringLiteral("[player] uncovered: playing");
        const int pausedBefore = m_desktop.output().count(paused);
        const int playingBefore = m_desktop.output().count(playingAgain);

        first.show();
        QTRY_VERIFY(viewsMapped({QStringLiteral("probe-1")}));
        fullScreenOn(QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(allProbe(QStringLiteral("HEADLESS-1")), 10000);
        QVERIFY(m_desktop.waitForMovingWallpaper(QStringLiteral("HEADLESS-2")));
        QCOMPARE(m_desktop.output().count(paused), pausedBefore);

        second.show();
        QTRY_VERIFY(viewsMapped({QStringLiteral("probe-2")}));
        fullScreenOn(QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(allProbe(QStringLiteral("HEADLESS-2")), 10000);
        // Nothing left to see: the one page told it is covered, then frozen.
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.output().count(paused), pausedBefore + 1, 10000);
        const double covered = m_desktop.treeCpuShare(4000);
        qInfo("CPU of the program's process tree: %.1f %% of a core playing on two outputs, %.1f %% with both "
              "covered by full-screen windows",
              playing * 100, covered * 100);
        QVERIFY2(covered < playing * 0.5, "the page did not stop working under the full-screen windows");
        QCOMPARE(m_desktop.output().count(paused), pausedBefore + 1);

        // The copy's output uncovered: the page plays for it again.
        second.close();
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.output().count(playingAgain), playingBefore + 1, 10000);
        QVERIFY(m_desktop.waitForMovingWallpaper(QStringLiteral("HEADLESS-2")));
        first.close();
        QVERIFY(m_desktop.waitForMovingWallpaper(QStringLiteral("HEADLESS-1")));
    }

    void hotAddedOutputGetsWallpaper()
    {
        WaylandDesktop::swaymsg({QStringLiteral("create_output")});
        QTRY_VERIFY(QGuiApplication::screens().size() == 3);
        QString added;
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->name() != QLatin1String("HEADLESS-1") && screen->name() != QLatin1String("HEADLESS-2"))
                added = screen->name();
        }
        QVERIFY(!added.isEmpty());
        // One rebuild: at most the quiet time of screen changes, then the page.
        QVERIFY2(m_desktop.waitForMovingWallpaper(added), qPrintable(m_desktop.output().right(3000)));
    }

    void modeChangeResizesSurface()
    {
        WaylandDesktop::swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-2"), QStringLiteral("mode"),
                                 QStringLiteral("1600x900")});
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.grab(QStringLiteral("HEADLESS-2")).size() == QSize(1600, 900), 10000);
        // The surface follows the output's size: no corner is left to the
        // compositor's black.
        QTRY_VERIFY_WITH_TIMEOUT(WaylandDesktop::share(m_desktop.grab(QStringLiteral("HEADLESS-2")),
                                                       QRect(1500, 800, 100, 100), qRgb(0, 0, 0), 6) < 0.5,
                                 15000);
        QVERIFY(m_desktop.waitForMovingWallpaper(QStringLiteral("HEADLESS-2")));
        WaylandDesktop::swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-2"), QStringLiteral("mode"),
                                 QStringLiteral("1280x720")});
    }

    void hostThatDiesComesBack()
    {
        const QString before = m_desktop.output();
        const qint64 host = hostPid(before);
        QVERIFY(host > 0);
        ::kill(pid_t(host), SIGKILL);
        // The program stays, starts a new host and its pages play again.
        QTRY_VERIFY_WITH_TIMEOUT(hostPid(m_desktop.output(), 2) > 0, 20000);
        QCOMPARE(m_desktop.program().state(), QProcess::Running);
        QVERIFY(m_desktop.waitForMovingWallpaper(QStringLiteral("HEADLESS-1")));
        QCOMPARE(m_desktop.runRequest({QStringLiteral("--mute")}), 0);
    }

    // sway's headless outputs cannot be removed; those of a sway nested in
    // it can: closing the outer window of one removes that output.
    void removedOutputReleased()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QStringList before = QDir(runtime).entryList({QStringLiteral("wayland-*")}, QDir::System);
        QTemporaryDir state;
        QFile config(state.filePath(QStringLiteral("sway.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("swaybg_command -\nxwayland disable\n");
        config.close();
        QProcess nested;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WLR_WL_OUTPUTS"), QStringLiteral("2"));
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        environment.remove(QStringLiteral("SWAYSOCK"));
        nested.setProcessEnvironment(environment);
        nested.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList command{QStringLiteral("sway"), QStringLiteral("-c"), config.fileName()};
        if (::geteuid() == 0)
            command = QStringList{QStringLiteral("unshare"), QStringLiteral("--user"),
                                  QStringLiteral("--map-user=1000"), QStringLiteral("--map-group=1000")} +
                      command;
        nested.start(command.takeFirst(), command);
        QVERIFY(nested.waitForStarted());
        QString socket;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &name : QDir(runtime).entryList({QStringLiteral("wayland-*")}, QDir::System)) {
                    if (!before.contains(name) && !name.endsWith(QLatin1String(".lock")))
                        socket = name;
                }
                return !socket.isEmpty();
            }(),
            10000);

        WaylandDesktop desktop;
        desktop.setWaylandDisplay(socket);
        QVERIFY(desktop.prepare());
        QVERIFY(desktop.startProgram());
        for (const QString &output : {QStringLiteral("WL-1"), QStringLiteral("WL-2")})
            QVERIFY2(desktop.waitForMovingWallpaper(output), qPrintable(desktop.output().right(3000)));

        // The output that goes is the one whose window plays the page.
        const QString removed = pageOutput(desktop.output());
        QVERIFY2(removed == QLatin1String("WL-1") || removed == QLatin1String("WL-2"), qPrintable(removed));
        const QString left = removed == QLatin1String("WL-1") ? QStringLiteral("WL-2") : QStringLiteral("WL-1");
        QCOMPARE(desktop.rendererCount(), 1);
        const QByteArray killed =
            WaylandDesktop::swaymsg({QStringLiteral("[title=\"wlroots - %1\"]").arg(removed), QStringLiteral("kill")});
        QVERIFY2(killed.contains("\"success\": true"), killed.constData());
        // The program rebuilds for the output that is left and the wallpaper
        // plays on there. Which of the two lets go of the removed output's
        // window first, the host as the output goes or the program's rebuild,
        // is a race between two processes; either way the rebuild leaves no window for it.
        QTRY_VERIFY2_WITH_TIMEOUT(desktop.output().contains(QLatin1String("wallpaper rebuilt for 1 screen(s)")),
                                  qPrintable(desktop.output().right(900)), 15000);
        // The page moved to the output that is left.
        QTRY_COMPARE_WITH_TIMEOUT(pageOutput(desktop.output()), left, 15000);
        QVERIFY(desktop.waitForMovingWallpaper(left));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.rendererCount(), 1, 10000);
        QCOMPARE(desktop.program().state(), QProcess::Running);
        QVERIFY(!desktop.output().contains(QLatin1String("wallpaper host ended")));
        QCOMPARE(desktop.runRequest({QStringLiteral("--quit")}), 0);
        QVERIFY(desktop.program().waitForFinished(15000));
        QCOMPARE(desktop.program().exitCode(), 0);
        nested.terminate();
        nested.waitForFinished(5000);
    }

    void cleanupTestCase()
    {
        if (m_desktop.program().state() == QProcess::NotRunning)
            return;
        QCOMPARE(m_desktop.runRequest({QStringLiteral("--quit")}), 0);
        QVERIFY(m_desktop.program().waitForFinished(15000));
        QCOMPARE(m_desktop.program().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_desktop.program().exitCode(), 0);
    }

private:
    StatusNotifierWatcher m_watcher;
    WaylandDesktop m_desktop;
};

HALOSCAPE_WAYLAND_TEST_MAIN(TestWaylandSway)

#include "tst_wayland_sway.moc"
