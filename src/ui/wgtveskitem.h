#pragma once

#include "wgtresitem.h"

// A tile for one of the own themed wallpapers: identified by its "style",
// with one file per state of the theme under <cache>/vesk/<style>.
class WgtVeskItem final : public WgtResItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WgtVeskItem)
public:
    explicit WgtVeskItem(QWidget *parent = nullptr);
    ~WgtVeskItem() override;

    int resType() const override { return 0; }
    ItemData parseData(const QJsonObject &json) override;
    QJsonObject toJson() const override;
    QString filePath(const QString &name) const override;
};
