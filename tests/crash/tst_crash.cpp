/*
 * Tests crash capture from both ends: pure checks of the stack text format, the
 * signal-to-exception mapping, dump names and the object store's signature check, then runs
 * crashvictim in a child process and watches what reaches a local ContentServer. init gives each
 * test a fresh TestEnv folder, temporary root and server, and writeConfig points the log URL,
 * object-store endpoint and secret at that server before anything crashes. Helpers pull error
 * records out of the server's uploads, find a function's frame in stack text, and find the
 * crashing function's lines in crashvictim.cpp through its begin/end markers, so line checks still
 * hold after that file is edited. initTestCase fixes the device id once, so dump names can be
 * matched by pattern.
 */
#include "contentserver.h"
#include "testenv.h"

#include "config/settingconfig.h"
#include "crash/crashcapture.h"
#include "crash/minidump.h"
#include "crash/minidumpreader.h"
#include "crash/stacktext.h"
#include "report/crashreporter.h"
#include "report/ossclient.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Crash report programs run on a loaded machine: symbolising, two uploads.
constexpr int ReportWaitMs = 60000;
// initTestCase writes this as the UUID in the settings, and every dump name and object key embeds
// it. It holds only letters and hyphens, so dumpNamePattern can insert it without escaping.
constexpr auto DeviceId = "crashtest-device";
// writeConfig puts this secret in the config unless a test passes another one. Tests rebuild the
// expected signature from it and check that no recorded request contains it.
constexpr auto DefaultSecret = "Xb8nHbT3pQlRyP5oWmGpAxGwUo5iJz";

// Builds one row frame for stackText_data. The missing-symbols row passes null function and file
// names, which is how that row gets the placeholder text.
StackFrame frame(const char *function, const char *file, unsigned line)
{
    StackFrame f;
    f.setFunction(function);
    f.setFile(file);
    f.line = line;
    return f;
}

// Lines [first, last] of a function of the crash program, found by the
// markers around it.
QPair<int, int> victimFunctionLines(const QString &function)
{
    // Reads the source tree, not the binary, so the line numbers match the crashvictim that was
    // built from it.
    QFile source(sourceDir() + QStringLiteral("/tests/crash/crashvictim.cpp"));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return {0, 0};
    const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    int first = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // The begin marker at 0-based index i is line i+1, so i+2 is the function's signature
        // line. Returning i at the end marker gives the line just above it, the closing brace.
        // Example: begin marker at index 21 gives 23, end marker at index 27 gives 27.
        if (lines[i] == QStringLiteral("// crash-function-begin ") + function)
            first = i + 2;
        else if (first && lines[i] == QStringLiteral("// crash-function-end ") + function)
            return {first, i};
    }
    // {0, 0} means the file could not be read or no matching pair of markers was found; callers
    // treat a first value of 0 as failure.
    return {0, 0};
}

// The frame of the stack text that names function: {file, line}.
QPair<QString, int> frameOf(const QString &stackText, const QString &function)
{
    const QRegularExpression pattern(QStringLiteral("Function : %1\r\n    \\[Source File : ([^\\]]*)\\]\r\n"
                                                    "    \\[Source Line : (\\d+)\\]\r\n")
                                         .arg(QRegularExpression::escape(function)));
    const QRegularExpressionMatch match = pattern.match(stackText);
    if (!match.hasMatch())
        return {};
    return {match.captured(1), match.captured(2).toInt()};
}

// A body is a JSON array; only the first element's uploadContent object is taken, so a body
// carrying several records counts as its first.
QJsonObject recordOf(const QJsonObject &upload)
{
    return QJsonDocument::fromJson(upload.value(QStringLiteral("body")).toString().toUtf8())
        .array()
        .first()
        .toObject()
        .value(QStringLiteral("uploadContent"))
        .toObject();
}

// The error records of the given code the log service accepted.
QList<QJsonObject> records(ContentServer &server, int code)
{
    // Scans every upload the server has kept since init, so counts grow across a test, for example
    // from 1 to 2 fatal records in failedUploadLeavesDumpForNextStart.
    QList<QJsonObject> found;
    const QJsonArray uploads = server.uploads();
    for (const QJsonValue &upload : uploads) {
        const QJsonObject record = recordOf(upload.toObject());
        if (record.value(QStringLiteral("error_code")).toInt() == code)
            found.append(record);
    }
    return found;
}

QString dumpNamePattern()
{
    // Capture 1 is the timestamp with one-second resolution. The pattern is not anchored; callers
    // add ^ and $ or a folder prefix when they need an exact match.
    return QStringLiteral("DumpFile-%1-(\\d{8}-\\d{6})\\.dmp").arg(QLatin1String(DeviceId));
}

