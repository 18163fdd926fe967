/*
 * Starts the wallpaper host process. It settles which socket reaches the program and how windows
 * are placed, and forces the Qt platform to Wayland. It then creates the application between the
 * browser engine's two setup calls and leaves control to WallpaperHost until that reports
 * finished. An unknown placement, or a build without Wayland, ends with status 2 before any
 * application exists; a failed connection ends with 1.
 */
#include "app/hoststartup.h"

#include "app/startup.h"
#include "browser/enginebootstrap.h"
#include "crash/crashcapture.h"
#ifdef HALOSCAPE_WAYLAND
#include "desktop/layersurface.h"
#endif
#include "desktop/waylandsession.h"
#include "wallpaper/wallpaper.h"
#include "wallpaper/wallpaperhost.h"
#include "wallpaper/wallpaperhostlink.h"

#include <QApplication>
#include <QDebug>

#include <cstdio>

namespace HostStartup {

namespace {
// Only name and value pairs are seen: the loop stops before the last argument, so a trailing
// "--connect" with no value counts as absent. The first match wins.
QString option(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return QString();
}
} // namespace

int run(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(Startup::OrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(Startup::OrganizationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(Startup::ApplicationName));
    CrashCapture::install();
    // Every line goes to the program, which logs it.
    setvbuf(stderr, nullptr, _IOLBF, 0);

    // The --connect argument wins over the environment variable, which wins over this user's
    // default server name.
    QString server = option(argc, argv, "--connect");
    if (server.isEmpty())
        server = qEnvironmentVariable(SocketVariable);
    if (server.isEmpty())
        server = WallpaperHostLink::defaultServerName();

    QString placement = option(argc, argv, "--placement");
    if (placement.isEmpty()) {
        // Without --placement, the default follows whether the compositor announces the
        // layer-shell global.
        const bool layerShell = WaylandSession::compositorGlobals().contains(QStringLiteral("zwlr_layer_shell_v1"));
        placement = layerShell ? QStringLiteral("layer-shell") : QStringLiteral("toplevel");
    }
    if (placement != QLatin1String("layer-shell") && placement != QLatin1String("toplevel")) {
        std::fprintf(stderr, "unknown placement %s (layer-shell or toplevel)\n", qPrintable(placement));
        return 2;
    }

    // The host only ever draws on a Wayland compositor.
    qputenv("QT_QPA_PLATFORM", "wayland");
#ifndef HALOSCAPE_WAYLAND
    std::fputs("built without Wayland support\n", stderr);
    return 2;
#else
    if (placement == QLatin1String("layer-shell")) {
        LayerSurface::useForEveryWindow();
        WallPaper::setWindowPreparer(&LayerSurface::placeOnBackground);
    } else {
        // A desktop's extension finds and places them; they only must not
        // take the focus.
        WallPaper::setWindowPreparer([](QWindow *, QScreen *) {});
    }
#endif

    EngineBootstrap::prepareBeforeApplication();
    QApplication app(argc, argv);
    EngineBootstrap::afterApplication();
    // Closing the last window does not end the process; only WallpaperHost::finished quits the
    // loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    WallpaperHost host(placement);
    QObject::connect(&host, &WallpaperHost::finished, &app, &QCoreApplication::quit);
    // A failed connection ends at once with status 1, without entering the event loop.
    if (!host.connectTo(server))
        return 1;
    return app.exec();
}

} // namespace HostStartup
