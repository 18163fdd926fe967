#include "wallpaper/hostchannel.h"

#include <QDebug>
#include <QJsonDocument>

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
    if (m_socket->bytesAvailable() > MaxLineBytes) {
        qWarning() << "wallpaper host channel: line too long, closing";
        m_socket->abort();
    }
}

#include "moc_hostchannel.cpp"
