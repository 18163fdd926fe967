/*
 * Sets up and reads back a Wayland test session around the haloscape program. prepare() fills a
 * temporary folder with a local content service, the sample wallpapers laid into a cache and a
 * config.ini; startProgram() then launches the program with that configuration, and runRequest()
 * sends further instances to it with the same environment. grab() reads an output back through
 * grim on sway, GNOME Shell's screenshot interface or KWin's ScreenShot2 pipe, and spread(),
 * share() and waitForMovingWallpaper() judge the images. treeTicks(), treeCpuShare() and
 * rendererCount() measure the program's process tree through /proc.
 */
#include "waylanddesktop.h"

#include "testenv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QtMath>

#include <poll.h>
#include <unistd.h>

namespace {
// Runs a command to its end with stdout and stderr merged; true only for a normal exit with code 0
// within timeoutMs (two minutes by default), otherwise the combined output is logged and false
// returned. An empty environment leaves the inherited one in place.
bool run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {},
         int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:" << process.readAll();
        return false;
    }
    return true;
}
} // namespace

WaylandDesktop::WaylandDesktop() = default;

// With HALOSCAPE_WAYLAND_VERBOSE set, everything the program wrote is printed; a program still
// running is asked to quit, given 15 s, and only then killed.
WaylandDesktop::~WaylandDesktop()
{
    if (qEnvironmentVariableIsSet("HALOSCAPE_WAYLAND_VERBOSE"))
        qInfo().noquote() << "the program's output:\n" << output();
    if (m_program.state() != QProcess::NotRunning) {
        // The program's own way out takes its host along.
        runRequest({QStringLiteral("--quit")});
        if (!m_program.waitForFinished(15000)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }
}

QString WaylandDesktop::compositor()
{
    return qEnvironmentVariable("HALOSCAPE_COMPOSITOR");
}

// On gnome and plasma with HALOSCAPE_CONFIG_DIR set, the shared session folder; in every other
// case a "config" folder under this object's temporary directory.
QString WaylandDesktop::configDir() const
{
    const QString shared = qEnvironmentVariable("HALOSCAPE_CONFIG_DIR");
    // The desktop's own process (GNOME Shell's host, plasmashell's plugin)
    // finds the program through the session's configuration folder.
    if ((compositor() == QLatin1String("gnome") || compositor() == QLatin1String("plasma")) && !shared.isEmpty())
        return shared;
    return m_dir.filePath(QStringLiteral("config"));
}

bool WaylandDesktop::prepare()
{
    // The shared folder outlives each test, so it is emptied and recreated to start every run from
    // a blank configuration.
    if (compositor() == QLatin1String("gnome") || compositor() == QLatin1String("plasma")) {
        QDir(configDir()).removeRecursively();
        QDir().mkpath(configDir());
    }
    const QString root = m_dir.filePath(QStringLiteral("service"));
    const QString cache = m_dir.filePath(QStringLiteral("cache"));
    QDir().mkpath(root + QStringLiteral("/api"));
    // The service serves root; the api folder must exist first because the answers below are
    // written into it.
    m_server = std::make_unique<ContentServer>(root);
    if (!m_server->isRunning())
        return false;

    // The catalogue names the service's own addresses, and the cache holds
    // what it serves as a finished download: no update is due.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // make-samples.sh builds the catalogue with addresses under the local service's /files path.
    environment.insert(QStringLiteral("SAMPLES_BASE_URL"), m_server->url(QStringLiteral("/files")));
    if (!run(QStringLiteral("bash"),
             {sourceDir() + QStringLiteral("/samples/make-samples.sh"), root, QStringLiteral("--install"), cache},
             environment))
        return false;
    // The catalogue doubles as the service's getResource answer; getLatestRelease answers that no
    // update exists.
    QFile::copy(root + QStringLiteral("/catalogue.json"), root + QStringLiteral("/api/getResource.json"));
    QFile release(root + QStringLiteral("/api/getLatestRelease.json"));
    if (!release.open(QIODevice::WriteOnly) || release.write("{\"has_update\":false}\n") < 0)
        return false;
    release.close();
    if (!run(QStringLiteral("bash"),
             {sourceDir() + QStringLiteral("/scripts/demo-setup.sh"), configDir(), root, m_server->url(QString())}))
        return false;

    // Opened for appending, so these settings follow whatever demo-setup.sh already wrote into
    // config.ini.
    QFile config(configDir() + QStringLiteral("/config.ini"));
    if (!config.open(QIODevice::Append))
        return false;
    // Every screen, the "aurora" sample, no question at the first start.
    config.write(QStringLiteral("\n[SETTING]\ncache_dir=%1\ncur_sel_res_type=0\ncur_sel_res_id=aurora\n"
                                "showscreens_type=2\n")
                     .arg(cache)
                     .toUtf8());
    return true;
}

// The environment set here is the one runRequest() later copies, so requests see the same config
// folder and display.
bool WaylandDesktop::startProgram(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALOSCAPE_CONFIG_DIR"), configDir());
    // As a Wayland session starts it: the program picks the platform itself.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!m_waylandDisplay.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    // Without DISPLAY no X11 server is named, so the program can only come up on Wayland.
    environment.remove(QStringLiteral("DISPLAY"));
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(binDir() + QStringLiteral("/haloscape"), arguments);
    // True once the process has started, within 10 s; it says nothing about whether it stays up.
    return m_program.waitForStarted(10000);
}

// A second haloscape with the running program's environment; its exit code, or -1 when it has not
// ended within 20 s.
int WaylandDesktop::runRequest(const QStringList &arguments)
{
    QProcess request;
    request.setProcessEnvironment(m_program.processEnvironment());
    request.start(binDir() + QStringLiteral("/haloscape"), arguments);
    if (!request.waitForFinished(20000))
        return -1;
    return request.exitCode();
}

void WaylandDesktop::showOutputIfFailed()
{
    if (QTest::currentTestFailed())
        qInfo().noquote() << "the program's output:\n" << output();
}

// readAll() drains the channel, so each read is added to m_output and every call returns all
// output so far.
QString WaylandDesktop::output()
{
    m_output += m_program.readAll();
    return QString::fromLocal8Bit(m_output);
}

// Returns a null image for any other compositor, such as weston, and on any failure; results are
// converted to RGB32 so spread() and share() can read pixels as QRgb.
QImage WaylandDesktop::grab(const QString &output)
{
    if (compositor() == QLatin1String("sway")) {
        // The old file is removed first so a stale grab cannot be read back.
        const QString file = m_dir.filePath(QStringLiteral("grab.png"));
        QFile::remove(file);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!m_waylandDisplay.isEmpty())
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
        if (!run(QStringLiteral("grim"), {QStringLiteral("-o"), output, file}, environment))
            return {};
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    if (compositor() == QLatin1String("gnome")) {
        // The Shell's screenshot interface (a test extension lets it answer)
        // over the output's place in the Shell's layout.
        QRect area;
        // The output's place in the layout is taken from this test application's own screens,
        // matched by name; with no match the area stays empty and a null image is returned.
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->name() == output)
                area = screen->geometry();
        }
        if (area.isEmpty())
            return {};
        const QString file = m_dir.filePath(QStringLiteral("grab.png"));
        QFile::remove(file);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
            QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("ScreenshotArea"));
        // Arguments are x, y, width, height, no flash, and the file; the reply's first argument is
        // the success flag, checked below.
        call << area.x() << area.y() << area.width() << area.height() << false << file;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
            !reply.arguments().constFirst().toBool()) {
            qWarning().noquote() << "GNOME Shell screenshot failed:" << reply.errorMessage();
            return {};
        }
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    if (compositor() == QLatin1String("kwin") || compositor() == QLatin1String("plasma")) {
        // KWin's screenshot interface writes the raw image into a pipe and
        // answers with its layout.
        int fds[2];
        // fds[0] is the read end kept here; fds[1] travels with the call.
        if (::pipe(fds) != 0)
            return {};
        // The message holds a copy of the pipe's write end: it goes before
        // reading, or the read never sees the end.
        QDBusPendingCall pending = [&] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureScreen"));
            call << output << QVariantMap{{QStringLiteral("native-resolution"), true}}
                 << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
            ::close(fds[1]);
            // KWin may write before it answers: the pipe is read while the
            // call is out.
            return QDBusConnection::sessionBus().asyncCall(call, 10000);
        }();
        // Read until the image the answer describes is complete: the bus
        // may keep a copy of the write end open, so the end of the pipe
        // cannot be waited for.
        QByteArray data;
        QVariantMap layout;
        QElapsedTimer timer;
        timer.start();
        qint64 expected = -1;
        // Stops after 10 s, on end of file or read error, on a failed reply, or once the expected
        // byte count arrived; expected stays -1 until the reply. Example: stride 7680 times height
        // 1080 gives 8294400 bytes.
        while (timer.elapsed() < 10000 && (expected < 0 || data.size() < expected)) {
            pollfd readable{fds[0], POLLIN, 0};
            // The 50 ms poll keeps the loop turning so processEvents() can deliver the pending
            // reply even while no data comes.
            if (::poll(&readable, 1, 50) > 0) {
                char buffer[65536];
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                data.append(buffer, int(n));
            }
            QCoreApplication::processEvents();
            // The layout is taken once, from the first finished reply.
            if (expected < 0 && pending.isFinished()) {
                const QDBusMessage reply = pending.reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    qWarning().noquote() << "KWin screenshot failed:" << reply.errorMessage();
                    break;
                }
                layout = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
                expected = qint64(layout.value(QStringLiteral("stride")).toInt()) *
                           layout.value(QStringLiteral("height")).toInt();
            }
        }
        ::close(fds[0]);
        const int width = layout.value(QStringLiteral("width")).toInt();
        const int height = layout.value(QStringLiteral("height")).toInt();
        const int stride = layout.value(QStringLiteral("stride")).toInt();
        // The layout gives the pixel format as a QImage::Format value.
        const auto format = QImage::Format(layout.value(QStringLiteral("format")).toInt());
        // A short read, from a timeout or a failed reply, gives a null image.
        if (width <= 0 || height <= 0 || data.size() < stride * height)
            return {};
        // The QImage only wraps data's buffer; convertToFormat() produces an image of its own
        // before data goes out of scope.
        return QImage(reinterpret_cast<const uchar *>(data.constData()), width, height, stride, format)
            .convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

