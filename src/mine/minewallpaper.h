#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One wallpaper the user added himself: a video, a picture, a web page or an
// https address. Its copy lives in <cache>/mine/<id>/ (the file or the
// page's folder under files/, the cover beside it), described by the
// wallpaper.json written there once the copy is complete.
struct MineWallpaper
{
    enum class Kind {
        Video,
        Picture,
        Page,
        Address,
    };

    QString id;
    Kind kind = Kind::Video;
    // What the tile shows: the file or folder name, or the address's host.
    QString name;
    // Video, picture: the file's name under files/. Page: the start page's
    // path under files/. Address: the address itself.
    QString entry;
    // Bytes copied into files/ (0 for an address).
    qint64 size = 0;
    bool hasAudio = false;
    QDateTime added;

    // Plays in the page's sandboxed frame rather than in the player itself.
    bool isPage() const { return kind == Kind::Page || kind == Kind::Address; }
    // Whether the wallpaper can make a sound: a video with an audio track, any
    // page or address.
    bool mayHaveSound() const { return isPage() || hasAudio; }

    // Where the player page takes it from: haloscape://mine/?id=<id> for a
    // video or picture, haloscape://page-<id>/<entry> for a page, the
    // address itself.
    QString playerSource() const;

    // "video", "picture", "page", "address": the names the player and
    // wallpaper.json use.
    static QString kindName(Kind kind);
    static bool kindFromName(const QString &name, Kind *kind);

    QJsonObject toJson() const;
    // False for a description that lacks its id, kind or entry, or names a
    // file outside its own folder.
    static bool fromJson(const QJsonObject &json, MineWallpaper *wallpaper);
};