// The time in a dump name lies between the two (second precision).
bool nameTimeWithin(const QString &name, const QDateTime &before, const QDateTime &after)
{
    // Because the pattern is not anchored, this also finds the name inside an object key that has
    // a folder in front.
    const QRegularExpressionMatch match = QRegularExpression(dumpNamePattern()).match(name);
    if (!match.hasMatch())
        return false;
    // Parsed as local time, the same clock QDateTime::currentDateTime gives the callers for before
    // and after.
    const QDateTime at = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-hhmmss"));
    // All three values are compared in whole seconds, with one second of slack past after.
    // Example: before at xx:03.7 counts as 03, a name stamped 04 and after at xx:04.2 counting as
    // 04 pass; a name stamped 06 fails.
    return at.isValid() && at.toSecsSinceEpoch() >= before.toSecsSinceEpoch() &&
           at.toSecsSinceEpoch() <= after.toSecsSinceEpoch() + 1;
}

} // namespace

// Lets std::vector<StackFrame> be a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(std::vector<StackFrame>)

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stackText_data();
    void stackText();
    void signalExceptionCodes_data();
    void signalExceptionCodes();
    void dumpNames_data();
    void dumpNames();
    void objectStoreChecksSignature_data();
    void objectStoreChecksSignature();

    void crashIsCapturedAndSent_data();
    void crashIsCapturedAndSent();
    void failedUploadLeavesDumpForNextStart_data();
    void failedUploadLeavesDumpForNextStart();
    void leftoverDumpIsTriedOnce();
    void nothingLeftNothingStarted();
    void debuggerGetsTheCrash();
    void uploaderChildRunsNoHandlerOfOurs_data();
    void uploaderChildRunsNoHandlerOfOurs();

private:
    // The default secret is the one the server accepts; tests pass another secret to force refused
    // uploads.
    void writeConfig(const QString &ossEndpoint, const QString &secret = QString::fromLatin1(DefaultSecret));
    // Runs the crash program to its end; false when it did not end.
    bool runVictim(const QString &mode, QProcess::ExitStatus *status, int *code);
    // The dump folder lies inside the per-test TestEnv, so each test starts without dumps from
    // earlier tests.
    QString dumpDir() const { return m_config->path(QStringLiteral("crashdumps")); }
    QStringList dumpsLeft() const;
    QString lldbThreadList(const QString &dumpPath);

    // m_config, m_root and m_server are rebuilt for every test by init.
    std::unique_ptr<TestEnv> m_config;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ContentServer> m_server;
    // Lives for the whole run, because initTestCase writes the device id here only once.
    QTemporaryDir m_xdg;
};

void TestCrash::initTestCase()
{
    // The device id lives in the user's settings: keep them in a folder of
    // the test's own, with a known id.
    QVERIFY(m_xdg.isValid());
    // Child processes started later inherit this environment, so crashvictim and the crash report
    // program read the same settings folder and the id written below.
    qputenv("XDG_CONFIG_HOME", m_xdg.path().toLocal8Bit());
    QDir().mkpath(m_xdg.filePath(QStringLiteral("Brenlo")));
    QFile ids(m_xdg.filePath(QStringLiteral("Brenlo/Haloscape.conf")));
    QVERIFY(ids.open(QIODevice::WriteOnly));
    // The file is closed when ids goes out of scope, before any test starts a child that reads it.
    ids.write(QByteArray("[General]\nUUID=") + DeviceId + '\n');
}

void TestCrash::init()
{
    // Order matters: the server serves from m_root's path, and writeConfig needs the server's URL.
    m_config = std::make_unique<TestEnv>();
    m_root = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ContentServer>(m_root->path());
    QVERIFY(m_server->isRunning());
    // The empty path yields the server's base URL, used as the object-store endpoint.
    writeConfig(m_server->url(QString()));
}

void TestCrash::cleanup()
{
    // Reverse order of creation: the server stops before its root folder is removed.
    m_server.reset();
    m_root.reset();
    m_config.reset();
}

