#include "fileoperator.h"

#include "config/settingconfig.h"
#include "download/md5checkworker.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <memory>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The absolute, link-free form of a path that may not exist yet: the deepest
// existing ancestor is resolved and the rest appended.
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            break;
        missing.prepend(info.fileName());
        existing = parent;
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    for (const QString &part : qAsConst(missing))
        resolved += (resolved.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return resolved;
}

bool isSameOrInside(const QString &path, const QString &root)
{
    if (path == root)
        return true;
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

constexpr qint64 kCopyBlockSize = 1024 * 1024;

// Copies the bytes between two open files: in the kernel where it can
// (no trip through user memory, and a reflink on file systems that share
// blocks), else in large blocks.
bool copyContent(QFile &in, QFile &out)
{
#ifdef Q_OS_LINUX
    bool kernelCopy = true;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, 1 << 30, 0);
        if (copied == 0)
            return true;
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            // Not supported between these files: copy by hand from where the
            // kernel stopped (it moved both offsets).
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                kernelCopy = false;
                break;
            }
            return false;
        }
    }
    if (!kernelCopy && (!in.seek(::lseek(in.handle(), 0, SEEK_CUR)) || !out.seek(::lseek(out.handle(), 0, SEEK_CUR))))
        return false;
#endif
    const auto block = std::make_unique<char[]>(kCopyBlockSize);
    for (;;) {
        const qint64 length = in.read(block.get(), kCopyBlockSize);
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        if (out.write(block.get(), length) != length)
            return false;
    }
}

} // namespace

FileOperator::FileOperator(QObject *parent)
    : QObject(parent)
{
}

void FileOperator::setCopyDirs(const QString &src, const QString &dst)
{
    m_copySrcDir = src;
    m_copyDstDir = dst;
}

void FileOperator::setDelDir(const QString &path)
{
    m_delDir = path;
}

void FileOperator::cancel()
{
    m_cancelled = true;
}

void FileOperator::lock()
{
    m_mutex.lock();
}

void FileOperator::unlock()
{
    m_mutex.unlock();
}

