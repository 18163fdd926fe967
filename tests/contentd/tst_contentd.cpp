/*
 * Drives the content service end to end over HTTP. One shared ContentServer is started on a
 * temporary root of fixture files in initTestCase. Each test then sends requests through fetch
 * with QNetworkAccessManager, or through rawGet on a bare socket when the exact bytes on the wire
 * matter. Faults are switched on per request through query switches or per path through setFault,
 * and cleanup clears faults and the request log after every test. Tests read back the server's
 * request log, upload list and record counts to check what arrived, not only what came back, and
 * two tests run service processes of their own.
 */
#include "contentserver.h"
#include "fixturefiles.h"
#include "testenv.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Size of a.bin; every total in the ranges table and every clamped end of 999 follows from it.
constexpr int FileSize = 1000;
// Upper bound on each wait for a reply, connection or log entry; the timing tests measure far
// shorter spans, so reaching it means a test hung.
constexpr int ReplyTimeoutMs = 30000;

// Everything a test reads from one reply, copied out after it finished so the reply itself can be
// released at once.
struct Fetched
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentRange;
    QByteArray contentLength;
    // Keys are stored in lower case, so header("Content-Range") and header("content-range") find
    // the same value; a missing header gives an empty array, which the 416 rows and
    // ignoreRangeFault rely on.
    QByteArray header(const char *name) const { return headers.value(QByteArray(name).toLower()); }
    QHash<QByteArray, QByteArray> headers;
    // Wall time from sending to finished, which the delay and rate tests use as a lower bound.
    qint64 elapsedMs = 0;
};

// Sends one request and waits in a local event loop until it finishes or ReplyTimeoutMs passes.
// GET and HEAD use their own calls, and any other method goes through sendCustomRequest with body.
Fetched fetch(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &method = "GET",
              const QByteArray &body = {})
{
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = method == "GET"    ? manager.get(request)
                           : method == "HEAD" ? manager.head(request)
                                              : manager.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    Fetched result;
    // On timeout the reply is aborted and marked TimeoutError; the error check below keeps that
    // mark instead of the error the abort itself sets.
    if (!finished.wait(ReplyTimeoutMs)) {
        reply->abort();
        result.error = QNetworkReply::TimeoutError;
    }
    result.elapsedMs = clock.elapsed();
    // An invalid attribute converts to 0, so status is 0 when no HTTP response arrived.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    if (result.error == QNetworkReply::NoError)
        result.error = reply->error();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.insert(pair.first.toLower(), pair.second);
    // Freed once control returns to the event loop, which the next wait in a later fetch provides.
    reply->deleteLater();
    return result;
}

// A reply parsed by hand from the raw bytes of one connection.
struct RawReply
{
    int status = 0;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;                       // all bytes up to the close
};

// A request written by hand and read to the end of the connection: for paths
// a URL class would tidy up first, and to see exactly what was sent.
RawReply rawGet(quint16 port, const QByteArray &target, const QByteArray &extraHeaders = {})
{
    RawReply reply;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(ReplyTimeoutMs))
        return reply;
    // HTTP/1.0 without keep-alive asks the service to close the connection after its reply, and
    // that close is what ends the read loop below. Each line in extraHeaders must end in CRLF, as
    // in truncateFault.
    socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
    QByteArray raw;
    // Reads until the peer closes or nothing arrives for ReplyTimeoutMs; the readAll after the
    // loop picks up bytes that came in together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(ReplyTimeoutMs))
        raw += socket.readAll();
    raw += socket.readAll();
    const int headerEnd = raw.indexOf("\r\n\r\n");
    // Lines are split on LF only, and trimmed() on names and values drops the trailing CR.
    const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).split(' ');
    // Status is the second word of a line such as HTTP/1.0 206 Partial Content, or 0 when that
    // word is missing.
    reply.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            reply.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // The body is whatever followed the blank line, so a cut-off reply holds only the bytes
    // actually sent, whatever Content-Length announced.
    reply.body = raw.mid(headerEnd + 4);
    return reply;
}

} // namespace

// QtTest pairs each data function with the test of the same name to feed it rows, and runs cleanup
// after every test function.
class TestContentd final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void ranges_data();
    void ranges();
    void head();
    void contentTypes_data();
    void contentTypes();
    void missingFile();
    void pathEscapes_data();
    void pathEscapes();
    void symlinkInsideRootIsServed();
    void largeFileAcrossPieces();

    void statusFault();
    void delayFault();
    void stallFault();
    void stalledClientMayLeave();
    void hangFault();
    void ignoreRangeFault();
    void truncateFault();
    void rateFault();
    void redirectFault();
    void redirectToFault();

    void requestLog();
    void echo();
    void releaseOfferedToOlderVersions_data();
    void releaseOfferedToOlderVersions();
    void logUpload_data();
    void logUpload();
    void repeatedRecordsCountOnce();
    void recordCountOutlivesARestart();
    void pathFaultTimes();
    void pathFaultUntilCleared();
    void queryOverridesPathFault();
    void badControlRequestRefused();
    void manyConnectionsAtOnce();
    void stopsOnSigterm();

