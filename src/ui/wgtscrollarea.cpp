/*
 * Holds one page's tiles in order and places them in a grid inside the scroll area's contents
 * widget. addItem and addMineItem create the tiles and forward each tile's itemSelected as
 * selectItemChanged. layoutItems must run afterwards to show them, with any leading tile first.
 */
#include "wgtscrollarea.h"

#include "ui_wgtscrollarea.h"

#include "wgtgameitem.h"
#include "wgtmineitem.h"
#include "wgtveskitem.h"

#include <QGridLayout>

WgtScrollArea::WgtScrollArea(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WgtScrollArea>())
{
    ui->setupUi(this);
}

WgtScrollArea::~WgtScrollArea() = default;

WgtResItem *WgtScrollArea::addItem(const QJsonObject &json, int type)
{
    WgtResItem *item = nullptr;
    // Type 0 makes an own-wallpaper tile; every other value makes a game-video tile.
    if (type == 0)
        item = new WgtVeskItem(this);
    else
        item = new WgtGameItem(this);
    item->setData(json);
    connect(item, &WgtResItem::itemSelected, this, &WgtScrollArea::onSelResVideoChanged);
    m_items.append(item);
    return item;
}

WgtResItem *WgtScrollArea::addMineItem(const MineWallpaper &wallpaper)
{
    auto *item = new WgtMineItem(this);
    item->setWallpaper(wallpaper);
    connect(item, &WgtResItem::itemSelected, this, &WgtScrollArea::onSelResVideoChanged);
    m_items.append(item);
    return item;
}

void WgtScrollArea::setLeadingTile(QWidget *tile)
{
    m_leading = tile;
    // The page becomes the tile's parent, so the tile is owned and deleted with the page.
    tile->setParent(this);
}

int WgtScrollArea::itemCount() const
{
    return m_items.size();
}

void WgtScrollArea::setGroupNames(const QJsonArray &names)
{
    for (const QJsonValue &value : names) {
        const QJsonObject name = value.toObject();
        // Language codes are stored in lower case; a code that appears twice keeps the later name.
        m_groupNames.insert(name.value(QLatin1String("lang")).toString().toLower(),
                            name.value(QLatin1String("name")).toString());
    }
}

bool WgtScrollArea::hasDownloading() const
{
    for (const WgtResItem *item : m_items) {
        if (item->isDownloading())
            return true;
    }
    return false;
}

void WgtScrollArea::refreshItems()
{
    for (WgtResItem *item : qAsConst(m_items))
        item->refreshIfIdle();
}

void WgtScrollArea::layoutItems()
{
    // With nothing to place, any earlier layout stays as it is.
    if (m_items.isEmpty() && !m_leading)
        return;
    // A widget takes a new layout only after the old one is deleted; deleting it leaves the tiles
    // alive, because they are children of widgets, not of the layout.
    delete m_layout;
    m_layout = new QGridLayout;
    for (int column = 0; column < 5; ++column)
        m_layout->setColumnStretch(column, 1);
    for (int row = 0; row < 4; ++row)
        m_layout->setRowStretch(row, 1);
    m_layout->setSpacing(8);
    m_layout->setContentsMargins(10, 6, 0, 10);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QVector<QWidget *> tiles;
    if (m_leading)
        tiles.append(m_leading);
    for (WgtResItem *item : qAsConst(m_items))
        tiles.append(item);
    // Tiles fill rows left to right, Columns wide: with a leading tile at (0,0), the fourth item
    // (i = 4) lands in row 1, column 1.
    for (int i = 0; i < tiles.size(); ++i)
        m_layout->addWidget(tiles.at(i), i / Columns, i % Columns);
    ui->scrollAreaWidgetContents->setLayout(m_layout);
    // Resizing the contents lets the scroll area's range follow the new number of rows.
    ui->scrollAreaWidgetContents->adjustSize();
}

void WgtScrollArea::onSelResVideoChanged(WgtResItem *curSelResItem)
{
    emit selectItemChanged(curSelResItem);
}
