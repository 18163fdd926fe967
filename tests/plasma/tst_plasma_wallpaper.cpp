// The Plasma wallpaper plugin in plasmashell on KWin (two outputs): chosen
// as the desktops' wallpaper, it shows the program's page of each output
// behind Plasma's desktop and panel, the program puts no layer surfaces of
// its own over them, a maximised window pauses its output's page, and
// plasmashell outlives the program and takes it back when it returns;
// chosen while the program is not running, the wallpaper starts it.
#include "waylanddesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <signal.h>

namespace {
QString plasmashellLog()
{
    QFile log(qEnvironmentVariable("HALOSCAPE_PLASMA_STATE") + QStringLiteral("/plasmashell.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString evaluateScript(const QString &script)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                       QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << script;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("error: ") + reply.errorMessage();
    return reply.arguments().value(0).toString().trimmed();
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QString();
}

bool plasmashellAlive()
{
    const qint64 pid = qEnvironmentVariable("HALOSCAPE_PLASMASHELL_PID").toLongLong();
    return pid > 0 && ::kill(pid_t(pid), 0) == 0 &&
           QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.plasmashell"));
}
} // namespace

class TestPlasmaWallpaper final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_desktop.showOutputIfFailed();
        if (QTest::currentTestFailed())
            qInfo().noquote() << "plasmashell:\n" << plasmashellLog().right(6000);
    }

    void initTestCase()
    {
        if (WaylandDesktop::compositor() != QLatin1String("plasma"))
            QSKIP("runs in a Plasma session (tests/support/own-plasma.sh)");
        QCOMPARE(QGuiApplication::screens().size(), 2);
        for (QScreen *screen : QGuiApplication::screens())
            m_outputs.append(screen->name());
        QVERIFY(m_desktop.prepare());
        QVERIFY(m_desktop.startProgram());
    }

    void tipUntilTheWallpaperTypeIsChosen()
    {
        // Plasma's desktop is left alone: no layer surface of the program's
        // own; the tip says where to choose the wallpaper type.
        QTRY_VERIFY2_WITH_TIMEOUT(m_desktop.output().contains(QLatin1String("bubble tip shown: plasma_wallpaper_type")),
                                  qPrintable(m_desktop.output().right(3000)), 20000);
        QVERIFY(m_desktop.output().contains(QLatin1String("Plasma: the wallpapers are drawn by the wallpaper plugin")));

        // What the user does in Configure Desktop, while the program runs.
        QCOMPARE(evaluateScript(QStringLiteral("desktops().forEach(function (d) {"
                                               " d.wallpaperPlugin = 'com.brenlo.haloscape'; });"
                                               " print(desktops().length);")),
                 QStringLiteral("2"));
    }

    void wallpaperOnBothOutputs()
    {
        for (const QString &output : qAsConst(m_outputs))
            QVERIFY2(m_desktop.waitForMovingWallpaper(output), qPrintable(m_desktop.output().right(3000)));
        // The plugin is the host: no layer surface of the program's own
        // covers Plasma's desktop.
        const QString output = m_desktop.output();
        QVERIFY(output.contains(QLatin1String("placement plasma")));
        QVERIFY(!output.contains(QLatin1String("starting the wallpaper host")));
        // Plasma's desktop is drawn over it: the folder icon put on the
        // desktop (own-plasma.sh) shows in its Breeze blue at the top left.
        QTRY_VERIFY_WITH_TIMEOUT(WaylandDesktop::share(m_desktop.grab(m_outputs.constFirst()), QRect(0, 0, 300, 120),
                                                       qRgb(0x3d, 0xae, 0xe9)) > 0.01,
                                 10000);
    }

