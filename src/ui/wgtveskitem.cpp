/*
 * Turns one catalogue object into an own-wallpaper tile and back: "style" is the id, each "videos"
 * entry becomes a file, and files live under that style's cache folder.
 */
#include "wgtveskitem.h"

#include "config/settingconfig.h"

#include <QJsonArray>

WgtVeskItem::WgtVeskItem(QWidget *parent)
    : WgtResItem(parent)
{
}

WgtVeskItem::~WgtVeskItem() = default;

WgtResItem::ItemData WgtVeskItem::parseData(const QJsonObject &json)
{
    ItemData item = parseCommon(json);
    item.id = json.value(QLatin1String("style")).toString();
    // Without a "videos" array the tile has no files.
    if (json.contains(QLatin1String("videos"))) {
        const QJsonArray videos = json.value(QLatin1String("videos")).toArray();
        for (const QJsonValue &video : videos)
            item.files.append(parseFile(video.toObject()));
    }
    return item;
}

QJsonObject WgtVeskItem::toJson() const
{
    QJsonObject names;
    // Every language name is written back under its own code.
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        names.insert(it.key(), it.value());
    QJsonArray videos;
    for (const ResFileInfo &file : m_files) {
        videos.append(QJsonObject{{QStringLiteral("video"), file.url.toString()},
                                  {QStringLiteral("sign"), file.sign},
                                  {QStringLiteral("size"), file.size},
                                  {QStringLiteral("key"), file.key}});
    }
    return QJsonObject{{QStringLiteral("style"), m_id},
                       {QStringLiteral("name"), names},
                       {QStringLiteral("cover"), m_cover.toString()},
                       {QStringLiteral("is_default"), m_isDefault},
                       {QStringLiteral("size"), static_cast<double>(m_totalBytes)},
                       {QStringLiteral("videos"), videos}};
}

QString WgtVeskItem::filePath(const QString &name) const
{
    // The file name is appended as given to the style's folder.
    return QStringLiteral("%1/%2").arg(SettingConfig::instance()->veskPath(m_id), name);
}