// Population standard deviation of grey over every fourth pixel in each direction; a null rect
// means the whole image, any other is clipped to it. Example: half the samples at 0 and half at
// 100 give mean 50 and mean square 5000, so sqrt(5000 - 2500) = 50. qMax keeps rounding from
// taking a negative root. The image must hold 32-bit pixels.
double WaylandDesktop::spread(const QImage &image, const QRect &rect)
{
    const QRect area = rect.isNull() ? image.rect() : rect & image.rect();
    if (area.isEmpty())
        return 0;
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); x += 4) {
            const double grey = qGray(line[x]);
            sum += grey;
            squares += grey * grey;
            ++count;
        }
    }
    const double mean = sum / count;
    return qSqrt(qMax(0.0, squares / count - mean * mean));
}

// Samples every second pixel in each direction; a pixel counts when red, green and blue each lie
// within tolerance. Example with magenta (255,0,255) and tolerance 12: (245,8,250) matches,
// (240,0,255) does not, as 15 > 12. A null rect clips to nothing and gives 0.
double WaylandDesktop::share(const QImage &image, const QRect &rect, QRgb colour, int tolerance)
{
    const QRect area = rect & image.rect();
    if (area.isEmpty())
        return 0;
    int matching = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb pixel = line[x];
            matching += qAbs(qRed(pixel) - qRed(colour)) <= tolerance &&
                        qAbs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
                        qAbs(qBlue(pixel) - qBlue(colour)) <= tolerance;
            ++count;
        }
    }
    return double(matching) / count;
}

