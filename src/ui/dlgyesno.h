#pragma once

#include "dlgframelesswindow.h"

#include <QRect>

#include <functional>
#include <memory>

namespace Ui {
class CDlgYesNo;
}
class QLabel;
class QPushButton;
class AutoSizeLabel;

// The program's message and confirmation dialog: a title, an icon, a text
// (rich text allowed) and the buttons "确定" and, optionally, "取消".
class DlgYesNo final : public DlgFramelessWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlgYesNo)
public:
    enum IconType {
        IconInfo = 0,
        IconSuccess = 1,
        IconUnzip = 2,
        IconMigration = 3,
    };

    // The fixed width of the form; showMessage centres on it.
    static constexpr int FormWidth = 500;

    explicit DlgYesNo(QWidget *parent = nullptr);
    ~DlgYesNo() override;

    void setTitleAndText(const QString &title, const QString &text);
    void setOkText(const QString &text);
    void setCloseVisible(bool visible);
    void setCancelHidden(bool hidden);
    void setIconType(int type);

    // What the dialog shows, for callers and tests that inspect it.
    QString title() const;
    QString text() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;
    QPushButton *closeButton() const;
    QLabel *iconLabel() const;
    AutoSizeLabel *textBox() const;

    // Shows a modal message and returns QDialog::Accepted (1) for "确定",
    // QDialog::Rejected (0) for "取消" or the close button. A non-empty
    // placement centres the 500-pixel-wide dialog on that rectangle; an
    // empty one leaves the position to the window system.
    static int showMessage(const QString &title, const QString &text, bool showCancel, int iconType,
                           QWidget *parent = nullptr, const QRect &placement = QRect());

    // Runs the dialog modally, or asks the answer provider while one is set.
    int exec() override;

    // Test seam for code that asks the user through showMessage or exec().
    // While a provider is set, the dialog is built and filled as usual but,
    // instead of running modally, it is handed to the provider and its answer
    // is returned (1 to accept, 0 to reject). The provider may look
    // at the dialog (title(), text(), its buttons) and may click a button
    // itself. Pass an empty function to restore the real dialog. Only the GUI
    // thread may set or use it; it is meant for tests only.
    using AnswerProvider = std::function<int(DlgYesNo &dialog)>;
    static void setAnswerProvider(AnswerProvider provider);

signals:
    void dlgFinish(bool bResult);

private slots:
    void onBtnOkClicked();
    void onBtnCloseClicked();
    void onBtnCancelClicked();

private:
    std::unique_ptr<Ui::CDlgYesNo> ui;
};
