/*
 * Tests the update service client against a local content server that serves reply files from a
 * temporary folder, records every request it gets and can inject faults per path. initTestCase
 * starts that server once and installs a dialog answer hook that counts dialogs, records their
 * texts and returns a preset answer. init gives each test fresh settings that point at the server,
 * resets the data center and the shared retry counters, and writes default replies. Each test
 * drives requests through ApplicationInfo, waits on signal spies, then counts the server's logged
 * requests per path. cleanup clears faults and the request log so counts never carry over between
 * tests.
 */
#include "contentserver.h"
#include "fixturefiles.h"
#include "testenv.h"

#include "config/settingconfig.h"
#include "report/reporter.h"
#include "ui/dlgyesno.h"
#include "update/applicationinfo.h"
#include "update/datacenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {
// Upper bound for each QTRY wait; a passing check returns as soon as its condition holds, so this
// only limits how long a failing test takes.
constexpr int WaitMs = 30000;
// Server paths that count() matches exactly; the reply files written under api/ share the last
// segment of each path.
const QString ReleasePath = QStringLiteral("/mock/956/api/getLatestRelease");
const QString ResourcePath = QStringLiteral("/cls/backyard/api/getResource");
} // namespace

// The service client against the local content service: replies, retries,
// the retry dialog after time-outs, and the order of the query.
class TestApplicationInfo final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queryOrder_data();
    void queryOrder();
    void goodReplies();
    void releaseReplyChangesBetweenRequests();
    void notJson_data();
    void notJson();
    void failureRetriesThenGivesUp_data();
    void failureRetriesThenGivesUp();
    void connectionErrorGoesOnToResources();
    void timeoutAfterLastRetry_data();
    void timeoutAfterLastRetry();
    void retryCountersSharedAndKeptOnSuccess();
    void errorLogReachesTheLogService();

private:
    // Replaces a reply file in the served folder, so the next request sees the new body without
    // restarting the server.
    void writeReply(const QString &name, const QByteArray &body)
    {
        QVERIFY(writeFile(m_root.filePath(QStringLiteral("api/") + name), body));
    }
    // Counts logged requests whose path equals the argument; the query is logged separately, so
    // different queries on one path still count together.
    int count(const QString &path)
    {
        int n = 0;
        for (const QJsonValue &request : m_server->requests())
            n += request.toObject().value(QLatin1String("path")).toString() == path;
        return n;
    }

    // Document root of the server, which lives for the whole test case because the server is
    // created once in initTestCase.
    QTemporaryDir m_root;
    std::unique_ptr<ContentServer> m_server;
    std::unique_ptr<TestEnv> m_env;
    // Filled by the answer hook: the number of dialogs, one "title|text|button" entry each, and
    // the value the hook returns (0 declines, 1 retries in the time-out rows).
    int m_dialogs = 0;
    QStringList m_dialogTexts;
    int m_answer = 0;
};

void TestApplicationInfo::initTestCase()
{
    m_server = std::make_unique<ContentServer>(m_root.path());
    QVERIFY(m_server->isRunning());
    // Every dialog is answered through this hook, which returns at once, so a test never waits for
    // a person.
    DlgYesNo::setAnswerProvider([this](DlgYesNo &dialog) {
        ++m_dialogs;
        m_dialogTexts << dialog.title() + QLatin1Char('|') + dialog.text() + QLatin1Char('|') +
                             dialog.okButton()->text();
        return m_answer;
    });
}

void TestApplicationInfo::init()
{
    m_env = std::make_unique<TestEnv>();
    SettingConfig *config = SettingConfig::instance();
    config->setCacheDir(m_env->path(QStringLiteral("cache")));
    // All three service URLs point at the local server, so no request leaves the machine.
    config->setValue(Settings::ReleaseUrl, m_server->url(ReleasePath));
    config->setValue(Settings::ResourceUrl, m_server->url(ResourcePath));
    config->setValue(Settings::LogUrl, m_server->url(QStringLiteral("/haloscape/dataUpload")));
    // Both the data center and the retry counters outlive client objects; without these resets a
    // previous test's counters would shorten the next test's retries.
    DataCenter::resetForTests();
    ApplicationInfo::resetRetryCounts();
    // Defaults: no program update, and an empty catalogue with retcode 0.
    writeReply(QStringLiteral("getLatestRelease.json"), R"({"has_update":false})");
    writeReply(QStringLiteral("getResource.json"), R"({"retcode":0,"data":{}})");
    m_dialogs = 0;
    m_dialogTexts.clear();
    m_answer = 0;
}

