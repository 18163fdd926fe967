/*
 * Helpers for tests that run against a live GNOME Shell session, reaching the Shell, its
 * screenshot service, its extensions interface and Mutter's display configuration over the session
 * bus. eval is the base for reading Shell state, as in monitors, and screenshot feeds share, which
 * measures how much of an area shows a colour. HostServer plays the program's end of the wallpaper
 * host's local socket. It keeps only the newest connection and that connection's hello message.
 * Its waits spin the event loop through QTest::qWaitFor, so messages are only read while a wait or
 * another event loop runs.
 */
#include "gnomeshell.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace GnomeShell {

namespace {
// Every Shell interface sits on the same service and object path; only the interface name varies.
QDBusInterface shell(const char *interface)
{
    return QDBusInterface(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                          QString::fromLatin1(interface), QDBusConnection::sessionBus());
}
} // namespace

bool inSession()
{
    return qEnvironmentVariable("HALOSCAPE_COMPOSITOR") == QLatin1String("gnome");
}

QJsonValue eval(const QString &code, QString *error)
{
    QDBusInterface iface = shell("org.gnome.Shell");
    const QDBusMessage reply = iface.call(QStringLiteral("Eval"), code);
    // Eval answers with two values, a success flag and a text; a bus error or any other shape
    // gives Undefined with the bus error text.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        if (error)
            *error = reply.errorMessage();
        return QJsonValue(QJsonValue::Undefined);
    }
    const QString text = reply.arguments().at(1).toString();
    // A false flag means the JavaScript threw, and the text is then the exception's message.
    if (!reply.arguments().at(0).toBool()) {
        if (error)
            *error = text;
        return QJsonValue(QJsonValue::Undefined);
    }
    if (error)
        error->clear();
    // An empty text becomes Null instead of being parsed.
    if (text.isEmpty())
        return QJsonValue(QJsonValue::Null);
    // Wrapped, since a bare number or string is not a JSON document.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]");
    // For example, text 42 parses as [42] and yields 42; text that is not valid JSON gives an
    // empty array, and at(0) then returns Undefined.
    return document.array().at(0);
}

QImage screenshot(const QRect &rect)
{
    // The temporary directory and its PNG are removed when the function returns, after the image
    // has been loaded.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    QDBusInterface iface(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                         QStringLiteral("org.gnome.Shell.Screenshot"), QDBusConnection::sessionBus());
    const QDBusMessage reply =
        iface.call(QStringLiteral("ScreenshotArea"), rect.x(), rect.y(), rect.width(), rect.height(), false, file);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().at(0).toBool()) {
        qWarning() << "screenshot failed:" << reply.errorMessage();
        return QImage();
    }
    // RGB32 lets share read every pixel as a QRgb straight from the scan line.
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QList<QRect> monitors()
{
    QList<QRect> result;
    const QJsonArray list =
        eval(QStringLiteral("Main.layoutManager.monitors.map(m => [m.x, m.y, m.width, m.height])")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonArray r = value.toArray();
        // If eval fails, toArray gives an empty array and the result is an empty list.
        result.append(QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt()));
    }
    return result;
}

bool setExtensionEnabled(const QString &uuid, bool enabled)
{
    QDBusInterface iface = shell("org.gnome.Shell.Extensions");
    const QDBusReply<bool> reply =
        iface.call(enabled ? QStringLiteral("EnableExtension") : QStringLiteral("DisableExtension"), uuid);
    // False both when the call fails and when the Shell answers false.
    return reply.isValid() && reply.value();
}

namespace {
QVariantMap extensionInfo(const QString &uuid)
{
    QDBusInterface iface = shell("org.gnome.Shell.Extensions");
    const QDBusReply<QVariantMap> reply = iface.call(QStringLiteral("GetExtensionInfo"), uuid);
    return reply.isValid() ? reply.value() : QVariantMap();
}
} // namespace

int extensionState(const QString &uuid)
{
    const QVariantMap info = extensionInfo(uuid);
    // The state arrives as a double, hence qRound; an unknown uuid or a failed call gives an empty
    // map and so -1.
    return info.contains(QStringLiteral("state")) ? qRound(info.value(QStringLiteral("state")).toDouble()) : -1;
}

QString extensionPath(const QString &uuid)
{
    return extensionInfo(uuid).value(QStringLiteral("path")).toString();
}

