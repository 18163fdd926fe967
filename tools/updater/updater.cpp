#include "updater.h"

#include "config/installmarker.h"
#include "packageinstaller.h"
#include "processwaiter.h"
#include "report/logfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

Updater::Updater()
    : m_launcher([](const QString &program, const QString &workingDir) {
        return QProcess::startDetached(program, {}, workingDir);
    })
{
}

Updater::~Updater() = default;

void Updater::log(const QString &line)
{
    const QString stamped = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) +
                            QStringLiteral("update: ") + line;
    std::fprintf(stderr, "%s\n", stamped.toLocal8Bit().constData());
    if (m_log)
        m_log->writeLine(stamped);
}

bool Updater::startProgram(const UpdaterArguments &arguments)
{
    const bool started = m_launcher(arguments.executablePath, arguments.installDir());
    log(started ? QStringLiteral("started %1").arg(arguments.executablePath)
                : QStringLiteral("cannot start %1").arg(arguments.executablePath));
    return started;
}

bool Updater::refusePackageManagedInstallation(const UpdaterArguments &arguments)
{
    const QString manager = InstallMarker::packageManager(arguments.installDir());
    if (manager.isEmpty())
        return false;
    // Its files belong to the package manager, which would otherwise lose
    // track of them; the new version comes through it.
    log(QStringLiteral("%1 is installed by the package manager (%2); update refused")
            .arg(arguments.installDir(), manager));
    // The program ended for this update: bring it back once it is gone.
    if (ProcessWaiter::waitForExit(arguments.pid, arguments.executablePath, arguments.waitMs))
        startProgram(arguments);
    return true;
}

int Updater::run(const QString &jsonArgument)
{
    QString error;
    UpdaterArguments partial;
    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(jsonArgument, &error, &partial);
    if (!parsed) {
        log(QStringLiteral("bad argument: %1").arg(error));
        // The program quit for this update: bring it back once it is gone.
        if (partial.pid > 0 && QDir::isAbsolutePath(partial.executablePath) &&
            QFileInfo(partial.executablePath).isExecutable() &&
            ProcessWaiter::waitForExit(partial.pid, partial.executablePath, partial.waitMs))
            startProgram(partial);
        return BadArguments;
    }
    const UpdaterArguments &arguments = *parsed;
    m_log = std::make_unique<LogFile>(arguments.logFilePath(), LogFile::Limits{256 * 1024, 1});
    log(QStringLiteral("updating %1 from %2").arg(arguments.installDir(), arguments.packagePath));
    if (refusePackageManagedInstallation(arguments))
        return PackageManaged;

    log(QStringLiteral("waiting up to %1 ms for process %2 to exit").arg(arguments.waitMs).arg(arguments.pid));
    if (!ProcessWaiter::waitForExit(arguments.pid, arguments.executablePath, arguments.waitMs)) {
        // Nothing is touched while the program runs.
        log(QStringLiteral("process %1 is still running; update abandoned").arg(arguments.pid));
        return ProgramStillRunning;
    }
    log(QStringLiteral("process %1 has exited").arg(arguments.pid));

    PackageInstaller installer(arguments.installDir(), arguments.programName(),
                               [this](const QString &line) { log(line); });
    if (!installer.verify(arguments.packagePath, arguments.packageMd5)) {
        startProgram(arguments);
        return PackageRejected;
    }
    if (!installer.install(arguments.packagePath)) {
        startProgram(arguments);
        if (installer.rollbackFailed())
            return RestoreFailed;
        return installer.packageRejected() ? PackageRejected : InstallFailed;
    }
    if (!startProgram(arguments)) {
        log(QStringLiteral("the new program does not start; going back to the old one"));
        const bool restored = installer.rollBack();
        startProgram(arguments);
        return restored ? InstallFailed : RestoreFailed;
    }
    installer.commit();
    log(QStringLiteral("update complete"));
    return Installed;
}
