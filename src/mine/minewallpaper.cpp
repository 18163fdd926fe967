/*
 * Turns an added wallpaper into its wallpaper.json description and back, and builds the address
 * the player loads it from. One table of kinds serves both directions of the name conversion. When
 * fromJson reads a description, it checks that the entry of a video, picture or page stays under
 * files/ before the result is handed out.
 */
#include "minewallpaper.h"

#include <QDir>

namespace {
struct KindName
{
    MineWallpaper::Kind kind;
    const char *name;
};
// Both kindName and kindFromName walk this one table, so a name written to wallpaper.json always
// parses back to the same kind.
const KindName kKinds[] = {
    {MineWallpaper::Kind::Video, "video"},
    {MineWallpaper::Kind::Picture, "picture"},
    {MineWallpaper::Kind::Page, "page"},
    {MineWallpaper::Kind::Address, "address"},
};

// A path under files/ that stays there: relative, without "." or ".."
// segments and without a backslash.
bool isInsideRelativePath(const QString &path)
{
    // Refuses an empty path, an absolute path, a backslash and a NUL character before the segments
    // are looked at.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QChar(0)))
        return false;
    // Splitting on "/" turns "a//b" or a trailing "/" into an empty segment, which is refused;
    // "site/index.html" passes, while "../x" and "site/" fail.
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}
} // namespace

QString MineWallpaper::kindName(Kind kind)
{
    for (const KindName &entry : kKinds) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

bool MineWallpaper::kindFromName(const QString &name, Kind *kind)
{
    for (const KindName &entry : kKinds) {
        // The match is exact and case-sensitive, so "Video" fails; *kind is left untouched on
        // failure.
        if (name == QLatin1String(entry.name)) {
            *kind = entry.kind;
            return true;
        }
    }
    return false;
}

QString MineWallpaper::playerSource() const
{
    switch (kind) {
    case Kind::Video:
    case Kind::Picture:
        return QStringLiteral("haloscape://mine/?id=") + id;
    case Kind::Page:
        // The page is served from its own host, page-<id>, and the entry becomes the path on that
        // host.
        return QStringLiteral("haloscape://page-%1/%2").arg(id, entry);
    case Kind::Address:
        return entry;
    }
    // Reached only for a value outside the enum.
    return QString();
}

QJsonObject MineWallpaper::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("kind"), kindName(kind)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("entry"), entry},
                       {QStringLiteral("size"), QString::number(size)},
                       {QStringLiteral("audio"), hasAudio},
                       {QStringLiteral("added"), added.toUTC().toString(Qt::ISODateWithMs)}};
}

bool MineWallpaper::fromJson(const QJsonObject &json, MineWallpaper *wallpaper)
{
    MineWallpaper result;
    result.id = json.value(QLatin1String("id")).toString();
    if (!kindFromName(json.value(QLatin1String("kind")).toString(), &result.kind))
        return false;
    result.name = json.value(QLatin1String("name")).toString();
    result.entry = json.value(QLatin1String("entry")).toString();
    // A missing or malformed size reads as 0.
    result.size = json.value(QLatin1String("size")).toString().toLongLong();
    result.hasAudio = json.value(QLatin1String("audio")).toBool();
    // A missing or malformed date gives an invalid QDateTime; it does not reject the description.
    result.added = QDateTime::fromString(json.value(QLatin1String("added")).toString(), Qt::ISODateWithMs);
    // The checks come after every field is read, and *wallpaper is written only once all of them
    // pass.
    if (result.id.isEmpty() || result.entry.isEmpty())
        return false;
    // An address entry is a URL, not a path under files/, so it skips the path check.
    if (result.kind != Kind::Address && !isInsideRelativePath(result.entry))
        return false;
    *wallpaper = result;
    return true;
}
