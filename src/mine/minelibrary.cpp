/*
 * Keeps the list of the user's own wallpapers, one folder per id under rootPath, and tells the
 * scheme which file to serve for an id. One lazily made instance holds the list; m_mutex guards
 * both the list and the pending map, because lookups may come from other threads. reload rebuilds
 * the list from the folders on disk, insert and remove change it one wallpaper at a time, and
 * setPending lets a wallpaper still in its part folder be served before it is listed. lookup
 * prefers a pending entry over a listed one.
 */
#include "minelibrary.h"

#include "config/settingconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>

namespace {
std::atomic<MineLibrary *> s_instance{nullptr};
QMutex s_creationMutex;
} // namespace

// Double-checked creation: once the instance exists, the acquire load skips the lock, and the
// second load under the mutex stops two threads from each making one. If an application object
// exists, the instance is deleted when that object is destroyed; otherwise it lives until
// destroyInstance.
MineLibrary *MineLibrary::instance()
{
    MineLibrary *library = s_instance.load(std::memory_order_acquire);
    if (!library) {
        QMutexLocker locker(&s_creationMutex);
        library = s_instance.load(std::memory_order_relaxed);
        if (!library) {
            library = new MineLibrary;
            s_instance.store(library, std::memory_order_release);
            if (QCoreApplication::instance())
                QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { destroyInstance(); });
        }
    }
    return library;
}

void MineLibrary::resetForTests()
{
    destroyInstance();
}

void MineLibrary::destroyInstance()
{
    QMutexLocker locker(&s_creationMutex);
    // exchange empties the pointer before the delete, so the next instance() call makes a fresh
    // library.
    delete s_instance.exchange(nullptr);
}

QString MineLibrary::rootPath() const
{
    return SettingConfig::instance()->getCacheDir() + QLatin1Char('/') + QLatin1String(FolderName);
}

QString MineLibrary::folderPath(const QString &id) const
{
    return rootPath() + QLatin1Char('/') + id;
}

QString MineLibrary::filesPath(const QString &id) const
{
    return folderPath(id) + QLatin1Char('/') + QLatin1String(FilesName);
}

QString MineLibrary::coverPath(const QString &id) const
{
    return folderPath(id) + QLatin1Char('/') + QLatin1String(CoverName);
}

// An id is 1 to 32 characters, each a lowercase letter a to z or a digit 0 to 9, so it can hold no
// slash or dot and never names a path outside rootPath. newId's output is of this form.
bool MineLibrary::isValidId(const QString &id)
{
    if (id.isEmpty() || id.size() > 32)
        return false;
    for (QChar c : id) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}

QString MineLibrary::newId()
{
    // Time first, so that names sort by age; a random tail tells apart two
    // added in the same millisecond.
    const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch());
    // tail is below 36^4 = 1679616 and is padded to four base-36 digits, so 0 gives 0000 and the
    // largest value gives zzzz.
    const quint32 tail = QRandomGenerator::global()->bounded(36u * 36u * 36u * 36u);
    return QStringLiteral("m%1%2").arg(now, 0, 36).arg(tail, 4, 36, QLatin1Char('0'));
}

void MineLibrary::reload()
{
    QVector<MineWallpaper> found;
    QDir root(rootPath());
    // Entries are listed by name, hidden ones included; the list is sorted again by added time
    // below.
    const QFileInfoList entries = root.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1String(PartialPrefix))) {
            // Left by a copy that never finished (the program ended during
            // it): nothing refers to it.
            {
                QMutexLocker locker(&m_mutex);
                // A part folder is kept only while some pending entry names it, as while a page's
                // cover renders; every other part folder is removed.
                bool pending = false;
                for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
                    pending = pending || it.value().second == entry.absoluteFilePath();
                if (pending)
                    continue;
            }
            QDir(entry.absoluteFilePath()).removeRecursively();
            continue;
        }
        // Links and folders whose names are not valid ids are skipped, not deleted.
        if (entry.isSymLink() || !isValidId(entry.fileName()))
            continue;
        QFile description(entry.absoluteFilePath() + QLatin1Char('/') + QLatin1String(DescriptionName));
        if (!description.open(QIODevice::ReadOnly))
            continue;
        MineWallpaper wallpaper;
        // The description must parse and carry the same id as its folder's name; otherwise the
        // folder is skipped.
        if (!MineWallpaper::fromJson(QJsonDocument::fromJson(description.readAll()).object(), &wallpaper) ||
            wallpaper.id != entry.fileName()) {
            qWarning().noquote() << "own wallpaper with an unreadable description skipped:" << entry.fileName();
            continue;
        }
        found.append(wallpaper);
    }
    // stable_sort keeps name order among wallpapers that have the same added time.
    std::stable_sort(found.begin(), found.end(),
                     [](const MineWallpaper &a, const MineWallpaper &b) { return a.added < b.added; });
    {
        QMutexLocker locker(&m_mutex);
        m_wallpapers = found;
    }
    emit changed();
}

QVector<MineWallpaper> MineLibrary::wallpapers() const
{
    QMutexLocker locker(&m_mutex);
    return m_wallpapers;
}

