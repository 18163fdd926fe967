/*
 * A modal message box with OK, Cancel and close buttons, an optional icon and an auto-sized text.
 * showMessage builds one, optionally centres it on a given rectangle, and runs it. exec() can be
 * answered by a test function instead of the event loop, and that function is shared through a
 * function-local static. Only OK accepts; Cancel and close both close the dialog.
 */
#include "dlgyesno.h"

#include "ui_dlgyesno.h"

#include <QPixmap>

namespace {
DlgYesNo::AnswerProvider &answerProvider()
{
    // Empty by default, which lets exec() run the real dialog.
    static DlgYesNo::AnswerProvider provider;
    return provider;
}
} // namespace

DlgYesNo::DlgYesNo(QWidget *parent)
    : DlgFramelessWindow(parent)
    , ui(std::make_unique<Ui::CDlgYesNo>())
{
    ui->setupUi(this);
    setModal(true);
    addDropShadow(this, ui->btnOk, QColor(103, 212, 224, 76), 0, 5, 24);
    addDropShadow(this, ui->btnCancel, QColor(188, 230, 235, 1), 0, 5, 24);
    // Disabled so that the message only displays its text and takes no input.
    ui->textBrowser->setEnabled(false);
    connect(ui->btnOk, &QPushButton::clicked, this, &DlgYesNo::onBtnOkClicked);
    connect(ui->btnClose, &QPushButton::clicked, this, &DlgYesNo::onBtnCloseClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &DlgYesNo::onBtnCancelClicked);
}

DlgYesNo::~DlgYesNo() = default;

void DlgYesNo::setTitleAndText(const QString &title, const QString &text)
{
    ui->lblTitle->setText(title);
    setWindowTitle(title);
    ui->textBrowser->setText(text);
    // A screen reader reads the message by its name (the text box has none).
    ui->textBrowser->setAccessibleName(ui->textBrowser->toPlainText());
}

void DlgYesNo::setOkText(const QString &text)
{
    ui->btnOk->setText(text);
}

void DlgYesNo::setCloseVisible(bool visible)
{
    ui->btnClose->setVisible(visible);
}

void DlgYesNo::setCancelHidden(bool hidden)
{
    ui->btnCancel->setHidden(hidden);
}

void DlgYesNo::setIconType(int type)
{
    const char *icon = nullptr;
    switch (type) {
    case IconInfo:
        icon = ":/pic/icon/info.png";
        break;
    case IconSuccess:
        icon = ":/pic/icon/success.png";
        break;
    case IconUnzip:
        icon = ":/pic/icon/unzip.png";
        break;
    case IconMigration:
        icon = ":/pic/icon/migration.png";
        break;
    // Any other type returns before touching the label, which keeps the icon it had.
    default:
        return;
    }
    ui->lblIco->setPixmap(QPixmap(QString::fromLatin1(icon)));
}

QString DlgYesNo::title() const
{
    return ui->lblTitle->text();
}

QString DlgYesNo::text() const
{
    return ui->textBrowser->toPlainText();
}

QPushButton *DlgYesNo::okButton() const
{
    return ui->btnOk;
}

QPushButton *DlgYesNo::cancelButton() const
{
    return ui->btnCancel;
}

QPushButton *DlgYesNo::closeButton() const
{
    return ui->btnClose;
}

QLabel *DlgYesNo::iconLabel() const
{
    return ui->lblIco;
}

AutoSizeLabel *DlgYesNo::textBox() const
{
    return ui->textBrowser;
}

int DlgYesNo::showMessage(const QString &title, const QString &text, bool showCancel, int iconType, QWidget *parent,
                          const QRect &placement)
{
    DlgYesNo dialog(parent);
    dialog.setCancelHidden(!showCancel);
    dialog.setTitleAndText(title, text);
    dialog.setIconType(iconType);
    // An empty rectangle leaves the position Qt gives the dialog. Otherwise the dialog is centred
    // on the rectangle, horizontally by FormWidth and vertically by the dialog's current height.
    if (!placement.isEmpty()) {
        dialog.move(placement.x() + (placement.width() - FormWidth) / 2,
                    placement.y() + (placement.height() - dialog.height()) / 2);
    }
    // QDialog::Accepted comes only from OK; Cancel and close give a rejected result.
    return dialog.exec();
}

int DlgYesNo::exec()
{
    // The function receives the fully configured dialog, and its result replaces the event loop,
    // so no window is shown.
    if (answerProvider())
        return answerProvider()(*this);
    return DlgFramelessWindow::exec();
}

void DlgYesNo::setAnswerProvider(AnswerProvider provider)
{
    // Shared by every instance; an empty function restores the real exec().
    answerProvider() = std::move(provider);
}

void DlgYesNo::onBtnOkClicked()
{
    accept();
}

void DlgYesNo::onBtnCloseClicked()
{
    // Closing a dialog rejects it, the same way Cancel does below.
    close();
}

void DlgYesNo::onBtnCancelClicked()
{
    close();
}
