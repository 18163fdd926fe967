/*
 * Drives HttpRequestApi against a local ContentServer that serves files from a temporary
 * directory, and checks what reaches each RequestCallback: the replied flag, the body, the error
 * text and the status. Each test creates its own HttpRequestApi and a Recorder whose callbacks
 * append to one list. It then waits on that list's size with QTRY_COMPARE, so callbacks must
 * arrive through the event loop. Query parameters on the URL ask the server for delays, statuses
 * or redirects, and the server's request log shows what was actually sent. cleanup resets the
 * server's faults and log after every test, so log counts in each test see only its own requests.
 */
#include "contentserver.h"
#include "fixturefiles.h"
#include "testenv.h"
#include "net/httprequestapi.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Upper bound for each wait on a callback; passing tests finish well before it, so it only matters
// when a callback never comes.
constexpr int ReplyTimeoutMs = 30000;

// One callback invocation's four arguments, kept in the order RequestCallback passes them.
struct Outcome
{
    bool replied = false;
    QByteArray body;
    QString errorText;
    int status = -1;
};

// Collects every call of the callbacks it hands out, tagged by name.
class Recorder
{
public:
    // Each returned callback captures this, so the Recorder must outlive every request it is
    // handed; the name tells which request's callback ran when several share the list.
    RequestCallback callback(const QString &name)
    {
        return [this, name](bool replied, QByteArray body, QString errorText, int status) {
            calls.append({name, {replied, body, errorText, status}});
        };
    }
    // Filled in arrival order, so tests read calls.at(0), at(1) and so on as the first, second and
    // later callbacks.
    QList<QPair<QString, Outcome>> calls;
};

// Qt's own error text for a GET of url, to compare with what the helper passes on.
QString qtErrorString(const QString &url)
{
    // Sends the same GET through a separate manager so the expected text comes from Qt itself
    // rather than a literal; this adds one request to the server's log, which delivers counts.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(ReplyTimeoutMs);
    const QString text = reply->errorString();
    delete reply;
    return text;
}

} // namespace

class TestHttpRequestApi final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void delivers_data();
    void delivers();
    void connectionRefused();
    void timeout();
    void lateReplyIsDropped();
    void timedOutRequestsFreeTheirConnections();
    void rawHeadersStayForLaterCalls();
    void postSendsBody();
    void callbackMaySendNextRequest();
    void destroyedWithRequestInFlight();

private:
    // Holds the served fixture files; the server is created once and shared by every test.
    QTemporaryDir m_root;
    std::unique_ptr<ContentServer> m_server;
};

void TestHttpRequestApi::initTestCase()
{
    // a.txt feeds the 200 rows, empty.json the empty-body row, and b.txt's distinct content lets
    // lateReplyIsDropped tell two replies apart.
    QVERIFY(writeFile(m_root.filePath(QStringLiteral("a.txt")), "hello"));
    QVERIFY(writeFile(m_root.filePath(QStringLiteral("empty.json")), {}));
    QVERIFY(writeFile(m_root.filePath(QStringLiteral("b.txt")), "second file"));
    m_server = std::make_unique<ContentServer>(m_root.path());
    QVERIFY(m_server->isRunning());
}

void TestHttpRequestApi::cleanup()
{
    QVERIFY(m_server->clearFaults());
    QVERIFY(m_server->clearRequests());
}

// qtError marks rows where Qt reports a network error; for those the expected error text is
// fetched from Qt and the expected body is empty.
void TestHttpRequestApi::delivers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("qtError");

    QTest::newRow("200 with body") << QStringLiteral("/a.txt") << 200 << QByteArray("hello") << false;
    QTest::newRow("200 empty") << QStringLiteral("/empty.json") << 200 << QByteArray() << false;
    // A redirect is not followed; its status and body come through as they are.
    QTest::newRow("302 not followed") << QStringLiteral("/a.txt?redirect=1") << 302 << QByteArray("redirect\n")
                                      << false;
    // status=302 makes the server answer with that status and its fault body; with no Location
    // header it still arrives as a plain 302 reply.
    QTest::newRow("3xx without Location")
        << QStringLiteral("/a.txt?status=302") << 302 << QByteArray("fault: status 302\n") << false;
    // The server sends a body with these; a failed reply's body is not read.
    QTest::newRow("404") << QStringLiteral("/missing.txt") << 404 << QByteArray() << true;
    QTest::newRow("503") << QStringLiteral("/a.txt?status=503") << 503 << QByteArray() << true;
}

