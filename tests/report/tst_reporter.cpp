/*
 * Tests the reporter that builds behaviour and error records, signs them and uploads them, against
 * a ContentServer started in a temporary folder. Each test points the log URL setting at that
 * server, at times with query options for a delay or a forced status, and reads back what the
 * server stored. Every Qt message passes through captureMessages, so a test can find the lines
 * naming a record by its msgId. initTestCase sends one record of each kind for the table-driven
 * field tests; init gives each test a fresh TestEnv and a cleared server, and cleanup flushes what
 * is in flight and resets the test-only settings.
 */
#include "contentserver.h"
#include "testenv.h"

#include "config/registrytool.h"
#include "config/settingconfig.h"
#include "report/recordspool.h"
#include "report/reporter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QGuiApplication>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using StringMap = QMap<QString, QString>;

namespace {

// Upper bound, in milliseconds, on every wait for an outcome and on each flush that is expected to
// finish.
constexpr int UploadWaitMs = 30000;
// Path on the server that takes uploads; pointAt joins it, with any query, to the server's URL.
const QString UploadPath = QStringLiteral("/haloscape/dataUpload");

// Every message the program logs while a test runs.
QStringList s_messages;
QtMessageHandler s_previousHandler = nullptr;

// Messages still go on to the handler that was there before, so they reach the console as well as
// s_messages, which init clears for each test.
void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    s_messages.append(message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

// The log lines that name a record.
QStringList linesAbout(const QString &msgId)
{
    // A plain substring match: any line counts, whatever its wording, as long as the msgId appears
    // in it.
    QStringList lines;
    for (const QString &line : qAsConst(s_messages)) {
        if (line.contains(msgId))
            lines.append(line);
    }
    return lines;
}

// The value at a "/"-separated path of a record ("uploadContent/logInfo/cBody").
QJsonValue at(const QJsonObject &record, const QString &path)
{
    // Each step reads one key of an object; a missing key or a value that is not an object leaves
    // an undefined value, so a wrong path compares unequal instead of failing here.
    QJsonValue value = record;
    for (const QString &part : path.split(QLatin1Char('/')))
        value = value.toObject().value(part);
    return value;
}

QStringList sortedKeys(const QJsonValue &object)
{
    // The tables hold expected names as an array of strings, records hold objects; both become one
    // sorted list, so key order never matters. Any other value gives an empty list.
    QStringList keys = object.isArray() ? object.toVariant().toStringList() : object.toObject().keys();
    keys.sort();
    return keys;
}

} // namespace

// Behaviour and error records as the log service (contentd) receives them:
// every field, the signature, the outcome of every upload in the log, and
// the records still open when the program leaves.
class TestReporter final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void behaviorFields_data();
    void behaviorFields();
    void behaviorMachineFields();
    void logFields_data();
    void logFields();
    void names_data();
    void names();
    void msgIdsDifferWithinOneSecond();
    void signatureHeaders();
    void signingKey_data();
    void signingKey();
    void concurrentRecordsKeepTheirOutcomes_data();
    void concurrentRecordsKeepTheirOutcomes();
    void timeOutIsTheRecordsOwnOutcome();
    void sentFromAnotherThread();
    void pendingRecordsAreSentByFlush();
    void nothingSentWithoutLogUrl();
    void pendingRecordsPastTheWaitAreLoggedUnsent();
    void recordsWaitWhileTheServiceIsDown_data();
    void recordsWaitWhileTheServiceIsDown();
    void recordSentTwiceCountsOnce();
    void spoolDropsTheOldestPastItsLimit();

private:
    void pointAt(const ContentServer &server, const QString &query = QString());
    // Waits for the record's outcome: (success, status).
    bool waitForOutcome(QSignalSpy &spy, const QString &msgId, bool &success, int &status);
    // The record contentd accepted with this msgId.
    QJsonObject uploadedRecord(ContentServer &server, const QString &msgId, QJsonObject *request = nullptr);

    // The folder the shared server runs in, kept for the whole run.
    QTemporaryDir m_root;
    std::unique_ptr<ContentServer> m_server;
    // Rebuilt in init and dropped in cleanup, so each test starts from its own settings.
    std::unique_ptr<TestEnv> m_env;
    // One record of each kind, sent once and read by the field tables.
    QJsonObject m_behavior;
    QJsonObject m_log;
    // Seconds taken just before the two shared records were made and just after both outcomes,
    // bracketing the times they carry.
    qint64 m_sentAfter = 0;
    qint64 m_sentBefore = 0;
};

