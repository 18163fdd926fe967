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
        PackageRejected = 3,         // not there, wrong MD5 or signature, not unpackable, no program
        InstallFailed = 4,           // restored from the backup
        RestoreFailed = 5,           // the backup could not be put back completely
        InstallationNotWritable = 6, // this user cannot change the installation; nothing touched
    };

    // What the updater leaves for the program when it did not install: a
    // JSON object {"exit_code", "failure", "detail"} in update-note.json
    // beside update.log. The program reads it at its next start, tells the
    // user and removes it.
    static constexpr const char *NoteName = "update-note.json";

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
    // Whether this user can change every folder of the installation; when
    // not, says which one stops it.
    bool checkInstallationWritable(const UpdaterArguments &arguments);
    // Ends a run that installed nothing: leaves the note for the program,
    // starts the old program again, returns exitCode.
    int giveUp(const UpdaterArguments &arguments, int exitCode, const QString &failure, const QString &detail);

    std::unique_ptr<LogFile> m_log;
    Launcher m_launcher;
};
