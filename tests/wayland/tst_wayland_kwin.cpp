// The program in a KWin session (kwin_wayland --virtual, two outputs): the
// wallpaper on the background layer behind an ordinary window, and the one
// page of both outputs paused once full-screen windows cover both, as
// KWin's window list tells.
#include "waylanddesktop.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

class TestWaylandKwin final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_desktop.showOutputIfFailed(); }

    void initTestCase()
    {
        if (WaylandDesktop::compositor() != QLatin1String("kwin"))
            QSKIP("runs in a KWin session (tests/support/own-wayland.sh kwin)");
        QCOMPARE(QGuiApplication::screens().size(), 2);
        for (QScreen *screen : QGuiApplication::screens())
            m_outputs.append(screen->name());
        QVERIFY(m_desktop.prepare());
        QVERIFY(m_desktop.startProgram());
    }

    void wallpaperBehindWindow()
    {
        for (const QString &output : qAsConst(m_outputs))
            QVERIFY2(m_desktop.waitForMovingWallpaper(output), qPrintable(m_desktop.output().right(3000)));
        QVERIFY(m_desktop.output().contains(QLatin1String("covered outputs from org_kde_plasma_window_management")));

        ProbeWindow probe(QString(), QSize(500, 300));
        probe.winId();
        probe.windowHandle()->setScreen(QGuiApplication::screens().constFirst());
        probe.show();
        // KWin places the window itself: somewhere on the first output it
        // takes its share of the screen, and the wallpaper the rest.
        const double windowShare = 500.0 * 300.0 / (1280.0 * 720.0);
        QTRY_VERIFY_WITH_TIMEOUT(WaylandDesktop::share(m_desktop.grab(m_outputs.constFirst()), QRect(0, 0, 1280, 720),
                                                       ProbeWindow::Colour) > windowShare * 0.8,
                                 10000);
        const QImage screen = m_desktop.grab(m_outputs.constFirst());
        QVERIFY(WaylandDesktop::share(screen, QRect(0, 0, 1280, 720), ProbeWindow::Colour) < windowShare * 1.3);
        QVERIFY(WaylandDesktop::spread(screen) > 8);
        m_desktop.saveShot(QStringLiteral("wayland-kwin"), m_outputs);
    }

    // One page plays for both outputs: a full-screen window over one of
    // them leaves it playing for the other; over both, KWin's window list
    // tells and the page is frozen.
    void fullScreenWindowsPauseThePage()
    {
        auto fullScreenOn = [](ProbeWindow &probe, int output) {
            probe.winId();
            probe.windowHandle()->setScreen(QGuiApplication::screens().at(output));
            probe.showFullScreen();
        };
        auto allProbe = [this](int output) {
            return WaylandDesktop::share(m_desktop.grab(m_outputs.at(output)), QRect(0, 0, 1280, 720),
                                         ProbeWindow::Colour) > 0.99;
        };
        const QString paused = QStringLiteral("[player] covered: paused");
        ProbeWindow first;
        fullScreenOn(first, 0);
        QTRY_VERIFY_WITH_TIMEOUT(allProbe(0), 10000);
        QVERIFY(m_desktop.waitForMovingWallpaper(m_outputs.at(1)));
        QCOMPARE(m_desktop.output().count(paused), 0);

        ProbeWindow second;
        fullScreenOn(second, 1);
        QTRY_VERIFY_WITH_TIMEOUT(allProbe(1), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(m_desktop.output().count(paused) == 1, qPrintable(m_desktop.output().right(4000)),
                                  10000);

        second.close();
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.output().count(QLatin1String("[player] uncovered: playing")), 1, 10000);
        QVERIFY(m_desktop.waitForMovingWallpaper(m_outputs.at(1)));
        first.close();
        QVERIFY(m_desktop.waitForMovingWallpaper(m_outputs.constFirst()));
    }

private:
    WaylandDesktop m_desktop;
    QStringList m_outputs;
};

HALOSCAPE_WAYLAND_TEST_MAIN(TestWaylandKwin)

#include "tst_wayland_kwin.moc"