void TestCrash::writeConfig(const QString &ossEndpoint, const QString &secret)
{
    // Truncate replaces whatever an earlier writeConfig call in the same test wrote.
    QFile config(m_config->path(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // log_url always points at the server, and only the endpoint and the secret vary. Because of
    // this a test can make the dump upload fail while the error records still arrive.
    config.write(QStringLiteral("[SERVICE]\nlog_url=%1\noss_endpoint=%2\noss_access_key_secret=%3\n")
                     .arg(m_server->url(QStringLiteral("/haloscape/dataUpload")), ossEndpoint, secret)
                     .toUtf8());
    config.close();
    // Refreshes the settings this process holds, so in-process callers such as
    // CrashCapture::sendLeftoverDumps see the new values.
    TestEnv::reloadSettings();
}

bool TestCrash::runVictim(const QString &mode, QProcess::ExitStatus *status, int *code)
{
    QProcess victim;
    // Forwarded channels put crashvictim's output in the test log.
    victim.setProcessChannelMode(QProcess::ForwardedChannels);
    victim.start(binDir() + QStringLiteral("/crashvictim"), {mode});
    // On a timeout status and code are left untouched and the caller's QVERIFY fails. With a crash
    // exit, QProcess reports the terminating signal number as the exit code, which
    // crashIsCapturedAndSent compares with signo.
    if (!victim.waitForFinished(60000))
        return false;
    *status = victim.exitStatus();
    *code = victim.exitCode();
    return true;
}

QStringList TestCrash::dumpsLeft() const
{
    // Only names of the form DumpFile-*.dmp count, so a .lock file next to a dump is ignored.
    return QDir(dumpDir()).entryList({QStringLiteral("DumpFile-*.dmp")}, QDir::Files);
}

QString TestCrash::lldbThreadList(const QString &dumpPath)
{
    QProcess lldb;
    // Merged channels put lldb's error output into the text that the assertion messages print.
    lldb.setProcessChannelMode(QProcess::MergedChannels);
    lldb.start(QStringLiteral("lldb"), {QStringLiteral("--batch"), QStringLiteral("-c"), dumpPath, QStringLiteral("-o"),
                                        QStringLiteral("thread list")});
    // An empty string on timeout makes every contains check in the caller fail, with the empty
    // text as its message.
    if (!lldb.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(lldb.readAll());
}

void TestCrash::stackText_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<std::vector<StackFrame>>("frames");
    QTest::addColumn<QString>("expected");

    // 66 dashes and a CRLF separate the header line from the frames in every expected text.
    const QString rule = QString(66, QLatin1Char('-')) + QStringLiteral("\r\n");
    QTest::newRow("known name, full frame")
        << quint32(StackText::AccessViolation)
        << std::vector<StackFrame>{frame("MainWindow::onExit", "src/app/mainwindow.cpp", 120)}
        << QStringLiteral("Exception: EXCEPTION_ACCESS_VIOLATION\r\n") + rule +
               QStringLiteral("Function : MainWindow::onExit\r\n    [Source File : src/app/mainwindow.cpp]\r\n"
                              "    [Source Line : 120]\r\n");
    // A code missing from the table gives a header with no "Exception:" prefix; with no frames,
    // the rule ends the text.
    QTest::newRow("unknown code, no frames")
        << quint32(0xE06D7363) << std::vector<StackFrame>{} << QStringLiteral("Unknown Exception...\r\n") + rule;
    QTest::newRow("missing symbols")
        << quint32(StackText::StackOverflow)
        << std::vector<StackFrame>{frame(nullptr, nullptr, 0), frame("main", nullptr, 0)}
        << QStringLiteral("Exception: EXCEPTION_STACK_OVERFLOW\r\n") + rule +
               QStringLiteral("Function : UnkownFunction\r\n    [Source File : UnkownFile]\r\n"
                              "    [Source Line : 0]\r\n"
                              "Function : main\r\n    [Source File : UnkownFile]\r\n    [Source Line : 0]\r\n");
    // Checks that the table lookup reaches its final entry.
    QTest::newRow("last table entry") << quint32(StackText::InvalidHandle) << std::vector<StackFrame>{}
                                      << QStringLiteral("Exception: EXCEPTION_INVALID_HANDLE\r\n") + rule;
}

void TestCrash::stackText()
{
    QFETCH(quint32, code);
    QFETCH(std::vector<StackFrame>, frames);
    QFETCH(QString, expected);
    // The std::string form is compared whole against the expected text.
    QCOMPARE(QString::fromStdString(StackText::format(code, frames)), expected);

    // The fixed-buffer form the dying process uses cuts, never overruns.
    char small[24];
    // The 'x' fill shows any byte written past the limit given to format.
    std::memset(small, 'x', sizeof small);
    // With a capacity of 16, at most 15 characters and a NUL are written, but the return value is
    // the full length the text needs, as with snprintf.
    const std::size_t length = StackText::format(small, 16, code, frames.data(), frames.size());
    QCOMPARE(length, std::size_t(expected.size()));
    // QByteArray stops at the NUL at index 15. Example: the first row keeps "Exception: EXCE",
    // which is 11 + 4 characters.
    QCOMPARE(QByteArray(small), expected.toLatin1().left(15));
    // small[16] lies outside the given capacity and must still hold the fill.
    QCOMPARE(small[16], 'x');
}

void TestCrash::signalExceptionCodes_data()
{
    QTest::addColumn<int>("signo");
    QTest::addColumn<int>("siCode");
    QTest::addColumn<bool>("stackOverflow");
    QTest::addColumn<QString>("name");

    QTest::newRow("null write") << SIGSEGV << int(SEGV_MAPERR) << false << "EXCEPTION_ACCESS_VIOLATION";
    // The same signal and si_code as a null write; only the stackOverflow flag picks the
    // stack-overflow name.
    QTest::newRow("stack overflow") << SIGSEGV << int(SEGV_MAPERR) << true << "EXCEPTION_STACK_OVERFLOW";
    QTest::newRow("integer division") << SIGFPE << int(FPE_INTDIV) << false << "EXCEPTION_INT_DIVIDE_BY_ZERO";
    QTest::newRow("float division") << SIGFPE << int(FPE_FLTDIV) << false << "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    QTest::newRow("misaligned") << SIGBUS << int(BUS_ADRALN) << false << "EXCEPTION_DATATYPE_MISALIGNMENT";
    QTest::newRow("bus error") << SIGBUS << int(BUS_ADRERR) << false << "EXCEPTION_IN_PAGE_ERROR";
    QTest::newRow("illegal") << SIGILL << int(ILL_ILLOPC) << false << "EXCEPTION_ILLEGAL_INSTRUCTION";
    QTest::newRow("privileged") << SIGILL << int(ILL_PRVOPC) << false << "EXCEPTION_PRIV_INSTRUCTION";
    // SIGABRT maps to no name. found may then be null or empty, and either converts to an empty
    // QString, which equals QString().
    QTest::newRow("abort has no code") << SIGABRT << int(SI_TKILL) << false << QString();
}

void TestCrash::signalExceptionCodes()
{
    QFETCH(int, signo);
    QFETCH(int, siCode);
    QFETCH(bool, stackOverflow);
    QFETCH(QString, name);
    const char *found = StackText::exceptionName(StackText::exceptionCodeForSignal(signo, siCode, stackOverflow));
    QCOMPARE(QString::fromLatin1(found), name);
}

void TestCrash::dumpNames_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "D"
                           << "DumpFile-D-20261206-104503.dmp";
    // Slashes become underscores, so the id cannot make the name leave the dump folder.
    QTest::newRow("id that would leave the folder") << "../x/y"
                                                    << "DumpFile-.._x_y-20261206-104503.dmp";
    // An empty id leaves two hyphens next to each other rather than failing.
    QTest::newRow("empty id") << ""
                              << "DumpFile--20261206-104503.dmp";
}

void TestCrash::dumpNames()
{
    QFETCH(QString, deviceId);
    QFETCH(QString, expected);
    char name[128];
    const QByteArray id = deviceId.toUtf8();
    // The return value is the name's length, without the NUL.
    QCOMPARE(MiniDump::formatDumpName(name, sizeof name, id.constData(), 2026, 12, 6, 10, 45, 3),
             std::size_t(expected.size()));
    QCOMPARE(QString::fromLatin1(name), expected);
    // Too small a buffer gives no name rather than a cut one.
    QCOMPARE(MiniDump::formatDumpName(name, std::size_t(expected.size()), id.constData(), 2026, 12, 6, 10, 45, 3),
             std::size_t(0));
    QCOMPARE(name[0], '\0');
}

void TestCrash::objectStoreChecksSignature_data()
{
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    // The key id the settings use by default; the server accepts it together with DefaultSecret.
    const QString keyId = Settings::OssAccessKeyId.defaultValue;
    QTest::newRow("right key") << keyId << DefaultSecret << true << QString();
    // The message is the server's error text, carried through putFinished.
    QTest::newRow("wrong secret") << keyId << "not-the-secret" << false << "signature we calculated does not match";
    QTest::newRow("unknown key id") << "someone-else" << DefaultSecret << false << "Access Key Id";
}

void TestCrash::objectStoreChecksSignature()
{
    QFETCH(QString, keyId);
    QFETCH(QString, secret);
    QFETCH(bool, accepted);
    QFETCH(QString, message);

    OssClient client(m_server->url(QString()), keyId, secret);
    QSignalSpy finished(&client, &OssClient::putFinished);
    // 300000 bytes in a pattern of i*7, so a truncated or altered body cannot compare equal.
    QByteArray content(300000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    // The space in the key exercises how the object path is encoded in the request.
    client.putObject(QStringLiteral("crashdump"), QStringLiteral("haloscape/a b.dmp"), content);
    QVERIFY(finished.wait(ReportWaitMs));
    // putFinished carries success first and a message second.
    QCOMPARE(finished.first().at(0).toBool(), accepted);
    QVERIFY2(finished.first().at(1).toString().contains(message), qPrintable(finished.first().at(1).toString()));
    if (accepted) {
        QCOMPARE(m_server->object(QStringLiteral("crashdump"), QStringLiteral("haloscape/a b.dmp")), content);
    } else {
        // A refused signature shows up as HTTP 403, and nothing is stored.
        QVERIFY(finished.first().at(1).toString().contains(QStringLiteral("HTTP 403")));
        QVERIFY(m_server->objects().isEmpty());
    }
    // The secret signs requests; it is never sent.
    const QJsonArray requests = m_server->requests();
    // Exactly one request reaches the server, whether the upload succeeds or fails.
    QCOMPARE(requests.size(), 1);
    QVERIFY(!QJsonDocument(requests).toJson().contains(DefaultSecret));
}

void TestCrash::crashIsCapturedAndSent_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signo");
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<QString>("exception");
    QTest::addColumn<QString>("function");

    QTest::newRow("null write") << "null-write" << SIGSEGV << "SIGSEGV"
                                << "Exception: EXCEPTION_ACCESS_VIOLATION"
                                << "crashNullWrite";
    // SIGABRT has no exception code (see signalExceptionCodes), so the text uses the
    // unknown-exception header.
    QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT"
                           << "Unknown Exception..."
                           << "crashAbort";
    QTest::newRow("divide by zero") << "divide-by-zero" << SIGFPE << "SIGFPE"
                                    << "Exception: EXCEPTION_INT_DIVIDE_BY_ZERO"
                                    << "crashDivideByZero";
    QTest::newRow("stack overflow") << "stack-overflow" << SIGSEGV << "SIGSEGV"
                                    << "Exception: EXCEPTION_STACK_OVERFLOW"
                                    << "crashRecurse";
    // Every thread the program starts has a signal stack of its own.
    QTest::newRow("stack overflow on a worker thread") << "worker-stack-overflow" << SIGSEGV << "SIGSEGV"
                                                       << "Exception: EXCEPTION_STACK_OVERFLOW"
                                                       << "crashRecurse";
}

// One row per crash mode. The test checks the exit signal, then the stored dump and its signed
// PUT, then the dump read by MinidumpReader and by lldb, and last the fatal log record.
void TestCrash::crashIsCapturedAndSent()
{
    QFETCH(QString, mode);
    QFETCH(int, signo);
    QFETCH(QString, signalName);
    QFETCH(QString, exception);
    QFETCH(QString, function);

    // before and after bracket the crash, so the timestamp in the dump's name can be checked.
    const QDateTime before = QDateTime::currentDateTime();
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    QVERIFY(runVictim(mode, &status, &code));
    const QDateTime after = QDateTime::currentDateTime();
    // Ended by the signal itself, as without the handler.
    QCOMPARE(status, QProcess::CrashExit);
    QCOMPARE(code, signo);

    // The dump reaches the object store under its name, and then leaves the
    // dump folder.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->objects().size(), 1, ReportWaitMs);
    const QJsonObject stored = m_server->objects().first().toObject();
    QCOMPARE(stored.value(QStringLiteral("bucket")).toString(), QStringLiteral("crashdump"));
    const QString key = stored.value(QStringLiteral("key")).toString();
    // Anchored: the key is the folder prefix followed by the dump name and nothing else.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^haloscape/") + dumpNamePattern() + QLatin1Char('$')).match(key).hasMatch(),
        qPrintable(key));
    QVERIFY2(nameTimeWithin(key, before, after), qPrintable(key));
    // The dump is removed from the folder only after the upload succeeded.
    QTRY_VERIFY_WITH_TIMEOUT(dumpsLeft().isEmpty(), ReportWaitMs);

    // The request carried the store's signature over what it sent.
    QJsonObject put;
    // Keeps the last PUT request; the checks below read its headers.
    for (const QJsonValue &request : m_server->requests()) {
        if (request.toObject().value(QStringLiteral("method")).toString() == QLatin1String("PUT"))
            put = request.toObject();
    }
    const QJsonObject headers = put.value(QStringLiteral("headers")).toObject();
    const QByteArray dump = m_server->object(QStringLiteral("crashdump"), key);
    // Content-MD5 must be the base64 MD5 of the bytes the server stored, which shows the body
    // arrived intact.
    QCOMPARE(headers.value(QStringLiteral("Content-MD5")).toString().toLatin1(),
             QCryptographicHash::hash(dump, QCryptographicHash::Md5).toBase64());
    // Rebuilds the string to sign from the headers as sent and the resource /bucket/key, then
    // expects Authorization to be "OSS", the key id, a colon and the signature made with
    // DefaultSecret.
    const QByteArray toSign = OssClient::stringToSign(
        "PUT", headers.value(QStringLiteral("Content-MD5")).toString().toLatin1(),
        headers.value(QStringLiteral("Content-Type")).toString().toLatin1(),
        headers.value(QStringLiteral("Date")).toString().toLatin1(), "/crashdump/" + key.toUtf8());
    QCOMPARE(headers.value(QStringLiteral("Authorization")).toString().toLatin1(),
             "OSS " + Settings::OssAccessKeyId.defaultValue.toLatin1() + ':' +
                 OssClient::signature(DefaultSecret, toSign));

    // A standard tool reads the dump and shows the faulting thread.
    QTemporaryDir lldbDir;
    // section(1) drops the folder prefix, leaving the bare dump name as the file name.
    const QString dumpCopy = lldbDir.filePath(key.section(QLatin1Char('/'), 1));
    QFile copy(dumpCopy);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(dump);
    copy.close();
    MinidumpReader reader;
    QVERIFY2(reader.loadFile(QFile::encodeName(dumpCopy).toStdString()), reader.error().c_str());
    // The dump records the raw signal number as its exception code, not the code used in the stack
    // text.
    QCOMPARE(int(reader.exceptionCode()), signo);
    // A dump cut short (a full disk, a killed writer) is refused, never read
    // past its end.
    for (const int size : {0, 31, 32 + 12 * 3, dump.size() / 2, dump.size() - 1}) {
        MinidumpReader cut;
        QVERIFY(!cut.load(std::vector<std::uint8_t>(dump.begin(), dump.begin() + size)));
    }
    const QString threads = lldbThreadList(dumpCopy);
    // lldb must report the same signal, the thread id the reader found and the faulting
    // instruction pointer written as 16 hex digits, for example 0x0000000000401136.
    QVERIFY2(threads.contains(QStringLiteral("stop reason = signal ") + signalName), qPrintable(threads));
    QVERIFY2(threads.contains(QStringLiteral("tid = %1").arg(reader.threadId())), qPrintable(threads));
    QVERIFY2(threads.contains(QStringLiteral("0x%1").arg(reader.context().rip, 16, 16, QLatin1Char('0'))),
             qPrintable(threads));

    // The fatal record names the crash and the crashing function, file and line.
    QTRY_COMPARE_WITH_TIMEOUT(records(*m_server, CrashReporter::FatalCode).size(), 1, ReportWaitMs);
    const QJsonObject fatal = records(*m_server, CrashReporter::FatalCode).first();
    QCOMPARE(fatal.value(QStringLiteral("logType")).toString(), QStringLiteral("fatal"));
    const QString message = fatal.value(QStringLiteral("message")).toString();
    // The message is the fixed handler line followed by the stack text's header line.
    QVERIFY2(message.startsWith(QStringLiteral("in exception handler\r\n") + exception + QStringLiteral("\r\n")),
             qPrintable(message));
    QVERIFY2(
        fatal.value(QStringLiteral("stackTrace")).toString().startsWith(QStringLiteral("..\\src\\tool\\minidump:81")),
        qPrintable(fatal.value(QStringLiteral("stackTrace")).toString()));
    // If frameOf finds no frame, the file is empty and endsWith fails, printing the whole message.
    const QPair<QString, int> crashed = frameOf(message, function);
    QVERIFY2(crashed.first.endsWith(QStringLiteral("tests/crash/crashvictim.cpp")), qPrintable(message));
    const QPair<int, int> lines = victimFunctionLines(function);
    QVERIFY(lines.first > 0);
    // The reported line must fall within the function's own lines in crashvictim.cpp, which
    // victimFunctionLines finds.
    QVERIFY2(crashed.second >= lines.first && crashed.second <= lines.second, qPrintable(message));
    // A successful upload leaves no upload-failed record.
    QVERIFY(records(*m_server, CrashReporter::UploadFailedCode).isEmpty());
}