void TestReporter::initTestCase()
{
    // Installed first, so the lines logged while the shared records are sent are captured too.
    s_previousHandler = qInstallMessageHandler(captureMessages);
    m_server = std::make_unique<ContentServer>(m_root.path());
    QVERIFY(m_server->isRunning());

    // One record of each kind for the field tables, sent with settings a
    // user might have.
    TestEnv env;
    // The TestEnv above is local to this function, so it ends before init builds the first test's
    // own; the settings below are what the two shared records carry.
    pointAt(*m_server);
    SettingConfig *config = SettingConfig::instance();
    config->setValue(Settings::ShowScreensType, 1);
    config->setValue(Settings::CurSelResType, 2);
    config->setValue(Settings::CurSelResId, QStringLiteral("aurora"));
    config->setValue(Settings::CurLanguage, QStringLiteral("en"));
    QSignalSpy finished(Reporter::instance(), &Reporter::reportFinished);
    m_sentAfter = QDateTime::currentSecsSinceEpoch();
    // The empty value of "x" must arrive as an empty string, as the cBody row of the field table
    // expects.
    const QString behaviorId = Reporter::instance()->reportBehavior(
        Reporter::ShowHide, {{QStringLiteral("show"), QStringLiteral("1")}, {QStringLiteral("x"), QString()}});
    // The file and line become the stackTrace text "applicationinfo.cpp:87\n", and the extra url
    // lands beside the other fields of uploadContent.
    const QString logId = Reporter::instance()->reportLog(Reporter::Error, QStringLiteral("资源请求失败 404"), -1000,
                                                          QStringLiteral("applicationinfo.cpp"), 87,
                                                          {{QStringLiteral("url"), QStringLiteral("http://x/y")}});
    bool success = false;
    int status = 0;
    // Each id is looked up among all outcomes recorded, so the order in which the two finish does
    // not matter.
    QVERIFY(waitForOutcome(finished, behaviorId, success, status));
    QVERIFY(success);
    QVERIFY(waitForOutcome(finished, logId, success, status));
    QVERIFY(success);
    m_sentBefore = QDateTime::currentSecsSinceEpoch();
    m_behavior = uploadedRecord(*m_server, behaviorId);
    m_log = uploadedRecord(*m_server, logId);
    QVERIFY(!m_behavior.isEmpty());
    QVERIFY(!m_log.isEmpty());
}

void TestReporter::init()
{
    // TestEnv comes first, so the log URL set by pointAt belongs to this test's settings.
    m_env = std::make_unique<TestEnv>();
    pointAt(*m_server);
    // Uploads, requests and injected faults from earlier tests are cleared, so counts such as
    // requests().size() see this test alone.
    m_server->clearUploads();
    m_server->clearRequests();
    m_server->clearFaults();
    s_messages.clear();
}

void TestReporter::cleanup()
{
    // A test may leave records in flight; they finish here, under its own settings, before the
    // test-only values are reset.
    Reporter::instance()->flush(UploadWaitMs);
    Reporter::instance()->setTimeoutForTests(0);
    Reporter::instance()->setSpoolLimitForTests(RecordSpool::DefaultMaxBytes);
    Reporter::instance()->setRetryIntervalForTests(0);
    m_env.reset();
}

void TestReporter::pointAt(const ContentServer &server, const QString &query)
{
    // With a query the URL ends in "?" and the query, so "delay_ms=500" gives the upload path
    // followed by "?delay_ms=500"; without one the path stands alone.
    SettingConfig::instance()->setValue(Settings::LogUrl,
                                        server.url(UploadPath + (query.isEmpty() ? QString() : '?' + query)));
}

bool TestReporter::waitForOutcome(QSignalSpy &spy, const QString &msgId, bool &success, int &status)
{
    // Scans every outcome already recorded, so one emitted before the call is still found, then
    // waits in steps of 200 ms up to UploadWaitMs. Arguments 0, 1 and 2 are the msgId, success and
    // status; on a time-out it returns false and leaves both outputs unchanged.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < UploadWaitMs) {
        for (const QList<QVariant> &outcome : qAsConst(spy)) {
            if (outcome.at(0).toString() == msgId) {
                success = outcome.at(1).toBool();
                status = outcome.at(2).toInt();
                return true;
            }
        }
        spy.wait(200);
    }
    return false;
}

QJsonObject TestReporter::uploadedRecord(ContentServer &server, const QString &msgId, QJsonObject *request)
{
    // Each stored upload's body is parsed as a JSON array; only an array of exactly one record
    // with this msgId counts, otherwise an empty object comes back. request, when given, receives
    // the stored request with its method, headers and body.
    for (const QJsonValue &upload : server.uploads()) {
        const QByteArray body = upload.toObject().value(QStringLiteral("body")).toString().toUtf8();
        const QJsonArray records = QJsonDocument::fromJson(body).array();
        if (records.size() == 1 && records.at(0).toObject().value(QStringLiteral("msgId")).toString() == msgId) {
            if (request)
                *request = upload.toObject();
            return records.at(0).toObject();
        }
    }
    return QJsonObject();
}

