#include "singleapplication.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
QString userId()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    QString name = qEnvironmentVariable("USERNAME");
    return name.isEmpty() ? QStringLiteral("user") : name;
#endif
}

// A message with this in front waits for an answer on its connection.
constexpr char kRequestMark = '\x02';

QString lockDirectory()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

SingleApplication::SingleApplication(int &argc, char **argv, bool guiEnabled)
    : QApplication(argc, argv, guiEnabled)
{
    m_lock = std::make_unique<QLockFile>(QDir(lockDirectory()).filePath(instanceKey() + QStringLiteral(".lock")));
    // QLockFile holds the file with the process: when the holder is gone
    // (killed included) the lock is stale and tryLock takes it over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        startServer();
    } else {
        m_running = true;
    }
}

SingleApplication::~SingleApplication()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleApplication::instanceKey()
{
    QString key = QStringLiteral("haloscape-instance-%1").arg(userId());
    // A separate configuration folder (tests, a second portable copy under
    // HALOSCAPE_CONFIG_DIR) is a separate installation with its own instance.
    const QByteArray configOverride = qgetenv("HALOSCAPE_CONFIG_DIR");
    if (!configOverride.isEmpty())
        key += QLatin1Char('-') +
               QString::fromLatin1(QCryptographicHash::hash(configOverride, QCryptographicHash::Sha1).toHex().left(12));
    return key;
}

QString SingleApplication::serverName()
{
#ifdef Q_OS_UNIX
    // Beside the lock, in the session's runtime folder: a bare name would be
    // a socket in /tmp shared by all sessions of the user, so a start in one
    // session would talk to the instance of another.
    return QDir(lockDirectory()).filePath(instanceKey());
#else
    return instanceKey();
#endif
}

bool SingleApplication::isRunning() const
{
    return m_running;
}

void SingleApplication::startServer()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so any socket of that name was left by a dead instance.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName())) {
        qWarning("single instance: cannot listen on %s: %s", qPrintable(serverName()),
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::readMessage);
}

void SingleApplication::readMessage()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, guard, buffer] {
            if (!guard)
                return;
            buffer->append(guard->readAll());
            // A message is a 32-bit length followed by its UTF-8 bytes.
            if (buffer->size() < 4)
                return;
            QDataStream in(*buffer);
            quint32 length = 0;
            in >> length;
            if (length > 64 * 1024) {
                guard->abort();
                return;
            }
            if (quint32(buffer->size()) < 4 + length)
                return;
            const QByteArray payload = buffer->mid(4, int(length));
            guard->write("\x01", 1);
            guard->flush();
            if (payload.startsWith(kRequestMark)) {
                // The connection stays open for the answer.
                const int replyId = m_nextReplyId++;
                m_waiting.insert(replyId, guard);
                emit requestReceived(QString::fromUtf8(payload.mid(1)), replyId);
                return;
            }
            guard->disconnectFromServer();
            emit messageReceived(QString::fromUtf8(payload));
        });
    }
}

bool SingleApplication::sendMessage(const QString &message, int timeout)
{
    if (!m_running)
        return false;
    return deliverMessage(message, timeout);
}

bool SingleApplication::deliverMessage(const QString &message, int timeout)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeout))
        return false;
    const QByteArray payload = message.toUtf8();
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(payload.size());
    frame += payload;
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeout))
        return false;
    // Wait for the acknowledgement so the message is known to have arrived.
    return socket.waitForReadyRead(timeout) && socket.read(1) == "\x01";
}

SingleApplication::Answer SingleApplication::deliverRequest(const QString &message, QString *reply, int connectTimeout)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(connectTimeout))
        return Answer::NotRunning;
    const QByteArray payload = kRequestMark + message.toUtf8();
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(payload.size());
    frame += payload;
    socket.write(frame);
    if (!socket.waitForBytesWritten(connectTimeout) || !socket.waitForReadyRead(connectTimeout) ||
        socket.read(1) != "\x01")
        return Answer::NotRunning;
    // The answer: one byte (1 done, 0 not), then text, then the instance
    // hangs up. An instance that ends first leaves no answer.
    QByteArray answer;
    while (true) {
        answer += socket.readAll();
        if (socket.state() != QLocalSocket::ConnectedState || !socket.waitForReadyRead(-1)) {
            answer += socket.readAll();
            break;
        }
    }
    if (answer.isEmpty()) {
        *reply = QStringLiteral("Haloscape ended before it answered.");
        return Answer::Failed;
    }
    *reply = QString::fromUtf8(answer.mid(1));
    return answer.at(0) == '\x01' ? Answer::Done : Answer::Failed;
}

void SingleApplication::sendReply(int replyId, bool done, const QString &text)
{
    QPointer<QLocalSocket> socket = m_waiting.take(replyId);
    if (!socket)
        return;
    socket->write(done ? "\x01" : "\x00", 1);
    socket->write(text.toUtf8());
    socket->flush();
    socket->disconnectFromServer();
}

void SingleApplication::setActivationWindow(QWidget *window)
{
    m_activationWindow = window;
}

QWidget *SingleApplication::activationWindow() const
{
    return m_activationWindow;
}

void SingleApplication::activateWindow()
{
    if (!m_activationWindow)
        return;
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
}
