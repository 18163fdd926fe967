/*
 * Carries newline-separated compact JSON objects over a local socket that the channel takes as its
 * child. On readyRead, readLines parses each complete line and emits it through received. Lines
 * that are malformed or are not objects are logged and skipped, and an unfinished line that grows
 * beyond MaxLineBytes aborts the connection. send writes nothing unless the socket is connected.
 * Static helpers derive the per-user server name, check the peer's uid on Linux and clamp a
 * message's geometry.
 */
#include "wallpaper/hostchannel.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
// Far beyond any screen, and far enough from the ends of int that the right
// and bottom edges of a rectangle stay within it.
constexpr int GeometryLimit = 1 << 24;
} // namespace

HostChannel::HostChannel(QLocalSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    m_socket->setParent(this);
    connect(m_socket, &QLocalSocket::readyRead, this, &HostChannel::readLines);
    connect(m_socket, &QLocalSocket::disconnected, this, &HostChannel::disconnected);
}

HostChannel::~HostChannel()
{
    // No disconnected() from here on: the owner is going away.
    m_socket->disconnect(this);
}

QString HostChannel::defaultServerName()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
#ifdef Q_OS_UNIX
    // The uid keeps two users who share a runtime or temp folder from meeting on one name.
    QString key = QStringLiteral("haloscape-wallpapers-%1").arg(::getuid());
#else
    QString key = QStringLiteral("haloscape-wallpapers");
#endif
    // Only the first 12 hex digits of the override's SHA-1 are appended, so each configuration
    // folder gets its own name of a fixed length.
    const QByteArray configOverride = qgetenv("HALOSCAPE_CONFIG_DIR");
    if (!configOverride.isEmpty())
        key += QLatin1Char('-') +
               QString::fromLatin1(QCryptographicHash::hash(configOverride, QCryptographicHash::Sha1).toHex().left(12));
    return QDir(dir).filePath(key);
}

bool HostChannel::peerIsThisUser(QLocalSocket *socket)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // A failed query counts as a different user, so the connection is refused rather than assumed.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(socket)
    return true;
#endif
}

QRect HostChannel::geometryOf(const QJsonObject &message)
{
    const QJsonArray values = message.value(QLatin1String("geometry")).toArray();
    // Missing or non-numeric entries read as 0. For example, [-5, 0, 1000000000, -3] becomes
    // QRect(-5, 0, 16777216, 0).
    const auto value = [&values](int index, int lowest) {
        return qBound(lowest, values.at(index).toInt(), GeometryLimit);
    };
    return QRect(value(0, -GeometryLimit), value(1, -GeometryLimit), value(2, 0), value(3, 0));
}

bool HostChannel::isConnected() const
{
    return m_socket->state() == QLocalSocket::ConnectedState;
}

void HostChannel::send(const QJsonObject &message)
{
    if (!isConnected())
        return;
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    line += '\n';
    m_socket->write(line);
}

void HostChannel::readLines()
{
    while (m_socket->canReadLine()) {
        // trimmed() drops the newline and any trailing carriage return, so blank lines come out
        // empty and are skipped.
        const QByteArray line = m_socket->readLine(MaxLineBytes).trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning().noquote() << "wallpaper host channel: not a message:" << line.left(200);
            continue;
        }
        emit received(document.object());
        // A handler may have closed the connection.
        if (!isConnected())
            return;
    }
    // canReadLine stays false while no newline has arrived, so a peer that keeps sending without
    // one would otherwise fill memory without limit.
    if (m_socket->bytesAvailable() > MaxLineBytes) {
        qWarning() << "wallpaper host channel: line too long, closing";
        m_socket->abort();
    }
}

#include "moc_hostchannel.cpp"