void TestApplicationInfo::cleanup()
{
    // Faults must not outlive a test: a leftover delay or status would break every later request
    // to that path.
    QVERIFY(m_server->clearFaults());
    QVERIFY(m_server->clearRequests());
    DataCenter::resetForTests();
    m_env.reset();
}

void TestApplicationInfo::queryOrder_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    // The client writes exactly these three parameters in this fixed order; the comparison is on
    // the string, so any reordering fails.
    const QString query = QStringLiteral("?app_id=5f3a9c1e7b2d4a6081c3e9f4&is_preview=true&version=1.1.0.0");
    QTest::newRow("https") << "https://api.example.com/cls/backyard/api/getResource"
                           << "https://api.example.com/cls/backyard/api/getResource" + query;
    QTest::newRow("http with port") << "http://127.0.0.1:8/mock/956/api/getLatestRelease"
                                    << "http://127.0.0.1:8/mock/956/api/getLatestRelease" + query;
    // A query already on the base is dropped, not merged: version=9 and x=1 both disappear.
    QTest::newRow("own query replaced") << "http://h/p?version=9&x=1"
                                        << "http://h/p" + query;
}

void TestApplicationInfo::queryOrder()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(ApplicationInfo::requestUrl(base).toString(), expected);

    // What the service receives.
    ApplicationInfo info;
    QSignalSpy reply(&info, &ApplicationInfo::resourceInfoReply);
    info.requestResourceInfo();
    QTRY_COMPARE_WITH_TIMEOUT(reply.count(), 1, WaitMs);
    // The server logs the query as an object, so this check is order-free and only confirms the
    // values and the JSON content type.
    const QJsonObject request = m_server->requests().last().toObject();
    QCOMPARE(request.value("path").toString(), ResourcePath);
    QCOMPARE(request.value("query").toObject(),
             (QJsonObject{{"app_id", "5f3a9c1e7b2d4a6081c3e9f4"}, {"is_preview", "true"}, {"version", "1.1.0.0"}}));
    QCOMPARE(request.value("headers").toObject().value("content-type").toString(), QStringLiteral("application/json"));
}

void TestApplicationInfo::goodReplies()
{
    writeReply(QStringLiteral("getLatestRelease.json"), R"({"has_update":true,"package_version":"2.0"})");
    ApplicationInfo info;
    QSignalSpy program(&info, &ApplicationInfo::programVerInfoReply);
    QSignalSpy relayed(DataCenter::instance(), &DataCenter::programInfoUpdate);
    QSignalSpy resource(&info, &ApplicationInfo::resourceInfoReply);
    QSignalSpy failed(&info, &ApplicationInfo::resourceInfoQueryErr);

    info.requestProgramVerInfo();
    // Waiting on the data center's signal shows the client hands the reply on; the client's own
    // signal has fired by then too.
    QTRY_COMPARE_WITH_TIMEOUT(relayed.count(), 1, WaitMs);
    QCOMPARE(program.count(), 1);
    QCOMPARE(program.first().first().value<QJsonDocument>().object().value("package_version").toString(),
             QStringLiteral("2.0"));
    // The resource request is the main window's business after a good reply.
    QCOMPARE(count(ResourcePath), 0);

    // First start: no model.dd, so the data center adopts the reply as it is.
    QSignalSpy compared(DataCenter::instance(), &DataCenter::resInfoUpdate);
    info.requestResourceInfo();
    QTRY_COMPARE_WITH_TIMEOUT(resource.count(), 1, WaitMs);
    // The reply is adopted: the data is valid and model.dd exists, while resInfoUpdate stays
    // silent because there was no local copy to compare against.
    QVERIFY(DataCenter::instance()->isLocalDataValid());
    QVERIFY(QFile::exists(DataCenter::instance()->modelFilePath()));
    QCOMPARE(compared.count(), 0);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(m_dialogs, 0);
}

