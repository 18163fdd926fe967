#include "wgtresitem.h"

#include "ui_wgtresitem.h"

#include "config/settingconfig.h"
#include "dlgyesno.h"
#include "download/downloadmanager.h"
#include "download/taskmodel.h"
#include "language.h"
#include "uifonts.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>

namespace {
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1048576;
bool s_errorMessageOpen = false;

// Whole mebibytes, or kibibytes below one mebibyte, so a small file does not
// read as nothing.
QString sizeText(qint64 bytes)
{
    if (bytes < MiB)
        return QStringLiteral("%1K").arg(qMax<qint64>(0, bytes) / KiB);
    return QStringLiteral("%1M").arg(bytes / MiB);
}

QString progressMarkup(qint64 done, qint64 total)
{
    return QStringLiteral("<font size=\"4\" color=\"#75F1FF\">%1</font>/<font size=\"4\" color=\"#FFFFFF\">%2</font>")
        .arg(sizeText(done), sizeText(total));
}

// Catalogue texts become file and folder names under the cache; anything
// that could leave its folder is not used as one.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
} // namespace

WgtResItem::WgtResItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WgtResItem>())
{
    UiFonts::ensureSubstitutes();
    ui->setupUi(this);
    // Badge and mark sit over the hover area; the pointer passes through
    // them so the area does not see a leave when the pointer crosses them.
    ui->lblVoiced->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->lblSelIco->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->lblShade->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->lblProgress->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->lblCover->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->wgtBg->installEventFilter(this);
    // In the shared group from the start, so a tile that comes up selected
    // already unchecks the one selected before.
    selectionGroup()->addButton(ui->btncheckFlag);

    connect(ui->btnSetWin, &QPushButton::clicked, this, &WgtResItem::onSetCurToWin);
    connect(ui->btnPlayStop, &QPushButton::toggled, this, &WgtResItem::onBtnPlayPauseChecked);
    connect(ui->btnDownload, &QPushButton::clicked, this, &WgtResItem::onBtnDownLoadClick);
    connect(ui->btncheckFlag, &QPushButton::toggled, this, &WgtResItem::onbtncheckFlagChecked);
    if (DownloadManager *manager = DownloadManager::instance()) {
        connect(manager, &DownloadManager::progress, this, &WgtResItem::onProgressUpdate);
        connect(manager, &DownloadManager::finish, this, &WgtResItem::onDownloadFinish);
        connect(manager, &DownloadManager::error, this, &WgtResItem::onDownloadError);
    }
    connect(Language::instance(), &Language::curLangChange, this, &WgtResItem::onLangueChange);

    ui->btnPlayStop->hide();
    ui->btnSetWin->hide();
    ui->lblProgress->show();
    ui->lblSelIco->hide();
    fitVoicedBadge();
}

WgtResItem::~WgtResItem()
{
    // A tile goes with a rebuild of the dialog; its downloads would run on
    // with nobody to hear them, and would block the same files for the tile
    // that replaces it.
    if (DownloadManager *manager = DownloadManager::instance()) {
        if (m_fileGroupId >= 0)
            manager->removeGroup(m_fileGroupId);
        if (m_coverGroupId >= 0)
            manager->removeGroup(m_coverGroupId);
    }
}

QButtonGroup *WgtResItem::selectionGroup()
{
    static QPointer<QButtonGroup> group;
    if (!group) {
        group = new QButtonGroup(QCoreApplication::instance());
        group->setExclusive(true);
    }
    return group;
}

bool WgtResItem::isErrorMessageOpen()
{
    return s_errorMessageOpen;
}

QString WgtResItem::statusKey() const
{
    return QStringLiteral("%1_%2").arg(resType()).arg(m_id);
}

bool WgtResItem::isVoiced() const
{
    return m_voiced;
}

WgtResItem::ItemData WgtResItem::parseCommon(const QJsonObject &json)
{
    ItemData item;
    const QJsonArray names = json.value(QLatin1String("lang_name")).toArray();
    for (const QJsonValue &value : names) {
        const QJsonObject name = value.toObject();
        item.names.insert(name.value(QLatin1String("lang")).toString().toLower(),
                          name.value(QLatin1String("name")).toString());
    }
    item.cover = QUrl(json.value(QLatin1String("cover")).toString());
    // The catalogue gives sizes as decimal text; anything else counts as 0.
    m_totalBytes = json.value(QLatin1String("size")).toString().toLongLong(nullptr, 10);
    return item;
}

