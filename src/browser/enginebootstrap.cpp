#include "enginebootstrap.h"

#include "config/settingconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineUrlScheme>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace EngineBootstrap {

namespace {
RenderingPath::Mode s_renderingMode = RenderingPath::Mode::Software;
constexpr const char *GlIntegrationVariable = "QT_XCB_GL_INTEGRATION";
bool s_glIntegrationSet = false;
} // namespace

QByteArray chromiumFlags(const QByteArray &existing, RenderingPath::Mode mode)
{
    // Wallpapers play without a click, at the size the window has, and no
    // extension may run in the pages.
    QVector<QByteArray> flags = {
        "--autoplay-policy=no-user-gesture-required",
        "--force-device-scale-factor=1",
        "--disable-extensions",
    };
    // Without a GPU, Chromium composites into shared memory itself instead
    // of going through an emulated OpenGL.
    if (mode == RenderingPath::Mode::Software)
        flags += {"--disable-gpu", "--disable-gpu-compositing"};
    QByteArray result = existing.trimmed();
    const QList<QByteArray> present = result.split(' ');
    for (const QByteArray &flag : qAsConst(flags)) {
        if (present.contains(flag))
            continue;
        if (!result.isEmpty())
            result += ' ';
        result += flag;
    }
    return result;
}

void afterApplication()
{
    if (s_glIntegrationSet) {
        // The X11 platform picks its OpenGL integration on first need: ask
        // now, while the variable still says "none".
        QOpenGLContext::supportsThreadedOpenGL();
        qunsetenv(GlIntegrationVariable);
        s_glIntegrationSet = false;
    }
}

RenderingPath::Mode renderingMode()
{
    return s_renderingMode;
}

bool framesCanBeShared()
{
    return s_renderingMode == RenderingPath::Mode::Software;
}

RenderingPath::Choice prepareBeforeApplication()
{
    QWebEngineUrlScheme scheme(SchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    SettingConfig *config = SettingConfig::instance();
    const RenderingPath::Choice rendering =
        RenderingPath::choose(qEnvironmentVariable(RenderingPath::EnvironmentVariable),
                              config->value(Settings::Rendering), [] { return RenderingPath::probeRenderer(); });
    s_renderingMode = rendering.mode;
    qInfo().noquote() << "Rendering:" << rendering.description;

    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), rendering.mode));

    if (rendering.mode == RenderingPath::Mode::Software) {
        // The pages' frames are drawn by Qt Quick's raster backend straight
        // into the window: no OpenGL context anywhere in this process.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // Qt WebEngine still makes an OpenGL context at start; without an
        // OpenGL integration that costs nothing, where otherwise it loads
        // the software rasterizer and its threads into this process.
        if (!qEnvironmentVariableIsSet(GlIntegrationVariable)) {
            qputenv(GlIntegrationVariable, "none");
            s_glIntegrationSet = true;
        }
    } else {
        // Qt WebEngine shares one OpenGL context with the widgets.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }

    const int port = config->value(Settings::RemoteDebuggingPort);
    if (port > 0 && port < 65536 && !qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"))
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QByteArray::number(port));

#ifdef Q_OS_UNIX
    // Chromium refuses to run its sandbox as root; everyone else keeps it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    return rendering;
}

} // namespace EngineBootstrap
