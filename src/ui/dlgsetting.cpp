/*
 * Edits the program's settings: cache folder, screen layout, language, start with the system, plus
 * the feedback link. Every show calls loadFromSettings, which fills the controls from
 * SettingConfig and the registry. onBtnOk compares the controls with the stored values, writes
 * only what differs, and emits the change codes. A new cache folder goes through chooseDirectory,
 * which checks that the folder is valid and has enough free space, then through a confirmation;
 * the dialog only emits the normalized root. The folder question and the free-space query go
 * through replaceable functions held in function-local statics.
 */
#include "dlgsetting.h"

#include "ui_dlgsetting.h"

#include "config/buildversion.h"
#include "config/registrytool.h"
#include "config/settingconfig.h"
#include "config/systemhelper.h"
#include "dlgyesno.h"
#include "file/fileoperator.h"
#include "language.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSysInfo>
#include <QUrlQuery>

namespace {
DlgSetting::DirectoryProvider &directoryProvider()
{
    // Empty until a test sets it; one instance is shared by every dialog.
    static DlgSetting::DirectoryProvider provider;
    return provider;
}

DlgSetting::FreeSpaceProvider &freeSpaceProvider()
{
    static DlgSetting::FreeSpaceProvider provider;
    return provider;
}

QString askDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    // An empty function means the real folder dialog is used.
    if (directoryProvider())
        return directoryProvider()(parent, caption, start);
    return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

quint64 freeSpace(const QString &path)
{
    if (freeSpaceProvider())
        return freeSpaceProvider()(path);
    return SystemHelper::diskSpace(path, false);
}

QString withSingleSlashes(QString path)
{
    return path.replace(QStringLiteral("//"), QStringLiteral("/"));
}
} // namespace

DlgSetting::DlgSetting(QWidget *parent)
    : DlgFramelessWindow(parent)
    , ui(std::make_unique<Ui::DlgSetting>())
{
    ui->setupUi(this);
    setWindowTitle(tr("基本设置"));

    connect(ui->btnOk, &QPushButton::clicked, this, &DlgSetting::onBtnOk);
    connect(ui->btnCancel, &QPushButton::clicked, this, &DlgSetting::onBtnCancel);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &DlgSetting::onBtnSubmit);
    connect(ui->btnChangeDir, &QPushButton::clicked, this, &DlgSetting::onBtnChangeDir);
    connect(ui->btnCheckUpdate, &QPushButton::clicked, this, &DlgSetting::onBtnCheckUpdate);
    connect(ui->radioSingle, &QRadioButton::clicked, this, &DlgSetting::onScreenStyleChange);
    connect(ui->radioMulty, &QRadioButton::clicked, this, &DlgSetting::onScreenStyleChange);
    connect(ui->btnMin, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    // The update check is started through code only.
    ui->btnCheckUpdate->hide();

    // Each pair holds a code first and a display name second; the code is the item data that
    // findData and currentData work with.
    for (const auto &language : Language::availableLanguages())
        ui->cmbLangue->addItem(language.second, language.first);

    addDropShadow(this, ui->btnOk, QColor(103, 212, 224, 76), 0, 10, 45);
    addDropShadow(this, ui->btnCancel, QColor(188, 230, 235, 1), 0, 10, 45);
    setComboPopupStyle(ui->cmbLangue);
    setComboPopupStyle(ui->cmbScreenList);

    loadFromSettings();
}

DlgSetting::~DlgSetting() = default;

void DlgSetting::loadFromSettings()
{
    SettingConfig *config = SettingConfig::instance();
    // With no stored language, the default is "zh". A code that the list does not offer makes
    // findData return -1, which leaves nothing selected.
    const QString language =
        config->getStringValue(Settings::CurLanguage.group, Settings::CurLanguage.name, QStringLiteral("zh"));
    ui->cmbLangue->setCurrentIndex(ui->cmbLangue->findData(language));
    ui->edtDir->setText(config->getCacheDir());
    // The cursor is moved to 0 so that a long path shows its beginning; the tooltip carries the
    // whole path.
    ui->edtDir->setCursorPosition(0);
    ui->edtDir->setToolTip(ui->edtDir->text());
    ui->lblVersion->setText(BuildVersion::text());
    ui->radioAutoRun->setChecked(RegistryTool::isAutoRun());
    refreshScreens();
}

