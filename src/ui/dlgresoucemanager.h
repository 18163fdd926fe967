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
class WgtAddItem;
class WgtResItem;
class WgtScrollArea;

// The resource manager ("选择桌面"): the catalogue's groups on the left, one
// page of wallpaper tiles per group on the right. The user downloads
// wallpapers from the tiles and applies one; the choice goes out as a
// ResItemParam. The main window builds it the first time it is shown; from
// then on it lives as long as the main window and is only hidden when closed.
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
    // The "我的壁纸" page (always the last) and its "+" tile.
    WgtScrollArea *minePage() const { return m_minePage; }
    WgtAddItem *addTile() const { return m_addTile; }
    void showMinePage();
    QListWidget *groupList() const;
    QStackedWidget *stackedWidget() const;
    WgtResItem *lastApplied() const { return m_curSelItem; }

signals:
    void curSelResItemChanged(ResItemParam curSelResItem);
    // The user asked to add a path or address as his own wallpaper (the "+"
    // tile, or something dropped on the dialog).
    void addMineRequested(const QString &pathOrAddress);
    void cancelMineRequested();

public slots:
    // Rebuilds every page from the catalogue.
    void onInitLayout(QJsonDocument localJsonDoc);
    void onBtnMinClick();
    void onBtnClose();
    void onSelVideoChanged(WgtResItem *curSelResItem);
    void onStackWidgetChange(int nIndex);
    // The own wallpapers changed: their page is built anew.
    void onMineLibraryChanged();
    // An addition runs (with what it adds) or none does.
    void onMineImportBusy(bool busy, const QString &name);
    void onMineImportProgress(qint64 done, qint64 total);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The group's title when the page has no names of its own: one of the
    // program's texts (context and source text), or the default.
    void addPage(WgtScrollArea *page, const char *titleContext = nullptr, const char *titleText = nullptr);
    void addMinePage();

    std::unique_ptr<Ui::DlgResouceManager> ui;
    WgtResItem *m_curSelItem = nullptr;
    QVector<WgtScrollArea *> m_pages;
    WgtScrollArea *m_minePage = nullptr;
    WgtAddItem *m_addTile = nullptr;
    bool m_mineBusy = false;
    QString m_mineBusyName;
};
