#include "app/singleapplication.h"
#include "config/settingconfig.h"
#include "contentserver.h"
#include "report/reporter.h"
#include "testenv.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

// Starts the real program with its own configuration folder, as a user would.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondInstanceExitsWithMinusOne();
    void killedInstanceDoesNotBlockNextStart();
    void terminationSignalsExitCleanly_data();
    void terminationSignalsExitCleanly();
    void crashIsDumpedAndNextStartSendsIt();

private:
    std::unique_ptr<QProcess> startProgram();
    // True once the running instance accepts connections on its socket.
    bool waitUntilListening(int timeoutMs = 60000);
    // The action ids of the behaviour records the log service accepted.
    QList<int> reportedActions();

    QTemporaryDir m_serverRoot;
    std::unique_ptr<ContentServer> m_server;
    std::unique_ptr<TestEnv> m_env;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestStartup::initTestCase()
{
    m_server = std::make_unique<ContentServer>(m_serverRoot.path());
    QVERIFY(m_server->isRunning());
}

void TestStartup::init()
{
    m_env = std::make_unique<TestEnv>();
    SettingConfig::instance()->setValue(Settings::LogUrl, m_server->url(QStringLiteral("/haloscape/dataUpload")));
    // The update check asks the local service too, never the maker's hosts.
    SettingConfig::instance()->setValue(Settings::ReleaseUrl,
                                        m_server->url(QStringLiteral("/mock/956/api/getLatestRelease")));
    SettingConfig::instance()->setValue(Settings::ResourceUrl,
                                        m_server->url(QStringLiteral("/cls/backyard/api/getResource")));
    SettingConfig::instance()->sync();
    m_server->clearUploads();
}

QList<int> TestStartup::reportedActions()
{
    QList<int> actions;
    for (const QJsonValue &upload : m_server->uploads()) {
        const QByteArray body = upload.toObject().value(QStringLiteral("body")).toString().toUtf8();
        for (const QJsonValue &record : QJsonDocument::fromJson(body).array()) {
            // Error records of the update check (no service answers here) are not actions.
            if (record.toObject().value(QStringLiteral("eventId")).toInt() != Reporter::BehaviorEventId)
                continue;
            actions.append(record.toObject()
                               .value(QStringLiteral("uploadContent"))
                               .toObject()
                               .value(QStringLiteral("logInfo"))
                               .toObject()
                               .value(QStringLiteral("actionId"))
                               .toInt());
        }
    }
    // Uploads travel side by side (the update check's error records too), so
    // they arrive in any order.
    std::sort(actions.begin(), actions.end());
    return actions;
}

void TestStartup::cleanup()
{
    for (auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    m_processes.clear();
    m_env.reset();
}

std::unique_ptr<QProcess> TestStartup::startProgram()
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALOSCAPE_CONFIG_DIR"), m_env->configDir());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(binDir() + QStringLiteral("/haloscape"), QStringList());
    return process;
}

bool TestStartup::waitUntilListening(int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeoutMs) {
        QLocalSocket probe;
        probe.connectToServer(SingleApplication::instanceKey());
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(100);
    }
    return false;
}

void TestStartup::secondInstanceExitsWithMinusOne()
{
    auto first = startProgram();
    QVERIFY(first->waitForStarted());
    QVERIFY(waitUntilListening());

    auto second = startProgram();
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 255);

    // The first one is left as it was, and only it reported a launch.
    QTest::qWait(300);
    QCOMPARE(first->state(), QProcess::Running);
    QTRY_COMPARE_WITH_TIMEOUT(reportedActions(), QList<int>{104}, 30000);
    m_processes.push_back(std::move(first));
}