ResFileInfo WgtResItem::parseFile(const QJsonObject &json)
{
    ResFileInfo file;
    file.url = QUrl(json.value(QLatin1String("video")).toString());
    file.sign = json.value(QLatin1String("sign")).toString();
    file.size = json.value(QLatin1String("size")).toString();
    file.key = json.value(QLatin1String("key")).toString();
    return file;
}

void WgtResItem::setData(const QJsonObject &json)
{
    const ItemData item = parseData(json);
    m_names = item.names;
    m_cover = item.cover;
    m_id = item.id;
    m_files = item.files;
    m_isDefault = item.isDefault;
    m_voiced = item.voiced;
    checkLocalFiles();
    updateView();
    // The wallpaper in use shows as selected; type and id together, since a
    // theme and a game video may share an identifier.
    SettingConfig *config = SettingConfig::instance();
    if (config->getCurResType() == resType() && config->getCurResId() == m_id)
        ui->btncheckFlag->setChecked(true);
}

WgtResItem::ItemData WgtResItem::data() const
{
    ItemData item;
    item.names = m_names;
    item.cover = m_cover;
    item.id = m_id;
    item.files = m_files;
    item.isDefault = m_isDefault;
    item.voiced = m_voiced;
    return item;
}

bool WgtResItem::isDownloading() const
{
    return m_status == DownloadStatus::Downloading;
}

void WgtResItem::refreshIfIdle()
{
    if (m_status == DownloadStatus::Downloading)
        return;
    checkLocalFiles();
    updateView();
}

bool WgtResItem::hasSafePaths() const
{
    if (!isPlainFileName(m_id) && resType() == 0)
        return false;
    for (const ResFileInfo &file : m_files) {
        if (!isPlainFileName(file.url.fileName()))
            return false;
    }
    return true;
}

void WgtResItem::checkLocalFiles()
{
    if (isLocalOnly()) {
        m_status = DownloadStatus::Complete;
        return;
    }
    if (m_files.isEmpty() || !hasSafePaths()) {
        m_status = DownloadStatus::Interrupted;
        writeStatus();
        return;
    }
    m_doneBytes = 0;
    int complete = 0;
    int partial = 0;
    for (const ResFileInfo &file : qAsConst(m_files)) {
        const QString path = filePath(file.url.fileName());
        const QFileInfo whole(path);
        const QFileInfo part(path + QStringLiteral("_tmp"));
        if (whole.exists()) {
            m_doneBytes += whole.size();
            ++complete;
        } else if (part.exists()) {
            m_doneBytes += part.size();
            ++partial;
        }
    }
    if (complete == m_files.size())
        m_status = DownloadStatus::Complete;
    else if (partial > 0)
        m_status = DownloadStatus::Interrupted;
    else
        m_status = DownloadStatus::NotDownloaded;
    writeStatus();
}

void WgtResItem::writeStatus()
{
    if (isLocalOnly())
        return;
    SettingConfig::instance()->setDownloadStatus(m_id, m_status);
}

void WgtResItem::updateView()
{
    loadCover();
    ui->lblVoiced->setVisible(m_voiced);
    showName(Language::instance()->currentLanguage());

    switch (m_status) {
    case DownloadStatus::NotDownloaded:
        ui->btnSetWin->hide();
        ui->btnDownload->show();
        ui->lblProgress->show();
        ui->btnPlayStop->hide();
        resetShade();
        ui->lblShade->show();
        ui->lblProgress->setText(QStringLiteral("<font color=\"#FFFFFF\">%1</font>").arg(sizeText(m_totalBytes)));
        break;
    case DownloadStatus::Interrupted:
        ui->btnSetWin->hide();
        ui->btnDownload->hide();
        ui->btnPlayStop->show();
        // Already paused: only the button's look changes here.
        setPlayPauseChecked(false);
        ui->lblProgress->show();
        ui->lblShade->show();
        showProgress(m_doneBytes, m_totalBytes);
        break;
    case DownloadStatus::Complete:
        ui->btnPlayStop->hide();
        ui->lblProgress->hide();
        ui->btnDownload->hide();
        ui->lblShade->hide();
        resetShade();
        break;
    default:
        break;
    }
}

void WgtResItem::resetShade()
{
    ui->lblShade->setGeometry(ui->lblCover->geometry());
    setShadeCut(false);
}

void WgtResItem::setPlayPauseChecked(bool checked)
{
    const QSignalBlocker blocker(ui->btnPlayStop);
    ui->btnPlayStop->setChecked(checked);
}