void DlgSetting::refreshScreens()
{
    const int screens = SystemHelper::screenCount();
    const bool several = screens >= 2;
    ui->lblScreensel->setVisible(several);
    ui->frmScreenSel->setVisible(several);
    if (several) {
        // Cleared first because this runs on every show and would otherwise add the screens again.
        ui->cmbScreenList->clear();
        for (int i = 1; i <= screens; ++i)
            ui->cmbScreenList->addItem(tr("屏幕%1").arg(i), i - 1);
        SettingConfig *config = SettingConfig::instance();
        // Only type 1 selects a single screen; any other stored value shows as every screen.
        if (config->value(Settings::ShowScreensType) == 1) {
            ui->radioSingle->setChecked(true);
            ui->cmbScreenList->setCurrentIndex(ui->cmbScreenList->findData(config->value(Settings::ShowScreenIndex)));
            ui->cmbScreenList->show();
        } else {
            ui->radioMulty->setChecked(true);
            ui->cmbScreenList->hide();
        }
    }
    // Showing or hiding the screen section changes the height the dialog needs.
    adjustSize();
}

void DlgSetting::onScreenStyleChange()
{
    ui->cmbScreenList->setVisible(ui->radioSingle->isChecked());
}

void DlgSetting::onBtnOk()
{
    // Cleared so that the list reports this confirmation only.
    m_changedSettings.clear();
    SettingConfig *config = SettingConfig::instance();

    const bool autoRun = ui->radioAutoRun->isChecked();
    // The comparison is with the registry's current state, not with the button's state when the
    // dialog opened.
    if (RegistryTool::isAutoRun() != autoRun) {
        RegistryTool::setAutoRun(autoRun);
        m_changedSettings.append(AutoRunChanged);
    }

    // A list with nothing selected (a stored code it does not offer) is no
    // choice, and leaves the language alone.
    if (ui->cmbLangue->currentIndex() >= 0) {
        const QString chosen = ui->cmbLangue->currentData().toString();
        if (config->getStringValue(Settings::CurLanguage.group, Settings::CurLanguage.name, QStringLiteral("zh")) !=
            chosen) {
            config->setValue(Settings::CurLanguage, chosen);
            m_changedSettings.append(LanguageChanged);
        }
    }

    const int storedType = config->value(Settings::ShowScreensType);
    const int storedIndex = config->value(Settings::ShowScreenIndex);
    const bool single = ui->radioSingle->isChecked();
    const bool multi = ui->radioMulty->isChecked();
    const int index = ui->cmbScreenList->currentData().toInt();
    // For example, with type 1 and index 0 stored, choosing a single screen at index 1 counts as a
    // change. Choosing every screen while type 2 is stored does not count, whatever the hidden
    // list shows.
    const bool screenChanged =
        (multi && storedType != 2) || (single && storedType != 1) || (single && storedIndex != index);
    // With one screen the section is hidden and neither button is checked.
    if (ui->frmScreenSel->isVisibleTo(this) && screenChanged) {
        config->setValue(Settings::ShowScreensType, single ? 1 : 2);
        // The list's index is written in both modes, including multi-screen, where the list is
        // hidden.
        config->setValue(Settings::ShowScreenIndex, index);
        m_changedSettings.append(ScreenChanged);
    }

    // Emitted even when nothing changed, with an empty list.
    emit settingChange(m_changedSettings);
    accept();
}

void DlgSetting::onBtnCancel()
{
    // Nothing is written, and the next show reloads every control.
    hide();
}

QUrl DlgSetting::feedbackUrl()
{
    SettingConfig *config = SettingConfig::instance();
    QUrl url(config->value(Settings::FeedbackUrl));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("appid"), config->value(Settings::AppId));
    query.addQueryItem(QStringLiteral("operating_system"),
                       QStringLiteral("%1 %2").arg(QSysInfo::productType(), QSysInfo::productVersion()));
    query.addQueryItem(QStringLiteral("device_model"), RegistryTool::deviceUuid());
    query.addQueryItem(QStringLiteral("lang"), Language::instance()->currentLanguage());
    // setQuery replaces any query already in the stored address.
    url.setQuery(query);
    return url;
}

