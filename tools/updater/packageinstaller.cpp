/*
 * Installs a checked update package into an installation folder in steps that can be undone.
 * verify() opens and checks the package, and install() unpacks it into a staging folder, checks
 * its file list, then moves each file into place. A journal under the backup folder records every
 * step before it happens, and replaced files are moved into the backup's files folder. rollBack()
 * replays the journal backwards to restore the old state, and recoverInterrupted() does the same
 * for an update that was cut off earlier. install() needs a prior successful verify(), and the
 * backup stays after it until commit() removes it.
 */
#include "packageinstaller.h"

#include "config/installation.h"
#include "uncompress/uncompressmanager.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr auto JournalName = "journal";
constexpr auto BackupFilesName = "files";

fs::path toFs(const QString &path)
{
    // encodeName gives the path in the local 8-bit file name encoding, which fromFs reverses, so
    // non-ASCII names survive the round trip.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFs(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

bool pathExists(const fs::path &path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing and is backed up
    // or removed like a file.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

QString errorText(const std::error_code &ec)
{
    return QString::fromStdString(ec.message());
}

struct JournalEntry
{
    char kind = 0; // 'D' folder made, 'A' file added, 'R' file replaced
    QString path;
};

QList<JournalEntry> readJournal(const QString &path)
{
    QList<JournalEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A line cut short by a crash lacks its line feed and its tab, or
        // names a path that was never acted on; both are harmless below.
        const int tab = line.indexOf('\t');
        // A valid line is one kind character, a tab, then the UTF-8 path; the empty piece after
        // the final line feed has no tab and is dropped here.
        if (tab != 1)
            continue;
        entries.append({line.at(0), QString::fromUtf8(line.mid(2))});
    }
    return entries;
}
} // namespace

PackageInstaller::PackageInstaller(const QString &installDir, const QString &programName, Logger logger)
    : m_installDir(installDir)
    , m_programName(programName)
    , m_logger(std::move(logger))
{
}

void PackageInstaller::log(const QString &line) const
{
    if (m_logger)
        m_logger(line);
}

bool PackageInstaller::fail(const QString &why)
{
    m_error = why;
    log(QStringLiteral("failed: ") + why);
    return false;
}

bool PackageInstaller::verify(const QString &packagePath, const QString &expectedMd5, const QString &signature,
                              const QString &publicKey)
{
    // Marked rejected up front so every failing return leaves it set; it is cleared only after the
    // package opened and passed its checks.
    m_packageRejected = true;
    m_package = std::make_unique<VerifiedPackage>();
    if (!m_package->open(packagePath, {expectedMd5, signature, publicKey})) {
        m_failure = m_package->failure();
        const QString why = m_package->error();
        // A refused package is dropped, so a later install() reports that there is no checked
        // package.
        m_package.reset();
        return fail(QStringLiteral("the package %1 is refused: %2").arg(packagePath, why));
    }
    m_failure = VerifiedPackage::Failure::None;
    m_packageRejected = false;
    log(QStringLiteral("package %1 checked: %2 bytes, MD5 %3, signed by the package key")
            .arg(packagePath)
            .arg(QFileInfo(m_package->path()).size())
            .arg(m_package->md5()));
    return true;
}

bool PackageInstaller::unpack(const QString &packagePath, const QString &stagingDir)
{
    const QString suffix = QFileInfo(packagePath).suffix().toLower();
    if (suffix != QLatin1String("zip") && suffix != QLatin1String("7z"))
        return fail(QStringLiteral("the package is no .zip or .7z archive"));

    UncompressManager *extractor = UncompressManager::instance();
    QStringList errors;
    bool finished = false;
    QEventLoop loop;
    // These handlers capture locals by reference; their context object is the loop, and they are
    // disconnected right after it, so they cannot outlive this call.
    const auto onError =
        QObject::connect(extractor, &UncompressManager::unzipError, &loop,
                         [&errors](UncompressManager::ErrorCode, const QString &message) { errors.append(message); });
    const auto onFinished =
        QObject::connect(extractor, &UncompressManager::unzipFinished, &loop, [&finished] { finished = true; });
    // Queued after every signal the run emitted.
    QObject::connect(extractor, &QThread::finished, &loop, &QEventLoop::quit);
    extractor->setPaths(packagePath, stagingDir);
    extractor->start();
    loop.exec();
    QObject::disconnect(onError);
    QObject::disconnect(onFinished);

    // A run that ended without unzipFinished counts as a failure even when it reported no error.
    if (!errors.isEmpty() || !finished)
        return fail(QStringLiteral("the package cannot be unpacked: %1").arg(errors.join(QStringLiteral("; "))));
    log(QStringLiteral("package unpacked into %1").arg(stagingDir));
    return true;
}

