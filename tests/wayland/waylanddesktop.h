#pragma once

#include "contentserver.h"

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

// The Wayland session a test runs in (tests/support/own-wayland.sh) and the
// installed-like program in it: the sample wallpapers served by the content
// service and laid into the program's cache, the program started as a user
// starts it, and what the compositor shows read back from it.
class WaylandDesktop final
{
    Q_DISABLE_COPY_MOVE(WaylandDesktop)
public:
    WaylandDesktop();
    ~WaylandDesktop();

    // "sway", "kwin", "weston", "gnome" or "plasma" (HALOSCAPE_COMPOSITOR).
    static QString compositor();

    // The compositor the program runs on and is read back from, when not the
    // one of the test's own session (a nested one).
    void setWaylandDisplay(const QString &socketName) { m_waylandDisplay = socketName; }

    // Samples, content service and config.ini; false with the reason logged.
    bool prepare();
    // Starts bin/haloscape with the session's environment.
    bool startProgram(const QStringList &arguments = {});
    // Runs bin/haloscape with arguments to its end (a request for the running
    // one); its exit code, -1 when it did not end.
    int runRequest(const QStringList &arguments);
    QProcess &program() { return m_program; }
    // Everything the program and its host wrote so far.
    QString output();
    // Prints output() when the running test function failed (from cleanup()).
    void showOutputIfFailed();
    // On GNOME the Shell starts the wallpaper host with its own environment:
    // the program then uses the session's HALOSCAPE_CONFIG_DIR, which both share.
    QString configDir() const;

    // What the compositor shows on an output, read back from it.
    QImage grab(const QString &output);
    // Standard deviation of the grey levels in rect: a flat colour is near
    // 0, the sample wallpapers are well above.
    static double spread(const QImage &image, const QRect &rect = QRect());
    // Share of pixels in rect within tolerance of colour.
    static double share(const QImage &image, const QRect &rect, QRgb colour, int tolerance = 12);
    // Waits until the output shows a moving wallpaper: two reads a while
    // apart, both with spread, different from each other.
    bool waitForMovingWallpaper(const QString &output, int timeoutMs = 60000);

    // The share of one core that the program (or root) and every process
    // under it use over the next milliseconds; with byProcess, what each
    // busy process and each busy thread of root took, so that a figure that
    // surprises says where it went.
    double treeCpuShare(int milliseconds, qint64 root = 0, QString *byProcess = nullptr) const;
    // How many page renderers (Chromium's renderer processes) run in the tree.
    int rendererCount(qint64 root = 0) const;

    // With HALOSCAPE_WAYLAND_SHOTS set to a folder: the outputs side by side
    // saved there as <name>.png, for the documentation.
    void saveShot(const QString &name, const QStringList &outputs);

    // sway's command interface.
    static QByteArray swaymsg(const QStringList &arguments);

private:
    // pid -> CPU ticks of root (the program when 0) and every process under it.
    QMap<qint64, qint64> treeTicks(qint64 root) const;

    QTemporaryDir m_dir;
    std::unique_ptr<ContentServer> m_server;
    QProcess m_program;
    QByteArray m_output;
    QString m_waylandDisplay;
};

// A window of one colour: an ordinary toplevel of the test's own session,
// under the app id "haloscape-probe".
class ProbeWindow final : public QWidget
{
public:
    static constexpr QRgb Colour = qRgb(0xff, 0x00, 0xff);

    explicit ProbeWindow(const QString &title = QString(), const QSize &size = QSize(400, 300))
    {
        setWindowTitle(title);
        resize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(Colour)); }
};

// main() of a test whose probe windows are Wayland windows of the session.
#define HALOSCAPE_WAYLAND_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "wayland");                                                                         \
        QApplication app(argc, argv);                                                                                  \
        QGuiApplication::setDesktopFileName(QStringLiteral("haloscape-probe"));                                        \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