void TestApplicationInfo::releaseReplyChangesBetweenRequests()
{
    ApplicationInfo info;
    QSignalSpy program(&info, &ApplicationInfo::programVerInfoReply);
    info.requestProgramVerInfo();
    QTRY_COMPARE_WITH_TIMEOUT(program.count(), 1, WaitMs);
    // Rewriting the file between requests shows neither the server nor the client reuses the first
    // reply.
    writeReply(QStringLiteral("getLatestRelease.json"), R"({"has_update":true})");
    info.requestProgramVerInfo();
    QTRY_COMPARE_WITH_TIMEOUT(program.count(), 2, WaitMs);
    QCOMPARE(program.at(0).first().value<QJsonDocument>().object().value("has_update").toBool(), false);
    QCOMPARE(program.at(1).first().value<QJsonDocument>().object().value("has_update").toBool(), true);
}

void TestApplicationInfo::notJson_data()
{
    QTest::addColumn<bool>("program");
    QTest::newRow("release reply") << true;
    QTest::newRow("resource reply") << false;
}

void TestApplicationInfo::notJson()
{
    QFETCH(bool, program);
    // A non-JSON body with status 200: the request itself succeeded.
    writeReply(program ? QStringLiteral("getLatestRelease.json") : QStringLiteral("getResource.json"), "<html>busy");
    ApplicationInfo info;
    QSignalSpy programReply(&info, &ApplicationInfo::programVerInfoReply);
    QSignalSpy resource(&info, &ApplicationInfo::resourceInfoReply);
    QSignalSpy failed(&info, &ApplicationInfo::resourceInfoQueryErr);
    // The expected warning carries the body and the status in brackets, escaped for the regex.
    const QString message = program ? QStringLiteral("程序更新请求返回数据格式异常:<html>busy\\[200\\]")
                                    : QStringLiteral("资源更新请求返回数据格式异常:<html>busy\\[200\\]");
    // QTest fails if an ignored message never arrives, so this also proves the warning is logged
    // exactly once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
    if (program) {
        // The resource check goes on without release information.
        info.requestProgramVerInfo();
        // A bad release reply still leads to one resource request, whose reply arrives; the
        // program signal never fires.
        QTRY_COMPARE_WITH_TIMEOUT(resource.count(), 1, WaitMs);
        QCOMPARE(programReply.count(), 0);
    } else {
        info.requestResourceInfo();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, WaitMs);
        QCOMPARE(resource.count(), 0);
    }
    // A reply that came is no failure: no retry.
    QCOMPARE(count(program ? ReleasePath : ResourcePath), 1);
    // Retry counters stay at zero because the reply was received.
    QCOMPARE(ApplicationInfo::programRetryCount() + ApplicationInfo::resourceRetryCount(), 0);
}

void TestApplicationInfo::failureRetriesThenGivesUp_data()
{
    QTest::addColumn<bool>("program");
    QTest::newRow("release 404") << true;
    QTest::newRow("resource 404") << false;
}

void TestApplicationInfo::failureRetriesThenGivesUp()
{
    QFETCH(bool, program);
    const QString path = program ? ReleasePath : ResourcePath;
    // Removing the reply file makes the server answer 404 on that path.
    QVERIFY(QFile::remove(m_root.filePath(program ? QStringLiteral("api/getLatestRelease.json")
                                                  : QStringLiteral("api/getResource.json"))));
    // Even a user-started check gets no dialog for a 404.
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, true);
    ApplicationInfo info;
    QSignalSpy resource(&info, &ApplicationInfo::resourceInfoReply);
    QSignalSpy failed(&info, &ApplicationInfo::resourceInfoQueryErr);
    // Only the give-up is logged, with Qt's text for the reply and its status.
    const QString message = program ? QStringLiteral("程序更新请求失败:.*[Nn]ot [Ff]ound.*\\[404\\]")
                                    : QStringLiteral("资源更新请求失败:.*[Nn]ot [Ff]ound.*\\[404\\]");
    if (program) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
        info.requestProgramVerInfo();
        QTRY_COMPARE_WITH_TIMEOUT(resource.count(), 1, WaitMs);
    } else {
        // The resource handler logs every failure, retries included.
        for (int i = 0; i < 6; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
        info.requestResourceInfo();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, WaitMs);
    }
    // Six requests in total: the first attempt plus five retries, after which the counters return
    // to zero.
    QCOMPARE(count(path), 6);
    // No dialog: the dialog is for time-outs only.
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(ApplicationInfo::programRetryCount(), 0);
    QCOMPARE(ApplicationInfo::resourceRetryCount(), 0);
}