void TestStartup::killedInstanceDoesNotBlockNextStart()
{
    auto first = startProgram();
    QVERIFY(first->waitForStarted());
    QVERIFY(waitUntilListening());
    first->kill();
    QVERIFY(first->waitForFinished(10000));

    auto next = startProgram();
    QVERIFY(next->waitForStarted());
    QVERIFY(waitUntilListening());
    QTest::qWait(300);
    QCOMPARE(next->state(), QProcess::Running);

    // And it is now the instance the others defer to.
    auto third = startProgram();
    QVERIFY(third->waitForFinished(30000));
    QCOMPARE(third->exitCode(), 255);
    m_processes.push_back(std::move(next));
}

void TestStartup::terminationSignalsExitCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestStartup::terminationSignalsExitCleanly()
{
    QFETCH(int, signalNumber);
    auto program = startProgram();
    QVERIFY(program->waitForStarted());
    QVERIFY(waitUntilListening());

    ::kill(pid_t(program->processId()), signalNumber);
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);

    // Settings written during the run reached the file on the way out.
    QSettings written(m_env->path(QStringLiteral("config.ini")), QSettings::IniFormat);
    QVERIFY(written.value(QStringLiteral("SETTING/cache_dir")).toString().endsWith(QStringLiteral("haloscapecache")));
    QCOMPARE(written.value(QStringLiteral("SETTING/is_user_update")).toBool(), false);

    // The launch, and the exit record sent on the way out, both arrived.
    QCOMPARE(reportedActions(), (QList<int>{104, 1003}));

    // The instance is gone with it: a new start becomes the instance.
    auto next = startProgram();
    QVERIFY(next->waitForStarted());
    QVERIFY(waitUntilListening());
    m_processes.push_back(std::move(next));
}

void TestStartup::crashIsDumpedAndNextStartSendsIt()
{
    // The object store cannot be reached while the program crashes.
    SettingConfig::instance()->setValue(Settings::OssEndpoint, QStringLiteral("http://127.0.0.1:1"));
    SettingConfig::instance()->sync();
    auto crashing = startProgram();
    QVERIFY(crashing->waitForStarted());
    QVERIFY(waitUntilListening());
    ::kill(static_cast<pid_t>(crashing->processId()), SIGSEGV);
    QVERIFY(crashing->waitForFinished(30000));
    QCOMPARE(crashing->exitStatus(), QProcess::CrashExit);
    QCOMPARE(crashing->exitCode(), SIGSEGV);

    // The crash handler installed at start-up wrote the dump, and the crash
    // report program sent the fatal record and left the dump behind.
    const auto recordCodes = [this] {
        QList<int> codes;
        for (const QJsonValue &upload : m_server->uploads()) {
            const QByteArray body = upload.toObject().value(QStringLiteral("body")).toString().toUtf8();
            for (const QJsonValue &record : QJsonDocument::fromJson(body).array())
                codes.append(record.toObject()
                                 .value(QStringLiteral("uploadContent"))
                                 .toObject()
                                 .value(QStringLiteral("error_code"))
                                 .toInt());
        }
        return codes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(recordCodes().contains(-99998), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(recordCodes().contains(-99999), 60000);
    const QDir dumps(m_env->configDir() + QStringLiteral("/crashdumps"));
    const QStringList left = dumps.entryList({QStringLiteral("DumpFile-*.dmp")}, QDir::Files);
    QCOMPARE(left.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(dumps.filePath(left.first() + QStringLiteral(".lock"))), 60000);

    // The next start sends it.
    SettingConfig::instance()->setValue(Settings::OssEndpoint, m_server->url(QString()));
    SettingConfig::instance()->sync();
    auto next = startProgram();
    QVERIFY(next->waitForStarted());
    m_processes.push_back(std::move(next));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->objects().size(), 1, 60000);
    QCOMPARE(m_server->objects().first().toObject().value(QStringLiteral("key")).toString(),
             QStringLiteral("haloscape/") + left.first());
    QTRY_VERIFY_WITH_TIMEOUT(dumps.entryList({QStringLiteral("DumpFile-*.dmp")}, QDir::Files).isEmpty(), 60000);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
