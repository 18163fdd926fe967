#include "enginebootstrap.h"

#include "config/settingconfig.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace EngineBootstrap {

QByteArray chromiumFlags(const QByteArray &existing)
{
    // Wallpapers play without a click, at the size the window has, and no
    // extension may run in the pages.
    static const QByteArray flags[] = {
        "--autoplay-policy=no-user-gesture-required",
        "--force-device-scale-factor=1",
        "--disable-extensions",
    };
    QByteArray result = existing.trimmed();
    for (const QByteArray &flag : flags) {
        if (result.contains(flag))
            continue;
        if (!result.isEmpty())
            result += ' ';
        result += flag;
    }
    return result;
}

void prepareBeforeApplication()
{
    QWebEngineUrlScheme scheme(SchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));

    const int port = SettingConfig::instance()->value(Settings::RemoteDebuggingPort);
    if (port > 0 && port < 65536 && !qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"))
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QByteArray::number(port));

#ifdef Q_OS_UNIX
    // Chromium refuses to run its sandbox as root; everyone else keeps it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif

    // Qt WebEngine shares one OpenGL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace EngineBootstrap
