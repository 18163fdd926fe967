/*
 * Keeps a flat list of DownloadTask objects, each tagged with the group id that addTasks hands
 * out, and drives them group by group. Task signals come back through onProgress, onError and
 * onFinish. Group progress is summed from each task's bytes on disk. Once every task of a group
 * reads as finished, the group's finish signal goes out and its tasks are removed. Removal cuts a
 * task off at once and defers its deletion, so it may happen inside that task's own signal. The
 * process-wide instance is created once, under a mutex.
 */
#include "downloadmanager.h"

#include "downloadtask.h"
#include "taskmodel.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <algorithm>

namespace {
QMutex g_instanceMutex;
QPointer<DownloadManager> g_instance;
// Creation is recorded apart from the pointer, so after the manager is destroyed instance()
// returns null rather than building a second one.
bool g_instanceCreated = false;
} // namespace

DownloadManager::DownloadManager(QObject *parent)
    : QObject(parent)
{}

DownloadManager::~DownloadManager()
{
    removeAll();
}

DownloadManager *DownloadManager::instance()
{
    QMutexLocker locker(&g_instanceMutex);
    if (!g_instanceCreated) {
        g_instanceCreated = true;
        // Owned by the application object, so it goes before the event
        // loop's machinery does; afterwards the pointer reads null.
        g_instance = new DownloadManager(QCoreApplication::instance());
    }
    return g_instance;
}

int DownloadManager::addTasks(const QList<TaskModel *> &taskModels)
{
    // Ids start at 1 and grow on every call, even when every model is skipped as a duplicate,
    // which leaves a group with no tasks.
    const int groupId = ++m_groupCounter;
    for (TaskModel *model : taskModels) {
        // The id is set before setTask copies the model into the task; set afterwards, the task's
        // copy would not carry it.
        model->setGroupId(groupId);
        // Tasks appended earlier in this same call are checked too, so repeats within one list are
        // skipped.
        const bool duplicate = std::any_of(m_tasks.cbegin(), m_tasks.cend(), [model](DownloadTask *task) {
            return task->taskModel()->url() == model->url() && task->taskModel()->savePath() == model->savePath();
        });
        if (duplicate)
            continue;
        auto *task = new DownloadTask(this);
        task->setTask(model);
        connect(task, &DownloadTask::progress, this, &DownloadManager::onProgress);
        connect(task, &DownloadTask::finish, this, &DownloadManager::onFinish);
        connect(task, &DownloadTask::error, this, &DownloadManager::onError);
        m_tasks.append(task);
    }
    return groupId;
}

QList<DownloadTask *> DownloadManager::tasksOf(int groupId) const
{
    QList<DownloadTask *> tasks;
    for (DownloadTask *task : m_tasks) {
        if (task->taskModel()->groupId() == groupId)
            tasks.append(task);
    }
    return tasks;
}

int DownloadManager::taskCount(int groupId) const
{
    return tasksOf(groupId).size();
}

void DownloadManager::startGroup(int groupId)
{
    for (DownloadTask *task : tasksOf(groupId))
        task->start(false);
}

void DownloadManager::pauseGroup(int groupId)
{
    for (DownloadTask *task : tasksOf(groupId))
        task->stopReply(true);
}

void DownloadManager::stopAll()
{
    for (DownloadTask *task : qAsConst(m_tasks))
        task->stopReply(true);
}

// The task may be the one whose signal is being handled right now, so it is
// cut off from the manager at once and destroyed later from the event loop.
void DownloadManager::removeTask(DownloadTask *task)
{
    m_tasks.removeOne(task);
    disconnect(task, nullptr, this, nullptr);
    task->stopReply(true);
    task->deleteLater();
}

void DownloadManager::removeGroup(int groupId)
{
    for (DownloadTask *task : tasksOf(groupId))
        removeTask(task);
}

void DownloadManager::removeAll()
{
    // Iterates a copy, because removeTask takes each task out of m_tasks.
    const QList<DownloadTask *> tasks = m_tasks;
    for (DownloadTask *task : tasks)
        removeTask(task);
}

void DownloadManager::onError(int error, QString msg, TaskModel *taskModel)
{
    const int groupId = taskModel->groupId();
    emit this->error(error, msg, groupId, taskModel);
    // A failure can be the last task of its group to end; the group is then
    // over as well (unless a receiver already removed it).
    finishGroupIfEnded(groupId);
}

void DownloadManager::onFinish(TaskModel *taskModel)
{
    finishGroupIfEnded(taskModel->groupId());
}

void DownloadManager::finishGroupIfEnded(int groupId)
{
    const QList<DownloadTask *> tasks = tasksOf(groupId);
    // An empty group was already removed, for instance by a receiver of error, and must not signal
    // finish twice.
    if (tasks.isEmpty())
        return;
    for (DownloadTask *task : tasks) {
        if (!task->taskModel()->isFinished())
            return;
    }
    // Emitted before removal, so receivers still see the group's tasks.
    emit finish(groupId);
    removeGroup(groupId);
}

void DownloadManager::onProgress(qint64 bytesReceived, qint64 bytesTotal, TaskModel *taskModel)
{
    Q_UNUSED(bytesTotal)
    if (bytesReceived < 1)
        return;
    const int groupId = taskModel->groupId();
    qint64 bytesRead = 0;
    qint64 totalBytes = 0;
    for (DownloadTask *task : qAsConst(m_tasks)) {
        const TaskModel *model = task->taskModel();
        if (model->groupId() != groupId)
            continue;
        // For files of 100 and 300 bytes, the first finished and the second with 50 bytes on disk,
        // this emits progress(150, 400); a size of 0 or less adds nothing to the total.
        if (model->fileSize() > 0)
            totalBytes += model->fileSize();
        if (model->isFinished())
            bytesRead += model->fileSize();
        else
            bytesRead += qMax<qint64>(0, task->bytesOnDisk());
    }
    emit progress(bytesRead, totalBytes, groupId);
}