void TestReporter::behaviorFields_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("expected");

    // Each row is named after its path; a "keys of" row lists the exact names an object must hold.
    const auto row = [](const char *path, const QJsonValue &value) {
        QTest::newRow(path) << QString::fromLatin1(path) << value;
    };
    row("applicationId", 900002);
    row("applicationName", QStringLiteral("haloscape"));
    row("eventId", 900001);
    row("eventName", QStringLiteral("UserBehavior"));
    row("uploadContent/deviceInfo/platform", QStringLiteral("pc"));
    row("uploadContent/deviceInfo/systemInfo", QSysInfo::prettyProductName());
    // deviceId, userId and accountId all carry the same device UUID.
    row("uploadContent/deviceInfo/deviceId", RegistryTool::deviceUuid());
    row("uploadContent/deviceInfo/deviceName", QHostInfo::localHostName());
    row("uploadContent/deviceInfo/deviceModel", QStringLiteral("pc"));
    row("uploadContent/deviceInfo/registerCPS", QStringLiteral("brenlo"));
    row("uploadContent/deviceInfo/cps", QStringLiteral("brenlo"));
    row("uploadContent/deviceInfo/bundleId", QStringLiteral("com.Brenlo.haloscape_pc"));
    row("uploadContent/deviceInfo/ost", QSysInfo::productType());
    row("uploadContent/deviceInfo/osv", QSysInfo::productVersion());
    row("uploadContent/deviceInfo/osb", QSysInfo::kernelVersion());
    row("uploadContent/deviceInfo/gameDeviceID", RegistryTool::readSdkDeviceId());
    row("uploadContent/userInfo/userId", RegistryTool::deviceUuid());
    row("uploadContent/userInfo/accountType", 0);
    row("uploadContent/userInfo/accountId", RegistryTool::deviceUuid());
    row("uploadContent/userInfo/channelId", 0);
    row("uploadContent/versionInfo/clientVersion", QStringLiteral("1.1.0.0"));
    row("uploadContent/versionInfo/logVersion", QStringLiteral("1.0.0"));
    row("uploadContent/settingInfo/showType", 1);
    row("uploadContent/settingInfo/autoRun", RegistryTool::isAutoRun());
    row("uploadContent/settingInfo/curResType", 2);
    row("uploadContent/settingInfo/curResId", QStringLiteral("aurora"));
    row("uploadContent/settingInfo/lang", QStringLiteral("en"));
    row("uploadContent/logInfo/actionId", 2001);
    // Only 101-104 have names.
    row("uploadContent/logInfo/actionName", QString());
    row("uploadContent/logInfo/cBody",
        QJsonObject{{QStringLiteral("show"), QStringLiteral("1")}, {QStringLiteral("x"), QString()}});
    // Every object holds exactly its fields.
    row("keys of the record", QJsonArray::fromStringList({"applicationId", "applicationName", "eventId", "eventName",
                                                          "eventTime", "msgId", "uploadContent"}));
    row("keys of uploadContent",
        QJsonArray::fromStringList({"deviceInfo", "logInfo", "settingInfo", "userInfo", "versionInfo"}));
    row("keys of uploadContent/deviceInfo",
        QJsonArray::fromStringList({"bundleId", "cps", "deviceId", "deviceModel", "deviceName", "gameDeviceID", "ip",
                                    "osb", "ost", "osv", "platform", "registerCPS", "scl", "scn", "sciX", "sciY",
                                    "systemInfo"}));
    row("keys of uploadContent/userInfo",
        QJsonArray::fromStringList({"accountId", "accountType", "channelId", "userId"}));
    row("keys of uploadContent/versionInfo", QJsonArray::fromStringList({"clientVersion", "logVersion"}));
    row("keys of uploadContent/settingInfo",
        QJsonArray::fromStringList({"autoRun", "curResId", "curResType", "lang", "showType"}));
    row("keys of uploadContent/logInfo", QJsonArray::fromStringList({"actionId", "actionName", "cBody", "logTime"}));
}

void TestReporter::behaviorFields()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    QVERIFY(!m_behavior.isEmpty());
    // "keys of " is eight characters, so mid(8) gives the object's path, and "the record" stands
    // for the top level.
    if (path.startsWith(QLatin1String("keys of "))) {
        const QString objectPath = path.mid(8);
        const QJsonValue object =
            objectPath == QLatin1String("the record") ? QJsonValue(m_behavior) : at(m_behavior, objectPath);
        QCOMPARE(sortedKeys(object), sortedKeys(expected));
        return;
    }
    // A wrong path yields an undefined value, which never equals an expected value.
    QCOMPARE(at(m_behavior, path), expected);
}

// The fields that depend on the moment and the machine.
void TestReporter::behaviorMachineFields()
{
    QVERIFY(!m_behavior.isEmpty());
    // msgId must be exactly 32 lower-case hex digits.
    QVERIFY(
        QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(m_behavior.value("msgId").toString()).hasMatch());
    // eventTime is text with milliseconds; both it and logTime, in seconds, must fall within the
    // window taken around the send.
    const QDateTime eventTime =
        QDateTime::fromString(m_behavior.value("eventTime").toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    QVERIFY2(eventTime.isValid(), qPrintable(m_behavior.value("eventTime").toString()));
    QVERIFY(eventTime.toSecsSinceEpoch() >= m_sentAfter && eventTime.toSecsSinceEpoch() <= m_sentBefore);
    const qint64 logTime = at(m_behavior, QStringLiteral("uploadContent/logInfo/logTime")).toVariant().toLongLong();
    QVERIFY(logTime >= m_sentAfter && logTime <= m_sentBefore);

    QString ip;
    // The expected ip is the first non-loopback IPv4 address in interface order, or empty when
    // there is none.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::LocalHost)) {
            ip = address.toString();
            break;
        }
    }
    QCOMPARE(at(m_behavior, QStringLiteral("uploadContent/deviceInfo/ip")).toString(), ip);

    const QList<QScreen *> screens = QGuiApplication::screens();
    const QJsonObject device = at(m_behavior, QStringLiteral("uploadContent/deviceInfo")).toObject();
    // scn is the screen count and sciX, sciY the primary screen's size; scl lists every screen in
    // the order QGuiApplication gives, each with exactly w, h, dpr and ori.
    QCOMPARE(device.value("scn").toInt(), screens.size());
    QCOMPARE(device.value("sciX").toInt(), QGuiApplication::primaryScreen()->geometry().width());
    QCOMPARE(device.value("sciY").toInt(), QGuiApplication::primaryScreen()->geometry().height());
    const QJsonArray scl = device.value("scl").toArray();
    QCOMPARE(scl.size(), screens.size());
    for (int i = 0; i < screens.size(); ++i) {
        const QJsonObject screen = scl.at(i).toObject();
        QCOMPARE(sortedKeys(screen), (QStringList{"dpr", "h", "ori", "w"}));
        QCOMPARE(screen.value("w").toInt(), screens.at(i)->geometry().width());
        QCOMPARE(screen.value("h").toInt(), screens.at(i)->geometry().height());
        QCOMPARE(screen.value("dpr").toDouble(), screens.at(i)->devicePixelRatio());
        // ori is the screen's orientation as its enum value.
        QCOMPARE(screen.value("ori").toInt(), int(screens.at(i)->orientation()));
    }
}

