// What a later start (or any local program of the user) sends the running
// instance over its socket, arriving in pieces: the first byte of the input
// gives the size of the pieces, the rest are the bytes sent. Checks that
// the message read does not depend on how the bytes were cut, that a frame
// made of a message reads back as that message, and that only the exact
// request and addition messages are taken as such.

#include "fuzzsupport.h"

#include "app/commandline.h"
#include "app/singleapplication.h"

namespace {
using Frame = SingleApplication::Frame;

QString frameName(Frame frame)
{
    switch (frame) {
    case Frame::Incomplete:
        return QStringLiteral("incomplete");
    case Frame::Complete:
        return QStringLiteral("complete");
    case Frame::Refused:
        return QStringLiteral("refused");
    }
    return QString();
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

    // As the instance reads it: what arrived so far, after every piece,
    // until the first verdict that is not "incomplete".
    QByteArray received;
    QByteArray payload;
    Frame verdict = Frame::Incomplete;
    for (int at = 0; at < sent.size() && verdict == Frame::Incomplete; at += piece) {
        received += sent.mid(at, piece);
        verdict = SingleApplication::readFrame(received, &payload);
    }
    QByteArray whole;
    const Frame wholeVerdict = SingleApplication::readFrame(sent, &whole);
    FUZZ_CHECK(verdict == wholeVerdict,
               QStringLiteral("in pieces %1, whole %2").arg(frameName(verdict), frameName(wholeVerdict)));
    if (verdict != Frame::Complete)
        return 0;
    FUZZ_CHECK(payload == whole, QStringLiteral("another message in pieces than whole"));

    QByteArray again;
    FUZZ_CHECK(SingleApplication::readFrame(SingleApplication::framePayload(payload), &again) == Frame::Complete &&
                   again == payload,
               QStringLiteral("a framed message does not read back"));

    // A request (mark byte first) carries an addition; anything else may be
    // one of the plain requests.
    const bool waitsForAnswer = payload.startsWith('\x02');
    const QString message = QString::fromUtf8(waitsForAnswer ? payload.mid(1) : payload);
    CommandLine::Request request;
    if (CommandLine::requestFromMessage(message, request))
        FUZZ_CHECK(CommandLine::message(request) == message, QStringLiteral("taken as a request: ") + message);
    QString addition;
    if (CommandLine::additionFromMessage(message, &addition)) {
        FUZZ_CHECK(!addition.isEmpty() && message.endsWith(addition),
                   QStringLiteral("an addition read wrongly: ") + message);
        // What the instance answers reads back on the caller's side.
        int error = -1;
        QString detail;
        FUZZ_CHECK(CommandLine::parseAdditionReply(CommandLine::additionReply(3, addition), &error, &detail) &&
                       error == 3 && detail == addition,
                   QStringLiteral("an addition's answer does not read back: ") + addition);
    }
    return 0;
}