void TestCrash::failedUploadLeavesDumpForNextStart_data()
{
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<QString>("why");
    QTest::newRow("unreachable endpoint") << true << QString();
    // The unreachable row leaves why empty; contains of an empty string is always true, so only
    // the prefix is checked.
    QTest::newRow("refused signature") << false << "signature we calculated does not match";
}

void TestCrash::failedUploadLeavesDumpForNextStart()
{
    QFETCH(bool, unreachable);
    QFETCH(QString, why);

    if (unreachable) {
        // A port nothing listens on: bound, then closed again.
        QTcpServer probe;
        // Binding to port 0 picks a free port. Once the probe is closed nothing listens there, and
        // connecting to it fails.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        writeConfig(QStringLiteral("http://127.0.0.1:%1").arg(port));
    } else {
        // The right endpoint with the wrong secret: the server refuses the PUT, and the log
        // records still arrive.
        writeConfig(m_server->url(QString()), QStringLiteral("not-the-secret"));
    }

    const QDateTime before = QDateTime::currentDateTime();
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    QVERIFY(runVictim(QStringLiteral("null-write"), &status, &code));
    QCOMPARE(status, QProcess::CrashExit);
    QCOMPARE(code, SIGSEGV);
    const QDateTime after = QDateTime::currentDateTime();

    // The failure is reported, the dump stays where it was written.
    QTRY_COMPARE_WITH_TIMEOUT(records(*m_server, CrashReporter::UploadFailedCode).size(), 1, ReportWaitMs);
    const QJsonObject failed = records(*m_server, CrashReporter::UploadFailedCode).first();
    QCOMPARE(failed.value(QStringLiteral("logType")).toString(), QStringLiteral("error"));
    const QString failure = failed.value(QStringLiteral("message")).toString();
    QVERIFY2(failure.startsWith(QStringLiteral("upload dump file failed ")) && failure.contains(why),
             qPrintable(failure));
    // Both records leave at about the same time; either may land first.
    QTRY_COMPARE_WITH_TIMEOUT(records(*m_server, CrashReporter::FatalCode).size(), 1, ReportWaitMs);
    QVERIFY(m_server->objects().isEmpty());
    // Exactly one dump remains, named by the pattern and stamped within the crash's time bracket.
    const QStringList left = dumpsLeft();
    QCOMPARE(left.size(), 1);
    QVERIFY2(QRegularExpression(QLatin1Char('^') + dumpNamePattern() + QLatin1Char('$')).match(left.first()).hasMatch(),
             qPrintable(left.first()));
    QVERIFY(nameTimeWithin(left.first(), before, after));
    const QString dumpPath = QDir(dumpDir()).filePath(left.first());
    // The process's memory is the user's alone: folder 0700, dump 0600.
    const auto mode = [](const QString &path) {
        struct stat info
        {
        };
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    QCOMPARE(mode(dumpDir()), 0700);
    QCOMPARE(mode(dumpPath), 0600);
    // The crash report program lets go of the dump when it is done.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(dumpPath + QStringLiteral(".lock")), ReportWaitMs);
    QFile leftover(dumpPath);
    QVERIFY(leftover.open(QIODevice::ReadOnly));
    const QByteArray bytes = leftover.readAll();
    leftover.close();

    // The next start, with the service back, sends it and removes it.
    writeConfig(m_server->url(QString()));
    QVERIFY(CrashCapture::sendLeftoverDumps());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->objects().size(), 1, ReportWaitMs);
    QCOMPARE(m_server->objects().first().toObject().value(QStringLiteral("key")).toString(),
             QStringLiteral("haloscape/") + left.first());
    // The leftover is uploaded byte for byte under its original name.
    QCOMPARE(m_server->object(QStringLiteral("crashdump"), QStringLiteral("haloscape/") + left.first()), bytes);
    QTRY_VERIFY_WITH_TIMEOUT(dumpsLeft().isEmpty(), ReportWaitMs);
    // The second fatal record comes from the resend. Its crashNullWrite frame has a real line, so
    // that stack text was rebuilt from the dump file itself.
    QTRY_COMPARE_WITH_TIMEOUT(records(*m_server, CrashReporter::FatalCode).size(), 2, ReportWaitMs);
    QVERIFY(frameOf(records(*m_server, CrashReporter::FatalCode).last().value(QStringLiteral("message")).toString(),
                    QStringLiteral("crashNullWrite"))
                .second > 0);
}