private:
    // A signed log upload (the signature is always made over one fixed date).
    Fetched postUpload(const QByteArray &body, QByteArray contentMd5, const QByteArray &method, const QByteArray &key,
                       const QByteArray &date);
    // Builds a request for path on the shared server, and path may carry a query. The Range header
    // is set only when range is non-empty, so the none row sends no Range at all.
    QNetworkRequest request(const QString &path, const QByteArray &range = {}) const
    {
        QNetworkRequest r{QUrl(m_server->url(path))};
        if (!range.isEmpty())
            r.setRawHeader("Range", range);
        return r;
    }

    // Temporary folder holding the served root and, beside it, files the path escape tests try to
    // reach.
    QTemporaryDir m_outside;
    QString m_root;
    // Contents of a.bin, against which full bodies and ranges are compared.
    QByteArray m_data;
    // Shared service for all tests; recordCountOutlivesARestart swaps it out for a while.
    std::unique_ptr<ContentServer> m_server;
    // The shared service, while a test runs one of its own in its place.
    std::unique_ptr<ContentServer> m_restartable;
    QNetworkAccessManager m_manager;
};

// Lays out the fixtures before starting the shared service. secret.txt sits beside root, not in
// it; out.txt and outdir are links leading out of root, and in.html is a link that stays inside.
void TestContentd::initTestCase()
{
    QVERIFY(m_outside.isValid());
    m_root = m_outside.filePath(QStringLiteral("root"));
    m_data = pseudoRandomBytes(FileSize);
    QVERIFY(writeFile(m_root + QStringLiteral("/a.bin"), m_data));
    QVERIFY(writeFile(m_root + QStringLiteral("/b.bin"), "file b"));
    QVERIFY(writeFile(m_root + QStringLiteral("/sub/page.html"), "<p>hi</p>"));
    QVERIFY(writeFile(m_root + QStringLiteral("/empty.txt"), {}));
    QVERIFY(writeFile(m_root + QStringLiteral("/50k.bin"), pseudoRandomBytes(50 * 1024, 7)));
    QVERIFY(writeFile(m_outside.filePath(QStringLiteral("secret.txt")), "top secret"));
    QVERIFY(QFile::link(m_outside.filePath(QStringLiteral("secret.txt")), m_root + QStringLiteral("/out.txt")));
    // outdir points at the temporary folder itself, so /outdir/secret.txt names the outside file
    // through the link.
    QVERIFY(QFile::link(m_outside.path(), m_root + QStringLiteral("/outdir")));
    QVERIFY(QFile::link(m_root + QStringLiteral("/sub/page.html"), m_root + QStringLiteral("/in.html")));
    m_server = std::make_unique<ContentServer>(m_root);
    QVERIFY(m_server->isRunning());
}

// Both calls must succeed, so each later test starts with no faults and an empty log; requestLog
// and manyConnectionsAtOnce count entries from zero because of this.
void TestContentd::cleanup()
{
    QVERIFY(m_server->clearFaults());
    QVERIFY(m_server->clearRequests());
}

// Each row holds the Range header, the expected status and, for 206, the first byte, length and
// Content-Range. Ends past the size are clamped: bytes=990-5000 on 1000 bytes gives 990-999, 10
// bytes. A suffix counts back from the end: -10 gives 990-999, and -5000 is clamped to the whole
// file.
void TestContentd::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("contentRange");

    QTest::newRow("none") << QByteArray() << 200 << 0 << FileSize << QByteArray();
    QTest::newRow("first byte") << QByteArray("bytes=0-0") << 206 << 0 << 1 << QByteArray("bytes 0-0/1000");
    QTest::newRow("middle") << QByteArray("bytes=100-199") << 206 << 100 << 100 << QByteArray("bytes 100-199/1000");
    QTest::newRow("last byte") << QByteArray("bytes=999-999") << 206 << 999 << 1 << QByteArray("bytes 999-999/1000");
    QTest::newRow("end past size") << QByteArray("bytes=990-5000") << 206 << 990 << 10
                                   << QByteArray("bytes 990-999/1000");
    QTest::newRow("open") << QByteArray("bytes=500-") << 206 << 500 << 500 << QByteArray("bytes 500-999/1000");
    QTest::newRow("suffix") << QByteArray("bytes=-10") << 206 << 990 << 10 << QByteArray("bytes 990-999/1000");
    QTest::newRow("suffix past start") << QByteArray("bytes=-5000") << 206 << 0 << FileSize
                                       << QByteArray("bytes 0-999/1000");
    QTest::newRow("start at size") << QByteArray("bytes=1000-") << 416 << 0 << 0 << QByteArray("bytes */1000");
    QTest::newRow("start past size") << QByteArray("bytes=2000-2100") << 416 << 0 << 0 << QByteArray("bytes */1000");
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 416 << 0 << 0 << QByteArray("bytes */1000");
}