void WgtResItem::showName(const QString &code)
{
    const QString name = nameFor(code);
    ui->lblName->ensurePolished();
    const QString shown = ui->lblName->fontMetrics().elidedText(name, Qt::ElideRight, ui->lblName->width());
    ui->lblName->setText(shown);
    ui->lblName->setToolTip(shown == name ? QString() : name);
}

QString WgtResItem::nameFor(const QString &code) const
{
    return m_names.value(code);
}

bool WgtResItem::loadCover()
{
    if (showCover())
        return true;
    // One cover download at a time per tile; a show while it runs does not
    // queue another.
    if (isLocalOnly() || m_coverGroupId >= 0 || m_cover.isEmpty() || !isPlainFileName(m_cover.fileName()) ||
        !hasSafePaths())
        return false;
    DownloadManager *manager = DownloadManager::instance();
    if (!manager)
        return false;
    TaskModel model;
    model.setTaskInfo(m_cover.toString(), filePath(QString()), QString(), 0);
    m_coverGroupId = manager->addTasks({&model});
    manager->startGroup(m_coverGroupId);
    return false;
}

bool WgtResItem::showCover()
{
    const QString path = filePath(m_cover.fileName());
    const bool exists = !m_cover.fileName().isEmpty() && QFileInfo(path).isFile();
    QPixmap source(exists ? path : QStringLiteral(":/pic/btn/btn_cover.png"));
    if (source.isNull())
        source = QPixmap(QStringLiteral(":/pic/btn/btn_cover.png"));
    const QSize size = ui->lblCover->size();
    const QPixmap scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap rounded(size);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rim;
    rim.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4, 4);
    painter.fillPath(rim, QBrush(scaled));
    painter.end();
    ui->lblCover->setPixmap(rounded);
    return exists;
}

void WgtResItem::createDownloadTasks()
{
    if (m_status == DownloadStatus::Complete || !hasSafePaths())
        return;
    DownloadManager *manager = DownloadManager::instance();
    if (!manager)
        return;
    // The manager keeps its own copies of the models.
    std::vector<std::unique_ptr<TaskModel>> models;
    QList<TaskModel *> list;
    for (const ResFileInfo &file : qAsConst(m_files)) {
        auto model = std::make_unique<TaskModel>();
        model->setTaskInfo(file.url.toString(), filePath(QString()), file.sign, file.size.toLongLong());
        list.append(model.get());
        models.push_back(std::move(model));
    }
    m_fileGroupId = manager->addTasks(list);
}

void WgtResItem::startDownload()
{
    if (m_status == DownloadStatus::NotDownloaded)
        onBtnDownLoadClick();
    else if (m_status == DownloadStatus::Interrupted)
        ui->btnPlayStop->setChecked(true);
}

void WgtResItem::onBtnDownLoadClick()
{
    ui->btnDownload->hide();
    ui->btnPlayStop->show();
    ui->btnPlayStop->setChecked(true);
    ui->lblProgress->show();
    ui->lblProgress->setText(progressMarkup(m_doneBytes, m_totalBytes));
}

void WgtResItem::onBtnPlayPauseChecked(bool checked)
{
    m_status = checked ? DownloadStatus::Downloading : DownloadStatus::Interrupted;
    writeStatus();
    DownloadManager *manager = DownloadManager::instance();
    if (m_fileGroupId < 0)
        createDownloadTasks();
    if (m_fileGroupId < 0) {
        // Nothing could be queued (no files, or names that are not used as
        // paths): the tile stays paused instead of claiming a download.
        if (checked) {
            m_status = DownloadStatus::Interrupted;
            writeStatus();
            setPlayPauseChecked(false);
        }
        return;
    }
    if (!manager)
        return;
    if (checked)
        manager->startGroup(m_fileGroupId);
    else
        manager->pauseGroup(m_fileGroupId);
}

void WgtResItem::onProgressUpdate(qlonglong nFinish, qlonglong nTotal, int nGroupId)
{
    if (nGroupId != m_fileGroupId || nGroupId < 0)
        return;
    m_doneBytes = nFinish;
    showProgress(nFinish, nTotal);
}

