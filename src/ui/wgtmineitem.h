#pragma once

#include "mine/minewallpaper.h"
#include "wgtresitem.h"

// A tile for one of the wallpapers the user added: its files are in
// <cache>/mine/<id>/ from the start, so it is always ready to apply. Its
// menu offers "删除", which asks first.
class WgtMineItem final : public WgtResItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WgtMineItem)
public:
    explicit WgtMineItem(QWidget *parent = nullptr);
    ~WgtMineItem() override;

    void setWallpaper(const MineWallpaper &wallpaper);
    const MineWallpaper &wallpaper() const { return m_wallpaper; }

    int resType() const override;
    bool isVoiced() const override;
    ItemData parseData(const QJsonObject &json) override;
    QJsonObject toJson() const override;
    QString filePath(const QString &name) const override;
    QString nameFor(const QString &code) const override;

    // Asks whether to delete the wallpaper and deletes it when the user
    // agrees; true when it was deleted.
    bool askAndRemove();

protected:
    bool isLocalOnly() const override { return true; }
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    MineWallpaper m_wallpaper;
};