void TestCrash::leftoverDumpIsTriedOnce()
{
    // A dump from an earlier run that still cannot be sent is not kept for
    // ever: one more attempt, then it goes.
    writeConfig(m_server->url(QString()), QStringLiteral("not-the-secret"));
    QDir().mkpath(dumpDir());
    const QString path = QDir(dumpDir()).filePath(QStringLiteral("DumpFile-%1-20261206-104503.dmp").arg(DeviceId));
    QFile dump(path);
    QVERIFY(dump.open(QIODevice::WriteOnly));
    // Content no reader can parse; the test expects the program to report it anyway.
    dump.write("not really a minidump");
    dump.close();

    QProcess next;
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs the crash report program directly in pending mode on the dump folder, as a later start
    // would.
    next.start(CrashCapture::uploaderPath(), {QStringLiteral("--pending"), dumpDir()});
    QVERIFY(next.waitForFinished(ReportWaitMs));
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    // Even though the upload failed, this pending attempt deletes the dump and exits with 0.
    QVERIFY(!QFile::exists(path));
    QVERIFY(m_server->objects().isEmpty());
    // One upload-failed record for the single attempt.
    QCOMPARE(records(*m_server, CrashReporter::UploadFailedCode).size(), 1);
    // Nothing could be read from it, so its stack text is empty.
    QCOMPARE(records(*m_server, CrashReporter::FatalCode).first().value(QStringLiteral("message")).toString(),
             QStringLiteral("in exception handler\r\nUnknown Exception...\r\n") + QString(66, QLatin1Char('-')) +
                 QStringLiteral("\r\n"));
}

