/*
 * Offers a choice between two cards: the wallpaper shown on one chosen screen, or on every screen.
 * The dialog then writes the choice to the settings. The button group keeps one card checked, and
 * OnShowTypeChanged mirrors that card onto the icons, tips and marks around it. Both the OK button
 * and the close button store the choice and accept.
 */
#include "dlgscreenchoose.h"

#include "ui_dlgscreenchoose.h"

#include "config/settingconfig.h"
#include "config/systemhelper.h"

#include <QButtonGroup>

DlgScreenChoose::DlgScreenChoose(QWidget *parent)
    : DlgFramelessWindow(parent)
    , ui(std::make_unique<Ui::DlgScreenChoose>())
{
    ui->setupUi(this);
    setWindowTitle(tr("选择桌面"));

    const int screens = SystemHelper::screenCount();
    // Names are 1-based and the data is the 0-based index; for example, "屏幕2" carries 1, and 1 is
    // what ShowScreenIndex receives.
    for (int i = 1; i <= screens; ++i)
        ui->cmbScreen->addItem(tr("屏幕%1").arg(i), i - 1);

    for (QPushButton *button : {ui->btnSingle, ui->btnSingleIco, ui->btnMulty, ui->btnMultyIco})
        button->setCheckable(true);
    // The pictures, texts and marks lie on the cards; a click anywhere on a
    // card reaches the card's button.
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->btnSingleIco, ui->btnMultyIco, ui->lblSingleTip,
                                                            ui->lblMultyTip, ui->lblSingleSelIco, ui->lblMultyIco})
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // One card is chosen at a time.
    auto *cards = new QButtonGroup(this);
    // Only the two card buttons are grouped; the icon buttons are checked by OnShowTypeChanged and
    // never clicked directly.
    cards->addButton(ui->btnSingle);
    cards->addButton(ui->btnMulty);

    addDropShadow(this, ui->btnOk, QColor(103, 212, 224, 76), 0, 10, 45);
    setComboPopupStyle(ui->cmbScreen);

    connect(ui->btnOk, &QPushButton::clicked, this, &DlgScreenChoose::OnBtnOkClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &DlgScreenChoose::OnBtnCloseClick);
    connect(ui->btnMin, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->btnSingle, &QPushButton::clicked, this, &DlgScreenChoose::OnShowTypeChanged);
    connect(ui->btnMulty, &QPushButton::clicked, this, &DlgScreenChoose::OnShowTypeChanged);

    ui->btnSingle->setChecked(true);
    // setChecked does not emit clicked, so the slot is called by hand here to bring the first view
    // into line.
    OnShowTypeChanged();
}

DlgScreenChoose::~DlgScreenChoose() = default;

void DlgScreenChoose::OnShowTypeChanged()
{
    // The screen list is shown only for a single screen, since it does not apply when every screen
    // is used.
    const bool single = ui->btnSingle->isChecked();
    ui->cmbScreen->setVisible(single);
    ui->btnSingleIco->setChecked(single);
    ui->btnMultyIco->setChecked(!single);
    ui->lblSingleTip->setEnabled(single);
    ui->lblMultyTip->setEnabled(!single);
    ui->lblSingleSelIco->setVisible(single);
    ui->lblMultyIco->setVisible(!single);
}

void DlgScreenChoose::OnBtnOkClick()
{
    SettingConfig *config = SettingConfig::instance();
    // Type 1 means one screen, and the index is stored with it; type 2 means every screen, and the
    // stored index is left as it was.
    if (ui->btnSingle->isChecked()) {
        config->setValue(Settings::ShowScreenIndex, ui->cmbScreen->currentData().toInt());
        config->setValue(Settings::ShowScreensType, 1);
    } else {
        config->setValue(Settings::ShowScreensType, 2);
    }
    accept();
}

void DlgScreenChoose::OnBtnCloseClick()
{
    OnBtnOkClick();
}

QComboBox *DlgScreenChoose::screenList() const
{
    return ui->cmbScreen;
}

QPushButton *DlgScreenChoose::button(const char *objectName) const
{
    // Searches every descendant by object name and returns null when none matches.
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}
