// The lines between the program and its wallpaper host, as either end reads
// them from the local socket: the first byte of the input gives the size of
// the pieces the rest arrives in. Checks that the messages read are the
// JSON objects of the whole lines sent, in order and whatever the cut, that
// a line left unfinished when the peer hangs up is dropped, and that the
// geometry of each message is a rectangle a screen can have.

#include "fuzzsupport.h"

#include "wallpaper/hostchannel.h"

#include <QJsonDocument>
#include <QLocalSocket>
#include <QVector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// What a reader of the whole input would take for messages.
QVector<QJsonObject> messagesOf(const QByteArray &sent)
{
    QVector<QJsonObject> messages;
    QList<QByteArray> lines = sent.split('\n');
    lines.removeLast(); // unfinished
    for (const QByteArray &line : qAsConst(lines)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            messages.append(document.object());
    }
    return messages;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int piece = 1 + data[0];
    const QByteArray sent = FuzzSupport::bytes(data + 1, size - 1);

    int ends[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, QStringLiteral("no socket pair"));
    auto *socket = new QLocalSocket;
    FUZZ_CHECK(socket->setSocketDescriptor(ends[0]), QStringLiteral("socket not taken"));
    HostChannel channel(socket);
    QVector<QJsonObject> received;
    bool hungUp = false;
    QObject::connect(&channel, &HostChannel::received,
                     [&received](const QJsonObject &message) { received.append(message); });
    QObject::connect(&channel, &HostChannel::disconnected, [&hungUp] { hungUp = true; });

    for (int at = 0; at < sent.size(); at += piece) {
        const QByteArray part = sent.mid(at, piece);
        FUZZ_CHECK(writeAll(ends[1], part.constData(), part.size()), QStringLiteral("cannot send"));
        FUZZ_CHECK(socket->waitForReadyRead(5000), QStringLiteral("a piece sent was not read"));
    }
    ::close(ends[1]);
    if (!hungUp)
        socket->waitForDisconnected(5000);
    FUZZ_CHECK(hungUp, QStringLiteral("the peer's hang-up was not told"));

    const QVector<QJsonObject> expected = messagesOf(sent);
    FUZZ_CHECK(received == expected, QStringLiteral("%1 messages read in pieces of %2, %3 in the whole lines")
                                         .arg(received.size())
                                         .arg(piece)
                                         .arg(expected.size()));
    for (const QJsonObject &message : qAsConst(received)) {
        const QRect geometry = HostChannel::geometryOf(message);
        FUZZ_CHECK(geometry.width() >= 0 && geometry.height() >= 0 && geometry.right() >= geometry.left() - 1 &&
                       geometry.bottom() >= geometry.top() - 1,
                   QStringLiteral("no rectangle: ") + QString::fromUtf8(QJsonDocument(message).toJson()));
    }
    return 0;
}
