/*
 * Installs the player page into the cache once. An existing dist folder is kept. Otherwise a
 * leftover dist_old is renamed back. Otherwise the bundled player is copied into a _partial folder
 * and renamed into place. Every path ends by checking for index.html, which is what success means
 * to callers.
 */
#include "playerinstaller.h"

#include "config/settingconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace PlayerInstaller {

namespace {
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    // Hidden entries are walked so the player's dotfiles come along. Directories arrive as entries
    // of their own, so empty ones are recreated too.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

bool hasIndex(const QString &dir)
{
    return QFileInfo::exists(QDir(dir).filePath(QStringLiteral("index.html")));
}
} // namespace

QString bundledPlayerDir()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("player"));
}

bool ensureInstalled(const QString &bundledDir)
{
    SettingConfig *config = SettingConfig::instance();
    const QString dist = config->playerDistPath();
    // A player folder that is there is never replaced, whatever it holds.
    if (QFileInfo::exists(dist))
        return hasIndex(dist);

    const QString distOld = config->playerDistPath(QStringLiteral("_old"));
    if (QFileInfo::exists(distOld) && QDir().rename(distOld, dist))
        return hasIndex(dist);

    if (!hasIndex(bundledDir)) {
        qDebug() << "no player page to install from" << bundledDir;
        return false;
    }
    // Copy beside the target and rename, so a half-done copy never looks
    // like an installed player.
    const QString partial = config->playerDistPath(QStringLiteral("_partial"));
    // Clears what an earlier interrupted copy left, since the copy would fail on any file already
    // there.
    QDir(partial).removeRecursively();
    if (!copyTree(bundledDir, partial)) {
        QDir(partial).removeRecursively();
        return false;
    }
    QDir(dist).removeRecursively();
    return QDir().rename(partial, dist) && hasIndex(dist);
}

} // namespace PlayerInstaller
