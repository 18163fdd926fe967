#include "startup.h"

#include "app/mainwindow.h"
#include "app/singleapplication.h"
#include "app/unixsignalwatcher.h"
#include "browser/enginebootstrap.h"
#include "config/settingconfig.h"
#include "report/logcapture.h"
#include "report/reporter.h"
#include "tool/crashcapture.h"

#include <QFile>
#include <QGuiApplication>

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
} // namespace

int run(int argc, char **argv)
{
    // The identity is known before anything else so that the per-user
    // folders resolve the same way before and after the application object;
    // the crash handlers need them and go in right after.
    setIdentity();
    CrashCapture::install();

    QGuiApplication::setQuitOnLastWindowClosed(false);
    EngineBootstrap::prepareBeforeApplication();

    // A logout's SIGTERM that comes during start-up waits for the event loop.
    UnixSignalWatcher::installHandlers();

    int exitCode = 0;
    {
        SingleApplication app(argc, argv, true);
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
