#pragma once

#include "mine/minewallpaper.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QVector>

// The process-wide list of the wallpapers the user added, kept in
// <cache>/mine/: one folder per wallpaper, listed only once its
// wallpaper.json exists, which is written last. It answers the media scheme
// (from the engine's thread) where the file of an added video or picture is
// and which file of an added page a request names, never anything outside
// that wallpaper's own folder. The catalogue has no say over this folder, so
// its updates never touch these wallpapers.
class MineLibrary final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MineLibrary)
public:
    static MineLibrary *instance();
    // Drops the instance so the next instance() starts empty (tests only).
    static void resetForTests();

    static constexpr const char *FolderName = "mine";
    static constexpr const char *DescriptionName = "wallpaper.json";
    static constexpr const char *CoverName = "cover.png";
    static constexpr const char *FilesName = "files";
    // Folders of copies under way start with this; a start finds only those
    // an interrupted run left behind and removes them.
    static constexpr const char *PartialPrefix = ".part-";
    // The cur_sel_res_type of an added wallpaper.
    static constexpr int ResType = 2;

    // <cache>/mine and what lies in it, from cache_dir at the moment of use.
    QString rootPath() const;
    QString folderPath(const QString &id) const;
    QString filesPath(const QString &id) const;
    QString coverPath(const QString &id) const;

    // Reads the list again from the cache folder (at start, after the cache
    // moved) and removes what interrupted copies left.
    void reload();
    // Oldest first.
    QVector<MineWallpaper> wallpapers() const;
    bool find(const QString &id, MineWallpaper *wallpaper) const;
    bool contains(const QString &id) const;

    // A wallpaper whose folder is complete joins the list.
    void insert(const MineWallpaper &wallpaper);
    // Removes the wallpaper and its folder; false when it is not there or
    // the folder could not be removed.
    bool remove(const QString &id);

    // While a page is being added its folder answers the scheme already, so
    // that its cover can be rendered; it is not listed.
    void setPending(const MineWallpaper &wallpaper, const QString &folder);
    void clearPending(const QString &id);

    // The file of an added video or picture; empty for any other id.
    QString mediaPath(const QString &id);
    // The file an address path names inside an added page's folder ("/" is
    // its start page); empty when there is no such page or the path would
    // leave the folder, links included.
    QString pageFilePath(const QString &id, const QString &urlPath);

    // Ids are lower-case letters and digits, so that they can be a host name.
    static bool isValidId(const QString &id);
    static QString newId();

signals:
    void changed();
    void added(const QString &id);
    void removed(const QString &id);

private:
    MineLibrary() = default;
    static void destroyInstance();
    bool lookup(const QString &id, MineWallpaper *wallpaper, QString *folder);

    mutable QMutex m_mutex;
    QVector<MineWallpaper> m_wallpapers;
    QMap<QString, QPair<MineWallpaper, QString>> m_pending;
};