void TestReporter::logFields_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("expected");

    const auto row = [](const char *path, const QJsonValue &value) {
        QTest::newRow(path) << QString::fromLatin1(path) << value;
    };
    row("applicationId", 900002);
    row("applicationName", QStringLiteral("haloscape"));
    row("eventId", 100003);
    row("eventName", QStringLiteral("CrashLog"));
    // Unlike the behaviour record, the error record takes its device fields straight from
    // QSysInfo.
    row("uploadContent/deviceModel", QSysInfo::currentCpuArchitecture());
    row("uploadContent/deviceName", QSysInfo::machineHostName());
    row("uploadContent/errorCode", QStringLiteral("Default"));
    row("uploadContent/error_code", -1000);
    // File and line joined by a colon and ended with a line feed.
    row("uploadContent/stackTrace", QStringLiteral("applicationinfo.cpp:87\n"));
    row("uploadContent/exceptionSerialNum", 0);
    row("uploadContent/frame", QString());
    row("uploadContent/isRelease", true);
    row("uploadContent/logType", QStringLiteral("error"));
    row("uploadContent/message", QStringLiteral("资源请求失败 404"));
    row("uploadContent/operatingSystem",
        QStringLiteral("%1 %2 %3").arg(QSysInfo::productType(), QSysInfo::productVersion(), QSysInfo::kernelVersion()));
    row("uploadContent/projectNick", QStringLiteral("haloscape"));
    row("uploadContent/serverName", QString());
    row("uploadContent/userName", RegistryTool::deviceUuid());
    row("uploadContent/userNick", QString());
    row("uploadContent/user_id", 0);
    row("uploadContent/version", QStringLiteral("1.1.0.0"));
    // extra goes into the same object.
    row("uploadContent/url", QStringLiteral("http://x/y"));
    row("keys of uploadContent",
        QJsonArray::fromStringList(
            {"deviceModel", "deviceName", "errorCode", "error_code", "exceptionSerialNum", "frame",
             "guid",        "isRelease",  "logType",   "message",    "operatingSystem",    "projectNick",
             "serverName",  "stackTrace", "time",      "url",        "userName",           "userNick",
             "user_id",     "version"}));
}

void TestReporter::logFields()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    QVERIFY(!m_log.isEmpty());
    if (path.startsWith(QLatin1String("keys of "))) {
        // The same "keys of" rows as for behaviour, without a top-level row.
        QCOMPARE(sortedKeys(at(m_log, path.mid(8))), sortedKeys(expected));
        return;
    }
    QCOMPARE(at(m_log, path), expected);
    // The guid is the record's msgId.
    QCOMPARE(at(m_log, QStringLiteral("uploadContent/guid")), m_log.value(QStringLiteral("msgId")));
    // The time is in seconds and gets ten minutes of slack, since the record was sent when the run
    // began.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(qAbs(at(m_log, QStringLiteral("uploadContent/time")).toVariant().toLongLong() - now) < 600);
}

void TestReporter::names_data()
{
    // behavior picks reportBehavior with value as the action, or reportLog with value as the
    // level; path and expected name the one string field checked.
    QTest::addColumn<bool>("behavior");
    QTest::addColumn<int>("value");
    QTest::addColumn<StringMap>("extra");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString actionName = QStringLiteral("uploadContent/logInfo/actionName");
    const QString logType = QStringLiteral("uploadContent/logType");
    const QString stackTrace = QStringLiteral("uploadContent/stackTrace");
    const QMap<QString, QString> none;
    // Only actions 101 to 104 have names; 100, 105 and 1003 show that their neighbours and others
    // get an empty name.
    QTest::newRow("action 100") << true << 100 << none << actionName << QString();
    QTest::newRow("action 101") << true << 101 << none << actionName << QStringLiteral("register");
    QTest::newRow("action 102") << true << 102 << none << actionName << QStringLiteral("login");
    QTest::newRow("action 103") << true << 103 << none << actionName << QStringLiteral("logout");
    QTest::newRow("action 104") << true << 104 << none << actionName << QStringLiteral("launch");
    QTest::newRow("action 105") << true << 105 << none << actionName << QString();
    QTest::newRow("action 1003") << true << 1003 << none << actionName << QString();
    // Levels 0 to 4 have names; 5, 7 and -1 get an empty logType.
    QTest::newRow("level 0") << false << 0 << none << logType << QStringLiteral("info");
    QTest::newRow("level 1") << false << 1 << none << logType << QStringLiteral("debug");
    QTest::newRow("level 2") << false << 2 << none << logType << QStringLiteral("warn");
    QTest::newRow("level 3") << false << 3 << none << logType << QStringLiteral("error");
    QTest::newRow("level 4") << false << 4 << none << logType << QStringLiteral("fatal");
    QTest::newRow("level 5") << false << 5 << none << logType << QString();
    QTest::newRow("level 7") << false << 7 << none << logType << QString();
    QTest::newRow("level -1") << false << -1 << none << logType << QString();
    // A stack trace in extra replaces the file:line text whole.
    QTest::newRow("extra stackTrace") << false << 4 << QMap<QString, QString>{{"stackTrace", "#0 main\n#1 start"}}
                                      << stackTrace << QStringLiteral("#0 main\n#1 start");
    QTest::newRow("extra replaces a field") << false << 3 << QMap<QString, QString>{{"message", "from extra"}}
                                            << QStringLiteral("uploadContent/message") << QStringLiteral("from extra");
}

