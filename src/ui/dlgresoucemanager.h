#pragma once

#include "dlgframelesswindow.h"
#include "resitemparam.h"

#include <QJsonDocument>
#include <QVector>

#include <memory>

namespace Ui {
class DlgResouceManager;
}
class QListWidget;
class QStackedWidget;
class WgtResItem;
class WgtScrollArea;

// The resource manager ("选择桌面"): the catalogue's groups on the left, one
// page of wallpaper tiles per group on the right. The user downloads
// wallpapers from the tiles and applies one; the choice goes out as a
// ResItemParam. The dialog lives as long as the main window and is only
// hidden when closed.
class DlgResouceManager final : public DlgFramelessWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlgResouceManager)
public:
    explicit DlgResouceManager(QWidget *parent = nullptr);
    ~DlgResouceManager() override;

    // Whether some tile of some page is downloading right now.
    bool isDownloading() const;

    const QVector<WgtScrollArea *> &pages() const { return m_pages; }
    QListWidget *groupList() const;
    QStackedWidget *stackedWidget() const;
    WgtResItem *lastApplied() const { return m_curSelItem; }

signals:
    void curSelResItemChanged(ResItemParam curSelResItem);

public slots:
    // Rebuilds every page from the catalogue.
    void onInitLayout(QJsonDocument localJsonDoc);
    void onBtnMinClick();
    void onBtnClose();
    void onSelVideoChanged(WgtResItem *curSelResItem);
    void onStackWidgetChange(int nIndex);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void addPage(WgtScrollArea *page);

    std::unique_ptr<Ui::DlgResouceManager> ui;
    WgtResItem *m_curSelItem = nullptr;
    QVector<WgtScrollArea *> m_pages;
};
