/*
 * Runs one update from its JSON argument: waits for the program to exit, checks that the
 * installation can be written, has PackageInstaller verify and install the package, then starts
 * the new program. Paths that leave the old files in place go through giveUp, which writes
 * update-note.json beside the log and restarts the program. Log lines always go to stderr, and to
 * update.log only once the arguments are parsed, since the log's place comes from them. A
 * successful start commits the install, removing the backup and any stale note.
 */
#include "updater.h"

#include "config/installation.h"
#include "packageinstaller.h"
#include "processwaiter.h"
#include "report/logfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>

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

bool Updater::checkInstallationWritable(const UpdaterArguments &arguments)
{
    QString blocker;
    if (Installation::isWritable(arguments.installDir(), &blocker))
        return true;
    log(QStringLiteral("the installation %1 cannot be written by this user (%2 is not writable); nothing touched")
            .arg(arguments.installDir(), blocker));
    return false;
}

int Updater::giveUp(const UpdaterArguments &arguments, int exitCode, const QString &failure, const QString &detail)
{
    QSaveFile note(QFileInfo(arguments.logFilePath()).dir().filePath(QLatin1String(NoteName)));
    const QJsonObject content{{QStringLiteral("exit_code"), exitCode},
                              {QStringLiteral("failure"), failure},
                              {QStringLiteral("detail"), detail}};
    // QSaveFile writes to a temporary file and replaces the note only on commit, so the program
    // never reads a half-written note; a failure here is only logged.
    if (!note.open(QIODevice::WriteOnly) || note.write(QJsonDocument(content).toJson()) < 0 || !note.commit())
        log(QStringLiteral("cannot leave a note for the program in %1").arg(note.fileName()));
    log(QStringLiteral("nothing installed (exit code %1, %2)").arg(exitCode).arg(failure));
    startProgram(arguments);
    return exitCode;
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

    log(QStringLiteral("waiting up to %1 ms for process %2 to exit").arg(arguments.waitMs).arg(arguments.pid));
    if (!ProcessWaiter::waitForExit(arguments.pid, arguments.executablePath, arguments.waitMs)) {
        // Nothing is touched while the program runs.
        log(QStringLiteral("process %1 is still running; update abandoned").arg(arguments.pid));
        // No note is written and nothing is started here, since the program is still running.
        return ProgramStillRunning;
    }
    log(QStringLiteral("process %1 has exited").arg(arguments.pid));

    if (!checkInstallationWritable(arguments))
        return giveUp(arguments, InstallationNotWritable, QStringLiteral("not_writable"), arguments.installDir());

    PackageInstaller installer(arguments.installDir(), arguments.programName(),
                               [this](const QString &line) { log(line); });
    if (!installer.verify(arguments.packagePath, arguments.packageMd5, arguments.packageSignature,
                          arguments.publicKey)) {
        using Failure = VerifiedPackage::Failure;
        const Failure failure = installer.failure();
        // Signature failures and MD5 mismatches get their own failure words; every other
        // verification failure reports "package".
        const bool signature = failure == Failure::SignatureMissing || failure == Failure::SignatureInvalid;
        return giveUp(arguments, PackageRejected,
                      signature                         ? QStringLiteral("signature")
                      : failure == Failure::Md5Mismatch ? QStringLiteral("md5")
                                                        : QStringLiteral("package"),
                      installer.error());
    }
    if (!installer.install()) {
        // A failed rollback is reported first, whatever caused the install to fail, since the
        // installation may now be mixed.
        if (installer.rollbackFailed())
            return giveUp(arguments, RestoreFailed, QStringLiteral("restore"), installer.error());
        return installer.packageRejected()
                   ? giveUp(arguments, PackageRejected, QStringLiteral("package"), installer.error())
                   : giveUp(arguments, InstallFailed, QStringLiteral("install"), installer.error());
    }
    if (!startProgram(arguments)) {
        log(QStringLiteral("the new program does not start; going back to the old one"));
        // The backup stays until commit, so rollBack can still restore the old files here; giveUp
        // then restarts the old program.
        const bool restored = installer.rollBack();
        return giveUp(arguments, restored ? InstallFailed : RestoreFailed,
                      restored ? QStringLiteral("install") : QStringLiteral("restore"),
                      QStringLiteral("the new program did not start"));
    }
    installer.commit();
    // A note left by an earlier failed run is removed so the program does not report a failure
    // after this success.
    QFile::remove(QFileInfo(arguments.logFilePath()).dir().filePath(QLatin1String(NoteName)));
    log(QStringLiteral("update complete"));
    return Installed;
}
