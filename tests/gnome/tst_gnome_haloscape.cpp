// Haloscape itself on a headless GNOME Shell 43 with two virtual monitors and
// its extension turned on: the program attaches to the extension, which runs
// the real wallpaper host; the sample wallpaper plays on both monitors behind
// the user's windows, one page for both, paused once maximised windows cover
// both monitors, a monitor turned off and on loses and gets back its
// wallpaper, and turning the extension off and on while the program runs
// takes the wallpapers away and brings them back.
#include "gnomeshell.h"
#include "waylanddesktop.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

using namespace GnomeShell;

namespace {
const QString Big = QStringLiteral("Meta-0");
const QString Small = QStringLiteral("Meta-1");
const QString WallpaperFilter =
    QStringLiteral(".filter(w => (w.get_title() || '').startsWith('haloscape-wallpaper:'))");

// What the host (a client of the Shell, so its output lands in the Shell's
// log) and its pages printed.
QString hostLog()
{
    QFile log(qEnvironmentVariable("HALOSCAPE_GNOME_STATE") + QStringLiteral("/shell.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

QString byTitle(const QString &title)
{
    return QStringLiteral("global.display.list_all_windows().find(w => w.get_title() === '%1')").arg(title);
}
} // namespace

class GnomeHaloscapeTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!inSession())
            QSKIP("needs a GNOME Shell session (tests/support/own-gnome.sh)");
        QVERIFY(m_desktop.prepare());
        QVERIFY(m_desktop.startProgram());
        QVERIFY(waitForHost());
    }

    void cleanup() { m_desktop.showOutputIfFailed(); }

    void wallpaperPlaysOnBothMonitors()
    {
        for (const QString &output : {Big, Small})
            QVERIFY2(m_desktop.waitForMovingWallpaper(output), qPrintable(output));
        // The two windows the Shell shows are the host's, one a monitor.
        const QJsonArray windows = eval(QStringLiteral("global.display.list_all_windows()") + WallpaperFilter +
                                        QStringLiteral(".map(w => [w.get_title(), w.get_pid(), w.get_monitor()])"))
                                       .toArray();
        QCOMPARE(windows.size(), 2);
        // Mutter names the Shell as the process of a client it started
        // itself (the two ends of its socket pair are its own): the host
        // runs under the Shell, started by the extension.
        const qint64 shellPid = parentOf(m_hostPid);
        for (const QJsonValue &window : windows) {
            const QJsonArray fields = window.toArray();
            QCOMPARE(qint64(fields.at(1).toDouble()), shellPid);
            QCOMPARE(fields.at(0).toString(), QStringLiteral("haloscape-wallpaper:Meta-%1").arg(fields.at(2).toInt()));
        }
        m_desktop.saveShot(QStringLiteral("gnome"), {Big, Small});
    }

    void absentFromWindowSwitching()
    {
        for (const char *list :
             {"imports.ui.altTab.getWindows(null)", "global.display.get_tab_list(Meta.TabList.NORMAL_ALL, null)"})
            QCOMPARE(eval(QString::fromLatin1(list) + WallpaperFilter + QStringLiteral(".length")).toInt(), 0);
    }

    void maximisedWindowsPauseThePage()
    {
        const double playing = m_desktop.treeCpuShare(4000, m_hostPid);
        // A window of the user's, maximised on the big monitor: it is what
        // the user sees there, but the small monitor shows the same page's
        // frames, so the page plays on for it.
        ProbeWindow first(QStringLiteral("user-1"));
        first.show();
        QVERIFY(maximiseOn(QStringLiteral("user-1"), 0));
        // Below the top bar: the window all over.
        QTRY_VERIFY_WITH_TIMEOUT(
            WaylandDesktop::share(m_desktop.grab(Big), QRect(0, 80, 1280, 600), ProbeWindow::Colour) > 0.95, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.output().contains(QLatin1String("covered outputs: Meta-0")), 20000);
        QVERIFY2(m_desktop.waitForMovingWallpaper(Small), "the other monitor plays on");
        QCOMPARE(hostLog().count(QLatin1String("[player] covered: paused")), 0);
        const double oneCovered = m_desktop.treeCpuShare(4000, m_hostPid);

        ProbeWindow second(QStringLiteral("user-2"));
        second.show();
        QVERIFY(maximiseOn(QStringLiteral("user-2"), 1));
        // Nothing of it left to see: the page stops.
        QTRY_COMPARE_WITH_TIMEOUT(hostLog().count(QLatin1String("[player] covered: paused")), 1, 20000);
        QString whereItWent;
        const double bothCovered = m_desktop.treeCpuShare(4000, m_hostPid, &whereItWent);
        qInfo("CPU of the wallpaper host and its pages: %.1f %% of a core playing on both monitors, %.1f %% with "
              "the 1280x720 one under a maximised window, %.1f %% with both (load %s; with both: %s)",
              playing * 100, oneCovered * 100, bothCovered * 100, qPrintable(loadAverage()), qPrintable(whereItWent));
        QVERIFY2(bothCovered < playing * 0.5,
                 qPrintable(QStringLiteral("the pages did not stop under the maximised windows: ") + whereItWent));

        // Unmaximised, the window leaves the wallpaper visible again.
        QVERIFY(
            eval(
                QStringLiteral("(%1).unmaximize(Meta.MaximizeFlags.BOTH); true").arg(byTitle(QStringLiteral("user-1"))))
                .toBool());
        QTRY_VERIFY_WITH_TIMEOUT(hostLog().count(QLatin1String("[player] uncovered: playing")) >= 1, 20000);
        first.close();
        second.close();
        QVERIFY(m_desktop.waitForMovingWallpaper(Big));
        QCOMPARE(hostLog().count(QLatin1String("[player] uncovered: playing")), 1);
    }