    void maximisedWindowPausesItsOutput()
    {
        const qint64 plasmashell = qEnvironmentVariable("HALOSCAPE_PLASMASHELL_PID").toLongLong();
        const double bothPlaying = m_desktop.treeCpuShare(2000, plasmashell);
        ProbeWindow probe;
        probe.winId();
        probe.windowHandle()->setScreen(QGuiApplication::screens().constFirst());
        probe.showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(WaylandDesktop::share(m_desktop.grab(m_outputs.constFirst()), QRect(0, 100, 1280, 500),
                                                       ProbeWindow::Colour) > 0.95,
                                 10000);
        // That page alone is told, from KWin's window list, and frozen; the
        // other output plays on.
        QTRY_VERIFY2_WITH_TIMEOUT(plasmashellLog().count(QLatin1String("[player] covered: paused")) == 1,
                                  qPrintable(plasmashellLog().right(4000)), 10000);
        QVERIFY(m_desktop.waitForMovingWallpaper(m_outputs.at(1)));
        QCOMPARE(plasmashellLog().count(QLatin1String("[player] covered: paused")), 1);
        // For the record (a shared machine's figures): plasmashell and its
        // page renderers, with both pages playing and with one paused.
        const double onePaused = m_desktop.treeCpuShare(2000, plasmashell);
        qInfo().noquote() << QStringLiteral("plasmashell CPU: %1% of a core with both pages playing, %2% with one "
                                            "paused (load %3)")
                                 .arg(bothPlaying * 100, 0, 'f', 1)
                                 .arg(onePaused * 100, 0, 'f', 1)
                                 .arg(loadAverage());

        probe.close();
        QTRY_COMPARE_WITH_TIMEOUT(plasmashellLog().count(QLatin1String("[player] uncovered: playing")), 1, 10000);
        QVERIFY(m_desktop.waitForMovingWallpaper(m_outputs.constFirst()));
    }

    void plasmashellOutlivesTheProgram()
    {
        m_desktop.program().kill();
        QVERIFY(m_desktop.program().waitForFinished(10000));
        // The plugin shows its own still background and looks for the
        // program again.
        const QRect above(0, 0, 1280, 600);
        QTRY_VERIFY_WITH_TIMEOUT(WaylandDesktop::spread(m_desktop.grab(m_outputs.at(1)), above) < 8, 10000);
        const QImage still = m_desktop.grab(m_outputs.at(1)).copy(above);
        QTest::qWait(1000);
        QCOMPARE(m_desktop.grab(m_outputs.at(1)).copy(above), still);
        QVERIFY(plasmashellAlive());

        QVERIFY(m_desktop.startProgram());
        for (const QString &output : qAsConst(m_outputs))
            QVERIFY2(m_desktop.waitForMovingWallpaper(output), qPrintable(m_desktop.output().right(3000)));
        QVERIFY(plasmashellAlive());
    }

    void choosingTheWallpaperStartsTheProgram()
    {
        m_desktop.program().kill();
        QVERIFY(m_desktop.program().waitForFinished(10000));
        QCOMPARE(evaluateScript(QStringLiteral("desktops().forEach(function (d) {"
                                               " d.wallpaperPlugin = 'org.kde.color'; });"
                                               " print(desktops().length);")),
                 QStringLiteral("2"));
        QCOMPARE(evaluateScript(QStringLiteral("desktops().forEach(function (d) {"
                                               " d.wallpaperPlugin = 'com.brenlo.haloscape'; });"
                                               " print(desktops().length);")),
                 QStringLiteral("2"));
        // plasmashell finds bin/haloscape first on its PATH (own-plasma.sh).
        static const QRegularExpression started(QStringLiteral("Haloscape wallpaper: started \\S+ pid (\\d+)"));
        QTRY_VERIFY2_WITH_TIMEOUT(started.match(plasmashellLog()).hasMatch(), qPrintable(plasmashellLog().right(3000)),
                                  20000);
        m_startedByPlasma = started.match(plasmashellLog()).captured(1).toLongLong();
        for (const QString &output : qAsConst(m_outputs))
            QVERIFY2(m_desktop.waitForMovingWallpaper(output), qPrintable(plasmashellLog().right(3000)));
        QCOMPARE(plasmashellLog().count(QLatin1String("Haloscape wallpaper: started")), 1);
        // The tip was shown once, at the first start: the picture is the desktop's alone.
        m_desktop.saveShot(QStringLiteral("wayland-plasma"), m_outputs);
    }

    void cleanupTestCase()
    {
        // Not a child of this test: it ends here, before the session does.
        if (m_startedByPlasma > 0)
            ::kill(pid_t(m_startedByPlasma), SIGTERM);
    }

private:
    qint64 m_startedByPlasma = 0;
    WaylandDesktop m_desktop;
    QStringList m_outputs;
};

HALOSCAPE_WAYLAND_TEST_MAIN(TestPlasmaWallpaper)

#include "tst_plasma_wallpaper.moc"