void WgtResItem::showProgress(qint64 done, qint64 total)
{
    ui->lblProgress->setText(progressMarkup(done, total));
    if (total <= 0)
        return;
    // The veil shrinks from the top as the download advances. It is measured
    // from the cover every time, so repeated updates never drift.
    const QRect cover = ui->lblCover->geometry();
    const qint64 percent = qBound<qint64>(0, done * 100 / total, 100);
    const int cut = static_cast<int>(cover.height() * percent / 100);
    ui->lblShade->setGeometry(ui->lblShade->x(), cover.y() + cut, ui->lblShade->width(), cover.height() - cut);
    setShadeCut(cut > 0);
}

void WgtResItem::setShadeCut(bool cut)
{
    // A veil cut off at the top has square top corners; the style sheet
    // picks them by this property.
    QLabel *shade = ui->lblShade;
    if (shade->property("cut").toBool() == cut)
        return;
    shade->setProperty("cut", cut);
    shade->style()->unpolish(shade);
    shade->style()->polish(shade);
}

bool WgtResItem::isHovered() const
{
    return ui->wgtBg->isVisible() && ui->wgtBg->rect().contains(ui->wgtBg->mapFromGlobal(QCursor::pos()));
}

void WgtResItem::onDownloadFinish(int nGroupId)
{
    if (nGroupId < 0)
        return;
    if (nGroupId == m_coverGroupId) {
        m_coverGroupId = -1;
        showCover();
        return;
    }
    if (nGroupId != m_fileGroupId)
        return;
    // The manager removes a group once it ended, and a group also ends when
    // a file failed: the files on disk say whether the wallpaper is complete.
    m_fileGroupId = -1;
    checkLocalFiles();
    if (m_status != DownloadStatus::Complete) {
        updateView();
        return;
    }
    ui->btnPlayStop->hide();
    ui->lblProgress->hide();
    ui->lblShade->hide();
    ui->btnSetWin->hide();
    resetShade();
    if (isHovered()) {
        ui->lblShade->show();
        ui->btnSetWin->show();
    }
}

void WgtResItem::onDownloadError(int error, QString msg, int groupId, TaskModel *taskModel)
{
    Q_UNUSED(error)
    Q_UNUSED(taskModel)
    if (groupId != m_fileGroupId || groupId < 0)
        return;
    // The failed group is dropped; a resume queues the files again and
    // continues from what is on disk.
    if (DownloadManager *manager = DownloadManager::instance())
        manager->removeGroup(groupId);
    m_fileGroupId = -1;
    m_status = DownloadStatus::Interrupted;
    writeStatus();
    updateView();

    // One message at a time: errors while it is open show nothing more.
    if (s_errorMessageOpen)
        return;
    // Nothing of the tile is touched after the message: a rebuild of the
    // dialog may delete the tile while the message is open.
    s_errorMessageOpen = true;
    DlgYesNo::showMessage(tr("提示"), msg, false, DlgYesNo::IconInfo, window());
    s_errorMessageOpen = false;
}

void WgtResItem::onLangueChange(QString strLange)
{
    if (m_names.isEmpty() && !isLocalOnly())
        return;
    showName(strLange);
}

void WgtResItem::onbtncheckFlagChecked(bool checked)
{
    ui->lblSelIco->setVisible(checked);
}

void WgtResItem::onSetCurToWin()
{
    ui->btncheckFlag->setChecked(true);
    emit itemSelected(this);
}

bool WgtResItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->wgtBg) {
        if (event->type() == QEvent::Enter) {
            if (ui->btnSetWin->isHidden() && m_status == DownloadStatus::Complete) {
                ui->btnSetWin->show();
                ui->lblShade->show();
            }
        } else if (event->type() == QEvent::Leave) {
            if (!ui->btnSetWin->isHidden()) {
                ui->btnSetWin->hide();
                ui->lblShade->hide();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WgtResItem::changeEvent(QEvent *event)
{
    // The tiles live as long as the catalogue, across language changes.
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        fitVoicedBadge();
    }
    QWidget::changeEvent(event);
}

void WgtResItem::fitVoicedBadge()
{
    QLabel *badge = ui->lblVoiced;
    badge->ensurePolished();
    const QRect cover = ui->lblCover->geometry();
    const int width = qMin(cover.width(), qMax(32, badge->fontMetrics().horizontalAdvance(badge->text()) + 10));
    badge->setGeometry(cover.right() + 1 - width, cover.y(), width, badge->height());
}

QPushButton *WgtResItem::checkButton() const
{
    return ui->btncheckFlag;
}

QString WgtResItem::progressText() const
{
    return ui->lblProgress->text();
}

QString WgtResItem::nameText() const
{
    return ui->lblName->text();
}