void TestApplicationInfo::connectionErrorGoesOnToResources()
{
    // Nothing listens on port 1: every attempt fails with status 0.
    SettingConfig::instance()->setValue(Settings::ReleaseUrl, QStringLiteral("http://127.0.0.1:1") + ReleasePath);
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, true);
    ApplicationInfo info;
    QSignalSpy resource(&info, &ApplicationInfo::resourceInfoReply);
    // Status 0 appears in brackets when no HTTP reply came at all.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("程序更新请求失败:.*\\[0\\]")));
    info.requestProgramVerInfo();
    QTRY_COMPARE_WITH_TIMEOUT(resource.count(), 1, WaitMs);
    QCOMPARE(m_dialogs, 0);
}

void TestApplicationInfo::timeoutAfterLastRetry_data()
{
    QTest::addColumn<bool>("program");
    QTest::addColumn<bool>("userCheck");
    QTest::addColumn<int>("answer");
    // Worked rows: "release, user retries" makes six timed-out attempts, shows the dialog, and the
    // accepted answer starts one more request, hence 7; "release, timer check" gets no dialog and
    // goes on to one resource request.
    QTest::addColumn<int>("attempts");     // at the service, in the end
    QTest::addColumn<int>("resourceAsks"); // resource requests after a release give-up
    QTest::addColumn<int>("queryErrors");

    QTest::newRow("release, timer check") << true << false << 0 << 6 << 1 << 0;
    QTest::newRow("release, user declines") << true << true << 0 << 6 << 0 << 0;
    QTest::newRow("release, user retries") << true << true << 1 << 7 << 0 << 0;
    QTest::newRow("resource, timer check") << false << false << 0 << 6 << 0 << 1;
    QTest::newRow("resource, user declines") << false << true << 0 << 6 << 0 << 1;
    QTest::newRow("resource, user retries") << false << true << 1 << 7 << 0 << 1;
}

void TestApplicationInfo::timeoutAfterLastRetry()
{
    QFETCH(bool, program);
    QFETCH(bool, userCheck);
    QFETCH(int, answer);
    QFETCH(int, attempts);
    QFETCH(int, resourceAsks);
    QFETCH(int, queryErrors);
    const QString path = program ? ReleasePath : ResourcePath;
    // A server that never answers within the test.
    QVERIFY(m_server->setFault(path, {{"delay_ms", 60000}}));
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, userCheck);
    m_answer = answer;

    ApplicationInfo info;
    // A short time-out keeps six back-to-back attempts to about a second.
    info.setRequestTimeout(200);
    QSignalSpy failed(&info, &ApplicationInfo::resourceInfoQueryErr);
    QSignalSpy resource(&info, &ApplicationInfo::resourceInfoReply);
    const QString message = program ? QStringLiteral("程序更新请求失败:请求超时\\[638\\]")
                                    : QStringLiteral("资源更新请求失败:请求超时\\[638\\]");
    // The release path logs only the give-up, the resource path logs each of its six time-outs.
    for (int i = 0; i < (program ? 1 : 6); ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
    if (program)
        info.requestProgramVerInfo();
    else
        info.requestResourceInfo();

    // Six attempts back to back, then the give-up.
    QTRY_COMPARE_WITH_TIMEOUT(count(path), attempts, WaitMs);
    // Each row waits for its own end state: a query error for resources, the follow-up resource
    // request for a timer-started release check, the dialog for a user-started one.
    if (!program)
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), queryErrors, WaitMs);
    else if (!userCheck)
        QTRY_COMPARE_WITH_TIMEOUT(resource.count(), resourceAsks, WaitMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs, 1, WaitMs);
    QCOMPARE(m_dialogs, userCheck ? 1 : 0);
    if (userCheck) {
        const QString text = program ? QStringLiteral("程序更新请求超时，请检查网络后重试")
                                     : QStringLiteral("资源更新请求超时，请检查网络后重试");
        // Entry format from the answer hook: title, text and button text joined by '|'.
        QCOMPARE(m_dialogTexts.first(), QStringLiteral("提示|") + text + QStringLiteral("|重试"));
    }
    QCOMPARE(failed.count(), queryErrors);
    // Subtracting the resource path's own attempts leaves the resource requests made after a
    // release give-up; for "resource, user retries" that is 7 - 7 = 0.
    QCOMPARE(count(ResourcePath) - (program ? 0 : attempts), resourceAsks);
    // Stop the retry that an accepted dialog started before it times out.
    QVERIFY(m_server->clearFaults());
}