// A linear search under the lock; a null wallpaper pointer only tests for presence, which is how
// contains uses it.
bool MineLibrary::find(const QString &id, MineWallpaper *wallpaper) const
{
    QMutexLocker locker(&m_mutex);
    for (const MineWallpaper &candidate : m_wallpapers) {
        if (candidate.id == id) {
            if (wallpaper)
                *wallpaper = candidate;
            return true;
        }
    }
    return false;
}

bool MineLibrary::contains(const QString &id) const
{
    return find(id, nullptr);
}

// A listed wallpaper with the same id is replaced, and the new one is appended at the end, which
// matches reload's oldest-first order for a fresh addition. Its pending entry is dropped in the
// same locked step.
void MineLibrary::insert(const MineWallpaper &wallpaper)
{
    {
        QMutexLocker locker(&m_mutex);
        m_pending.remove(wallpaper.id);
        auto same = [&wallpaper](const MineWallpaper &w) { return w.id == wallpaper.id; };
        m_wallpapers.erase(std::remove_if(m_wallpapers.begin(), m_wallpapers.end(), same), m_wallpapers.end());
        m_wallpapers.append(wallpaper);
    }
    emit added(wallpaper.id);
    emit changed();
}

// Invalid and unknown ids are refused before any path is built from them. The result is false when
// some files stayed behind, yet the entry is still out of the list and removed is emitted either
// way.
bool MineLibrary::remove(const QString &id)
{
    if (!isValidId(id) || !contains(id))
        return false;
    // Out of the list first: the scheme stops serving it before its files go.
    {
        QMutexLocker locker(&m_mutex);
        auto same = [&id](const MineWallpaper &w) { return w.id == id; };
        m_wallpapers.erase(std::remove_if(m_wallpapers.begin(), m_wallpapers.end(), same), m_wallpapers.end());
    }
    const bool removed = QDir(folderPath(id)).removeRecursively();
    if (!removed)
        qWarning().noquote() << "own wallpaper folder not removed completely:" << folderPath(id);
    emit this->removed(id);
    emit changed();
    return removed;
}

void MineLibrary::setPending(const MineWallpaper &wallpaper, const QString &folder)
{
    QMutexLocker locker(&m_mutex);
    m_pending.insert(wallpaper.id, qMakePair(wallpaper, folder));
}

void MineLibrary::clearPending(const QString &id)
{
    QMutexLocker locker(&m_mutex);
    m_pending.remove(id);
}

// A pending entry wins, so a page that is being rendered is found in its part folder; otherwise a
// listed wallpaper is served from its own folder. Both out-pointers are written without a null
// check.
bool MineLibrary::lookup(const QString &id, MineWallpaper *wallpaper, QString *folder)
{
    if (!isValidId(id))
        return false;
    {
        QMutexLocker locker(&m_mutex);
        const auto pending = m_pending.constFind(id);
        if (pending != m_pending.cend()) {
            *wallpaper = pending->first;
            *folder = pending->second;
            return true;
        }
    }
    if (!find(id, wallpaper))
        return false;
    *folder = folderPath(id);
    return true;
}

// A wallpaper for which isPage is true gets an empty string. Otherwise, entry a.mp4 gives the
// folder, then FilesName, then a.mp4.
QString MineLibrary::mediaPath(const QString &id)
{
    MineWallpaper wallpaper;
    QString folder;
    if (!lookup(id, &wallpaper, &folder) || wallpaper.isPage())
        return QString();
    return folder + QLatin1Char('/') + QLatin1String(FilesName) + QLatin1Char('/') + wallpaper.entry;
}

// Maps a scheme path to a file inside the page's files folder: /css/a.css becomes css/a.css, an
// empty path becomes the entry, and a path ending in a slash gets index.html added. Backslashes,
// NUL characters and empty, . or .. segments are refused outright, so a//b and /../x both give an
// empty string.
QString MineLibrary::pageFilePath(const QString &id, const QString &urlPath)
{
    MineWallpaper wallpaper;
    QString folder;
    if (!lookup(id, &wallpaper, &folder) || wallpaper.kind != MineWallpaper::Kind::Page)
        return QString();
    QString relative = urlPath;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.isEmpty())
        relative = wallpaper.entry;
    else if (relative.endsWith(QLatin1Char('/')))
        relative += QStringLiteral("index.html");
    if (relative.contains(QLatin1Char('\\')) || relative.contains(QChar(0)))
        return QString();
    const QStringList segments = relative.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return QString();
    }
    // The folder's real place and the file's must agree: a link inside the
    // folder that points elsewhere leads nowhere.
    const QString files = QFileInfo(folder + QLatin1Char('/') + QLatin1String(FilesName)).canonicalFilePath();
    const QFileInfo target(files + QLatin1Char('/') + relative);
    const QString real = target.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing file fails here. The
    // slash added to the prefix keeps a folder named files2 next to files from matching.
    if (files.isEmpty() || real.isEmpty() || !real.startsWith(files + QLatin1Char('/')) || !target.isFile())
        return QString();
    return real;
}
