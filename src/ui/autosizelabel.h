#pragma once

#include <QTextBrowser>

// A read-only text box whose fixed height always fits its whole document, so
// a dialog grows with its message instead of showing a scroll bar.
class AutoSizeLabel final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoSizeLabel)
public:
    explicit AutoSizeLabel(QWidget *parent = nullptr);
    ~AutoSizeLabel() override;

    // The height that shows the whole document at the current width.
    int fittingHeight() const;

signals:
    void hightChanged(int nHeight);

public slots:
    void OnTextAreaChanged();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
