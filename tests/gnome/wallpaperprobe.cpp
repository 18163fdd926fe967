// A small Wayland client that stands in for the wallpaper host where the
// tests need only windows: it speaks the first lines of the host's protocol
// (JSON a line over a local socket) and paints a pattern that moves.
//
//   wallpaperprobe --placement toplevel --connect SOCKET
//       connects to SOCKET, says {"op":"hello","pid":P,"argv":[...]}, and
//       for {"op":"open","id":N,"output":NAME} shows a frameless window
//       titled "haloscape-wallpaper:NAME" in the colour of id N;
//       {"op":"close","id":N} closes it. Ends when the socket closes.
//   wallpaperprobe --window TITLE --color #rrggbb
//       one ordinary window of 400x300 (a user's window for the tests).
#include <QBasicTimer>
#include <QColor>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimerEvent>

#include <memory>

namespace {

class ProbeWindow final : public QRasterWindow
{
public:
    explicit ProbeWindow(const QColor &color, bool moving)
        : m_color(color)
    {
        if (moving)
            m_timer.start(40, this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), m_color);
        if (m_timer.isActive()) {
            // A white bar that crosses the window once every four seconds.
            const int x = (m_frame * width() / 100) % qMax(1, width());
            painter.fillRect(QRect(x, 0, qMax(8, width() / 20), height()), Qt::white);
        }
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId())
            return;
        ++m_frame;
        update();
    }

private:
    QColor m_color;
    QBasicTimer m_timer;
    int m_frame = 0;
};

QColor colorOf(int id)
{
    // Far apart from each other, from white and from the Shell's blue.
    static const QColor colors[] = {QColor(200, 40, 40), QColor(40, 170, 60), QColor(200, 150, 20),
                                    QColor(150, 50, 170)};
    return colors[qMax(0, id - 1) % 4];
}

QString option(const QStringList &arguments, const QString &name)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();

    const QString plainTitle = option(arguments, QStringLiteral("--window"));
    if (!plainTitle.isEmpty()) {
        ProbeWindow window(QColor(option(arguments, QStringLiteral("--color"))), false);
        window.setTitle(plainTitle);
        window.resize(400, 300);
        window.show();
        return app.exec();
    }

    QLocalSocket socket;
    socket.connectToServer(option(arguments, QStringLiteral("--connect")));
    if (!socket.waitForConnected(10000)) {
        qWarning("wallpaperprobe: cannot connect: %s", qPrintable(socket.errorString()));
        return 1;
    }
    QObject::connect(&socket, &QLocalSocket::disconnected, &app, &QCoreApplication::quit);

    QHash<int, std::shared_ptr<ProbeWindow>> windows;
    QObject::connect(&socket, &QLocalSocket::readyRead, &app, [&] {
        while (socket.canReadLine()) {
            const QJsonObject message = QJsonDocument::fromJson(socket.readLine()).object();
            const QString op = message.value(QStringLiteral("op")).toString();
            const int id = message.value(QStringLiteral("id")).toInt();
            if (op == QLatin1String("open")) {
                auto window = std::make_shared<ProbeWindow>(colorOf(id), true);
                window->setFlag(Qt::FramelessWindowHint);
                window->setTitle(QStringLiteral("haloscape-wallpaper:") +
                                 message.value(QStringLiteral("output")).toString());
                window->resize(320, 240);
                window->show();
                windows.insert(id, window);
            } else if (op == QLatin1String("close")) {
                windows.remove(id);
            }
        }
    });

    QJsonArray argvArray;
    for (const QString &argument : arguments)
        argvArray.append(argument);
    QJsonArray screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.append(screen->name());
    const QJsonObject hello{{QStringLiteral("op"), QStringLiteral("hello")},
                            {QStringLiteral("pid"), static_cast<qint64>(QCoreApplication::applicationPid())},
                            {QStringLiteral("argv"), argvArray},
                            {QStringLiteral("screens"), screens}};
    socket.write(QJsonDocument(hello).toJson(QJsonDocument::Compact) + '\n');
    return app.exec();
}
