#pragma once

#include "wgtresitem.h"

// A tile for one game video: identified by its "vid", one file under
// <cache>/game, with or without sound.
class WgtGameItem final : public WgtResItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WgtGameItem)
public:
    explicit WgtGameItem(QWidget *parent = nullptr);
    ~WgtGameItem() override;

    int resType() const override { return 1; }
    ItemData parseData(const QJsonObject &json) override;
    QJsonObject toJson() const override;
    QString filePath(const QString &name) const override;
};