void TestReporter::names()
{
    QFETCH(bool, behavior);
    QFETCH(int, value);
    QFETCH(StringMap, extra);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QSignalSpy finished(Reporter::instance(), &Reporter::reportFinished);
    const QString msgId =
        behavior ? Reporter::instance()->reportBehavior(value)
                 : Reporter::instance()->reportLog(value, QStringLiteral("m"), -1, QStringLiteral("f.cpp"), 3, extra);
    bool success = false;
    int status = 0;
    QVERIFY(waitForOutcome(finished, msgId, success, status));
    QVERIFY(success);
    const QJsonValue field = at(uploadedRecord(*m_server, msgId), path);
    // An empty name must still be present as a string, not missing or null.
    QVERIFY(field.isString());
    QCOMPARE(field.toString(), expected);
}

void TestReporter::msgIdsDifferWithinOneSecond()
{
    QSet<QString> ids;
    QSet<qint64> seconds;
    for (int i = 0; i < 20; ++i) {
        seconds.insert(QDateTime::currentSecsSinceEpoch());
        const QJsonObject record = Reporter::instance()->buildBehaviorRecord(Reporter::newMsgId(), 1002, {});
        ids.insert(record.value(QStringLiteral("msgId")).toString());
    }
    // The 20 ids were made within at most two distinct seconds, so the time alone cannot tell them
    // apart; all 20 must still differ.
    QVERIFY(seconds.size() <= 2);
    QCOMPARE(ids.size(), 20);

    // Sent in one go, each arrives with its own id.
    const QString first = Reporter::instance()->reportBehavior(1002);
    const QString second = Reporter::instance()->reportBehavior(1002);
    QVERIFY(first != second);
    // flush sends both before the server is read.
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    QVERIFY(!uploadedRecord(*m_server, first).isEmpty());
    QVERIFY(!uploadedRecord(*m_server, second).isEmpty());
}

// The headers are checked here against a signature computed independently;
// contentd checks them too (signingKey).
void TestReporter::signatureHeaders()
{
    const QString msgId = Reporter::instance()->reportBehavior(Reporter::Launch);
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    QJsonObject request;
    QVERIFY(!uploadedRecord(*m_server, msgId, &request).isEmpty());
    // The server stores each request as it came: method, headers and body text.
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    const QByteArray body = request.value(QStringLiteral("body")).toString().toUtf8();
    QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));

    // An indented array of one record.
    QVERIFY(body.startsWith("[\n    {\n"));
    // Parsing and writing the body again in indented form gives the same bytes, so the program
    // sent exactly that form.
    QCOMPARE(QJsonDocument::fromJson(body).toJson(QJsonDocument::Indented), body);

    // MD5 of the exact body bytes, as lower-case hex.
    const QByteArray md5 = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    const QByteArray date = headers.value(QStringLiteral("Date")).toString().toLatin1();
    // Date is a time to the second, "yyyy-MM-dd hh:mm:ss", with no zone.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(QString::fromLatin1(date))
                 .hasMatch(),
             date.constData());
    QCOMPARE(headers.value(QStringLiteral("cms-signature")).toString(), QStringLiteral("sha1"));
    QCOMPARE(headers.value(QStringLiteral("Content-MD5")).toString().toLatin1(), md5);
    QCOMPARE(headers.value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/json"));
    // The signed text is the method, the body's MD5, the content type, the Date header and "sha1",
    // each followed by a line feed, then the default key; Authorization must be its SHA-1 in hex.
    const QByteArray joined = "POST\n" + md5 + "\napplication/json\n" + date + "\nsha1\nzentra2019qx7w";
    QCOMPARE(headers.value(QStringLiteral("Authorization")).toString().toLatin1(),
             QCryptographicHash::hash(joined, QCryptographicHash::Sha1).toHex());
    // Reporter::signature gives the same digest from the MD5, the date and the key alone.
    QCOMPARE(Reporter::signature(md5, date, "zentra2019qx7w"),
             QCryptographicHash::hash(joined, QCryptographicHash::Sha1).toHex());
}

void TestReporter::signingKey_data()
{
    QTest::addColumn<QString>("programKey"); // "" = the default
    QTest::addColumn<QString>("serverKey");  // "" = the default
    QTest::addColumn<int>("status");
    // Only the same key on both sides is accepted; either side changed alone gives 401.
    QTest::newRow("both default") << QString() << QString() << 200;
    QTest::newRow("same key set on both") << QStringLiteral("k-2") << QStringLiteral("k-2") << 200;
    QTest::newRow("program's key wrong") << QStringLiteral("wrong-key-77") << QString() << 401;
    QTest::newRow("service's key changed") << QString() << QStringLiteral("k-2") << 401;
}

