/*
 * Copies the cache root to a new folder on a worker thread, then deletes the old root on that same
 * thread, and shows each phase's progress in one bar and one counter. The worker reports through
 * queued signals. A successful copy stores the new root before the deletion starts, and the end of
 * the deletion accepts the dialog. Pausing takes the worker's lock and resuming releases it; the
 * m_paused flag keeps those two calls balanced. The cancel question, the destructor and the
 * copy-to-delete handover all rely on that pairing.
 */
#include "dlgresourcemigration.h"

#include "ui_dlgresourcemigration.h"

#include "config/settingconfig.h"
#include "crash/threadaltstack.h"
#include "dlgyesno.h"
#include "file/fileoperator.h"

#include <QThread>

DlgResourceMigration::DlgResourceMigration(QWidget *parent)
    : DlgFramelessWindow(parent)
    , ui(std::make_unique<Ui::DlgResourceMigration>())
{
    ui->setupUi(this);
    setWindowTitle(tr("资源迁移"));
    ui->lblTitle->setText(tr("资源迁移"));
    addDropShadow(this, ui->btnCancel, QColor(188, 230, 235, 1), 0, 5, 24);

    // Both objects are created without a parent, because an object with a parent cannot be moved
    // to another thread; the destructor deletes them itself.
    m_thread = new WorkerThread;
    m_worker = new FileOperator;
    m_worker->moveToThread(m_thread);
    // The worker emits these signals from its own thread; queued delivery makes the slots run on
    // the GUI thread, where they may touch widgets.
    connect(m_worker, &FileOperator::copyProgress, this, &DlgResourceMigration::onCopyprogress, Qt::QueuedConnection);
    connect(m_worker, &FileOperator::copyFinish, this, &DlgResourceMigration::onCopyFinish, Qt::QueuedConnection);
    connect(m_worker, &FileOperator::delProgress, this, &DlgResourceMigration::onDelProgress, Qt::QueuedConnection);
    connect(m_worker, &FileOperator::delFinish, this, &DlgResourceMigration::onDelFinish, Qt::QueuedConnection);

    // The close button does not close directly; like Cancel, it first asks for confirmation.
    connect(ui->btnCancel, &QPushButton::clicked, this, &DlgResourceMigration::onBtnCancelClicked);
    connect(ui->btnClose, &QPushButton::clicked, this, &DlgResourceMigration::onBtnCancelClicked);
}

DlgResourceMigration::~DlgResourceMigration()
{
    if (m_thread->isRunning()) {
        // The worker sees the flag before its next file; a pause still held
        // here would keep it from ever getting there.
        m_worker->cancel();
        if (m_paused)
            resume();
        // The thread is stopped and waited for before the worker is deleted, so the worker is
        // never deleted while it still runs on the thread.
        m_thread->quit();
        m_thread->wait();
    } else if (m_paused) {
        // With no thread running, this only releases the hold that pause() took, so the worker is
        // not deleted while still paused.
        resume();
    }
    delete m_worker;
    delete m_thread;
}

// Must be called before start(), which hands these paths to the worker.
void DlgResourceMigration::setPaths(const QString &source, const QString &target)
{
    m_source = source;
    m_target = target;
}

bool DlgResourceMigration::start()
{
    if (!m_thread || !m_worker)
        return false;
    m_worker->setCopyDirs(m_source, m_target);
    // The copy begins when started reaches the worker, so it runs on the worker's thread and not
    // in this call.
    connect(m_thread, &QThread::started, m_worker, &FileOperator::onCopyDirFiles);
    m_thread->start(QThread::InheritPriority);
    return true;
}

void DlgResourceMigration::pause()
{
    // A second pause would take the lock twice, and one resume would not release it.
    if (m_paused)
        return;
    m_worker->lock();
    m_paused = true;
}

void DlgResourceMigration::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_worker->unlock();
}

void DlgResourceMigration::showProgress(int finished, int total)
{
    ui->lblFileNum->setText(QStringLiteral("%1/%2").arg(finished).arg(total));
    // The product is widened to 64 bits before dividing, and the result is truncated; for example,
    // 3 of 8 files gives 300 / 8 = 37. A total of 0 shows 0.
    ui->progressBar->setValue(total > 0 ? int(qint64(finished) * 100 / total) : 0);
}

void DlgResourceMigration::onCopyprogress(int nFinsh, int nTotal)
{
    showProgress(nFinsh, nTotal);
}

void DlgResourceMigration::onDelProgress(int nFinsh, int nTotal)
{
    showProgress(nFinsh, nTotal);
}

void DlgResourceMigration::onCopyFinish(bool bResult)
{
    if (!bResult) {
        // The old root stays in use; what was copied stays at the target.
        close();
        return;
    }
    ui->lblTip->setText(tr("删除源目录文件，当前进度为"));
    ui->progressBar->setValue(0);
    // From here on the program uses the new root, even if the deletion of
    // the old one fails or is cancelled.
    SettingConfig::instance()->setCacheDir(m_target);
    m_worker->setDelDir(m_source);
    // Without the disconnect, the restart below would run the copy again before the deletion.
    disconnect(m_thread, &QThread::started, m_worker, &FileOperator::onCopyDirFiles);
    connect(m_thread, &QThread::started, m_worker, &FileOperator::onDelDir);
    // QThread::start does nothing on a running thread, so the thread is stopped first; the restart
    // emits started again, and that launches onDelDir.
    if (m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
    m_thread->start(QThread::InheritPriority);
}

void DlgResourceMigration::onDelFinish(bool bResult)
{
    // Any result accepts, because the new root was already stored when the copy succeeded.
    Q_UNUSED(bResult)
    accept();
}

void DlgResourceMigration::onBtnCancelClicked()
{
    // The earlier state is remembered so that declining the question does not resume a pause the
    // user set before.
    const bool wasPaused = m_paused;
    pause();
    DlgYesNo question(this);
    question.setTitleAndText(tr("提示"), tr("是否取消更改目录"));
    question.setCancelHidden(false);
    if (question.exec() == QDialog::Accepted) {
        // The worker stays paused here; the destructor later cancels it and releases the pause.
        close();
        return;
    }
    if (!wasPaused)
        resume();
}

QProgressBar *DlgResourceMigration::progressBar() const
{
    return ui->progressBar;
}

QLabel *DlgResourceMigration::tipLabel() const
{
    return ui->lblTip;
}

QLabel *DlgResourceMigration::fileNumLabel() const
{
    return ui->lblFileNum;
}

QPushButton *DlgResourceMigration::cancelButton() const
{
    return ui->btnCancel;
}