void TestContentd::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(int, first);
    QFETCH(int, length);
    QFETCH(QByteArray, contentRange);

    const Fetched reply = fetch(m_manager, request(QStringLiteral("/a.bin"), range));
    QCOMPARE(reply.status, status);
    // The none row expects an empty Content-Range because header() gives an empty array for a
    // header that was not sent.
    QCOMPARE(reply.header("Content-Range"), contentRange);
    if (status == 416)
        return;
    QCOMPARE(reply.header("Accept-Ranges"), QByteArray("bytes"));
    QCOMPARE(reply.header("Content-Length"), QByteArray::number(length));
    QCOMPARE(reply.body, m_data.mid(first, length));
}

// HEAD must report the same length headers as GET, both for the whole file and for a range, yet
// send no body.
void TestContentd::head()
{
    const Fetched reply = fetch(m_manager, request(QStringLiteral("/a.bin")), "HEAD");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Length"), QByteArray::number(FileSize));
    QCOMPARE(reply.header("Accept-Ranges"), QByteArray("bytes"));
    QVERIFY(reply.body.isEmpty());

    const Fetched ranged = fetch(m_manager, request(QStringLiteral("/a.bin"), "bytes=10-19"), "HEAD");
    QCOMPARE(ranged.status, 206);
    QCOMPARE(ranged.header("Content-Length"), QByteArray("10"));
    QCOMPARE(ranged.header("Content-Range"), QByteArray("bytes 10-19/1000"));
}

void TestContentd::contentTypes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("length");
    // page.html holds <p>hi</p>, 9 bytes; empty.txt checks that a zero-length file still gets 200
    // and Content-Length 0.
    QTest::newRow("html") << QStringLiteral("/sub/page.html") << QByteArray("text/html") << QByteArray("9");
    QTest::newRow("binary") << QStringLiteral("/a.bin") << QByteArray("application/octet-stream") << QByteArray("1000");
    QTest::newRow("empty text") << QStringLiteral("/empty.txt") << QByteArray("text/plain") << QByteArray("0");
}

void TestContentd::contentTypes()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, length);
    const Fetched reply = fetch(m_manager, request(path));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), type);
    QCOMPARE(reply.header("Content-Length"), length);
}

void TestContentd::missingFile()
{
    const Fetched reply = fetch(m_manager, request(QStringLiteral("/nothing.bin")));
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.error, QNetworkReply::ContentNotFoundError);
    // /sub exists but is a folder, and it still answers 404 rather than a listing.
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/sub"))).status, 404);
}

// Every target tries to read secret.txt outside the root: by dot segments, percent-encoding, an
// absolute path, a link leading out, or an encoded NUL after a real file name.
void TestContentd::pathEscapes_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot dot") << QByteArray("/../secret.txt");
    QTest::newRow("dot dot inside") << QByteArray("/sub/../../secret.txt");
    QTest::newRow("encoded dot dot") << QByteArray("/%2e%2e/secret.txt");
    QTest::newRow("encoded slash") << QByteArray("/..%2fsecret.txt");
    // filePath is already absolute, so the target starts with two slashes followed by the full
    // path of secret.txt.
    QTest::newRow("absolute") << QByteArray(("/" + m_outside.filePath(QStringLiteral("secret.txt"))).toUtf8());
    QTest::newRow("symlink to file outside") << QByteArray("/out.txt");
    QTest::newRow("symlink to folder outside") << QByteArray("/outdir/secret.txt");
    QTest::newRow("NUL") << QByteArray("/a.bin%00.txt");
}

// Sent through rawGet so the target reaches the service as written, since a URL class would fold
// the dot segments away first. Either 403 or 404 passes, but the body must never contain the
// secret file's text.
void TestContentd::pathEscapes()
{
    QFETCH(QByteArray, target);
    const RawReply reply = rawGet(m_server->port(), target);
    QVERIFY2(reply.status == 403 || reply.status == 404, QByteArray::number(reply.status).constData());
    QVERIFY(!reply.body.contains("top secret"));
}

// A link whose target stays inside the root is followed and served like the file it points to.
void TestContentd::symlinkInsideRootIsServed()
{
    const Fetched reply = fetch(m_manager, request(QStringLiteral("/in.html")));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("<p>hi</p>"));
}