// A refused signature is a failure in the log, against its record, and the
// key itself is never written to the log.
void TestReporter::signingKey()
{
    QFETCH(QString, programKey);
    QFETCH(QString, serverKey);
    QFETCH(int, status);
    // The server gets --report-sign-key only when the row sets one; otherwise it keeps its
    // default.
    ContentServer server(m_root.path(), serverKey.isEmpty()
                                            ? QStringList()
                                            : QStringList{QStringLiteral("--report-sign-key"), serverKey});
    QVERIFY(server.isRunning());
    pointAt(server);
    // Likewise the program's ReportSignKey changes only when the row sets one.
    if (!programKey.isEmpty())
        SettingConfig::instance()->setValue(Settings::ReportSignKey, programKey);

    QSignalSpy finished(Reporter::instance(), &Reporter::reportFinished);
    const QString msgId =
        Reporter::instance()->reportLog(Reporter::Error, QStringLiteral("m"), -1001, QStringLiteral("f.cpp"), 1, {});
    bool success = false;
    int answered = 0;
    // answered is the status from the outcome signal, 401 when the server refuses.
    QVERIFY(waitForOutcome(finished, msgId, success, answered));
    QCOMPARE(answered, status);
    QCOMPARE(success, status == 200);
    QCOMPARE(uploadedRecord(server, msgId).isEmpty(), status != 200);
    // One request only: a refused record is not tried again.
    QCOMPARE(server.requests().size(), 1);
    // A record the service refuses is not sent again.
    QCOMPARE(Reporter::instance()->spooledCount(), 0);

    const QStringList lines = linesAbout(msgId);
    // Each outcome is logged once, on one line naming the record.
    QCOMPARE(lines.size(), 1);
    if (status == 200) {
        QVERIFY2(lines.first().startsWith(QLatin1String("report success, statusCode: 200 data: ")),
                 qPrintable(lines.first()));
    } else {
        QVERIFY2(lines.first().startsWith(QLatin1String("report failed, error : ")), qPrintable(lines.first()));
        // The failure line still carries the status the server answered.
        QVERIFY2(lines.first().contains(QLatin1String("result: true statusCode: 401 data: ")),
                 qPrintable(lines.first()));
    }
    // The key in use for this row, default or set; no captured line may contain it.
    const QString key = programKey.isEmpty() ? QStringLiteral("zentra2019qx7w") : programKey;
    for (const QString &line : qAsConst(s_messages))
        QVERIFY2(!line.contains(key), qPrintable(line));

    // The finished request goes now, closing its kept-alive connection, so
    // this server stops at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestReporter::concurrentRecordsKeepTheirOutcomes_data()
{
    QTest::addColumn<int>("firstStatus"); // the slow one; 0 = answered normally
    // A status of 0 leaves the slow request's query without a status option.
    QTest::newRow("both accepted") << 0;
    QTest::newRow("slow one refused") << 503;
}

// The first record is answered late, the second at once: each outcome is the
// record's own, logged once against its msgId.
void TestReporter::concurrentRecordsKeepTheirOutcomes()
{
    QFETCH(int, firstStatus);
    QSignalSpy finished(Reporter::instance(), &Reporter::reportFinished);
    // The URL is read per record: the first record goes with the delay and any status, then
    // pointAt resets it so the second goes at once.
    pointAt(*m_server, QStringLiteral("delay_ms=1000") +
                           (firstStatus ? QStringLiteral("&status=%1").arg(firstStatus) : QString()));
    const QString slow = Reporter::instance()->reportBehavior(Reporter::Statistics);
    pointAt(*m_server);
    const QString fast = Reporter::instance()->reportLog(Reporter::Warn, QStringLiteral("fast"), -1, QString(), 0, {});
    // Both records are in flight at the same time.
    QCOMPARE(Reporter::instance()->pendingCount(), 2);
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));

    // Exactly two outcomes, one per record, none repeated.
    QCOMPARE(finished.size(), 2);
    bool success = false;
    int status = 0;
    // The fast record's outcome is found by msgId, whatever the order in which the two finished.
    QVERIFY(waitForOutcome(finished, fast, success, status));
    QVERIFY(success);
    QCOMPARE(status, 200);
    QVERIFY(waitForOutcome(finished, slow, success, status));
    QCOMPARE(success, firstStatus == 0);
    QCOMPARE(status, firstStatus ? firstStatus : 200);
    QVERIFY(!uploadedRecord(*m_server, fast).isEmpty());
    QCOMPARE(uploadedRecord(*m_server, slow).isEmpty(), firstStatus != 0);

    const QStringList fastLines = linesAbout(fast);
    const QStringList slowLines = linesAbout(slow);
    QCOMPARE(fastLines.size(), 1);
    QCOMPARE(slowLines.size(), 1);
    QVERIFY2(fastLines.first().startsWith(QLatin1String("report success, statusCode: 200")), qPrintable(fastLines[0]));
    // The log line names the record's kind and level or action: "CrashLog level 2" for Warn,
    // "UserBehavior action 1002" for Statistics.
    QVERIFY2(fastLines.first().contains(QLatin1String("CrashLog level 2")), qPrintable(fastLines[0]));
    QVERIFY2(slowLines.first().contains(QLatin1String("UserBehavior action 1002")), qPrintable(slowLines[0]));
    if (firstStatus)
        QVERIFY2(slowLines.first().contains(QLatin1String("statusCode: 503")), qPrintable(slowLines[0]));
    else
        QVERIFY2(slowLines.first().startsWith(QLatin1String("report success, statusCode: 200")),
                 qPrintable(slowLines[0]));
}

// A time-out ends that record only; its late answer changes nothing.
void TestReporter::timeOutIsTheRecordsOwnOutcome()
{
    // A 300 ms time-out against an answer delayed by 1200 ms.
    Reporter::instance()->setTimeoutForTests(300);
    QSignalSpy finished(Reporter::instance(), &Reporter::reportFinished);
    pointAt(*m_server, QStringLiteral("delay_ms=1200"));
    const QString slow = Reporter::instance()->reportBehavior(Reporter::Statistics);
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    QCOMPARE(finished.size(), 1);
    // The one outcome is the record's id, failure and 638, the status the log line below repeats.
    QCOMPARE(finished.at(0), (QList<QVariant>{slow, false, 638}));
    // Past the moment the answer would have come: no second outcome.
    QTest::qWait(1200);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(linesAbout(slow).size(), 1);
    QVERIFY(linesAbout(slow).first().contains(QLatin1String("statusCode: 638")));
}

