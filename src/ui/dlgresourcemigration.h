#pragma once

#include "dlgframelesswindow.h"

#include <memory>

namespace Ui {
class DlgResourceMigration;
}
class FileOperator;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// Moves the cache folder while showing the progress: the worker copies the
// old root into the new one on its own thread, the new root is stored, and
// the old root is deleted. Accepted means the cache now lives at the new
// place; a failed copy or a confirmed cancel rejects.
class DlgResourceMigration final : public DlgFramelessWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlgResourceMigration)
public:
    explicit DlgResourceMigration(QWidget *parent = nullptr);
    ~DlgResourceMigration() override;

    void setPaths(const QString &source, const QString &target);
    // Starts the copy on the worker thread; false when there is no worker.
    bool start();

    // Holds the worker before its next file, and lets it go on. The cancel
    // question pauses the same way while it is open.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }

    FileOperator *worker() const { return m_worker; }
    QProgressBar *progressBar() const;
    QLabel *tipLabel() const;
    QLabel *fileNumLabel() const;
    QPushButton *cancelButton() const;

public slots:
    void onCopyprogress(int nFinsh, int nTotal);
    void onCopyFinish(bool bResult);
    void onDelProgress(int nFinsh, int nTotal);
    void onDelFinish(bool bResult);
    void onBtnCancelClicked();

private:
    void showProgress(int finished, int total);

    QString m_source;
    QString m_target;
    std::unique_ptr<Ui::DlgResourceMigration> ui;
    QThread *m_thread = nullptr;
    FileOperator *m_worker = nullptr;
    bool m_paused = false;
};