void DlgSetting::onBtnSubmit()
{
    QDesktopServices::openUrl(feedbackUrl());
}

void DlgSetting::onBtnCheckUpdate()
{
    // The flag is set before the signal, so whatever handles checkUpdate can tell that the user
    // started the check.
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, true);
    emit checkUpdate();
}

bool DlgSetting::isInvalidTarget(const QString &answer, const QString &current)
{
    const QString chosen = withSingleSlashes(answer);
    const QString cache = withSingleSlashes(current);
    // Compared after collapsing double slashes. For example, with the cache at "D:/cache", both
    // "D:/cache" and "D:/cache/sub" are refused.
    if (chosen.contains(cache))
        return true;
    // Choosing the folder that holds the cache names the cache itself once
    // the cache folder name is appended; and a cache inside the new folder
    // would be copied into itself.
    return FileOperator::pathsOverlap(SettingConfig::normalizedCacheRoot(chosen), cache);
}

bool DlgSetting::chooseDirectory(QString &path)
{
    const QString current = ui->edtDir->text();
    // The space needed is the current cache's size, because the migration copies all of it.
    const quint64 needed = quint64(FileOperator::dirSize(current));

    // Built once and shown again on each pass that runs short of space.
    DlgYesNo spaceDialog(this);
    spaceDialog.setTitleAndText(tr("提示"), tr("安装空间不足，请腾出磁盘空间或更改文件储存目录。"));
    spaceDialog.setOkText(tr("更改目录"));

    QString start = current;
    for (;;) {
        const QString answer = askDirectory(this, tr("选择缓存路径"), start);
        // An empty answer means the folder question was cancelled.
        if (answer.isEmpty())
            return false;
        // path is set before the checks, so a false return may leave it holding a refused answer.
        path = answer;
        // The next question opens at the folder just chosen.
        start = answer;
        const quint64 free = freeSpace(path);
        if (isInvalidTarget(answer, current)) {
            if (DlgYesNo::showMessage(tr("提示"), tr("路径无效，要不要换一个呢"), true, DlgYesNo::IconInfo, this) !=
                QDialog::Accepted)
                return false;
            continue;
        }
        // The comparison is strict: 5 GB needed with exactly 5 GB free is not enough.
        if (needed < free)
            return true;
        if (spaceDialog.exec() != QDialog::Accepted)
            return false;
    }
}

void DlgSetting::onBtnChangeDir()
{
    QString path;
    if (!chooseDirectory(path))
        return;
    // Choosing the folder already in use does nothing.
    if (path == SettingConfig::instance()->getCacheDir())
        return;

    DlgYesNo confirm(this);
    confirm.setTitleAndText(tr("提示"), tr("更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。"));
    confirm.setOkText(tr("确认更改"));
    confirm.setCancelHidden(false);
    if (confirm.exec() != QDialog::Accepted)
        return;

    // The migration itself runs in whoever handles the signal.
    emit resourceDirChange(SettingConfig::normalizedCacheRoot(path));
    hide();
}

void DlgSetting::showEvent(QShowEvent *event)
{
    // Reloaded before the base handler, so the controls are filled before the window appears.
    loadFromSettings();
    DlgFramelessWindow::showEvent(event);
}

void DlgSetting::setDirectoryProvider(DirectoryProvider provider)
{
    // Stored in the shared static, so the change affects every dialog until it is replaced.
    directoryProvider() = std::move(provider);
}

void DlgSetting::setFreeSpaceProvider(FreeSpaceProvider provider)
{
    freeSpaceProvider() = std::move(provider);
}

QRadioButton *DlgSetting::autoRunButton() const
{
    return ui->radioAutoRun;
}

QRadioButton *DlgSetting::singleScreenButton() const
{
    return ui->radioSingle;
}

QRadioButton *DlgSetting::multiScreenButton() const
{
    return ui->radioMulty;
}

QComboBox *DlgSetting::screenList() const
{
    return ui->cmbScreenList;
}

QComboBox *DlgSetting::languageList() const
{
    return ui->cmbLangue;
}

QLineEdit *DlgSetting::directoryEdit() const
{
    return ui->edtDir;
}

QWidget *DlgSetting::screenSection() const
{
    return ui->frmScreenSel;
}

QPushButton *DlgSetting::button(const char *objectName) const
{
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}