    void monitorTurnedOffAndOn()
    {
        auto restore = qScopeGuard([] { applyLayout(SideBySide); });
        const int attachedBoth = m_desktop.output().count(QLatin1String("attached for Meta-0 Meta-1"));
        static const QRegularExpression bigOnly(QStringLiteral("attached for Meta-0\\s*$"),
                                                QRegularExpression::MultilineOption);
        QVERIFY(applyLayout({{Big, QPoint(0, 0)}}));
        // The program drops that monitor's wallpaper and tells the extension.
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.output().contains(bigOnly), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            eval(QStringLiteral("global.display.list_all_windows()") + WallpaperFilter + QStringLiteral(".length"))
                .toInt(),
            1, 30000);
        QVERIFY(applyLayout(SideBySide));
        restore.dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.output().count(QLatin1String("attached for Meta-0 Meta-1")) > attachedBoth,
                                 30000);
        QVERIFY2(m_desktop.waitForMovingWallpaper(Small), "the monitor that came back has its wallpaper again");
    }

    void extensionOffAndOnWhileRunning()
    {
        const QString uuid = QString::fromLatin1(ExtensionUuid);
        QVERIFY(setExtensionEnabled(uuid, false));
        // The host goes with the extension; the program says what to do.
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.output().contains(QLatin1String("wallpaper host disconnected")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.output().contains(QLatin1String("bubble tip shown: wayland_no_layer_shell")),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            eval(QStringLiteral("global.display.list_all_windows()") + WallpaperFilter + QStringLiteral(".length"))
                .toInt(),
            0, 20000);
        QVERIFY(m_desktop.program().state() == QProcess::Running);

        const qint64 before = m_hostPid;
        QVERIFY(setExtensionEnabled(uuid, true));
        QVERIFY(waitForHost(2));
        QVERIFY(m_hostPid != before);
        for (const QString &output : {Big, Small})
            QVERIFY2(m_desktop.waitForMovingWallpaper(output), qPrintable(output));
    }

private:
    // Moves the user's window to the monitor once the Shell shows it, and
    // maximises it there.
    static bool maximiseOn(const QString &title, int monitor)
    {
        const QString window = byTitle(title);
        const auto until = [](const QString &code) {
            return QTest::qWaitFor([&] { return eval(code).toBool(); }, 20000);
        };
        return until(QStringLiteral("(w => !!w && w.showing_on_its_workspace())(%1)").arg(window)) &&
               until(QStringLiteral("(w => { if (w.get_monitor() !== %2) w.move_to_monitor(%2); return w.get_monitor() "
                                    "=== %2; })(%1)")
                         .arg(window)
                         .arg(monitor)) &&
               until(QStringLiteral("(w => { if (w.get_maximized() !== Meta.MaximizeFlags.BOTH) "
                                    "w.maximize(Meta.MaximizeFlags.BOTH); "
                                    "return w.get_maximized() === Meta.MaximizeFlags.BOTH; })(%1)")
                         .arg(window));
    }

    // Waits until the program has attached to the extension and the host
    // that the extension started has connected (the nth time).
    bool waitForHost(int nth = 1)
    {
        static const QRegularExpression connected(QStringLiteral("wallpaper host connected: pid (\\d+)"));
        const bool ok = QTest::qWaitFor(
            [&] {
                auto matches = connected.globalMatch(m_desktop.output());
                int count = 0;
                while (matches.hasNext()) {
                    m_hostPid = matches.next().captured(1).toLongLong();
                    ++count;
                }
                return count >= nth;
            },
            90000);
        if (!ok)
            qWarning().noquote() << "no host connected:\n" << m_desktop.output();
        return ok &&
               m_desktop.output().count(QLatin1String("GNOME Shell extension: attached for Meta-0 Meta-1")) >= nth;
    }

    static qint64 parentOf(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
    }

    static QString loadAverage()
    {
        QFile file(QStringLiteral("/proc/loadavg"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
    }

    WaylandDesktop m_desktop;
    qint64 m_hostPid = 0;
};

HALOSCAPE_WAYLAND_TEST_MAIN(GnomeHaloscapeTest)

#include "tst_gnome_haloscape.moc"
