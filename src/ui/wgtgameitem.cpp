/*
 * Reads and writes the catalogue's game-video entries. parseData takes the shared fields from the
 * base class, then the vid, the sound type and one file whose key is cleared. toJson rebuilds an
 * entry of the same shape. Files are resolved in the configured game folder.
 */
#include "wgtgameitem.h"

#include "config/settingconfig.h"

namespace {
// Only a type equal to VoicedType means sound. Any other value, or none, counts as silent.
const QString VoicedType = QStringLiteral("VideoTypeVoiced");
const QString SilentType = QStringLiteral("VideoTypeSilent");
} // namespace

WgtGameItem::WgtGameItem(QWidget *parent)
    : WgtResItem(parent)
{
}

WgtGameItem::~WgtGameItem() = default;

WgtResItem::ItemData WgtGameItem::parseData(const QJsonObject &json)
{
    ItemData item = parseCommon(json);
    item.id = json.value(QLatin1String("vid")).toString();
    item.voiced = json.value(QLatin1String("type")).toString() == VoicedType;
    ResFileInfo file = parseFile(json);
    // Each parsed game file carries an empty key, so toJson writes it back empty.
    file.key.clear();
    item.files.append(file);
    return item;
}

QJsonObject WgtGameItem::toJson() const
{
    QJsonObject names;
    // Names go out as an object keyed by language code, not as the lang_name array that
    // parseCommon reads.
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        names.insert(it.key(), it.value());
    QJsonObject json{{QStringLiteral("vid"), m_id},
                     {QStringLiteral("name"), names},
                     {QStringLiteral("cover"), m_cover.toString()},
                     {QStringLiteral("size"), static_cast<double>(m_totalBytes)},
                     {QStringLiteral("type"), m_voiced ? VoicedType : SilentType}};
    // The file's own fields go into the same object; its size text replaces
    // the number.
    for (const ResFileInfo &file : m_files) {
        // Every file writes the same keys, so with several files only the last one's fields
        // remain.
        json.insert(QStringLiteral("video"), file.url.toString());
        json.insert(QStringLiteral("sign"), file.sign);
        json.insert(QStringLiteral("size"), file.size);
        json.insert(QStringLiteral("key"), file.key);
    }
    return json;
}

QString WgtGameItem::filePath(const QString &name) const
{
    // An empty name gives the folder with a trailing slash, which the cover download uses as its
    // target.
    return QStringLiteral("%1/%2").arg(SettingConfig::instance()->gamePath(), name);
}
