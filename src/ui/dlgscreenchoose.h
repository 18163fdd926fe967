#pragma once

#include "dlgframelesswindow.h"

#include <memory>

namespace Ui {
class DlgScreenChoose;
}
class QComboBox;
class QPushButton;

// Asks once, on a desktop with several screens, whether the wallpaper shows
// on one screen (and which) or is copied to every screen. Confirming and
// closing both store the choice shown.
class DlgScreenChoose final : public DlgFramelessWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlgScreenChoose)
public:
    explicit DlgScreenChoose(QWidget *parent = nullptr);
    ~DlgScreenChoose() override;

    QComboBox *screenList() const;
    QPushButton *button(const char *objectName) const;

public slots:
    void OnBtnOkClick();
    void OnBtnCloseClick();
    void OnShowTypeChanged();

private:
    std::unique_ptr<Ui::DlgScreenChoose> ui;
};