bool applyLayout(const QMap<QString, QPoint> &layout)
{
    QDBusInterface config(QStringLiteral("org.gnome.Mutter.DisplayConfig"),
                          QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                          QStringLiteral("org.gnome.Mutter.DisplayConfig"), QDBusConnection::sessionBus());
    const QDBusMessage state = config.call(QStringLiteral("GetCurrentState"));
    if (state.type() != QDBusMessage::ReplyMessage)
        return false;
    // The serial from the current state is passed back with the new configuration.
    const uint serial = state.arguments().at(0).toUInt();
    // A connector missing from this map gets an empty mode string.
    const QMap<QString, QString> modes{{QStringLiteral("Meta-0"), QStringLiteral("1280x720@60.000")},
                                       {QStringLiteral("Meta-1"), QStringLiteral("800x600@60.000")}};
    // Written as text so that gdbus builds the nested structure.
    QStringList logical;
    for (auto it = layout.cbegin(); it != layout.cend(); ++it) {
        logical.append(QStringLiteral("(%1, %2, 1.0, uint32 0, %3, [('%4', '%5', @a{sv} {})])")
                           .arg(it.value().x())
                           .arg(it.value().y())
                           .arg(it.key() == QLatin1String("Meta-0") ? QStringLiteral("true") : QStringLiteral("false"),
                                it.key(), modes.value(it.key())));
    }
    QProcess gdbus;
    gdbus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("--object-path"),
                 QStringLiteral("/org/gnome/Mutter/DisplayConfig"), QStringLiteral("--method"),
                 QStringLiteral("org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig"), QString::number(serial),
                 QStringLiteral("1"), QLatin1Char('[') + logical.join(QStringLiteral(", ")) + QLatin1Char(']'),
                 QStringLiteral("{}")});
    // Standard error is forwarded, so a refusal from Mutter shows in the test output.
    return gdbus.waitForFinished(30000) && gdbus.exitCode() == 0;
}

bool serviceRunning()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(ServiceName));
}

double share(const QImage &image, const QRect &rect, QRgb colour, int tolerance)
{
    // A null rect means the whole image; any other rect is clipped to the image.
    const QRect area = rect.isNull() ? image.rect() : rect.intersected(image.rect());
    // Returning 0 here avoids dividing by zero.
    if (area.isEmpty())
        return 0;
    qint64 near = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            // Each channel is checked separately and alpha is ignored: with colour (200, 40, 40)
            // and tolerance 16, the pixel (210, 30, 55) counts but (220, 40, 40) does not.
            if (qAbs(qRed(p) - qRed(colour)) <= tolerance && qAbs(qGreen(p) - qGreen(colour)) <= tolerance &&
                qAbs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++near;
        }
    }
    // The qint64 product keeps large areas from overflowing int.
    return double(near) / (qint64(area.width()) * area.height());
}

} // namespace GnomeShell

HostServer::HostServer(QObject *parent)
    : QObject(parent)
{
    // Restricts connections to the current user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // The random suffix gives each server its own socket name.
    m_server.listen(QStringLiteral("haloscape-gnome-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    connect(&m_server, &QLocalServer::newConnection, this, &HostServer::onNewConnection);
}

HostServer::~HostServer() = default;

QString HostServer::name() const
{
    return m_server.fullServerName();
}

void HostServer::onNewConnection()
{
    // Drains every pending connection; the last one accepted becomes m_socket.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // The newest host is the one that counts; an older one is on its way out.
        if (m_socket)
            m_socket->disconnect(this);
        m_socket = socket;
        // Reset so that waitForHello waits for the new host's greeting.
        m_hello = QJsonObject();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                // Messages are newline-delimited JSON objects; anything other than hello is
                // ignored.
                const QJsonObject message = QJsonDocument::fromJson(socket->readLine()).object();
                if (socket == m_socket && message.value(QStringLiteral("op")) == QLatin1String("hello"))
                    m_hello = message;
            }
        });
        // Deletion on disconnect nulls the QPointer, which isConnected relies on.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

QJsonObject HostServer::waitForHello(int timeoutMs)
{
    (void)QTest::qWaitFor([this] { return !m_hello.isEmpty(); }, timeoutMs);
    return m_hello;
}

bool HostServer::isConnected() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

bool HostServer::waitForDisconnect(int timeoutMs)
{
    if (!QTest::qWaitFor([this] { return !isConnected(); }, timeoutMs))
        return false;
    // Cleared so that a following waitForHello cannot return the departed host's hello.
    m_hello = QJsonObject();
    return true;
}

void HostServer::send(const QJsonObject &message)
{
    // Sent as one compact JSON line; it is silently dropped when no host is connected.
    if (isConnected())
        m_socket->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void HostServer::openWindow(int id, const QString &output)
{
    // For example openWindow(1, "Meta-0") sends {"op":"open","id":1,"output":"Meta-0"}.
    send({{QStringLiteral("op"), QStringLiteral("open")},
          {QStringLiteral("id"), id},
          {QStringLiteral("output"), output}});
}

#include "moc_gnomeshell.cpp"
