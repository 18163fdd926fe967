/*
 * Switches a second X output on and off with xrandr and waits until Qt's screen list shows the new
 * layout. Each change first makes sure the needed modes exist on DUMMY1, then sets the output. It
 * then polls the expected screen count and geometries through waitFor, which keeps the event loop
 * running so Qt can learn of the change.
 */
#include "xscreens.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

const QString Primary = QStringLiteral("DUMMY0");
const QString Second = QStringLiteral("DUMMY1");
const QString SecondMode = QStringLiteral("1280x720b");
const QString SmallerMode = QStringLiteral("960x540b");

// Each run is capped at 20 s and killed on timeout; stdout is captured only when output is given,
// and success needs a normal exit with code 0.
bool xrandr(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Qt learns of output changes through RandR events in the event loop.
template <typename Predicate>
bool waitFor(Predicate predicate)
{
    const QDeadlineTimer deadline(20000);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        // Runs events for up to 50 ms, then waits 20 ms, until the predicate holds or 20 s have
        // passed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(20);
    }
    return true;
}

bool ensureSecondMode()
{
    QString listing;
    if (!xrandr({QStringLiteral("-q")}, &listing))
        return false;
    // Mode definitions are added only when the listing lacks their names. The results of --newmode
    // and --addmode are ignored, so this returns false only when the query itself fails.
    if (!listing.contains(SecondMode)) {
        // The fixture normally did this already; a fresh server needs it.
        xrandr({QStringLiteral("--newmode"), SecondMode, QStringLiteral("74.25"), QStringLiteral("1280"),
                QStringLiteral("1390"), QStringLiteral("1430"), QStringLiteral("1650"), QStringLiteral("720"),
                QStringLiteral("725"), QStringLiteral("730"), QStringLiteral("750"), QStringLiteral("+hsync"),
                QStringLiteral("+vsync")});
    }
    if (!listing.contains(SmallerMode)) {
        xrandr({QStringLiteral("--newmode"), SmallerMode, QStringLiteral("40.75"), QStringLiteral("960"),
                QStringLiteral("992"), QStringLiteral("1088"), QStringLiteral("1216"), QStringLiteral("540"),
                QStringLiteral("543"), QStringLiteral("548"), QStringLiteral("562"), QStringLiteral("-hsync"),
                QStringLiteral("+vsync")});
    }
    // Adding a mode the output already has fails harmlessly.
    xrandr({QStringLiteral("--addmode"), Second, SecondMode});
    xrandr({QStringLiteral("--addmode"), Second, SmallerMode});
    return true;
}

} // namespace

namespace XScreens {

bool available()
{
    QString listing;
    // The trailing space matches the output's own line in the listing rather than a longer name
    // that begins with DUMMY1.
    return xrandr({QStringLiteral("-q")}, &listing) && listing.contains(Second + QLatin1Char(' '));
}

QRect geometry(const QString &output)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == output)
            return screen->geometry();
    }
    // Gives a null rectangle when no screen has that name, and a null rectangle never equals an
    // expected geometry.
    return QRect();
}

bool showSecond(Side side)
{
    if (!ensureSecondMode())
        return false;
    const bool right = side == Side::RightOfPrimary;
    if (!xrandr({QStringLiteral("--output"), Second, QStringLiteral("--mode"), SecondMode,
                 right ? QStringLiteral("--right-of") : QStringLiteral("--left-of"), Primary}))
        return false;
    // Placing the second screen on the left moves the primary to x = ScreenWidth, so the expected
    // origins swap with the side.
    const QRect primary =
        right ? QRect(0, 0, ScreenWidth, ScreenHeight) : QRect(ScreenWidth, 0, ScreenWidth, ScreenHeight);
    const QRect second =
        right ? QRect(ScreenWidth, 0, ScreenWidth, ScreenHeight) : QRect(0, 0, ScreenWidth, ScreenHeight);
    return waitFor([&] {
        return QGuiApplication::screens().size() == 2 && geometry(Primary) == primary && geometry(Second) == second;
    });
}

bool showSecondSmaller()
{
    if (!ensureSecondMode() || !xrandr({QStringLiteral("--output"), Second, QStringLiteral("--mode"), SmallerMode,
                                        QStringLiteral("--right-of"), Primary}))
        return false;
    return waitFor([] {
        // The second output is expected at the primary's right edge, in its 960x540 size.
        return QGuiApplication::screens().size() == 2 && geometry(Primary) == QRect(0, 0, ScreenWidth, ScreenHeight) &&
               geometry(Second) == QRect(ScreenWidth, 0, 960, 540);
    });
}

bool hideSecond()
{
    // The primary is moved back to 0x0 because a left-of layout had shifted it.
    if (!xrandr({QStringLiteral("--output"), Second, QStringLiteral("--off")}) ||
        !xrandr({QStringLiteral("--output"), Primary, QStringLiteral("--pos"), QStringLiteral("0x0")}))
        return false;
    return waitFor([] {
        return QGuiApplication::screens().size() == 1 && geometry(Primary) == QRect(0, 0, ScreenWidth, ScreenHeight);
    });
}

} // namespace XScreens