bool PackageInstaller::collectFiles(const QString &stagingDir, QStringList *files)
{
    std::error_code ec;
    const fs::path root = toFs(stagingDir);
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // Directories are skipped, but symlinks, links to folders included, are listed and later
        // moved like files, since the iterator does not follow them.
        if (it->symlink_status(ec).type() == fs::file_type::directory)
            continue;
        const QString relative = fromFs(it->path().lexically_relative(root));
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        // The staging and backup folders sit in the installation folder under these names, so a
        // package file there would collide with the installer's own state.
        if (top == QLatin1String(StagingName) || top == QLatin1String(BackupName))
            return fail(QStringLiteral("the package holds the reserved name %1").arg(top));
        // The journal separates kind and path with a tab and entries with a line feed, so such
        // names could not be recorded intact.
        if (relative.contains(QLatin1Char('\n')) || relative.contains(QLatin1Char('\t')))
            return fail(QStringLiteral("the package holds a file name with a control character"));
        if (Installation::decidesKind(relative)) {
            log(QStringLiteral("%1 of the package left out: the installation keeps its kind").arg(relative));
            continue;
        }
        files->append(relative);
    }
    if (ec)
        return fail(QStringLiteral("the unpacked package cannot be read: %1").arg(errorText(ec)));

    // The program must be a regular, executable file at the package's top level; a symlink is
    // refused even when it points to one.
    const QFileInfo program(QStringLiteral("%1/%2").arg(stagingDir, m_programName));
    if (!program.isFile() || program.isSymLink())
        return fail(QStringLiteral("the package holds no program %1").arg(m_programName));
    if (!program.isExecutable())
        return fail(QStringLiteral("the package's program %1 is not executable").arg(m_programName));
    // Sorting fixes the order of the moves and so of the journal entries.
    files->sort();
    return true;
}

bool PackageInstaller::moveIntoPlace(const QString &stagingDir, const QStringList &files)
{
    const fs::path install = toFs(m_installDir);
    const fs::path staging = toFs(stagingDir);
    const fs::path backup = install / BackupName;
    const fs::path backupFiles = backup / BackupFilesName;

    // Opened for append without buffering, and each note is flushed, so its line reaches the file
    // before its step starts.
    QFile journal(fromFs(backup / JournalName));
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(QStringLiteral("the journal %1 cannot be written").arg(journal.fileName()));
    // Written before the step it names, so a rollback always knows of it.
    const auto note = [&journal](char kind, const QString &path) {
        const QByteArray line = QByteArray(1, kind) + '\t' + path.toUtf8() + '\n';
        return journal.write(line) == line.size() && journal.flush();
    };

    int index = 0;
    for (const QString &relative : files) {
        const fs::path rel = toFs(relative);
        // Folders on the way: made when missing, never passed through a link.
        fs::path folder;
        // Walks every parent folder of the file, stopping before the file name: for "a/b/c.txt" it
        // checks "a", then "a/b". A symlink to a folder reports type symlink here and is refused.
        for (auto part = rel.begin(); std::next(part) != rel.end(); ++part) {
            folder /= *part;
            std::error_code ec;
            const fs::file_status status = fs::symlink_status(install / folder, ec);
            if (status.type() == fs::file_type::not_found) {
                // Noted before it is made, so a crash right after creation still leaves an entry;
                // rollback removes only what is still a folder.
                if (!note('D', fromFs(folder)))
                    return fail(QStringLiteral("the journal cannot be written"));
                if (!fs::create_directory(install / folder, ec) || ec)
                    return fail(QStringLiteral("cannot make the folder %1: %2").arg(fromFs(folder), errorText(ec)));
            } else if (status.type() != fs::file_type::directory) {
                return fail(QStringLiteral("%1 in the installation is no folder").arg(fromFs(folder)));
            }
        }

        // Returns without logging and with the error "stopped"; install() then skips the rollback,
        // leaving staging, backup and journal for recoverInterrupted() to undo later.
        if (index == m_stopBeforeMove) {
            m_error = QStringLiteral("stopped");
            return false;
        }
        if (index == m_failBeforeMove)
            return fail(QStringLiteral("failure injected before %1").arg(relative));

        const fs::path target = install / rel;
        std::error_code ec;
        if (pathExists(target)) {
            if (!note('R', relative))
                return fail(QStringLiteral("the journal cannot be written"));
            // The old file moves into the backup under the same relative path before the new one
            // can take its place.
            fs::create_directories((backupFiles / rel).parent_path(), ec);
            if (!ec)
                fs::rename(target, backupFiles / rel, ec);
            if (ec)
                return fail(QStringLiteral("cannot keep a copy of %1: %2").arg(relative, errorText(ec)));
        } else if (!note('A', relative)) {
            return fail(QStringLiteral("the journal cannot be written"));
        }
        // Staging lies inside the installation folder, so each file is moved by a rename rather
        // than a copy.
        fs::rename(staging / rel, target, ec);
        if (ec)
            return fail(QStringLiteral("cannot put %1 in place: %2").arg(relative, errorText(ec)));
        ++index;
    }
    return true;
}

