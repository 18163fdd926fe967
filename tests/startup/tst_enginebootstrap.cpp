/*
 * Checks what the engine start-up code leaves behind in one process and how its helpers decide.
 * main runs prepareBeforeApplication, builds the QApplication, then runs afterApplication, with
 * remote debugging on port 9123, software rendering forced in the environment and "gl" in the
 * settings. The slots then read the results: the registered scheme, environment variables, the
 * scene-graph backend and whether OpenGL works. The data-driven slots call the pure helpers
 * directly with rows of inputs: chromiumFlags builds the flag string, isSoftwareRenderer
 * classifies renderer names, and choose picks a mode from environment, setting and a renderer
 * probe.
 */
#include "browser/enginebootstrap.h"
#include "config/settingconfig.h"
#include "testenv.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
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
    void softwareRenderer_data();
    void softwareRenderer();
    void renderingChoice_data();
    void renderingChoice();
    void probeReadsTheDisplaysRenderer();
    void chosenPathApplied();
};

// URL schemes take effect only if registered before the application object exists, so finding this
// one here shows prepareBeforeApplication registered it in time, with host syntax and as a secure
// scheme.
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
    // Checked both ways: the variable must be set when the effective user id is 0 and absent
    // otherwise.
    QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), ::geteuid() == 0);
}

void TestEngineBootstrap::chromiumFlags_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("software");
    QTest::addColumn<QByteArray>("expected");
    // Every row expects these three flags; software mode appends the two GPU flags in noGpu as
    // well.
    const QByteArray ours =
        "--autoplay-policy=no-user-gesture-required --force-device-scale-factor=1 --disable-extensions";
    const QByteArray noGpu = " --disable-gpu --disable-gpu-compositing";
    QTest::newRow("empty, OpenGL") << QByteArray() << false << ours;
    QTest::newRow("empty, software") << QByteArray() << true << ours + noGpu;
    // Existing flags are trimmed and kept ahead of ours, joined by one space: " --disable-gpu "
    // becomes "--disable-gpu " followed by ours.
    QTest::newRow("kept first") << QByteArray(" --disable-gpu ") << false << QByteArray("--disable-gpu ") + ours;
    // Flags already present are not added again, so only autoplay, scale factor and
    // --disable-gpu-compositing are appended after the existing two.
    QTest::newRow("not twice") << QByteArray("--disable-extensions --disable-gpu") << true
                               << QByteArray("--disable-extensions --disable-gpu "
                                             "--autoplay-policy=no-user-gesture-required "
                                             "--force-device-scale-factor=1 --disable-gpu-compositing");
}

void TestEngineBootstrap::chromiumFlags()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, software);
    QFETCH(QByteArray, expected);
    const auto mode = software ? RenderingPath::Mode::Software : RenderingPath::Mode::OpenGl;
    QCOMPARE(EngineBootstrap::chromiumFlags(existing, mode), expected);
    // Every row must also leave out disable-web-security, whatever the input flags were.
    QVERIFY(!EngineBootstrap::chromiumFlags(existing, mode).contains("disable-web-security"));
}

void TestEngineBootstrap::softwareRenderer_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::newRow("softpipe") << "softpipe" << true;
    QTest::newRow("classic swrast") << "Mesa X11 swrast" << true;
    QTest::newRow("old software rasterizer") << "Software Rasterizer" << true;
    // Counted as software because the Vulkan layer runs on llvmpipe, whose name appears inside the
    // string.
    QTest::newRow("zink on lavapipe") << "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))" << true;
    QTest::newRow("WSL without a GPU") << "D3D12 (Microsoft Basic Render Driver)" << true;
    QTest::newRow("SwiftShader") << "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)"
                                 << true;
    QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    // Built with LLVM, but a GPU all the same.
    QTest::newRow("AMD") << "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)" << false;
    QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1650/PCIe/SSE2" << false;
    // A virtual GPU that forwards a host's hardware name counts as hardware.
    QTest::newRow("virtual GPU") << "virgl (Intel(R) UHD Graphics 630 (CML GT2))" << false;
}

void TestEngineBootstrap::softwareRenderer()
{
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QCOMPARE(RenderingPath::isSoftwareRenderer(renderer), software);
}