void TestApplicationInfo::retryCountersSharedAndKeptOnSuccess()
{
    // Two failures, then a good reply: the counter stays at 2.
    QVERIFY(m_server->setFault(ReleasePath, {{"status", 503}, {"times", 2}}));
    {
        ApplicationInfo info;
        QSignalSpy program(&info, &ApplicationInfo::programVerInfoReply);
        info.requestProgramVerInfo();
        QTRY_COMPARE_WITH_TIMEOUT(program.count(), 1, WaitMs);
    }
    // The counter is static: it keeps 2 after the first client object is destroyed at the closing
    // brace.
    QCOMPARE(ApplicationInfo::programRetryCount(), 2);

    // Another client object shares it: three more retries, then the give-up
    // after four attempts.
    QVERIFY(m_server->clearRequests());
    // Without "times" every request to the path fails.
    QVERIFY(m_server->setFault(ReleasePath, {{"status", 503}}));
    ApplicationInfo other;
    QSignalSpy resource(&other, &ApplicationInfo::resourceInfoReply);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("程序更新请求失败:.*\\[503\\]")));
    other.requestProgramVerInfo();
    QTRY_COMPARE_WITH_TIMEOUT(resource.count(), 1, WaitMs);
    // Four attempts are the first plus three retries; with 2 retries already counted, 2 + 3 = 5,
    // the same limit that gives six attempts from zero.
    QCOMPARE(count(ReleasePath), 4);
    // The give-up resets the shared counter.
    QCOMPARE(ApplicationInfo::programRetryCount(), 0);
}

void TestApplicationInfo::errorLogReachesTheLogService()
{
    // A 404 of the release request: the give-up goes to the log service as
    // an error record, accepted there only with a good signature.
    QVERIFY(QFile::remove(m_root.filePath(QStringLiteral("api/getLatestRelease.json"))));
    // Clears the upload log so the single expected upload can be checked by position.
    QVERIFY(m_server->clearUploads());
    ApplicationInfo info;
    QSignalSpy resource(&info, &ApplicationInfo::resourceInfoReply);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("程序更新请求失败")));
    info.requestProgramVerInfo();
    QTRY_COMPARE_WITH_TIMEOUT(resource.count(), 1, WaitMs);
    // The upload is sent separately from the reply handling, so it gets its own wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->uploads().size(), 1, WaitMs);

    const QJsonArray records =
        QJsonDocument::fromJson(m_server->uploads().first().toObject().value("body").toString().toUtf8()).array();
    QCOMPARE(records.size(), 1);
    const QJsonObject content = records.first().toObject().value("uploadContent").toObject();
    const QString message = content.value("message").toString();
    QVERIFY2(
        QRegularExpression(QStringLiteral("^程序更新请求失败:.*[Nn]ot [Ff]ound.*\\[404\\]$")).match(message).hasMatch(),
        qPrintable(message));
    QCOMPARE(content.value("logType").toString(), Reporter::levelName(Reporter::Error));
    // A fixed error code that every release give-up record carries.
    QCOMPARE(content.value("error_code").toInt(), -1001);
    QVERIFY2(content.value("stackTrace").toString().startsWith(QStringLiteral("..\\src\\update\\applicationInfo:")),
             qPrintable(content.value("stackTrace").toString()));
    // Only the give-up is logged for the release request.
    int uploadsTried = 0;
    // Counts upload attempts in the request log, including any the log service turned away, so a
    // second upload would show here.
    for (const QJsonValue &request : m_server->requests())
        uploadsTried += request.toObject().value("path").toString() == QLatin1String("/haloscape/dataUpload");
    QCOMPARE(uploadsTried, 1);
}

QTEST_MAIN(TestApplicationInfo)
#include "tst_applicationinfo.moc"