// 3 MiB plus 5 is 3145733 bytes. The range asked for below covers 786440 - 262140 + 1 = 524301
// bytes.
void TestContentd::largeFileAcrossPieces()
{
    // Larger than the service's read piece, and not a multiple of it.
    constexpr qint64 Size = 3 * 1024 * 1024 + 5;
    const QString md5 = writeRandomFile(m_root + QStringLiteral("/large.bin"), Size, 42);
    const QByteArray data = pseudoRandomBytes(Size, 42);
    // First checks that writeRandomFile and pseudoRandomBytes agree for seed 42, so a mismatch
    // later points at the service, not the fixtures.
    QCOMPARE(md5, QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
    QCOMPARE(fileMd5(m_root + QStringLiteral("/large.bin")), md5);

    const Fetched whole = fetch(m_manager, request(QStringLiteral("/large.bin")));
    QCOMPARE(whole.body.size(), data.size());
    QVERIFY(whole.body == data);
    const Fetched part = fetch(m_manager, request(QStringLiteral("/large.bin"), "bytes=262140-786440"));
    QCOMPARE(part.status, 206);
    QVERIFY(part.body == data.mid(262140, 786440 - 262140 + 1));
}

// status=503 answers at once with that status and a short text body that names it.
void TestContentd::statusFault()
{
    const Fetched reply = fetch(m_manager, request(QStringLiteral("/a.bin?status=503")));
    QCOMPARE(reply.status, 503);
    QCOMPARE(reply.body, QByteArray("fault: status 503\n"));
    // The fault comes before the file lookup.
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/nothing?status=500"))).status, 500);
    // Switches are not part of the file name.
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin?status=0&other=1"))).body, m_data);
}

// The 300 ms delay is checked against 280, leaving 20 ms for timer coarseness; otherwise the reply
// is the plain file.
void TestContentd::delayFault()
{
    const Fetched reply = fetch(m_manager, request(QStringLiteral("/a.bin?delay_ms=300")));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, m_data);
    QVERIFY2(reply.elapsedMs >= 280, QByteArray::number(reply.elapsedMs).constData());
}

// stall_after=100 sends 100 bytes, then pauses for stall_ms=400 before sending the rest. stalledAt
// records the moment the body reached exactly 100 bytes; if it never does, it stays -1 and the
// check below fails.
void TestContentd::stallFault()
{
    QNetworkReply *reply = m_manager.get(request(QStringLiteral("/a.bin?stall_after=100&stall_ms=400")));
    QElapsedTimer clock;
    qint64 stalledAt = -1;
    QByteArray body;
    // readyRead, not downloadProgress: Qt holds back progress signals that
    // come in quick succession.
    connect(reply, &QIODevice::readyRead, this, [&] {
        body += reply->readAll();
        if (body.size() == 100 && stalledAt < 0)
            stalledAt = clock.elapsed();
    });
    // The clock starts after get() but before any signal can arrive, because the lambda only runs
    // from the event loop inside wait().
    clock.start();
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(ReplyTimeoutMs));
    body += reply->readAll();
    QCOMPARE(body, m_data);
    QVERIFY(stalledAt >= 0);
    // The 400 ms pause is checked with 50 ms of slack, measured from the 100th byte to the finish.
    QVERIFY2(clock.elapsed() - stalledAt >= 350, QByteArray::number(clock.elapsed() - stalledAt).constData());
    reply->deleteLater();
}

void TestContentd::stalledClientMayLeave()
{
    // With the default stall (minutes) the client gives up; the service must
    // let go of the connection and go on serving.
    QNetworkReply *reply = m_manager.get(request(QStringLiteral("/a.bin?stall_after=100")));
    // received sums the bytes from every readyRead; exactly 100 must arrive and the reply must
    // stay unfinished before the client aborts.
    qint64 received = 0;
    connect(reply, &QIODevice::readyRead, this, [&] { received += reply->readAll().size(); });
    QTRY_COMPARE_WITH_TIMEOUT(received, qint64(100), ReplyTimeoutMs);
    QCOMPARE(reply->isFinished(), false);
    reply->abort();
    reply->deleteLater();
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"))).body, m_data);
}

void TestContentd::hangFault()
{
    // The request is taken and nothing comes back while the client waits;
    // once it gives up, the service lets go and goes on serving.
    m_server->clearRequests();
    QNetworkReply *reply = m_manager.get(request(QStringLiteral("/a.bin?hang=1")));
    // One log entry shows the service took the request before the silence is measured.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, ReplyTimeoutMs);
    QSignalSpy metaData(reply, &QNetworkReply::metaDataChanged);
    // No headers at all within a second: the reply's metadata never changed.
    QVERIFY(!metaData.wait(1000));
    QCOMPARE(reply->isFinished(), false);
    QCOMPARE(reply->bytesAvailable(), qint64(0));
    reply->abort();
    reply->deleteLater();
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"))).body, m_data);
}

