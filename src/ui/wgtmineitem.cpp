/*
 * Shows a user-added wallpaper from a MineWallpaper record instead of catalogue data. setWallpaper
 * keeps the record and passes its JSON to the base class, whose parseData callback reads the
 * record again for sound, size and cover. Paths resolve inside the library folder of the id, and
 * the context menu leads to a removal the user must confirm.
 */
#include "wgtmineitem.h"

#include "dlgyesno.h"
#include "mine/minelibrary.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>

WgtMineItem::WgtMineItem(QWidget *parent)
    : WgtResItem(parent)
{
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

WgtMineItem::~WgtMineItem() = default;

void WgtMineItem::setWallpaper(const MineWallpaper &wallpaper)
{
    // Stored before setData, because parseData reads m_wallpaper rather than only the JSON it
    // receives.
    m_wallpaper = wallpaper;
    setData(wallpaper.toJson());
    setAccessibleName(wallpaper.name);
}

int WgtMineItem::resType() const
{
    return MineLibrary::ResType;
}

bool WgtMineItem::isVoiced() const
{
    return m_wallpaper.mayHaveSound();
}

WgtResItem::ItemData WgtMineItem::parseData(const QJsonObject &json)
{
    ItemData item;
    item.id = json.value(QLatin1String("id")).toString();
    // Only a video whose sound was heard shows the sound badge.
    item.voiced = m_wallpaper.kind == MineWallpaper::Kind::Video && m_wallpaper.hasAudio;
    // The cover is set only when the library's cover file exists. Otherwise showCover falls back
    // to the placeholder image.
    if (QFileInfo::exists(MineLibrary::instance()->coverPath(item.id)))
        item.cover = QUrl(QString::fromLatin1(MineLibrary::CoverName));
    // Set here because parseCommon, which would set it, is not called.
    m_totalBytes = m_wallpaper.size;
    return item;
}

QJsonObject WgtMineItem::toJson() const
{
    return m_wallpaper.toJson();
}

QString WgtMineItem::filePath(const QString &name) const
{
    return MineLibrary::instance()->folderPath(m_wallpaper.id) + QLatin1Char('/') + name;
}

QString WgtMineItem::nameFor(const QString &code) const
{
    // Every language shows the one name the user gave.
    Q_UNUSED(code)
    return m_wallpaper.name;
}

bool WgtMineItem::askAndRemove()
{
    // Copied before the modal dialog, so the removal reads no member afterwards.
    const QString id = m_wallpaper.id;
    const int answer =
        DlgYesNo::showMessage(tr("删除壁纸"), tr("确定要删除“%1”吗？它的副本会从缓存中删除。").arg(m_wallpaper.name),
                              true, DlgYesNo::IconInfo, window());
    // Only "确定" (1) deletes. Cancel or close gives 0.
    if (answer != 1)
        return false;
    // The tile may be gone by now: the list is rebuilt when it changes.
    return MineLibrary::instance()->remove(id);
}

void WgtMineItem::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("删除"));
    if (menu.exec(event->globalPos()) == remove)
        askAndRemove();
    event->accept();
}
