#include "dlgresoucemanager.h"

#include "ui_dlgresoucemanager.h"

#include "config/settingconfig.h"
#include "langtextwidget.h"
#include "update/datacenter.h"
#include "wgtresitem.h"
#include "wgtscrollarea.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidgetItem>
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
}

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
    ui->listWidget->clear();

    auto *own = new WgtScrollArea;
    const QJsonArray resources = sweetConf.value(QLatin1String("resources")).toArray();
    for (const QJsonValue &resource : resources)
        own->addItem(resource.toObject(), 0);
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

    ui->listWidget->setCurrentRow(0);
    ui->stackedWidget->setCurrentIndex(0);

    for (WgtScrollArea *page : qAsConst(m_pages)) {
        for (WgtResItem *item : page->items()) {
            if (downloading.contains(item->statusKey()))
                item->startDownload();
        }
    }
}

void DlgResouceManager::addPage(WgtScrollArea *page)
{
    auto *item = new QListWidgetItem;
    auto *label = new LangTextWidget;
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
    m_curSelItem = curSelResItem;
    ResItemParam param;
    param.bVoiced = curSelResItem->isVoiced();
    param.bGameVideo = curSelResItem->resType() != 0;
    param.strId = curSelResItem->id();
    SettingConfig *config = SettingConfig::instance();
    config->setCurRes(curSelResItem->resType(), curSelResItem->id());
    config->setValue(Settings::SupportVoiced, curSelResItem->isVoiced());
    emit curSelResItemChanged(param);
}

void DlgResouceManager::onStackWidgetChange(int nIndex)
{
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
