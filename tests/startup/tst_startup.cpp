#include "app/singleapplication.h"
#include "browser/renderingpath.h"
#include "config/settingconfig.h"
#include "contentserver.h"
#include "fixturefiles.h"
#include "minefixture.h"
#include "report/reporter.h"
#include "testenv.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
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
    void eachSessionHasItsOwnInstance();
    void terminationSignalsExitCleanly_data();
    void terminationSignalsExitCleanly();
    void renderingPathChosenAtStart_data();
    void renderingPathChosenAtStart();
    void crashIsDumpedAndNextStartSendsIt();
    void wallpaperShowsWhileTheServiceHangs();

    void helpAndVersion_data();
    void helpAndVersion();
    void requestWithoutInstance_data();
    void requestWithoutInstance();
    void requestsReachTheRunningInstance();
    void addFromCommandLine();
    void missingTrayIsLogged();

private:
    // runtimeDir: the login session's runtime folder (XDG_RUNTIME_DIR); empty keeps the test's own.
    std::unique_ptr<QProcess> startProgram(const QStringList &arguments = {}, const QString &runtimeDir = {});
    // Runs the program with arguments to its end; its exit code, its output
    // in out and its error output in err.
    int runRequest(const QStringList &arguments, QString *out = nullptr, QString *err = nullptr,
                   const QString &runtimeDir = {}, const QString &workingDir = {});
    // The windows of a process that are on the screen.
    static QStringList visibleWindows(qint64 pid, const QString &name = QString());
    QVariant storedSetting(const QString &key) const;
    // True once the running instance accepts connections on its socket.
    bool waitUntilListening(int timeoutMs = 60000, const QString &runtimeDir = {});
    // The action ids of the behaviour records the log service accepted.
    QList<int> reportedActions();
    // Whether the screen shows the built-in wallpaper, a blue-grey gradient,
    // at that point.
    static bool builtInWallpaperAt(int x, int y);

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
    m_server->clearFaults();
    m_env.reset();
}

std::unique_ptr<QProcess> TestStartup::startProgram(const QStringList &arguments, const QString &runtimeDir)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALOSCAPE_CONFIG_DIR"), m_env->configDir());
    if (!runtimeDir.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(binDir() + QStringLiteral("/haloscape"), arguments);
    return process;
}

