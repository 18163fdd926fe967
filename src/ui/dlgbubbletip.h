#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class DlgBubbleTip;
}
class QPushButton;

// A notification in the bottom-right corner of the primary screen. With a
// tip key it remembers in TIP_STATUS that it was shown (1) and closed by the
// user (2), so the caller gives each tip only once.
class DlgBubbleTip final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlgBubbleTip)
public:
    explicit DlgBubbleTip(QWidget *parent = nullptr);
    ~DlgBubbleTip() override;

    // Whether the tip with this key has been shown or closed before.
    static bool isTipShown(const QString &key);
    // Shows the tip with this key unless it was shown before; the tip is
    // not modal and deletes itself when closed. Returns it, or nullptr when
    // it had been shown already.
    static DlgBubbleTip *showOnce(const QString &key, const QString &title, const QString &text);

    void setTipKey(const QString &key);
    QString tipKey() const { return m_tipKey; }
    void setTipText(const QString &title, const QString &text);

    QString title() const;
    QString text() const;
    QPushButton *closeButton() const;

public slots:
    void onBtnCloseClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Grows the bubble to its text and puts it in the corner again.
    void fitToText();

    std::unique_ptr<Ui::DlgBubbleTip> ui;
    QString m_tipKey;
    int m_availableHeight = -1;
    int m_x = 0;
    int m_y = 0;
};
