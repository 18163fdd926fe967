#pragma once

#include "updaterarguments.h"

#include <QString>

#include <functional>
#include <memory>

class LogFile;

// The updater's whole run: wait for the program to exit, check the package,
// install it over the installation with a backup, start the new program.
// Every step is written to update.log.
class Updater final
{
public:
    enum ExitCode : int {
        Installed = 0,
        BadArguments = 1,
        ProgramStillRunning = 2,
        PackageRejected = 3, // not there, wrong MD5, not unpackable, no program
        InstallFailed = 4,   // restored from the backup
        RestoreFailed = 5,   // the backup could not be put back completely
        PackageManaged = 6,  // a package manager owns the installation; nothing touched
    };

    Updater();
    ~Updater();

    int run(const QString &jsonArgument);

    // Starts a program detached; replaceable in tests.
    using Launcher = std::function<bool(const QString &program, const QString &workingDir)>;
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

private:
    Q_DISABLE_COPY_MOVE(Updater)

    void log(const QString &line);
    bool startProgram(const UpdaterArguments &arguments);
    bool refusePackageManagedInstallation(const UpdaterArguments &arguments);

    std::unique_ptr<LogFile> m_log;
    Launcher m_launcher;
};