// ignore_range=1 answers a ranged request as if it had no Range: 200, the full body and no
// Content-Range.
void TestContentd::ignoreRangeFault()
{
    const Fetched reply = fetch(m_manager, request(QStringLiteral("/a.bin?ignore_range=1"), "bytes=0-9"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.header("Content-Range").isEmpty());
    QCOMPARE(reply.body, m_data);
}

void TestContentd::truncateFault()
{
    // On the wire, since Qt may quietly resend a request whose reply broke
    // off and then report the short body as a success.
    const RawReply whole = rawGet(m_server->port(), "/a.bin?truncate=100");
    QCOMPARE(whole.status, 200);
    // Content-Length still announces all 1000 bytes, while only 100 follow before the close.
    QCOMPARE(whole.headers.value("content-length"), QByteArray::number(FileSize));
    QCOMPARE(whole.body, m_data.left(100));

    // Within a range the count starts at the range.
    const RawReply ranged = rawGet(m_server->port(), "/a.bin?truncate=5", "Range: bytes=500-\r\n");
    // From 500 the reply announces 500 bytes, and truncate=5 cuts after the first 5 of them, bytes
    // 500 to 504.
    QCOMPARE(ranged.status, 206);
    QCOMPARE(ranged.headers.value("content-length"), QByteArray("500"));
    QCOMPARE(ranged.body, m_data.mid(500, 5));
}

void TestContentd::rateFault()
{
    // 50 KiB at 100 KiB/s: about half a second.
    const Fetched reply = fetch(m_manager, request(QStringLiteral("/50k.bin?rate_kbps=100")));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, pseudoRandomBytes(50 * 1024, 7));
    // Half a second is expected; the bound of 400 ms leaves 100 ms of slack.
    QVERIFY2(reply.elapsedMs >= 400, QByteArray::number(reply.elapsedMs).constData());
}

