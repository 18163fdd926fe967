/*
 * Lets the user browse wallpaper resources in groups. The list row, the m_pages entry and the
 * stacked-widget page at one index stand for one group, and every add or remove touches all three
 * together. onInitLayout rebuilds the catalogue pages whenever DataCenter reports new resource
 * info. The page of the user's own wallpapers is always appended last, and it is rebuilt whenever
 * MineLibrary changes. Selecting a tile saves the choice to SettingConfig and emits
 * curSelResItemChanged. The add tile and drag-and-drop pass paths and addresses out as
 * addMineRequested.
 */
#include "dlgresoucemanager.h"

#include "ui_dlgresoucemanager.h"

#include "config/settingconfig.h"
#include "langtextwidget.h"
#include "mine/minelibrary.h"
#include "update/datacenter.h"
#include "wgtadditem.h"
#include "wgtresitem.h"
#include "wgtscrollarea.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidgetItem>
#include <QMimeData>
#include <QSet>

DlgResouceManager::DlgResouceManager(QWidget *parent)
    : DlgFramelessWindow(parent)
    , ui(std::make_unique<Ui::DlgResouceManager>())
{
    ui->setupUi(this);
    ResItemParam::registerMetaType();
    connect(ui->btnMin, &QPushButton::clicked, this, &DlgResouceManager::onBtnMinClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &DlgResouceManager::onBtnClose);
    connect(ui->listWidget, &QListWidget::currentRowChanged, this, &DlgResouceManager::onStackWidgetChange);
    connect(DataCenter::instance(), &DataCenter::resInfoRefresh, this, &DlgResouceManager::onInitLayout);
    // Queued: a tile that removes its own wallpaper is still running then.
    connect(MineLibrary::instance(), &MineLibrary::changed, this, &DlgResouceManager::onMineLibraryChanged,
            Qt::QueuedConnection);
    setAcceptDrops(true);
    // Until a catalogue arrives, the dialog holds only the user's own group, at row 0.
    addMinePage();
    ui->listWidget->setCurrentRow(0);
}

namespace {
// The title of the group of the user's own wallpapers.
const char *const MineGroupContext = "DlgResouceManager";
// This only marks the text for translation; addPage passes the context and the untranslated text
// on to the label.
const char *const MineGroupTitle = QT_TRANSLATE_NOOP("DlgResouceManager", "我的壁纸");
} // namespace

DlgResouceManager::~DlgResouceManager() = default;

QListWidget *DlgResouceManager::groupList() const
{
    return ui->listWidget;
}

QStackedWidget *DlgResouceManager::stackedWidget() const
{
    return ui->stackedWidget;
}

void DlgResouceManager::onInitLayout(QJsonDocument localJsonDoc)
{
    const QJsonObject data = localJsonDoc.object().value(QLatin1String("data")).toObject();
    const QJsonObject sweetConf = data.value(QLatin1String("sweet_conf")).toObject();
    const QJsonObject groupVideos = data.value(QLatin1String("group_videos")).toObject();

    // Downloads running now go on in the tiles that replace these ones.
    QSet<QString> downloading;
    // Keys are collected before the old tiles are deleted, because statusKey is all that links an
    // old tile to its replacement.
    for (WgtScrollArea *page : qAsConst(m_pages)) {
        for (WgtResItem *item : page->items()) {
            if (item->isDownloading())
                downloading.insert(item->statusKey());
        }
    }

    m_curSelItem = nullptr;
    for (WgtScrollArea *page : qAsConst(m_pages)) {
        ui->stackedWidget->removeWidget(page);
        delete page;
    }
    m_pages.clear();
    m_minePage = nullptr;
    m_addTile = nullptr;
    ui->listWidget->clear();

    auto *own = new WgtScrollArea;
    const QJsonArray resources = sweetConf.value(QLatin1String("resources")).toArray();
    // Type 0 marks the catalogue's own resources; the video groups below use type 1, which
    // onSelVideoChanged reads as a game video.
    for (const QJsonValue &resource : resources)
        own->addItem(resource.toObject(), 0);
    // A group without tiles gets no row, whether it is the own resources or a video group.
    if (own->itemCount() > 0) {
        own->layoutItems();
        addPage(own);
    } else {
        delete own;
    }

    const QJsonArray groups = groupVideos.value(QLatin1String("video_groups")).toArray();
    for (const QJsonValue &groupValue : groups) {
        const QJsonObject group = groupValue.toObject();
        auto *page = new WgtScrollArea;
        const QJsonArray videos = group.value(QLatin1String("videos")).toArray();
        for (const QJsonValue &video : videos)
            page->addItem(video.toObject(), 1);
        if (page->itemCount() == 0) {
            delete page;
            continue;
        }
        page->setGroupNames(group.value(QLatin1String("lang_name")).toArray());
        page->layoutItems();
        addPage(page);
    }

    // The user's own wallpapers are no part of the catalogue: whatever the
    // catalogue holds, their group comes last.
    addMinePage();

    // addPage makes each new page current as it goes, so the first group is brought back to the
    // front at the end.
    ui->listWidget->setCurrentRow(0);
    ui->stackedWidget->setCurrentIndex(0);

    for (WgtScrollArea *page : qAsConst(m_pages)) {
        for (WgtResItem *item : page->items()) {
            // A tile whose key was downloading before the rebuild starts its download again; keys
            // no longer in the catalogue are dropped.
            if (downloading.contains(item->statusKey()))
                item->startDownload();
        }
    }
}

