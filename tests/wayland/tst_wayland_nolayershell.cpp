// The program on a compositor without the layer-shell protocol (weston): it
// says why in its log, shows the tip that tells the user what to do, starts
// no wallpaper host, and its command line keeps working.
#include "waylanddesktop.h"

#include <QCoreApplication>
#include <QTest>

class TestWaylandNoLayerShell final : public QObject
{
    Q_OBJECT

private slots:
    void tipAndCommandLineWithoutLayerShell()
    {
        if (WaylandDesktop::compositor() != QLatin1String("weston"))
            QSKIP("runs in a weston session (tests/support/own-wayland.sh weston)");
        WaylandDesktop desktop;
        QVERIFY(desktop.prepare());
        QVERIFY(desktop.startProgram());
        QTRY_VERIFY2_WITH_TIMEOUT(desktop.output().contains(QLatin1String("bubble tip shown: wayland_no_layer_shell")),
                                  qPrintable(desktop.output().right(3000)), 30000);
        QVERIFY(desktop.output().contains(QLatin1String("does not offer zwlr_layer_shell_v1")));
        QVERIFY(!desktop.output().contains(QLatin1String("starting the wallpaper host")));

        // The wallpaper start comes and goes without a host; requests still
        // reach the program.
        QTRY_VERIFY_WITH_TIMEOUT(desktop.output().contains(QLatin1String("wallpaper started")), 30000);
        for (const char *request : {"--settings", "--mute", "--hide", "--show"})
            QCOMPARE(desktop.runRequest({QLatin1String(request)}), 0);
        QCOMPARE(desktop.program().state(), QProcess::Running);
        QCOMPARE(desktop.runRequest({QStringLiteral("--quit")}), 0);
        QVERIFY(desktop.program().waitForFinished(15000));
        QCOMPARE(desktop.program().exitStatus(), QProcess::NormalExit);
        QCOMPARE(desktop.program().exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWaylandNoLayerShell)
#include "tst_wayland_nolayershell.moc"