// redirect=N answers 302 to the same path and query with redirect=N-1, keeping other parameters
// such as x=1. The chain from 2 goes 2, 1, 0, and the last hop is served.
void TestContentd::redirectFault()
{
    const Fetched first = fetch(m_manager, request(QStringLiteral("/a.bin?x=1&redirect=2")));
    QCOMPARE(first.status, 302);
    QCOMPARE(first.header("Location"), m_server->url(QStringLiteral("/a.bin?x=1&redirect=1")).toUtf8());

    QNetworkRequest followed = request(QStringLiteral("/a.bin?redirect=2"));
    // NoLessSafeRedirectPolicy lets Qt follow the 302s itself, since they stay on plain HTTP.
    followed.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QVERIFY(m_server->clearRequests());
    const Fetched last = fetch(m_manager, followed);
    QCOMPARE(last.status, 200);
    QCOMPARE(last.body, m_data);
    // Qt sometimes sends a redirected request twice (a second connection
    // for the same hop), as an HTTP client may for a GET; what matters is
    // that every hop came in order and the last one was served.
    QStringList hops;
    // Only consecutive duplicates are folded, so a hop sent twice counts once, while a hop out of
    // order still breaks the comparison.
    for (const QJsonValue &entry : m_server->requests()) {
        const QString hop = entry[QStringLiteral("query")][QStringLiteral("redirect")].toString();
        if (hops.isEmpty() || hops.last() != hop)
            hops << hop;
    }
    QCOMPARE(hops, QStringList({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")}));
}

// redirect_to names a path, and Location carries the full server URL for it.
void TestContentd::redirectToFault()
{
    const Fetched reply = fetch(m_manager, request(QStringLiteral("/a.bin?redirect_to=/b.bin")));
    QCOMPARE(reply.status, 302);
    QCOMPARE(reply.header("Location"), m_server->url(QStringLiteral("/b.bin")).toUtf8());
}

// With the log emptied by cleanup, the three requests are entries 0 to 2 in the order sent. Header
// names are looked up in the case they were sent, and the POST body is stored as text.
void TestContentd::requestLog()
{
    QNetworkRequest r = request(QStringLiteral("/a.bin?k=v"), "bytes=5-");
    r.setRawHeader("X-Probe", "one");
    fetch(m_manager, r);
    // A HEAD for a missing path is logged all the same.
    fetch(m_manager, request(QStringLiteral("/nothing")), "HEAD");
    fetch(m_manager, request(QStringLiteral("/b.bin")), "POST", "payload");

    const QJsonArray log = m_server->requests();
    QCOMPARE(log.size(), 3);
    const QJsonObject get = log.at(0).toObject();
    QCOMPARE(get[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    QCOMPARE(get[QStringLiteral("path")].toString(), QStringLiteral("/a.bin"));
    QCOMPARE(get[QStringLiteral("query")][QStringLiteral("k")].toString(), QStringLiteral("v"));
    QCOMPARE(get[QStringLiteral("headers")][QStringLiteral("Range")].toString(), QStringLiteral("bytes=5-"));
    QCOMPARE(get[QStringLiteral("headers")][QStringLiteral("X-Probe")].toString(), QStringLiteral("one"));
    QCOMPARE(log.at(1)[QStringLiteral("method")].toString(), QStringLiteral("HEAD"));
    QCOMPARE(log.at(2)[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    QCOMPARE(log.at(2)[QStringLiteral("body")].toString(), QStringLiteral("payload"));

    QVERIFY(m_server->clearRequests());
    QCOMPARE(m_server->requests().size(), 0);
}

// The echo path returns the posted body and the posted Content-Type unchanged.
void TestContentd::echo()
{
    QNetworkRequest r = request(QStringLiteral("/echo"));
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const Fetched reply = fetch(m_manager, r, "POST", R"({"a":1})");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray(R"({"a":1})"));
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
}

// Each row changes one input of the signed upload and names the status the service must give: 401
// when the signature does not verify, 400 when Content-MD5 is not the lower-case hex MD5 of the
// body.
void TestContentd::logUpload_data()
{
    QTest::addColumn<QByteArray>("contentMd5"); // "" = the body's own
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("date"); // as sent; the signature is always made over "2026-01-02 03:04:05"
    QTest::addColumn<int>("status");
    const QByteArray key = "zentra2019qx7w";
    const QByteArray date = "2026-01-02 03:04:05";
    QTest::newRow("signed with the default key") << QByteArray() << QByteArray("sha1") << key << date << 200;
    QTest::newRow("other key") << QByteArray() << QByteArray("sha1") << QByteArray("zentra2019qx7x") << date << 401;
    QTest::newRow("date changed after signing")
        << QByteArray() << QByteArray("sha1") << key << QByteArray("2026-01-02 03:04:06") << 401;
    QTest::newRow("unknown method") << QByteArray() << QByteArray("md5") << key << date << 401;
    // 32 copies of 'a' are the length of a hex MD5 and are signed as sent, so only the body check
    // can refuse it.
    QTest::newRow("MD5 of another body") << QByteArray(32, 'a') << QByteArray("sha1") << key << date << 400;
    // upper is a marker that logUpload turns into the body's MD5 in capitals, also signed as sent.
    QTest::newRow("MD5 in capitals") << QByteArray("upper") << QByteArray("sha1") << key << date << 400;
}

// The log service's endpoint checks what the log service checks and keeps
// only what it accepted.
void TestContentd::logUpload()
{
    QFETCH(QByteArray, contentMd5);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, date);
    QFETCH(int, status);
    // Uploads are cleared for every row, since cleanup clears only faults and requests.
    QVERIFY(m_server->clearUploads());

    const QByteArray body = "[\n    {\n        \"msgId\": \"m1\"\n    }\n]\n";
    const QByteArray md5 = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    // The marker upper becomes the same digest in capitals; any other value is sent unchanged.
    if (contentMd5.isEmpty())
        contentMd5 = md5;
    else if (contentMd5 == "upper")
        contentMd5 = md5.toUpper();
    const Fetched reply = postUpload(body, contentMd5, method, key, date);
    QCOMPARE(reply.status, status);

    const QJsonArray uploads = m_server->uploads();
    // Only an accepted upload is kept, so a refused one leaves the list empty.
    QCOMPARE(uploads.size(), status == 200 ? 1 : 0);
    if (status == 200)
        QCOMPARE(uploads.at(0).toObject().value(QStringLiteral("body")).toString().toUtf8(), body);
    // The request log has every attempt, refused or not.
    QCOMPARE(m_server->requests().last().toObject().value(QStringLiteral("path")).toString(),
             QStringLiteral("/haloscape/dataUpload"));
}

// Signs a POST as the service checks it. The strings POST, the Content-MD5, the content type, the
// fixed date, the signature method and the key are joined by newlines, hashed with SHA-1 and sent
// in hex as Authorization. The Date header carries date, which may differ from the one signed.
Fetched TestContentd::postUpload(const QByteArray &body, QByteArray contentMd5, const QByteArray &method,
                                 const QByteArray &key, const QByteArray &date)
{
    // An empty contentMd5 becomes the body's lower-case hex MD5, since the record tests pass none.
    if (contentMd5.isEmpty())
        contentMd5 = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    const QByteArray toSign =
        "POST\n" + contentMd5 + "\napplication/json\n" + "2026-01-02 03:04:05" + "\n" + method + "\n" + key;
    QNetworkRequest r = request(QStringLiteral("/haloscape/dataUpload"));
    r.setRawHeader("cms-signature", method);
    r.setRawHeader("Date", date);
    r.setRawHeader("Content-MD5", contentMd5);
    r.setRawHeader("Content-Type", "application/json");
    r.setRawHeader("Authorization", QCryptographicHash::hash(toSign, QCryptographicHash::Sha1).toHex());
    return fetch(m_manager, r, "POST", body);
}

// A record the program sends again (its first upload arrived, but the
// answer did not) is one record to the service: counted by its msgId.
void TestContentd::repeatedRecordsCountOnce()
{
    QVERIFY(m_server->clearUploads());
    const QByteArray key = "zentra2019qx7w";
    const QByteArray date = "2026-01-02 03:04:05";
    // The first body hides }] inside a string, and the second nests a msgId in uploadContent that
    // is not the record's own. The third repeats m1, and the fourth is an object, not an array.
    // Top-level msgIds alone give m1, m2 and m3, while m2 in the second body and m1 in the third
    // are the 2 repeats.
    const QList<QByteArray> bodies{
        R"([{"msgId":"m1","uploadContent":{"a":[1,{"b":"}]"}]}},{"msgId":"m2"}])",
        R"([{"uploadContent":{"msgId":"not the record's"},"msgId":"m2"},{"msgId":"m3","x":null}])",
        R"([{"msgId":"m1","eventTime":"2026-01-02 03:04:05.678"}])",
        R"({"msgId":"not an array"})",
    };
    // Every body, the non-array one too, must be accepted with 200.
    for (const QByteArray &body : bodies)
        QCOMPARE(postUpload(body, QByteArray(), "sha1", key, date).status, 200);
    const QJsonObject records = m_server->records();
    QCOMPARE(records.value(QStringLiteral("distinct")).toInt(), 3);
    QCOMPARE(records.value(QStringLiteral("repeated")).toInt(), 2);
    QCOMPARE(records.value(QStringLiteral("msgIds")).toVariant().toStringList(),
             (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")}));
    // Every accepted upload is still listed as it came.
    QCOMPARE(m_server->uploads().size(), bodies.size());
    // Clearing uploads resets the record counts as well.
    QVERIFY(m_server->clearUploads());
    QCOMPARE(m_server->records().value(QStringLiteral("distinct")).toInt(), 0);
}

// A service killed and started again (as a soak does) goes on counting from
// its file: a record sent before and again after counts once.
void TestContentd::recordCountOutlivesARestart()
{
    const QString file = m_outside.filePath(QStringLiteral("records.txt"));
    const QByteArray key = "zentra2019qx7w";
    const QByteArray date = "2026-01-02 03:04:05";
    // The shared service is parked in m_restartable, which was empty. A private one with a records
    // file takes m_server, so postUpload and records() reach it.
    std::swap(m_server, m_restartable);
    m_server = std::make_unique<ContentServer>(m_root, QStringList{QStringLiteral("--records-file"), file});
    QVERIFY(m_server->isRunning());
    QCOMPARE(postUpload(R"([{"msgId":"a1"},{"msgId":"a2"}])", QByteArray(), "sha1", key, date).status, 200);
    const qint64 pid = m_server->processId();
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGKILL);
    // Same file, so the count goes on: a2 repeats across the restart, leaving a1, a2 and a3
    // distinct with one repeat.
    m_server = std::make_unique<ContentServer>(m_root, QStringList{QStringLiteral("--records-file"), file});
    QVERIFY(m_server->isRunning());
    QCOMPARE(postUpload(R"([{"msgId":"a2"},{"msgId":"a3"}])", QByteArray(), "sha1", key, date).status, 200);
    const QJsonObject records = m_server->records();
    QCOMPARE(records.value(QStringLiteral("distinct")).toInt(), 3);
    QCOMPARE(records.value(QStringLiteral("repeated")).toInt(), 1);
    QCOMPARE(records.value(QStringLiteral("msgIds")).toVariant().toStringList(),
             (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}));
    // The private service is stopped and the shared one put back before cleanup runs against
    // m_server.
    m_server.reset();
    std::swap(m_server, m_restartable);
}

void TestContentd::releaseOfferedToOlderVersions_data()
{
    QTest::addColumn<QByteArray>("staged");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("offered");

    const QByteArray release = R"({"has_update":true,"package_version":"1.10.0.0","package_md5":"x"})";
    QTest::newRow("older") << release << QByteArray("?app_id=a&version=1.9.0.0") << true;
    QTest::newRow("shorter is older") << release << QByteArray("?version=1.10") << true;
    QTest::newRow("same") << release << QByteArray("?version=1.10.0.0") << false;
    QTest::newRow("newer") << release << QByteArray("?version=1.10.0.1") << false;
    QTest::newRow("no version asked") << release << QByteArray("?app_id=a") << true;
    QTest::newRow("no version offered") << QByteArray(R"({"has_update":true})") << QByteArray("?version=9") << true;
    QTest::newRow("nothing offered") << QByteArray(R"({"has_update":false})") << QByteArray("?version=0.1") << false;
}

void TestContentd::releaseOfferedToOlderVersions()
{
    QFETCH(QByteArray, staged);
    QFETCH(QByteArray, query);
    QFETCH(bool, offered);

    // The staged release is written under api in the root and asked for through the release
    // endpoint. When offered, the body is the staged file byte for byte; otherwise it is the fixed
    // has_update false answer.
    QVERIFY(writeFile(m_root + QStringLiteral("/api/getLatestRelease.json"), staged));
    const Fetched reply =
        fetch(m_manager, request(QStringLiteral("/mock/956/api/getLatestRelease") + QString::fromLatin1(query)));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, offered ? staged : QByteArray(R"({"has_update":false})"));
}

// times=2 limits the stored fault to the next two requests for that path; the third gets the plain
// file.
void TestContentd::pathFaultTimes()
{
    QVERIFY(m_server->setFault(QStringLiteral("/a.bin"), {{"status", 503}, {"times", 2}}));
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/b.bin"))).status, 200); // other paths untouched
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"))).status, 503);
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"))).status, 503);
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"))).status, 200);

    // Body faults work per path too.
    QVERIFY(m_server->setFault(QStringLiteral("/a.bin"), {{"ignore_range", true}, {"times", 1}}));
    // ignore_range with times=1 makes the first ranged request 200 and the next one 206 again.
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"), "bytes=0-0")).status, 200);
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"), "bytes=0-0")).status, 206);
}

// A path fault set without times stays in force until clearFaults.
void TestContentd::pathFaultUntilCleared()
{
    QVERIFY(m_server->setFault(QStringLiteral("/a.bin"), {{"status", 500}}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"))).status, 500);
    QVERIFY(m_server->clearFaults());
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"))).status, 200);
}

// A query switch wins over the stored path fault: status=0 turns it off for that request, and
// status=502 replaces the 500.
void TestContentd::queryOverridesPathFault()
{
    QVERIFY(m_server->setFault(QStringLiteral("/a.bin"), {{"status", 500}}));
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin?status=0"))).status, 200);
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin?status=502"))).status, 502);
}

// setFault is refused for an unknown switch and for a path without a leading slash. It returns
// false, and its warning with 400 is declared expected beforehand. The plain fetch afterwards
// shows no fault was left behind.
void TestContentd::badControlRequestRefused()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setFault: 400")));
    QVERIFY(!m_server->setFault(QStringLiteral("/a.bin"), {{"no_such_switch", 1}}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setFault: 400")));
    QVERIFY(!m_server->setFault(QStringLiteral("no-slash"), {{"status", 500}}));
    QCOMPARE(fetch(m_manager, request(QStringLiteral("/a.bin"))).status, 200);
}

void TestContentd::manyConnectionsAtOnce()
{
    // Twenty requests held open by the service at once, on as many
    // connections; one more must still be answered while they wait.
    constexpr int Held = 20;
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    std::vector<QNetworkReply *> held;
    for (int i = 0; i < Held; ++i) {
        // A new manager for every five requests, because a QNetworkAccessManager opens at most six
        // connections to one host and queues the rest; four managers give twenty separate
        // connections.
        if (i % 5 == 0)
            managers.push_back(std::make_unique<QNetworkAccessManager>());
        // stall_after=10 with the default long stall holds each reply open after 10 bytes, and n
        // gives each request its own query.
        held.push_back(managers.back()->get(request(QStringLiteral("/a.bin?stall_after=10&n=%1").arg(i))));
    }
    // Waiting for Held log entries shows all twenty reached the service before the extra request
    // goes out.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), Held, ReplyTimeoutMs);
    const Fetched extra = fetch(m_manager, request(QStringLiteral("/a.bin")));
    QCOMPARE(extra.body, m_data);
    for (QNetworkReply *reply : held) {
        QVERIFY(!reply->isFinished());
        reply->abort();
        reply->deleteLater();
    }
}

// Runs the service binary directly with port 0, and reads the first line it prints on standard
// output as the port it bound. Standard error is forwarded so its messages show in the test
// output.
void TestContentd::stopsOnSigterm()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(binDir() + QStringLiteral("/haloscape-contentd"),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--root"), m_root});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), ReplyTimeoutMs);
    const int port = process.readLine().trimmed().toInt();
    QVERIFY(port > 0);

    // A stalled transfer must not keep it from stopping.
    QNetworkReply *reply =
        m_manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/a.bin?stall_after=1").arg(port))));
    QSignalSpy bodyStarted(reply, &QIODevice::readyRead);
    QVERIFY(bodyStarted.wait(ReplyTimeoutMs));
    // terminate() sends SIGTERM. The process must end within 10 s with a normal exit and code 0,
    // while the stalled reply is still open.
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    reply->abort();
    reply->deleteLater();
}

// A QCoreApplication main, enough for sockets and QNetworkAccessManager without a GUI.
QTEST_GUILESS_MAIN(TestContentd)
#include "tst_contentd.moc"
