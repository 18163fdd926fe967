#include "installation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

bool folderWritable(const QString &path)
{
#ifdef Q_OS_UNIX
    // Write and search: what a rename in the folder needs. access() asks the
    // kernel, which knows about read-only mounts and the effective user.
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

} // namespace

namespace Installation {

bool decidesKind(const QString &relativePath)
{
    return QDir::cleanPath(relativePath) == QLatin1String(MarkerName);
}

bool isWritable(const QString &dir, QString *blocker)
{
    const auto blocked = [blocker](const QString &path) {
        if (blocker)
            *blocker = path;
        return false;
    };
    if (!QFileInfo(dir).isDir() || !folderWritable(dir))
        return blocked(dir);
    // Links are not followed: the updater never writes through one.
    QDirIterator folders(dir, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        if (!folderWritable(folder))
            return blocked(folder);
    }
    return true;
}

} // namespace Installation