void TestReporter::sentFromAnotherThread()
{
    QString msgId;
    // reportLog runs on a worker thread; msgId is captured by reference and read only after wait
    // returns.
    std::unique_ptr<QThread> worker(QThread::create([&msgId] {
        msgId = Reporter::instance()->reportLog(Reporter::Fatal, QStringLiteral("from a worker"), -99999,
                                                QStringLiteral("w.cpp"), 9, {});
    }));
    worker->start();
    QVERIFY(worker->wait(UploadWaitMs));
    QVERIFY(!msgId.isEmpty());
    // The record made on the worker is still sent and reaches the server.
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    const QJsonObject record = uploadedRecord(*m_server, msgId);
    QCOMPARE(at(record, QStringLiteral("uploadContent/message")).toString(), QStringLiteral("from a worker"));
    // The reporter stays on the main thread after a call from another one.
    QCOMPARE(Reporter::instance()->thread(), QCoreApplication::instance()->thread());
}

// The exit path waits for records still on their way.
void TestReporter::pendingRecordsAreSentByFlush()
{
    // A 500 ms delay keeps the record pending while the count is read.
    pointAt(*m_server, QStringLiteral("delay_ms=500"));
    const QString exitRecord = Reporter::instance()->reportBehavior(Reporter::Exit);
    QCOMPARE(Reporter::instance()->pendingCount(), 1);
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    QCOMPARE(Reporter::instance()->pendingCount(), 0);
    QVERIFY(!uploadedRecord(*m_server, exitRecord).isEmpty());
    // With nothing pending, flush succeeds even with no time to wait.
    QVERIFY(Reporter::instance()->flush(0)); // nothing left: at once
}

// A service without a log service leaves log_url empty: nothing is sent,
// and nothing waits at the exit.
void TestReporter::nothingSentWithoutLogUrl()
{
    SettingConfig::instance()->setValue(Settings::LogUrl, QString());
    Reporter::instance()->reportBehavior(Reporter::Launch);
    Reporter::instance()->reportLog(Reporter::Error, QStringLiteral("nowhere to go"), -1000, QStringLiteral("a.cpp"), 1,
                                    {});
    // The records are never queued, so flush(0) has nothing to wait for and no request reaches the
    // server.
    QCOMPARE(Reporter::instance()->pendingCount(), 0);
    QVERIFY(Reporter::instance()->flush(0));
    QCOMPARE(m_server->requests().size(), 0);
}

// Past the wait, what is still open is logged as unsent, once, and dropped.
void TestReporter::pendingRecordsPastTheWaitAreLoggedUnsent()
{
    QSignalSpy finished(Reporter::instance(), &Reporter::reportFinished);
    // The 2000 ms delay outlasts the 300 ms flush, so flush returns false with both records still
    // open.
    pointAt(*m_server, QStringLiteral("delay_ms=2000"));
    const QString first = Reporter::instance()->reportBehavior(Reporter::Exit);
    const QString second =
        Reporter::instance()->reportLog(Reporter::Error, QStringLiteral("m"), -1000, QString(), 0, {});
    QVERIFY(!Reporter::instance()->flush(300));
    // Nothing stays pending even when flush gives up.
    QCOMPARE(Reporter::instance()->pendingCount(), 0);
    for (const QString &msgId : {first, second}) {
        const QStringList lines = linesAbout(msgId);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QLatin1String("report not sent, no answer in time")),
                 qPrintable(lines.first()));
        QVERIFY2(lines.first().endsWith(QLatin1String("(kept to send again)")), qPrintable(lines.first()));
    }
    // Kept for the next start.
    QCOMPARE(Reporter::instance()->spooledCount(), 2);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(1).at(1).toBool(), false);
    // The abandoned requests were dropped: no late outcome.
    QTest::qWait(2000);
    QCOMPARE(finished.size(), 2);
}

void TestReporter::recordsWaitWhileTheServiceIsDown_data()
{
    QTest::addColumn<QString>("down");
    // Three ways the service can fail to take a record.
    QTest::newRow("nothing listens") << "closed port";
    QTest::newRow("server trouble (503)") << "503";
    QTest::newRow("no answer in time") << "time-out";
}