// Grabs roughly every 700 ms plus the grab's own time; null grabs and grabs with spread 8 or less
// are ignored. True once a qualifying grab differs from the previous qualifying one, false at
// timeoutMs.
bool WaylandDesktop::waitForMovingWallpaper(const QString &output, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QImage previous;
    while (timer.elapsed() < timeoutMs) {
        const QImage now = grab(output);
        // The samples are gradients in motion: a spread well above a flat
        // colour's, and no two reads alike.
        if (!now.isNull() && spread(now) > 8) {
            if (!previous.isNull() && previous != now)
                return true;
            previous = now;
        }
        QTest::qWait(700);
    }
    return false;
}

namespace {
// utime + stime of one process, in clock ticks; its parent in *parent.
qint64 processTicks(const QString &pid, qint64 *parent)
{
    // -1 when the stat file cannot be read, as for a process that has already ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces: fields count from its closing ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    *parent = fields.at(1).toLongLong();
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}
} // namespace

// Reads every numeric /proc entry, then walks each pid's parent chain upwards until it meets root
// or reaches pid 1 or below; root counts itself because the walk starts at the pid. Example: root
// 100, 200 a child of 100, 300 a child of 200: the walk 300, 200, 100 includes 300. An unknown
// parent reads as 0 and ends the walk.
QMap<qint64, qint64> WaylandDesktop::treeTicks(qint64 root) const
{
    if (root <= 0)
        root = m_program.processId();
    QMap<qint64, qint64> parents;
    QMap<qint64, qint64> ticks;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        qint64 parent = 0;
        const qint64 used = processTicks(entry, &parent);
        if (used < 0)
            continue;
        parents.insert(pid, parent);
        ticks.insert(pid, used);
    }
    QMap<qint64, qint64> tree;
    for (auto it = ticks.cbegin(); it != ticks.cend(); ++it) {
        for (qint64 pid = it.key(); pid > 1; pid = parents.value(pid)) {
            if (pid == root) {
                tree.insert(it.key(), it.value());
                break;
            }
        }
    }
    return tree;
}

