#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QVector>
#include <QWidget>

#include <memory>

namespace Ui {
class WgtScrollArea;
}
class QGridLayout;
struct MineWallpaper;
class WgtResItem;

// One page of the resource manager: the tiles of one group, three to a row,
// in a scrolling area.
class WgtScrollArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WgtScrollArea)
public:
    static constexpr int Columns = 3;

    explicit WgtScrollArea(QWidget *parent = nullptr);
    ~WgtScrollArea() override;

    // Type 0 adds an own wallpaper, any other a game video.
    WgtResItem *addItem(const QJsonObject &json, int type);
    // A tile for one of the wallpapers the user added.
    WgtResItem *addMineItem(const MineWallpaper &wallpaper);
    // A widget of tile size placed before every tile (the "+" tile).
    void setLeadingTile(QWidget *tile);
    QWidget *leadingTile() const { return m_leading; }
    int itemCount() const;
    const QVector<WgtResItem *> &items() const { return m_items; }
    // The group's title per language from a "lang_name" array.
    void setGroupNames(const QJsonArray &names);
    QMap<QString, QString> groupNames() const { return m_groupNames; }
    bool hasDownloading() const;
    void refreshItems();
    void layoutItems();

signals:
    void selectItemChanged(WgtResItem *curSelResItem);

public slots:
    void onSelResVideoChanged(WgtResItem *curSelResItem);

private:
    std::unique_ptr<Ui::WgtScrollArea> ui;
    QGridLayout *m_layout = nullptr;
    QVector<WgtResItem *> m_items;
    QWidget *m_leading = nullptr;
    QMap<QString, QString> m_groupNames;
};
