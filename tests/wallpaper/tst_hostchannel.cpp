// The line protocol between the program and its wallpaper host, over a real
// local socket: messages arrive whole and in order however the bytes are
// cut, a line that is no message is skipped, and a peer that sends an
// endless line is cut off rather than buffered without end.
#include "wallpaper/hostchannel.h"

#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test gets a fresh server, peer socket and channel from init, so no bytes or signals carry
// over between tests; the channel wraps the server end of the connection and the peer plays the
// host.
class TestHostChannel final : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the server listens on a path inside the temporary directory, the peer
    // connects, both ends confirm the connection, and only then does the channel take the accepted
    // socket.
    void init()
    {
        m_server = std::make_unique<QLocalServer>();
        QVERIFY(m_server->listen(m_dir.filePath(QStringLiteral("socket"))));
        m_peer = std::make_unique<QLocalSocket>();
        m_peer->connectToServer(m_server->fullServerName());
        QVERIFY(m_peer->waitForConnected(5000));
        QVERIFY(m_server->waitForNewConnection(5000));
        // nextPendingConnection is called only after waitForNewConnection succeeded, so the
        // channel receives the socket that matches m_peer.
        m_channel = std::make_unique<HostChannel>(m_server->nextPendingConnection());
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of init, so the channel goes before the peer and the
        // server.
        m_channel.reset();
        m_peer.reset();
        m_server.reset();
    }

    void messagesArriveWholeAndInOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        // Two messages, one per line; the text "a\\nb" is an escaped line feed inside the JSON, so
        // the only raw line feeds are the two separators.
        const QByteArray both =
            "{\"op\":\"loaded\",\"id\":1,\"ok\":true}\n{\"op\":\"message\",\"id\":2,\"text\":\"a\\nb\"}\n";
        QTest::newRow("one write") << QList<QByteArray>{both};
        // The first message with its line feed is 33 bytes, so the piece at 10..39 ends the first
        // message and carries 7 bytes of the second; the other cuts fall inside a message.
        QTest::newRow("cut inside a message") << QList<QByteArray>{both.left(10), both.mid(10, 30), both.mid(40)};
        // The lambda runs at once and gives one single-byte write per character, so every line is
        // built from many pieces.
        QTest::newRow("byte by byte") << [&] {
            QList<QByteArray> bytes;
            for (char c : both)
                bytes.append(QByteArray(1, c));
            return bytes;
        }();
    }
    void messagesArriveWholeAndInOrder()
    {
        QFETCH(QList<QByteArray>, writes);
        QSignalSpy received(m_channel.get(), &HostChannel::received);
        for (const QByteArray &bytes : writes) {
            m_peer->write(bytes);
            // flush pushes each piece out before the next write.
            m_peer->flush();
        }
        // Exactly two signals shows that a partial line never produced a message of its own.
        QTRY_COMPARE(received.size(), 2);
        const QJsonObject first = received.at(0).at(0).toJsonObject();
        const QJsonObject second = received.at(1).at(0).toJsonObject();
        QCOMPARE(first.value(QLatin1String("op")).toString(), QStringLiteral("loaded"));
        QCOMPARE(first.value(QLatin1String("ok")).toBool(), true);
        QCOMPARE(second.value(QLatin1String("id")).toInt(), 2);
        // A line feed inside a text travels escaped and comes back as it was.
        QCOMPARE(second.value(QLatin1String("text")).toString(), QStringLiteral("a\nb"));
    }

    void sentMessagesAreOneLineEach()
    {
        m_channel->send({{QStringLiteral("op"), QStringLiteral("publish")},
                         {QStringLiteral("argument"), QStringLiteral("{\n  \"type\": \"START\"\n}")}});
        m_channel->send({{QStringLiteral("op"), QStringLiteral("quit")}});
        // peek leaves the bytes in place, so both line feeds are seen before readAll takes the
        // text.
        QTRY_VERIFY(m_peer->bytesAvailable() > 0 && m_peer->peek(4096).count('\n') == 2);
        // Two terminated lines split into three parts, the last one empty; a raw line feed inside
        // the publish argument would give more parts.
        const QList<QByteArray> lines = m_peer->readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).contains("\"op\":\"publish\""));
        // The exact bytes show compact JSON with no spaces.
        QCOMPARE(lines.at(1), QByteArray("{\"op\":\"quit\"}"));
    }

    void lineThatIsNoMessageIsSkipped_data()
    {
        QTest::addColumn<QByteArray>("line");
        // The three rows cover text that is not JSON, JSON that is not an object, and an object
        // that is cut short.
        QTest::newRow("not JSON") << QByteArray("hello host");
        QTest::newRow("an array") << QByteArray("[1,2]");
        QTest::newRow("cut short") << QByteArray("{\"op\":");
    }
    void lineThatIsNoMessageIsSkipped()
    {
        QFETCH(QByteArray, line);
        QSignalSpy received(m_channel.get(), &HostChannel::received);
        // The bad line and a good one go in one write; only the good one may be emitted.
        m_peer->write(line + "\n{\"op\":\"hello\"}\n");
        m_peer->flush();
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toJsonObject().value(QLatin1String("op")).toString(), QStringLiteral("hello"));
        // A skipped line leaves the connection open, unlike the endless line below.
        QVERIFY(m_channel->isConnected());
    }

    void endlessLineClosesTheConnection()
    {
        const QByteArray chunk(256 * 1024, 'x');
        // No line feed is ever sent; the loop stops once more than MaxLineBytes plus one chunk has
        // gone out, or earlier when the peer is no longer open.
        for (qint64 sent = 0; sent <= HostChannel::MaxLineBytes + chunk.size() && m_peer->isOpen();
             sent += chunk.size()) {
            m_peer->write(chunk);
            // Channel and peer share this thread, so processEvents is what lets the channel read;
            // the wait is bounded at 1 s so a stalled write cannot hang the loop.
            m_peer->waitForBytesWritten(1000);
            QCoreApplication::processEvents();
        }
        // The channel closes asynchronously, so the check is retried while the event loop runs.
        QTRY_VERIFY(!m_channel->isConnected());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QLocalServer> m_server;
    std::unique_ptr<QLocalSocket> m_peer;
    std::unique_ptr<HostChannel> m_channel;
};

QTEST_GUILESS_MAIN(TestHostChannel)
#include "tst_hostchannel.moc"