// init gave this test an empty config folder, so there is no dump to send and false is expected.
void TestCrash::nothingLeftNothingStarted()
{
    // Nothing left behind: no crash report program is started.
    QVERIFY(!CrashCapture::sendLeftoverDumps());
}

// Traces crashvictim's null write with ptrace. The process must still die of SIGSEGV, and no dump
// and no request may appear.
void TestCrash::debuggerGetsTheCrash()
{
    // A tracer of our own stands in for a debugger: it passes every signal on.
    const QByteArray program = QFile::encodeName(binDir() + QStringLiteral("/crashvictim"));
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // PTRACE_TRACEME followed by exec stops the child with SIGTRAP before its code runs.
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execl(program.constData(), program.constData(), "null-write", static_cast<char *>(nullptr));
        // Reached only if exec fails; _exit skips the atexit handlers and destructors the forked
        // child inherited from the test.
        _exit(127);
    }
    int status = 0;
    int segvStops = 0;
    for (;;) {
        // waitpid reports each ptrace stop until the child is killed or exits.
        QCOMPARE(waitpid(child, &status, 0), child);
        if (!WIFSTOPPED(status))
            break;
        const int stop = WSTOPSIG(status);
        // Counts SIGSEGV stops; the count may be more than one if the signal is raised again after
        // a handler runs, hence >= 1 below.
        segvStops += stop == SIGSEGV;
        // Every signal goes back to the child except SIGTRAP, which is the tracer's own stop and
        // is swallowed.
        ptrace(PTRACE_CONT, child, nullptr,
               reinterpret_cast<void *>(static_cast<intptr_t>(stop == SIGTRAP ? 0 : stop)));
    }
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGSEGV);
    QVERIFY(segvStops >= 1);
    QVERIFY(dumpsLeft().isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

namespace {
// Set only in the forked child, to the write end of the pipe the parent reads.
int g_handlerPipe = -1;
// Writes one byte and ends the child with code 3, using only write and _exit. Any byte the parent
// reads shows that one of these handlers ran.
void recordingHandler(int)
{
    const char ran = 'r';
    (void)!write(g_handlerPipe, &ran, 1);
    _exit(3);
}
} // namespace

void TestCrash::uploaderChildRunsNoHandlerOfOurs_data()
{
    QTest::addColumn<bool>("pending");
    // A signal already on its way when the child unblocks: the parent's
    // handler must not run in the child (on the parent's memory); the
    // signal's default action ends the child instead.
    QTest::newRow("signal pending at the unblock") << true;
    // Handlers back to the default, ignored signals still ignored, nothing
    // blocked: what the crash report program starts with.
    QTest::newRow("dispositions handed to the program") << false;
}

// The child sets up the signal state the crash handler's child inherits, runs
// MiniDump::resetSignalsForExec, and reports by exit code whether the result is clean.
void TestCrash::uploaderChildRunsNoHandlerOfOurs()
{
    QFETCH(bool, pending);
    int fds[2];
    // fds[0] is read by the parent and fds[1] is written by the child's handler.
    QVERIFY(pipe(fds) == 0);
    // The crash handler's child comes from vfork; a fork child runs the
    // same preparation on the same dispositions and mask.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        close(fds[0]);
        g_handlerPipe = fds[1];
        struct sigaction handled
        {
        };
        handled.sa_handler = recordingHandler;
        sigemptyset(&handled.sa_mask);
        // SIGTERM, SIGUSR2 and SIGSEGV get handlers, SIGPIPE is ignored, and then every signal is
        // blocked.
        for (int signo : {SIGTERM, SIGUSR2, SIGSEGV})
            sigaction(signo, &handled, nullptr);
        signal(SIGPIPE, SIG_IGN);
        sigset_t blocked;
        sigfillset(&blocked);
        sigprocmask(SIG_SETMASK, &blocked, nullptr);
        if (pending)
            raise(SIGTERM);
        // In the pending row, the default action of SIGTERM should end the child here, before
        // _exit.
        MiniDump::resetSignalsForExec();
        struct sigaction now
        {
        };
        sigset_t mask;
        sigprocmask(SIG_SETMASK, nullptr, &mask);
        // The mask must no longer hold SIGTERM or SIGUSR1, the handled signals must be back at
        // SIG_DFL, and SIGPIPE must stay ignored.
        bool clean = !sigismember(&mask, SIGTERM) && !sigismember(&mask, SIGUSR1);
        for (int signo : {SIGTERM, SIGUSR2, SIGSEGV})
            clean = clean && sigaction(signo, nullptr, &now) == 0 && now.sa_handler == SIG_DFL;
        clean = clean && sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
        _exit(clean ? 0 : 1);
    }
    // With the write end closed in the parent, read returns 0 at EOF once the child is gone,
    // unless a handler wrote a byte.
    close(fds[1]);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    char ran = 0;
    const ssize_t got = read(fds[0], &ran, 1);
    close(fds[0]);
    // No byte in either row: recordingHandler never ran in the child.
    QCOMPARE(got, ssize_t(0));
    if (pending) {
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGTERM);
    } else {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
}

// A QCoreApplication without a GUI, enough for the event loop that QSignalSpy::wait and the QTRY
// macros spin.
QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
