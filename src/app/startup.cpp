#include "startup.h"

#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/singleapplication.h"
#include "app/unixsignalwatcher.h"
#include "browser/enginebootstrap.h"
#include "config/settingconfig.h"
#include "crash/crashcapture.h"
#include "desktop/waylandsession.h"
#include "mine/mineimporter.h"
#include "report/logcapture.h"
#include "report/reporter.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace Startup {

void loadStyleSheet()
{
    QFile styleSheet(QStringLiteral(":/qss/global.qss"));
    if (styleSheet.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
}

namespace {
void setIdentity()
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(OrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(OrganizationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationName));
}
QStringList rawArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Help, version and requests for the running instance need no display and
// no engine: they end here with their own exit status.
int runCommandLine(int argc, char **argv, const CommandLine &commandLine)
{
    QCoreApplication app(argc, argv);
    if (commandLine.helpRequested()) {
        std::fputs(qPrintable(CommandLine::helpText()), stdout);
        return 0;
    }
    if (commandLine.versionRequested()) {
        std::fputs(qPrintable(CommandLine::versionText()), stdout);
        return 0;
    }
    for (CommandLine::Request request : commandLine.requests()) {
        if (!SingleApplication::deliverMessage(CommandLine::message(request), RaiseTimeoutMs)) {
            std::fputs("haloscape: Haloscape is not running; start it first (run haloscape without options).\n",
                       stderr);
            return CommandLine::NotRunning;
        }
    }
    for (const QString &addition : commandLine.additions()) {
        const QString message = CommandLine::addMessage(addition);
        QString target;
        CommandLine::additionFromMessage(message, &target);
        // What is plainly not addable is told without asking the instance.
        MineWallpaper::Kind kind;
        QString normalized;
        const MineImporter::Error refused = MineImporter::classify(target, &kind, &normalized);
        if (refused != MineImporter::Error::None) {
            std::fprintf(stderr, "haloscape: %s\n", qPrintable(CommandLine::additionErrorText(int(refused), addition)));
            return CommandLine::NotRunning;
        }
        QString reply;
        const SingleApplication::Answer answer = SingleApplication::deliverRequest(message, &reply, RaiseTimeoutMs);
        if (answer == SingleApplication::Answer::NotRunning) {
            std::fputs("haloscape: Haloscape is not running; start it first (run haloscape without options).\n",
                       stderr);
            return CommandLine::NotRunning;
        }
        int error = 0;
        QString detail;
        const bool parsed = CommandLine::parseAdditionReply(reply, &error, &detail);
        if (answer != SingleApplication::Answer::Done || !parsed || error != 0) {
            std::fprintf(stderr, "haloscape: %s\n",
                         qPrintable(parsed && error != 0 ? CommandLine::additionErrorText(error, addition) : reply));
            return CommandLine::NotRunning;
        }
        std::fprintf(stdout, "added %s as %s\n", qPrintable(addition), qPrintable(detail));
    }
    return CommandLine::Delivered;
}
} // namespace

int run(int argc, char **argv)
{
    // The identity is known before anything else so that the per-user
    // folders resolve the same way before and after the application object;
    // the crash handlers need them and go in right after.
    setIdentity();
    CrashCapture::install();

    QGuiApplication::setQuitOnLastWindowClosed(false);
    const CommandLine commandLine(rawArguments(argc, argv));
    if (commandLine.hasWork())
        return runCommandLine(argc, argv, commandLine);

    // In a Wayland session the tray and dialogs are Wayland windows; the
    // wallpapers go to the wallpaper host (WallpaperHostLink).
    WaylandSession::preferWaylandPlatform();
    EngineBootstrap::prepareBeforeApplication();

    // A logout's SIGTERM that comes during start-up waits for the event loop.
    UnixSignalWatcher::installHandlers();

    int exitCode = 0;
    {
        SingleApplication app(argc, argv, true);
        EngineBootstrap::afterApplication();
        if (app.isRunning()) {
            // Whether it arrives or not, this start ends here.
            app.sendMessage(QString::fromLatin1(RaiseMessage), RaiseTimeoutMs);
            return -1;
        }
        // Only the one instance writes the log file.
        LogCapture::install(SettingConfig::logDirectory());

        loadStyleSheet();
        setIdentity();

        std::unique_ptr<MainWindow> mainWindow;
        UnixSignalWatcher signalWatcher;
        QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app, [&mainWindow] {
            if (mainWindow)
                mainWindow->onExit();
            else
                QCoreApplication::quit();
        });

        mainWindow = std::make_unique<MainWindow>();
        // Show once so the window has its native handle, then keep it hidden.
        mainWindow->resize(0, 0);
        mainWindow->show();
        mainWindow->setVisible(false);

        QObject::connect(&app, &SingleApplication::messageReceived, &app, &SingleApplication::activateWindow);
        QObject::connect(&app, &SingleApplication::messageReceived, mainWindow.get(), &MainWindow::onInstanceMessage);
        QObject::connect(&app, &SingleApplication::requestReceived, mainWindow.get(), &MainWindow::onInstanceRequest);
        QObject::connect(mainWindow.get(), &MainWindow::instanceReply, &app, &SingleApplication::sendReply);

        // Once per start of the program, before the event loop runs.
        Reporter::instance()->reportBehavior(Reporter::Launch);

        // Dumps an earlier run could not send go out now, once.
        CrashCapture::sendLeftoverDumps();

        exitCode = app.exec();

        mainWindow.reset();
        // The exit record and anything else still on its way get a short
        // while to arrive; what does not is logged as unsent.
        Reporter::instance()->flush(Reporter::ExitFlushMs);
        SettingConfig::instance()->sync();
    }
    return exitCode;
}

} // namespace Startup