bool PackageInstaller::rollBack()
{
    const fs::path install = toFs(m_installDir);
    const fs::path backup = install / BackupName;
    const fs::path backupFiles = backup / BackupFilesName;
    const QList<JournalEntry> entries = readJournal(fromFs(backup / JournalName));

    bool restored = true;
    int undone = 0;
    // Entries are undone newest first, so files are restored before the folders holding them are
    // removed.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const fs::path rel = toFs(it->path);
        const fs::path target = install / rel;
        std::error_code ec;
        switch (it->kind) {
        case 'A':
            // A file that never arrived is simply absent, which is no error.
            if (pathExists(target))
                fs::remove(target, ec);
            break;
        case 'R':
            // Without a copy in the backup the original never moved.
            if (pathExists(backupFiles / rel)) {
                if (pathExists(target))
                    fs::remove(target, ec);
                if (!ec)
                    fs::rename(backupFiles / rel, target, ec);
            }
            break;
        case 'D':
            // fs::remove refuses a folder that is not empty, so a made folder that still holds
            // other files is reported and the backup is kept.
            if (fs::symlink_status(target, ec).type() == fs::file_type::directory)
                fs::remove(target, ec);
            else
                ec.clear();
            break;
        default:
            break;
        }
        if (ec) {
            restored = false;
            log(QStringLiteral("cannot restore %1: %2").arg(it->path, errorText(ec)));
        } else {
            ++undone;
        }
    }
    // After any failed step the backup and journal stay, so a later recoverInterrupted() can try
    // again.
    if (!restored) {
        log(QStringLiteral("the backup is kept in %1").arg(fromFs(backup)));
        return false;
    }
    std::error_code ec;
    // Removing the backup also removes the journal, so the same steps are never replayed twice.
    fs::remove_all(backup, ec);
    log(QStringLiteral("installation restored from the backup (%1 steps undone)").arg(undone));
    return true;
}

bool PackageInstaller::recoverInterrupted()
{
    const fs::path install = toFs(m_installDir);
    const fs::path backup = install / BackupName;
    std::error_code ec;
    // Staging left over from an earlier run is discarded first, whether or not a backup exists.
    fs::remove_all(install / StagingName, ec);
    if (!pathExists(backup))
        return true;
    log(QStringLiteral("an earlier update was interrupted; rolling it back"));
    // install() makes the backup folder before moveIntoPlace() opens the journal, so a backup
    // without a journal held no moved files.
    if (!pathExists(backup / JournalName)) {
        // Nothing was moved before the journal existed.
        fs::remove_all(backup, ec);
        return !ec;
    }
    return rollBack();
}

bool PackageInstaller::install()
{
    // State from an earlier call is cleared, so the flags describe this attempt only.
    m_installed.clear();
    m_error.clear();
    m_rollbackFailed = false;
    m_packageRejected = false;
    if (!m_package) {
        m_packageRejected = true;
        return fail(QStringLiteral("no checked package to install"));
    }
    const QString packagePath = m_package->path();
    // An earlier interrupted update is undone first, so its journal is not mixed with this one's.
    if (!recoverInterrupted()) {
        m_rollbackFailed = true;
        return fail(QStringLiteral("an earlier interrupted update could not be rolled back"));
    }

    const QString stagingDir = QStringLiteral("%1/%2").arg(m_installDir, QLatin1String(StagingName));
    const auto removeStaging = [&stagingDir] {
        std::error_code ec;
        fs::remove_all(toFs(stagingDir), ec);
    };
    QStringList files;
    if (!unpack(packagePath, stagingDir) || !collectFiles(stagingDir, &files)) {
        // Failures to unpack or list the files count as a bad package, unlike later failures,
        // which concern the installation.
        m_packageRejected = true;
        removeStaging();
        return false;
    }

    std::error_code ec;
    fs::create_directories(toFs(m_installDir) / BackupName, ec);
    if (ec) {
        removeStaging();
        return fail(QStringLiteral("cannot make the backup folder: %1").arg(errorText(ec)));
    }
    if (!moveIntoPlace(stagingDir, files)) {
        if (m_error == QLatin1String("stopped"))
            return false;
        const QString why = m_error;
        // rollBack() only logs, so the reason saved from moveIntoPlace() is what m_error reports;
        // m_rollbackFailed tells whether the old state came back.
        m_rollbackFailed = !rollBack();
        removeStaging();
        m_error = why;
        return false;
    }
    // The backup is not removed here; the old files stay recoverable until commit().
    removeStaging();
    m_installed = files;
    log(QStringLiteral("%1 files installed into %2").arg(files.size()).arg(m_installDir));
    return true;
}

void PackageInstaller::commit()
{
    std::error_code ec;
    // Removes the backup and journal, after which the update can no longer be rolled back; a
    // failure here is only logged.
    fs::remove_all(toFs(m_installDir) / BackupName, ec);
    if (ec)
        log(QStringLiteral("the backup could not be removed: %1").arg(errorText(ec)));
}