int TestStartup::runRequest(const QStringList &arguments, QString *out, QString *err, const QString &runtimeDir,
                            const QString &workingDir)
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALOSCAPE_CONFIG_DIR"), m_env->configDir());
    if (!runtimeDir.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    // A request needs no display.
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(binDir() + QStringLiteral("/haloscape"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1000;
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode();
}

QStringList TestStartup::visibleWindows(qint64 pid, const QString &name)
{
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(pid)};
    if (!name.isEmpty())
        arguments << QStringLiteral("--name") << QStringLiteral("^%1$").arg(name);
    // A search that meets a window while the engine creates or destroys its
    // own can miss windows, so an answer counts once two agree.
    const auto search = [&arguments] {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        xdotool.waitForFinished(10000);
        QStringList ids =
            QString::fromUtf8(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ids.sort();
        return ids;
    };
    QStringList previous = search();
    for (int i = 0; i < 10; ++i) {
        const QStringList next = search();
        if (next == previous)
            return next;
        previous = next;
    }
    return previous;
}

QVariant TestStartup::storedSetting(const QString &key) const
{
    QSettings written(m_env->path(QStringLiteral("config.ini")), QSettings::IniFormat);
    return written.value(key);
}

bool TestStartup::waitUntilListening(int timeoutMs, const QString &runtimeDir)
{
    const QString server = runtimeDir.isEmpty() ? SingleApplication::serverName()
                                                : runtimeDir + QLatin1Char('/') + SingleApplication::instanceKey();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeoutMs) {
        QLocalSocket probe;
        probe.connectToServer(server);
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

void TestStartup::eachSessionHasItsOwnInstance()
{
    // Two login sessions of one user: each has its desktop and its wallpaper.
    QTemporaryDir sessionA;
    QTemporaryDir sessionB;
    QVERIFY(sessionA.isValid() && sessionB.isValid());
    auto first = startProgram({}, sessionA.path());
    QVERIFY(first->waitForStarted());
    QVERIFY(waitUntilListening(60000, sessionA.path()));
    auto second = startProgram({}, sessionB.path());
    QVERIFY(second->waitForStarted());
    QVERIFY(waitUntilListening(60000, sessionB.path()));
    QCOMPARE(second->state(), QProcess::Running);

    // A request reaches the instance of its own session only.
    QCOMPARE(runRequest({QStringLiteral("--quit")}, nullptr, nullptr, sessionB.path()), 0);
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitCode(), 0);
    QTest::qWait(300);
    QCOMPARE(first->state(), QProcess::Running);
    m_processes.push_back(std::move(first));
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

void TestStartup::renderingPathChosenAtStart_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("logged");
    // Left alone, the program reads the same renderer this test reads.
    const QString renderer = RenderingPath::probeRenderer();
    const QString automatic = RenderingPath::choose(QString(), QString(), [&] { return renderer; }).description;
    QTest::newRow("auto") << QString() << QString() << automatic;
    QTest::newRow("environment forces OpenGL")
        << "gl"
        << "software" << QStringLiteral("OpenGL (forced by HALOSCAPE_RENDERING=gl)");
    QTest::newRow("setting forces software")
        << QString() << "software" << QStringLiteral("software (forced by setting rendering=software)");
}

// Whichever way the pages are drawn, the wallpaper is on screen.
void TestStartup::renderingPathChosenAtStart()
{
    QFETCH(QString, environment);
    QFETCH(QString, setting);
    QFETCH(QString, logged);
    if (!setting.isEmpty())
        SettingConfig::instance()->setValue(Settings::Rendering, setting);
    // A wallpaper already chosen: without a tray, a first start would open the
    // resource manager over the middle of the screen.
    SettingConfig::instance()->setCurRes(0, QStringLiteral("gray"));
    SettingConfig::instance()->sync();
    QProcess program;
    QProcessEnvironment environmentOfProgram = QProcessEnvironment::systemEnvironment();
    environmentOfProgram.insert(QStringLiteral("HALOSCAPE_CONFIG_DIR"), m_env->configDir());
    environmentOfProgram.remove(QString::fromLatin1(RenderingPath::EnvironmentVariable));
    if (!environment.isEmpty())
        environmentOfProgram.insert(QString::fromLatin1(RenderingPath::EnvironmentVariable), environment);
    program.setProcessEnvironment(environmentOfProgram);
    program.start(binDir() + QStringLiteral("/haloscape"), QStringList());
    QVERIFY(program.waitForStarted());
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromLocal8Bit(program.readAllStandardError())).contains(QLatin1String("Rendering: ")),
        30000);
    const QString line = errors.mid(errors.indexOf(QLatin1String("Rendering: "))).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(line, QStringLiteral("Rendering: ") + logged);

    // The built-in wallpaper fills the screen.
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(builtInWallpaperAt(area.center().x(), area.center().y()), 60000);
    QVERIFY(builtInWallpaperAt(area.right() - 10, area.bottom() - 10));

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
}

bool TestStartup::builtInWallpaperAt(int x, int y)
{
    const QColor colour = QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixelColor(0, 0);
    return colour.blue() > colour.red() + 10;
}

// A content service that takes the update check's requests and never answers
// (a hanging server, a half-open network at log-on) does not keep the
// desktop empty: the wallpaper needs nothing from it.
void TestStartup::wallpaperShowsWhileTheServiceHangs()
{
    const QString release = QStringLiteral("/mock/956/api/getLatestRelease");
    const QString resource = QStringLiteral("/cls/backyard/api/getResource");
    QVERIFY(m_server->setFault(release, {{QStringLiteral("hang"), 1}}));
    QVERIFY(m_server->setFault(resource, {{QStringLiteral("hang"), 1}}));
    QVERIFY(m_server->clearRequests());
    SettingConfig::instance()->setCurRes(0, QStringLiteral("gray"));
    SettingConfig::instance()->sync();
    auto program = startProgram();
    QVERIFY(program->waitForStarted());

    const QRect area = QGuiApplication::primaryScreen()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(builtInWallpaperAt(area.center().x(), area.center().y()), 60000);
    // On screen while the release check still waits for its first answer:
    // the catalogue request, which follows it, has not gone out.
    int releases = 0;
    int resources = 0;
    for (const QJsonValue &request : m_server->requests()) {
        const QString path = request.toObject().value(QStringLiteral("path")).toString();
        releases += path == release;
        resources += path == resource;
    }
    QVERIFY(releases > 0);
    QCOMPARE(resources, 0);
    QVERIFY(m_server->clearFaults());
    m_processes.push_back(std::move(program));
}

void TestStartup::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("--help") << "--help" << QStringList{"--resources", "--settings", "--mute", "--unmute",
                                                       "--hide",      "--show",     "--quit", "--version"};
    QTest::newRow("-h") << "-h" << QStringList{"--settings"};
    QTest::newRow("--version") << "--version" << QStringList{"Haloscape " HALOSCAPE_VERSION};
}

