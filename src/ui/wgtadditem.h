#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The "+" tile that starts the "我的壁纸" group: it adds a video, picture,
// page file, page folder or https address through a file chooser or a
// small address box, and shows the progress of an addition under way.
class WgtAddItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WgtAddItem)
public:
    enum class Choice {
        File,
        Folder,
        Address,
    };

    explicit WgtAddItem(QWidget *parent = nullptr);
    ~WgtAddItem() override;

    // Test seam: answers the file chooser and the address box in their place
    // (an empty answer is a cancel). An empty function shows them again.
    using Chooser = std::function<QString(Choice choice)>;
    static void setChooser(Chooser chooser);

    // Asks for what to add in the way of choice and requests it.
    void choose(Choice choice);

    // The progress of an addition, or none (busy false).
    void showBusy(bool busy, const QString &name = QString());
    void showProgress(qint64 done, qint64 total);
    bool isBusy() const { return m_busy; }
    QString statusText() const;
    QPushButton *button() const { return m_button; }

signals:
    void addRequested(const QString &pathOrAddress);
    void cancelRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void openMenu();
    void retranslate();

    QPushButton *m_button;
    QLabel *m_status;
    QLabel *m_name;
    bool m_busy = false;
    QString m_busyName;
    int m_percent = -1;
};