// Counts every process in the tree whose command line holds "--type=renderer".
int WaylandDesktop::rendererCount(qint64 root) const
{
    int renderers = 0;
    const QList<qint64> pids = treeTicks(root).keys();
    for (qint64 pid : pids) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Processes forked from Chromium's zygote rewrite their command line
        // into one string: the switch is searched in all of it.
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains("--type=renderer"))
            ++renderers;
    }
    return renderers;
}

// Result in cores: ticks summed over the tree across the wait, divided by the clock rate and the
// elapsed time. Example: 50 ticks over 2.0 s at 100 ticks per second is 0.25. A process started
// during the wait counts from zero; one that ended drops out.
double WaylandDesktop::treeCpuShare(int milliseconds, qint64 root, QString *byProcess) const
{
    if (root <= 0)
        root = m_program.processId();
    // Thread ticks are summed by thread name, so threads sharing a name merge into one figure; an
    // unreadable thread adds 0.
    const auto threadTicks = [root] {
        QMap<QString, qint64> ticks;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(root);
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            qint64 parent = 0;
            QFile name(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
            const QString thread = name.open(QIODevice::ReadOnly) ? QString::fromUtf8(name.readAll().trimmed()) : task;
            ticks[thread] += qMax<qint64>(0, processTicks(QStringLiteral("%1/task/%2").arg(root).arg(task), &parent));
        }
        return ticks;
    };
    const QMap<qint64, qint64> before = treeTicks(root);
    const QMap<QString, qint64> threadsBefore = byProcess ? threadTicks() : QMap<QString, qint64>();
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(milliseconds);
    const QMap<qint64, qint64> after = treeTicks(root);
    // The real elapsed time is used because qWait() may run past milliseconds.
    const double seconds = double(timer.elapsed()) / 1000.0;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    qint64 used = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        used += it.value() - before.value(it.key(), 0);
    if (byProcess) {
        QStringList parts;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const qint64 delta = it.value() - before.value(it.key(), 0);
            if (delta <= 0)
                continue;
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(it.key()));
            const QByteArray command = commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
            static const QRegularExpression type(QStringLiteral("--type=([a-z-]+)"));
            const QRegularExpressionMatch match = type.match(QString::fromLatin1(command));
            // Each entry reads "pid type percent %", where type is the --type= switch of a
            // Chromium child or "main".
            parts << QStringLiteral("%1 %2 %3 %")
                         .arg(it.key())
                         .arg(match.hasMatch() ? match.captured(1) : QStringLiteral("main"))
                         .arg(double(delta) / tick / seconds * 100, 0, 'f', 1);
        }
        const QMap<QString, qint64> threadsAfter = threadTicks();
        for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
            const qint64 delta = it.value() - threadsBefore.value(it.key(), 0);
            if (delta > 0)
                parts << QStringLiteral("thread %1 %2 %")
                             .arg(it.key())
                             .arg(double(delta) / tick / seconds * 100, 0, 'f', 1);
        }
        *byProcess = parts.join(QStringLiteral(", "));
    }
    return double(used) / tick / seconds;
}

// Does nothing without HALOSCAPE_WAYLAND_SHOTS. Grabs are laid left to right along the top edge; a
// failed grab adds no width, and the space below shorter images stays black.
void WaylandDesktop::saveShot(const QString &name, const QStringList &outputs)
{
    const QString folder = qEnvironmentVariable("HALOSCAPE_WAYLAND_SHOTS");
    if (folder.isEmpty())
        return;
    QList<QImage> images;
    QSize size;
    for (const QString &output : outputs) {
        images.append(grab(output));
        size = QSize(size.width() + images.last().width(), qMax(size.height(), images.last().height()));
    }
    QImage shot(size, QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    int x = 0;
    for (const QImage &image : qAsConst(images)) {
        painter.drawImage(x, 0, image);
        x += image.width();
    }
    painter.end();
    QDir().mkpath(folder);
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Returns only standard output, whatever arrived within 10 s; the exit code is not looked at.
QByteArray WaylandDesktop::swaymsg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("swaymsg"), arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}