void TestStartup::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QStringList, expected);
    QString out;
    QCOMPARE(runRequest({option}, &out), 0);
    for (const QString &text : expected)
        QVERIFY2(out.contains(text), qPrintable(out));
}

void TestStartup::requestWithoutInstance_data()
{
    QTest::addColumn<QString>("option");
    for (const char *option : {"--resources", "--settings", "--mute", "--unmute", "--hide", "--show", "--quit"})
        QTest::newRow(option) << QString::fromLatin1(option);
}

void TestStartup::requestWithoutInstance()
{
    QFETCH(QString, option);
    QString err;
    QCOMPARE(runRequest({option}, nullptr, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("not running")), qPrintable(err));
    // The request did not start a program of its own.
    QVERIFY(!waitUntilListening(300));
}

void TestStartup::requestsReachTheRunningInstance()
{
    {
        QSettings settings(m_env->path(QStringLiteral("config.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETTING/cur_language"), QStringLiteral("zh-cn"));
        // A wallpaper is chosen, so the resource manager does not open by
        // itself; no service answers, so the wallpaper starts at once.
        settings.setValue(QStringLiteral("SETTING/cur_sel_res_id"), QStringLiteral("gray"));
        for (const char *key : {"SERVICE/release_url", "SERVICE/resource_url", "SERVICE/log_url"})
            settings.setValue(QString::fromLatin1(key), QStringLiteral("http://127.0.0.1:1/none"));
    }
    auto program = startProgram();
    QVERIFY(program->waitForStarted());
    QVERIFY(waitUntilListening());
    const qint64 pid = program->processId();
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(pid).isEmpty(), 60000);
    const int wallpapers = visibleWindows(pid).size();

    // Sound off; a second --mute leaves it off. The running program takes
    // requests in order, so once the --hide after it has shown, the second
    // --mute has been handled too and the stored state is its outcome.
    QCOMPARE(runRequest({QStringLiteral("--mute")}), 0);
    QTRY_COMPARE(storedSetting(QStringLiteral("SETTING/is_voiced")).toString(), QStringLiteral("false"));
    QCOMPARE(runRequest({QStringLiteral("--mute")}), 0);
    // The wallpaper leaves the screen...
    QCOMPARE(runRequest({QStringLiteral("--hide")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(pid).isEmpty(), 20000);
    QCOMPARE(storedSetting(QStringLiteral("SETTING/is_voiced")).toString(), QStringLiteral("false"));
    QCOMPARE(runRequest({QStringLiteral("--unmute")}), 0);
    QTRY_COMPARE(storedSetting(QStringLiteral("SETTING/is_voiced")).toString(), QStringLiteral("true"));
    // ...and comes back.
    QCOMPARE(runRequest({QStringLiteral("--show")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(pid).size(), wallpapers, 20000);

    // Delivered; the resource manager answers it.
    QCOMPARE(runRequest({QStringLiteral("--resources")}), 0);

    // The settings dialog opens on the desktop.
    QCOMPARE(runRequest({QStringLiteral("--settings")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(pid, QString::fromUtf8("基本设置")).size(), 1, 20000);

    QCOMPARE(program->state(), QProcess::Running);

    // Quit ends the instance normally.
    QCOMPARE(runRequest({QStringLiteral("--quit")}), 0);
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    QCOMPARE(runRequest({QStringLiteral("--show")}), 1);
}

// haloscape --add hands a path or address to the running instance and waits:
// 0 once the wallpaper is in <cache>/mine, 1 with the reason otherwise.
void TestStartup::addFromCommandLine()
{
    {
        QSettings settings(m_env->path(QStringLiteral("config.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETTING/cur_language"), QStringLiteral("zh-cn"));
        settings.setValue(QStringLiteral("SETTING/cur_sel_res_id"), QStringLiteral("gray"));
        for (const char *key : {"SERVICE/release_url", "SERVICE/resource_url", "SERVICE/log_url"})
            settings.setValue(QString::fromLatin1(key), QStringLiteral("http://127.0.0.1:1/none"));
    }
    const QString files = m_env->path(QStringLiteral("to-add"));
    QVERIFY(MineFixture::makeVideo(files + QStringLiteral("/red clip.mp4"), Qt::red));
    QVERIFY(MineFixture::makeVideo(files + QStringLiteral("/hevc.mp4"), Qt::red, QStringLiteral("hevc")));
    QVERIFY(MineFixture::makePicture(files + QStringLiteral("/green.png"), Qt::green));
    QVERIFY(MineFixture::makePageFolder(files + QStringLiteral("/blue page"), Qt::blue));
    QVERIFY(MineFixture::makePageFile(files + QStringLiteral("/yellow.html"), Qt::yellow));
    QVERIFY(writeFile(files + QStringLiteral("/notes.txt"), "not a wallpaper"));
    QVERIFY(writeFile(files + QStringLiteral("/no start/page.html"), "<html></html>"));
    QVERIFY(MineFixture::makePageFile(m_serverRoot.path() + QStringLiteral("/site.html"), Qt::cyan));

    // Nobody to hand it to.
    QString err;
    QCOMPARE(runRequest({QStringLiteral("--add"), files + QStringLiteral("/green.png")}, nullptr, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("not running")), qPrintable(err));

    auto program = startProgram();
    QVERIFY(program->waitForStarted());
    QVERIFY(waitUntilListening());

    struct Case
    {
        QString argument;
        int exitCode;
        QString kind;   // what wallpaper.json says, when added
        QString reason; // part of the message, when refused
    };
    const QVector<Case> cases = {
        {files + QStringLiteral("/red clip.mp4"), 0, QStringLiteral("video"), {}},
        {files + QStringLiteral("/green.png"), 0, QStringLiteral("picture"), {}},
        {files + QStringLiteral("/blue page"), 0, QStringLiteral("page"), {}},
        {files + QStringLiteral("/yellow.html"), 0, QStringLiteral("page"), {}},
        {m_server->url(QStringLiteral("/site.html")), 0, QStringLiteral("address"), {}},
        {files + QStringLiteral("/hevc.mp4"), 1, {}, QStringLiteral("codec")},
        {files + QStringLiteral("/notes.txt"), 1, {}, QStringLiteral("not supported")},
        {files + QStringLiteral("/no start"), 1, {}, QStringLiteral("index.html")},
        {files + QStringLiteral("/missing.mp4"), 1, {}, QStringLiteral("no such file")},
        {QStringLiteral("http://example.com/"), 1, {}, QStringLiteral("only https")},
    };
    const QString mine = m_env->path(QStringLiteral("haloscapecache/mine"));
    for (const Case &test : cases) {
        QString out;
        err.clear();
        const int code = runRequest({QStringLiteral("--add"), test.argument}, &out, &err);
        QVERIFY2(code == test.exitCode, qPrintable(test.argument + QStringLiteral(": ") + err));
        if (test.exitCode != 0) {
            QVERIFY2(err.contains(test.reason), qPrintable(err));
            continue;
        }
        const QString id = out.trimmed().section(QLatin1Char(' '), -1);
        QFile description(mine + QLatin1Char('/') + id + QStringLiteral("/wallpaper.json"));
        QVERIFY2(description.open(QIODevice::ReadOnly), qPrintable(out));
        QCOMPARE(QJsonDocument::fromJson(description.readAll()).object().value(QStringLiteral("kind")).toString(),
                 test.kind);
    }
    // Relative to the caller's folder, not the instance's: a path and a
    // file: address without a folder.
    for (const QString &relative : {QStringLiteral("red clip.mp4"), QStringLiteral("file:green.png")}) {
        err.clear();
        QVERIFY2(runRequest({QStringLiteral("--add"), relative}, nullptr, &err, {}, files) == 0,
                 qPrintable(relative + QStringLiteral(": ") + err));
    }
    // Only the seven added are there: nothing of the refused ones, no copy
    // half done.
    QCOMPARE(QDir(mine).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 7);
    // Adding does not select.
    QCOMPARE(storedSetting(QStringLiteral("SETTING/cur_sel_res_id")).toString(), QStringLiteral("gray"));

    QCOMPARE(runRequest({QStringLiteral("--quit")}), 0);
    QVERIFY(program->waitForFinished(30000));
}

void TestStartup::missingTrayIsLogged()
{
    // The test's X server has no tray.
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALOSCAPE_CONFIG_DIR"), m_env->configDir());
    program->setProcessEnvironment(environment);
    program->start(binDir() + QStringLiteral("/haloscape"), QStringList());
    QVERIFY(program->waitForStarted());
    QVERIFY(waitUntilListening());
    QString err;
    QTRY_VERIFY_WITH_TIMEOUT(
        (err += QString::fromUtf8(program->readAllStandardError()), err.contains(QStringLiteral("no system tray"))),
        30000);
    m_processes.push_back(std::move(program));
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

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
