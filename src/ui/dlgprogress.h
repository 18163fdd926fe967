#pragma once

#include "dlgframelesswindow.h"

#include <memory>

namespace Ui {
class DlgProgress;
}
class QProgressBar;
class QPushButton;

// The download progress dialog of the program update. Cancelling only hides
// it; its owner shows it again for the next download.
class DlgProgress final : public DlgFramelessWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlgProgress)
public:
    explicit DlgProgress(QWidget *parent = nullptr);
    ~DlgProgress() override;

    // Progress in percent (0..100).
    void setProgressValue(int value);

    QProgressBar *progressBar() const;
    QPushButton *cancelButton() const;
    QPushButton *closeButton() const;

signals:
    void cancelProgressDlg();

public slots:
    void onBtnCancelClicked();

private:
    std::unique_ptr<Ui::DlgProgress> ui;
};