qint64 FileOperator::dirSize(const QString &path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

QString FileOperator::fileMd5(const QString &path)
{
    return MD5CheckWorker::fileMd5(path);
}

bool FileOperator::pathsOverlap(const QString &first, const QString &second)
{
    const QString a = resolvedPath(first);
    const QString b = resolvedPath(second);
    return isSameOrInside(a, b) || isSameOrInside(b, a);
}

int FileOperator::countFiles(const QString &path)
{
    int count = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

void FileOperator::fileDone(bool copying)
{
    ++m_finishedCount;
    if (m_finishedCount < m_totalCount && m_sinceReport.isValid() && m_sinceReport.elapsed() < ProgressIntervalMs)
        return;
    m_sinceReport.start();
    m_reportedCount = m_finishedCount;
    if (copying)
        emit copyProgress(m_finishedCount, m_totalCount);
    else
        emit delProgress(m_finishedCount, m_totalCount);
}

void FileOperator::reportRest(bool copying)
{
    // The tree may have changed since it was counted: what was done is told
    // before the end is.
    if (m_finishedCount == m_reportedCount || m_finishedCount == 0)
        return;
    m_reportedCount = m_finishedCount;
    if (copying)
        emit copyProgress(m_finishedCount, m_totalCount);
    else
        emit delProgress(m_finishedCount, m_totalCount);
}

void FileOperator::onCopyDirFiles()
{
    m_finishedCount = 0;
    m_reportedCount = -1;
    m_sinceReport.invalidate();
    // Copying a directory into itself (or into one of its own folders) would
    // recurse into the copies and the deletion that follows would remove
    // them, so overlapping roots are refused before anything is touched.
    if (m_copySrcDir.isEmpty() || m_copyDstDir.isEmpty() || pathsOverlap(m_copySrcDir, m_copyDstDir)) {
        qWarning() << "refusing to copy" << m_copySrcDir << "into" << m_copyDstDir;
        m_totalCount = 0;
        emit copyFinish(0);
        return;
    }
    m_totalCount = countFiles(m_copySrcDir);
    const bool copied = copyDir(m_copySrcDir, m_copyDstDir);
    reportRest(true);
    emit copyFinish(copied ? 1 : 0);
}

void FileOperator::onDelDir()
{
    m_finishedCount = 0;
    m_reportedCount = -1;
    m_sinceReport.invalidate();
    // Never delete the directory that holds the copy just made or the cache
    // now in use.
    QStringList protectedDirs;
    if (!m_copyDstDir.isEmpty())
        protectedDirs << m_copyDstDir;
    if (SettingConfig *settings = SettingConfig::instance()) {
        const QString cacheDir = settings->getCacheDir();
        if (!cacheDir.isEmpty())
            protectedDirs << cacheDir;
    }
    if (!m_delDir.isEmpty()) {
        const QString target = resolvedPath(m_delDir);
        for (const QString &dir : qAsConst(protectedDirs)) {
            if (isSameOrInside(resolvedPath(dir), target)) {
                qWarning() << "refusing to delete" << m_delDir << "which holds" << dir;
                m_totalCount = 0;
                emit delFinish(0);
                return;
            }
        }
    }
    m_totalCount = m_delDir.isEmpty() ? 0 : countFiles(m_delDir);
    const bool removed = removeDir(m_delDir);
    reportRest(false);
    emit delFinish(removed ? 1 : 0);
}

bool FileOperator::copyDir(const QString &src, const QString &dst)
{
    if (m_cancelled)
        return false;
    const QDir srcDir(src);
    QDir dstDir(dst);
    if (!dstDir.exists() && !QDir().mkdir(dst))
        return false;

    const QStringList subDirs = srcDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : subDirs) {
        const QFileInfo info(src + QLatin1Char('/') + name);
        if (info.isSymLink()) {
            // A link is copied as a link: following it could loop forever
            // (a link to a parent) or drag in content from elsewhere.
            const QString link = dst + QLatin1Char('/') + name;
            if (!QFileInfo(link).isSymLink() && !QFile::link(info.symLinkTarget(), link))
                return false;
            continue;
        }
        if (!copyDir(src + QLatin1Char('/') + name, dst + QLatin1Char('/') + name))
            return false;
    }

    const QStringList files = srcDir.entryList(QDir::Files);
    for (const QString &name : files) {
        if (m_cancelled)
            return false;
        QMutexLocker locker(&m_mutex);
        // The owner may have paused on the mutex and cancelled meanwhile.
        if (m_cancelled)
            return false;
        const QString source = src + QLatin1Char('/') + name;
        const QString target = dst + QLatin1Char('/') + name;
        bool identical = false;
        if (QFileInfo::exists(target)) {
            if (QFileInfo(target).size() == QFileInfo(source).size()) {
                const QString sourceMd5 = fileMd5(source);
                identical = !sourceMd5.isEmpty() && sourceMd5 == fileMd5(target);
            }
            if (!identical && !QFile::remove(target))
                return false;
        }
        if (!identical && !copyFile(source, target))
            return false;
        fileDone(true);
    }
    return true;
}

bool FileOperator::copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return false;
    if (!copyContent(in, out)) {
        out.close();
        out.remove();
        return false;
    }
    // Mode and modification time kept as cp -a keeps them: the content did
    // not change. On Linux straight from the open files, which saves several
    // path look-ups per file in trees of many small files.
#ifdef Q_OS_LINUX
    struct stat info
    {
    };
    if (::fstat(in.handle(), &info) != 0 || ::fchmod(out.handle(), info.st_mode & 07777) != 0)
        return false;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(out.handle(), times);
    out.close();
    return out.error() == QFileDevice::NoError;
#else
    out.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
    out.close();
    return out.error() == QFileDevice::NoError && QFile::setPermissions(target, in.permissions());
#endif
}

bool FileOperator::removeDir(const QString &path)
{
    if (m_cancelled)
        return false;
    QDir dir(path);
    if (path.isEmpty() || !dir.exists())
        return true;

    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (m_cancelled)
            return false;
        // A link to a directory is removed as a link; following it would
        // delete content that lives outside this tree.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!removeDir(entry.absoluteFilePath()))
                return false;
            continue;
        }
        QMutexLocker locker(&m_mutex);
        if (m_cancelled)
            return false;
        if (!dir.remove(entry.fileName()))
            return false;
        fileDone(false);
    }
    dir.rmpath(dir.absolutePath());
    return true;
}
