/*
 * Shows the designer-built progress form inside the frameless card window; the cancel and close
 * buttons both lead to onBtnCancelClicked.
 */
#include "dlgprogress.h"

#include "ui_dlgprogress.h"

DlgProgress::DlgProgress(QWidget *parent)
    : DlgFramelessWindow(parent)
    , ui(std::make_unique<Ui::DlgProgress>())
{
    ui->setupUi(this);
    connect(ui->btnCancel, &QPushButton::clicked, this, &DlgProgress::onBtnCancelClicked);
    connect(ui->btnClose, &QPushButton::clicked, this, &DlgProgress::onBtnCancelClicked);
}

DlgProgress::~DlgProgress() = default;

void DlgProgress::setProgressValue(int value)
{
    ui->progressBar->setValue(value);
}

QProgressBar *DlgProgress::progressBar() const
{
    return ui->progressBar;
}

QPushButton *DlgProgress::cancelButton() const
{
    return ui->btnCancel;
}

QPushButton *DlgProgress::closeButton() const
{
    return ui->btnClose;
}

void DlgProgress::onBtnCancelClicked()
{
    emit cancelProgressDlg();
    // The bar is reset after the signal, so the next download shown in this same dialog starts
    // from zero.
    ui->progressBar->setValue(0);
    hide();
}