void DlgResouceManager::addPage(WgtScrollArea *page, const char *titleContext, const char *titleText)
{
    auto *item = new QListWidgetItem;
    auto *label = new LangTextWidget;
    // The fallback title is set only when both parts are given; catalogue pages pass neither and
    // use their group names instead.
    if (titleContext && titleText)
        label->setFallbackText(titleContext, titleText);
    m_pages.append(page);
    connect(page, &WgtScrollArea::selectItemChanged, this, &DlgResouceManager::onSelVideoChanged);
    if (!page->groupNames().isEmpty())
        label->setLangTexts(page->groupNames());
    item->setSizeHint(label->size());
    ui->listWidget->addItem(item);
    ui->listWidget->setItemWidget(item, label);
    ui->stackedWidget->addWidget(page);
    ui->stackedWidget->setCurrentWidget(page);
}

void DlgResouceManager::addMinePage()
{
    auto *page = new WgtScrollArea;
    auto *add = new WgtAddItem;
    page->setLeadingTile(add);
    connect(add, &WgtAddItem::addRequested, this,
            [this](const QString &pathOrAddress) { emit addMineRequested(pathOrAddress); });
    connect(add, &WgtAddItem::cancelRequested, this, &DlgResouceManager::cancelMineRequested);
    const QVector<MineWallpaper> wallpapers = MineLibrary::instance()->wallpapers();
    for (const MineWallpaper &wallpaper : wallpapers)
        page->addMineItem(wallpaper);
    page->layoutItems();
    // The busy state is stored in the dialog, so a mine page rebuilt in the middle of an import
    // shows it again.
    add->showBusy(m_mineBusy, m_mineBusyName);
    m_minePage = page;
    m_addTile = add;
    addPage(page, MineGroupContext, MineGroupTitle);
}

void DlgResouceManager::showMinePage()
{
    const int row = m_pages.indexOf(m_minePage);
    if (row < 0)
        return;
    ui->listWidget->setCurrentRow(row);
    ui->stackedWidget->setCurrentIndex(row);
}

void DlgResouceManager::onMineLibraryChanged()
{
    const int row = m_pages.indexOf(m_minePage);
    const int current = ui->listWidget->currentRow();
    // The page is removed from all three places at one index, which keeps the list, the stack and
    // m_pages aligned; the selection is forgotten only when it lies on this page.
    if (row >= 0) {
        if (m_curSelItem && m_minePage->items().contains(m_curSelItem))
            m_curSelItem = nullptr;
        ui->stackedWidget->removeWidget(m_minePage);
        delete ui->listWidget->takeItem(row);
        m_pages.remove(row);
        delete m_minePage;
        m_minePage = nullptr;
        m_addTile = nullptr;
    }
    addMinePage();
    // The page the user looked at stays in front.
    const int shown = current < 0 ? 0 : (current == row ? m_pages.size() - 1 : current);
    ui->listWidget->setCurrentRow(shown);
    ui->stackedWidget->setCurrentIndex(shown);
}

void DlgResouceManager::onMineImportBusy(bool busy, const QString &name)
{
    m_mineBusy = busy;
    m_mineBusyName = name;
    if (m_addTile)
        m_addTile->showBusy(busy, name);
}

void DlgResouceManager::onMineImportProgress(qint64 done, qint64 total)
{
    // Progress is not stored, so a rebuilt add tile shows it only from the next report on.
    if (m_addTile)
        m_addTile->showProgress(done, total);
}

void DlgResouceManager::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Accepting here is what lets dropEvent run at all; only URLs or text are accepted.
    if (data->hasUrls() || data->hasText())
        event->acceptProposedAction();
}

void DlgResouceManager::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    QStringList dropped;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // Local files are passed on as paths, and anything else as its full URL string.
        for (const QUrl &url : urls)
            dropped.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    } else if (data->hasText()) {
        // A link dragged from a browser's address bar arrives as text.
        const QStringList lines = data->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            dropped.append(line.trimmed());
    }
    if (dropped.isEmpty())
        return;
    // The drop is accepted only when something is handed on, and the mine page is brought to the
    // front before the requests go out, one per entry in drop order.
    event->acceptProposedAction();
    showMinePage();
    for (const QString &item : qAsConst(dropped))
        emit addMineRequested(item);
}

void DlgResouceManager::onBtnMinClick()
{
    showMinimized();
}

void DlgResouceManager::onBtnClose()
{
    hide();
}

void DlgResouceManager::onSelVideoChanged(WgtResItem *curSelResItem)
{
    if (!curSelResItem)
        return;
    // Remembered so that onMineLibraryChanged can tell whether the selected tile is about to be
    // deleted.
    m_curSelItem = curSelResItem;
    ResItemParam param;
    param.bVoiced = curSelResItem->isVoiced();
    param.bGameVideo = curSelResItem->resType() == 1;
    param.bMine = curSelResItem->resType() == MineLibrary::ResType;
    param.strId = curSelResItem->id();
    SettingConfig *config = SettingConfig::instance();
    // The choice is saved before the signal goes out, so receivers that read SettingConfig already
    // see it.
    config->setCurRes(curSelResItem->resType(), curSelResItem->id());
    config->setValue(Settings::SupportVoiced, curSelResItem->isVoiced());
    emit curSelResItemChanged(param);
}

void DlgResouceManager::onStackWidgetChange(int nIndex)
{
    // A list row and its stack page share an index, so the row number is used as it stands.
    ui->stackedWidget->setCurrentIndex(nIndex);
}

bool DlgResouceManager::isDownloading() const
{
    for (const WgtScrollArea *page : m_pages) {
        if (page->hasDownloading())
            return true;
    }
    return false;
}

void DlgResouceManager::showEvent(QShowEvent *event)
{
    for (WgtScrollArea *page : qAsConst(m_pages))
        page->refreshItems();
    DlgFramelessWindow::showEvent(event);
}

void DlgResouceManager::changeEvent(QEvent *event)
{
    // The dialog lives for the whole run, across language changes.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    DlgFramelessWindow::changeEvent(event);
}
