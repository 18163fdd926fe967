#include "browser/enginebootstrap.h"
#include "config/settingconfig.h"
#include "testenv.h"

#include <QApplication>
#include <QTest>
#include <QWebEngineUrlScheme>

#include <unistd.h>

class TestEngineBootstrap : public QObject
{
    Q_OBJECT

private slots:
    void schemeRegisteredBeforeApplication();
    void remoteDebuggingOnLoopbackOnly();
    void sandboxOnlyOffForRoot();
    void chromiumFlags_data();
    void chromiumFlags();
};

void TestEngineBootstrap::schemeRegisteredBeforeApplication()
{
    const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName("haloscape");
    QCOMPARE(scheme.name(), QByteArray("haloscape"));
    QCOMPARE(scheme.syntax(), QWebEngineUrlScheme::Syntax::Host);
    QVERIFY(scheme.flags() & QWebEngineUrlScheme::SecureScheme);
}

void TestEngineBootstrap::remoteDebuggingOnLoopbackOnly()
{
    // main() below set the port to 9123 in this test's config.ini.
    QCOMPARE(qgetenv("QTWEBENGINE_REMOTE_DEBUGGING"), QByteArray("127.0.0.1:9123"));
}

void TestEngineBootstrap::sandboxOnlyOffForRoot()
{
    QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), ::geteuid() == 0);
}

void TestEngineBootstrap::chromiumFlags_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray ours =
        "--autoplay-policy=no-user-gesture-required --force-device-scale-factor=1 --disable-extensions";
    QTest::newRow("empty") << QByteArray() << ours;
    QTest::newRow("kept first") << QByteArray(" --disable-gpu ") << QByteArray("--disable-gpu ") + ours;
    QTest::newRow("not twice") << QByteArray("--disable-extensions")
                               << QByteArray("--disable-extensions --autoplay-policy=no-user-gesture-required "
                                             "--force-device-scale-factor=1");
}

void TestEngineBootstrap::chromiumFlags()
{
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, expected);
    QCOMPARE(EngineBootstrap::chromiumFlags(existing), expected);
    QVERIFY(!EngineBootstrap::chromiumFlags(existing).contains("disable-web-security"));
}

int main(int argc, char *argv[])
{
    // The bootstrap must run before the application object, as in the program.
    TestEnv env;
    SettingConfig::instance()->setValue(Settings::RemoteDebuggingPort, 9123);
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    EngineBootstrap::prepareBeforeApplication();
    QApplication app(argc, argv);
    TestEngineBootstrap test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginebootstrap.moc"