void TestHttpRequestApi::delivers()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, qtError);

    HttpRequestApi api;
    Recorder recorder;
    api.get(m_server->url(path), recorder.callback(QStringLiteral("a")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, ReplyTimeoutMs);
    const Outcome outcome = recorder.calls.at(0).second;
    QVERIFY(outcome.replied);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.body, body);
    // Successful and 3xx rows must carry an empty error string; error rows must carry exactly Qt's
    // text for the same URL.
    QCOMPARE(outcome.errorText, qtError ? qtErrorString(m_server->url(path)) : QString());
    if (qtError)
        QVERIFY(!outcome.errorText.isEmpty());
    // 50 ms gives a second callback, for example from a followed redirect, time to show up.
    QTest::qWait(50); // nothing more comes, the redirect included
    QCOMPARE(recorder.calls.size(), 1);
    // For error rows qtErrorString sent its own GET, so the 404 and 503 rows expect 2 logged
    // requests and the others 1.
    QCOMPARE(m_server->requests().size(), qtError ? 2 : 1); // + the comparison request
}

void TestHttpRequestApi::connectionRefused()
{
    // A port that was just free and is closed again.
    QTcpServer probe;
    // Listening on LocalHost picks a free port; closing it leaves a port nothing listens on, so
    // the connect is refused rather than left waiting.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/a.txt").arg(probe.serverPort());
    probe.close();

    HttpRequestApi api;
    Recorder recorder;
    api.get(url, recorder.callback(QStringLiteral("a")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, ReplyTimeoutMs);
    const Outcome outcome = recorder.calls.at(0).second;
    QVERIFY(outcome.replied);
    // A refused connection still counts as replied, with status 0 because no HTTP status line
    // arrived.
    QCOMPARE(outcome.status, 0);
    QVERIFY(outcome.body.isEmpty());
    QCOMPARE(outcome.errorText, qtErrorString(url));
    QVERIFY(!outcome.errorText.isEmpty());
}

void TestHttpRequestApi::timeout()
{
    HttpRequestApi api;
    // 100 ms against a server delay of 20000 ms makes the helper's own timer fire long before the
    // reply.
    api.setTimeoutInterval(100);
    Recorder recorder;
    api.get(m_server->url(QStringLiteral("/a.txt?delay_ms=20000")), recorder.callback(QStringLiteral("a")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, ReplyTimeoutMs);
    const Outcome outcome = recorder.calls.at(0).second;
    QVERIFY(outcome.replied);
    QVERIFY(outcome.body.isEmpty());
    // The timeout text is the helper's own, not Qt's, so it is compared with a literal.
    QCOMPARE(outcome.errorText, QStringLiteral("请求超时"));
    QCOMPARE(outcome.status, HttpRequestApi::TimeoutStatus);
    // Pins the constant's value, which lateReplyIsDropped also compares as a plain number.
    QCOMPARE(HttpRequestApi::TimeoutStatus, 638);
}

void TestHttpRequestApi::lateReplyIsDropped()
{
    HttpRequestApi api;
    Recorder recorder;
    api.setTimeoutInterval(100);
    // A 1000 ms delay against a 100 ms timeout: the first callback reports the timeout status.
    api.get(m_server->url(QStringLiteral("/a.txt?delay_ms=1000")), recorder.callback(QStringLiteral("first")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, ReplyTimeoutMs);
    QCOMPARE(recorder.calls.at(0).second.status, 638);

    // The second request is answered after the first one's late reply would
    // have come: it gets its own body, not the abandoned request's.
    api.setTimeoutInterval(20000);
    // With a 2500 ms delay, the first request's 1000 ms reply has long arrived; if the abandoned
    // reply were delivered here, this callback would get "hello" instead of "second file".
    api.get(m_server->url(QStringLiteral("/b.txt?delay_ms=2500")), recorder.callback(QStringLiteral("second")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 2, ReplyTimeoutMs);
    QCOMPARE(recorder.calls.at(1).first, QStringLiteral("second"));
    QCOMPARE(recorder.calls.at(1).second.status, 200);
    QCOMPARE(recorder.calls.at(1).second.body, QByteArray("second file"));
}

void TestHttpRequestApi::timedOutRequestsFreeTheirConnections()
{
    // Qt opens at most six connections per server. Requests that time out
    // on a server that never answers must not keep them.
    HttpRequestApi api;
    Recorder recorder;
    api.setTimeoutInterval(100);
    // Eight timed-out requests, more than six connections, each with a distinct n; each waits for
    // its own timeout callback before the next is sent.
    for (int i = 0; i < 8; ++i) {
        api.get(m_server->url(QStringLiteral("/a.txt?delay_ms=60000&n=%1").arg(i)), recorder.callback(QString()));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), i + 1, ReplyTimeoutMs);
    }
    api.setTimeoutInterval(20000);
    // Succeeds only if the timed-out requests released their connections; otherwise it would queue
    // behind 60000 ms delays and hit the 20000 ms timeout.
    api.get(m_server->url(QStringLiteral("/a.txt")), recorder.callback(QStringLiteral("answered")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 9, ReplyTimeoutMs);
    QCOMPARE(recorder.calls.last().second.status, 200);
    QCOMPARE(recorder.calls.last().second.body, QByteArray("hello"));
}

void TestHttpRequestApi::rawHeadersStayForLaterCalls()
{
    HttpRequestApi api;
    Recorder recorder;
    // Headers set on the api apply to every later get and post, not only the next one.
    api.setRawHeader("X-App-Id", "haloscape-test");
    api.setRawHeader("Content-Type", "text/plain");
    api.get(m_server->url(QStringLiteral("/a.txt?n=1")), recorder.callback(QStringLiteral("a")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, ReplyTimeoutMs);
    // Added after the first call, so only the second and third logged requests may carry it, which
    // the loop checks with i > 0.
    api.setRawHeader("X-Second", "2");
    // A 404 reply, yet its headers are still logged like the others.
    api.get(m_server->url(QStringLiteral("/missing.txt")), recorder.callback(QStringLiteral("b")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 2, ReplyTimeoutMs);
    api.post(m_server->url(QStringLiteral("/echo")), "x", recorder.callback(QStringLiteral("c")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 3, ReplyTimeoutMs);

    const QJsonArray log = m_server->requests();
    QCOMPARE(log.size(), 3);
    const QStringList paths = {QStringLiteral("/a.txt"), QStringLiteral("/missing.txt"), QStringLiteral("/echo")};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject headers = log.at(i)[QStringLiteral("headers")].toObject();
        QCOMPARE(log.at(i)[QStringLiteral("path")].toString(), paths.at(i));
        QCOMPARE(headers[QStringLiteral("X-App-Id")].toString(), QStringLiteral("haloscape-test"));
        QCOMPARE(headers.contains(QStringLiteral("X-Second")), i > 0);
    }
    QVERIFY(log.at(1)[QStringLiteral("query")].toObject().isEmpty()); // the URL is replaced, not merged
}

void TestHttpRequestApi::postSendsBody()
{
    HttpRequestApi api;
    Recorder recorder;
    api.setRawHeader("Content-Type", "application/json");
    const QByteArray payload = R"({"event":"start","n":1})";
    // /echo answers with the posted body, so the reply body equals the payload.
    api.post(m_server->url(QStringLiteral("/echo")), payload, recorder.callback(QStringLiteral("a")));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, ReplyTimeoutMs);
    QCOMPARE(recorder.calls.at(0).second.status, 200);
    QCOMPARE(recorder.calls.at(0).second.body, payload);

    const QJsonArray log = m_server->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0)[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    QCOMPARE(log.at(0)[QStringLiteral("body")].toString(), QString::fromUtf8(payload));
    QCOMPARE(log.at(0)[QStringLiteral("headers")][QStringLiteral("Content-Type")].toString(),
             QStringLiteral("application/json"));
}

void TestHttpRequestApi::callbackMaySendNextRequest()
{
    // A retry sends the next request from inside the callback, replacing the
    // callback that is running; what it captured must live until it returns.
    struct Tracker
    {
        // The one Tracker lives behind a shared_ptr; its destructor sets *destroyed when the last
        // owner goes, which after tracker.reset is the stored callback.
        explicit Tracker(bool *destroyed)
            : destroyed(destroyed)
        {
        }
        Tracker(const Tracker &other) = default;
        ~Tracker() { *destroyed = true; }
        bool *destroyed;
    };
    HttpRequestApi api;
    bool originalDestroyed = false;
    bool capturesAliveAfterRetry = false;
    int calls = 0;
    auto tracker = std::make_shared<Tracker>(&originalDestroyed);
    const QString url = m_server->url(QStringLiteral("/missing.txt"));
    // Everything is captured by reference except tracker, whose shared_ptr copy ties the Tracker's
    // life to this lambda.
    RequestCallback retrying = [&, tracker](bool, QByteArray, QString, int) {
        ++calls;
        // Issues the retry while this callback is still executing.
        api.get(url, [&](bool, QByteArray, QString, int) { ++calls; });
        // Records whether the Tracker, and so this lambda's captures, survived the nested get.
        capturesAliveAfterRetry = !originalDestroyed;
    };
    // Drops the local owner, leaving the lambda's copy as the only one.
    tracker.reset();
    api.get(url, std::move(retrying));
    // Both the original and the retry callback run, each on the 404 of /missing.txt.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, ReplyTimeoutMs);
    QVERIFY(capturesAliveAfterRetry);
}

void TestHttpRequestApi::destroyedWithRequestInFlight()
{
    bool called = false;
    {
        HttpRequestApi api;
        api.get(m_server->url(QStringLiteral("/a.txt?delay_ms=300")),
                [&](bool, QByteArray, QString, int) { called = true; });
        // Waits until the server has logged the request, so the api is destroyed while the reply
        // is still held back by the 300 ms delay.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, ReplyTimeoutMs);
    }
    // 500 ms outlasts the 300 ms delay, so a callback surviving the api's destruction would have
    // run by now.
    QTest::qWait(500);
    QVERIFY(!called);
}

// A core application is enough here, since nothing in these tests needs widgets.
QTEST_GUILESS_MAIN(TestHttpRequestApi)
#include "tst_httprequestapi.moc"