void TestEngineBootstrap::renderingChoice_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::addColumn<bool>("probed");
    QTest::addColumn<QString>("logged");
    const QString gpu = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
    const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    // Each row gives environment, setting, probe answer, expected mode, whether the probe should
    // run, and the description. The environment wins over the setting, the setting wins over the
    // probe, and "auto" at either level passes the choice down.
    QTest::newRow("GPU") << ""
                         << "auto" << gpu << false << true << "OpenGL (renderer \"" + gpu + "\")";
    QTest::newRow("software rasterizer") << ""
                                         << "auto" << llvmpipe << true << true
                                         << "software (OpenGL renderer \"" + llvmpipe + "\" is a software rasterizer)";
    // An empty renderer name from the probe means no usable OpenGL, so software is chosen.
    QTest::newRow("no OpenGL") << ""
                               << ""
                               << "" << true << true << "software (no usable OpenGL)";
    QTest::newRow("setting forces software")
        << ""
        << "software" << gpu << true << false << "software (forced by setting rendering=software)";
    // "GL" still forces OpenGL, so values match without regard to case, and the description quotes
    // them as given.
    QTest::newRow("setting forces OpenGL")
        << ""
        << "GL" << llvmpipe << false << false << "OpenGL (forced by setting rendering=GL)";
    QTest::newRow("environment over setting")
        << "opengl"
        << "software" << llvmpipe << false << false << "OpenGL (forced by HALOSCAPE_RENDERING=opengl)";
    // The spaces around " software " are trimmed before matching, but the description shows the
    // trimmed value.
    QTest::newRow("environment forces software")
        << " software "
        << "gl" << gpu << true << false << "software (forced by HALOSCAPE_RENDERING=software)";
    QTest::newRow("environment auto leaves the setting")
        << "auto"
        << "software" << gpu << true << false << "software (forced by setting rendering=software)";
    // Unknown values at either level are ignored, so the probe decides. Each ignored value is
    // appended to the description after "; ".
    QTest::newRow("unknown values are named and ignored")
        << "fast"
        << "vulkan" << gpu << false << true
        << "OpenGL (renderer \"" + gpu +
               "\"); unknown HALOSCAPE_RENDERING=fast ignored; unknown setting rendering=vulkan ignored";
}

void TestEngineBootstrap::renderingChoice()
{
    QFETCH(QString, environment);
    QFETCH(QString, setting);
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QFETCH(bool, probed);
    QFETCH(QString, logged);
    bool called = false;
    // The lambda records whether choose called it, so the probed column can show that a forced
    // choice never asks the renderer.
    const RenderingPath::Choice choice = RenderingPath::choose(environment, setting, [&] {
        called = true;
        return renderer;
    });
    QCOMPARE(choice.mode == RenderingPath::Mode::Software, software);
    QCOMPARE(called, probed);
    QCOMPARE(choice.description, logged);
}

void TestEngineBootstrap::probeReadsTheDisplaysRenderer()
{
    // The test server's OpenGL answers with a renderer name; without a
    // display there is no OpenGL to ask.
    const QString renderer = RenderingPath::probeRenderer();
    // Needs the test's X server. With it, the probe must return a name.
    QVERIFY2(!renderer.isEmpty(), "no renderer from the X server's OpenGL");
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    const QString without = RenderingPath::probeRenderer();
    // DISPLAY is put back so that later slots still reach the server.
    qputenv("DISPLAY", display);
    // Without a display the probe returns an empty string, which choose treats as no usable
    // OpenGL.
    QCOMPARE(without, QString());
}

void TestEngineBootstrap::chosenPathApplied()
{
    // main() below forced the software path through the environment.
    QCOMPARE(EngineBootstrap::renderingMode(), RenderingPath::Mode::Software);
    QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QVERIFY(flags.contains("--disable-gpu-compositing"));
    // Context sharing is left off on the software path.
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    // No OpenGL in this process at all, and nothing of that left in the
    // environment for the programs it starts.
    QOpenGLContext context;
    QVERIFY(!context.create());
    QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
}

int main(int argc, char *argv[])
{
    // The bootstrap must run before the application object, as in the program.
    TestEnv env;
    // Read back by remoteDebuggingOnLoopbackOnly as the port in the expected address.
    SettingConfig::instance()->setValue(Settings::RemoteDebuggingPort, 9123);
    // Unset so that any value found later can only have come from the bootstrap.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    qputenv(RenderingPath::EnvironmentVariable, "software");
    SettingConfig::instance()->setValue(Settings::Rendering, QStringLiteral("gl"));
    // Cleared beforehand, so its absence after the bootstrap shows the bootstrap did not set it.
    qunsetenv("QT_XCB_GL_INTEGRATION");
    EngineBootstrap::prepareBeforeApplication();
    QApplication app(argc, argv);
    // Runs once the application object exists. chosenPathApplied checks what it applied.
    EngineBootstrap::afterApplication();
    TestEngineBootstrap test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginebootstrap.moc"