// What is made while the log service cannot take it waits on disk and is
// sent, each record once with its own msgId, when the service answers again.
void TestReporter::recordsWaitWhileTheServiceIsDown()
{
    QFETCH(QString, down);
    QTcpServer closed;
    if (down == QLatin1String("closed port")) {
        // Listening and closing at once gives a local port with nothing expected to listen on it,
        // so the connection is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        SettingConfig::instance()->setValue(Settings::LogUrl,
                                            QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(UploadPath));
    } else if (down == QLatin1String("503")) {
        pointAt(*m_server, QStringLiteral("status=503"));
    } else {
        // A 300 ms time-out against an answer delayed by 100000 ms.
        Reporter::instance()->setTimeoutForTests(300);
        pointAt(*m_server, QStringLiteral("delay_ms=100000"));
    }
    QSignalSpy finished(Reporter::instance(), &Reporter::reportFinished);
    const QStringList made{
        Reporter::instance()->reportBehavior(Reporter::Launch),
        Reporter::instance()->reportLog(Reporter::Error, QStringLiteral("m"), -1000, QString(), 0, {}),
        Reporter::instance()->reportBehavior(Reporter::Statistics)};
    // flush returns true here because each record reaches an outcome, a failure, within the wait.
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    QCOMPARE(finished.size(), 3);
    for (const QString &msgId : made) {
        QCOMPARE(linesAbout(msgId).size(), 1);
        QVERIFY2(linesAbout(msgId).first().endsWith(QLatin1String("(kept to send again)")),
                 qPrintable(linesAbout(msgId).first()));
    }
    QCOMPARE(Reporter::instance()->spooledCount(), 3);
    // The records are the user's: the spool is readable by the user alone.
    QCOMPARE(QFile::permissions(Reporter::spoolPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    // The service is back; the next try sends what waited, without a new
    // record to carry it.
    Reporter::instance()->setTimeoutForTests(0);
    // The server answers normally again.
    pointAt(*m_server);
    // A 200 ms retry interval and an explicit retrySpooled start the resend; the spool must then
    // empty within the wait.
    Reporter::instance()->setRetryIntervalForTests(200);
    Reporter::instance()->retrySpooled();
    QTRY_COMPARE_WITH_TIMEOUT(Reporter::instance()->spooledCount(), 0, UploadWaitMs);
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    // records() summarises what the server accepted, including the msgIds.
    const QJsonObject records = m_server->records();
    QStringList accepted = records.value(QStringLiteral("msgIds")).toVariant().toStringList();
    accepted.sort();
    QStringList expected = made;
    expected.sort();
    // Both sides are sorted, so resend order does not matter; the accepted ids must be exactly the
    // three made.
    QCOMPARE(accepted, expected);
    for (const QString &msgId : made) {
        // The last line about each record is now its success; the earlier one was the "kept" line.
        QVERIFY2(linesAbout(msgId).last().startsWith(QLatin1String("report success, statusCode: 200")),
                 qPrintable(linesAbout(msgId).last()));
    }
    // The records went as they were made: the behaviour record still names
    // its action.
    bool launchFound = false;
    for (const QJsonValue &upload : m_server->uploads()) {
        for (const QJsonValue &record :
             QJsonDocument::fromJson(upload.toObject().value("body").toString().toUtf8()).array()) {
            // made.first() is the Launch record.
            if (record.toObject().value("msgId").toString() == made.first())
                launchFound =
                    at(record.toObject(), QStringLiteral("uploadContent/logInfo/actionId")).toInt() == Reporter::Launch;
        }
    }
    QVERIFY(launchFound);
}

// An upload that reached the service but whose answer did not reach the
// program (the connection broke after the service took it) is kept and
// sent again with the same msgId; the service counts it once.
void TestReporter::recordSentTwiceCountsOnce()
{
    // A normal send, accepted once.
    const QString first = Reporter::instance()->reportBehavior(Reporter::Statistics);
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    const QJsonObject record = uploadedRecord(*m_server, first);
    QVERIFY(!record.isEmpty());
    // As the program keeps a record whose answer it never saw.
    bool written = false;
    // The accepted record goes back into the spool by hand, as if its answer had been lost;
    // written reports that the spool file took it.
    RecordSpool(Reporter::spoolPath()).add({record}, &written);
    QVERIFY(written);

    // A new record carries the spooled one with it, so no retrySpooled call is made here.
    const QString next = Reporter::instance()->reportBehavior(Reporter::ShowHide);
    QTRY_COMPARE_WITH_TIMEOUT(Reporter::instance()->spooledCount(), 0, UploadWaitMs);
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    const QJsonObject records = m_server->records();
    // Two distinct msgIds, one of them seen a second time; the three uploads are the first send,
    // the new record and the resend.
    QCOMPARE(records.value(QStringLiteral("distinct")).toInt(), 2);
    QCOMPARE(records.value(QStringLiteral("repeated")).toInt(), 1);
    QCOMPARE(records.value(QStringLiteral("msgIds")).toVariant().toStringList(), (QStringList{first, next}));
    QCOMPARE(m_server->uploads().size(), 3);
}

void TestReporter::spoolDropsTheOldestPastItsLimit()
{
    // The log URL points at port 1 on the local machine; the records fail and are spooled, which
    // the size read below needs.
    SettingConfig::instance()->setValue(Settings::LogUrl, QStringLiteral("http://127.0.0.1:1") + UploadPath);
    QStringList made;
    made << Reporter::instance()->reportBehavior(Reporter::Statistics);
    QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    // Room for two records of that kind.
    const qint64 one = QFileInfo(Reporter::spoolPath()).size();
    QVERIFY(one > 0);
    // The limit is two and a half records: with a 1000-byte record it is 2500 bytes, room for two
    // but not three.
    Reporter::instance()->setSpoolLimitForTests(one * 5 / 2);
    // Three more records make four; each flush lets the outcome and spooling finish before the
    // next is made.
    for (int i = 0; i < 3; ++i) {
        made << Reporter::instance()->reportBehavior(Reporter::Statistics);
        QVERIFY(Reporter::instance()->flush(UploadWaitMs));
    }
    QVERIFY(QFileInfo(Reporter::spoolPath()).size() <= one * 5 / 2);
    QStringList kept;
    // Reads up to 10 records within 1 MiB, more than the spool can hold, so every kept record is
    // listed, oldest first.
    for (const QJsonObject &record : RecordSpool(Reporter::spoolPath()).oldest(10, 1024 * 1024))
        kept << record.value(QStringLiteral("msgId")).toString();
    // Only the two newest are left: the first two were dropped.
    QCOMPARE(kept, made.mid(2));
    for (const QString &msgId : made.mid(0, 2)) {
        // The last line about each dropped record says it was dropped from the full spool.
        QVERIFY2(linesAbout(msgId).last().startsWith(QLatin1String("report dropped from the full spool")),
                 qPrintable(linesAbout(msgId).join('\n')));
    }
}

QTEST_MAIN(TestReporter)
#include "tst_reporter.moc"
