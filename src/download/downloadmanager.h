#pragma once

#include <QList>
#include <QObject>

class DownloadTask;
class TaskModel;

// Runs downloads in numbered groups: callers queue a list of files as one
// group, start, pause or remove it, and hear about its progress (measured on
// disk), each failed file, and the end of the whole group.
class DownloadManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadManager)
public:
    explicit DownloadManager(QObject *parent = nullptr);
    ~DownloadManager() override;

    // The process-wide manager, created on first use; null once destroyed.
    static DownloadManager *instance();

    // Queues the models as a new group and returns its id. A model whose url
    // and savePath equal those of a live task is skipped. Nothing starts.
    int addTasks(const QList<TaskModel *> &taskModels);
    void startGroup(int groupId);
    void pauseGroup(int groupId);
    void stopAll();
    void removeGroup(int groupId);
    void removeAll();

    int taskCount(int groupId) const;

signals:
    void progress(qint64 bytesRead, qint64 totalBytes, int groupId);
    void finish(int groupId);
    void error(int error, QString msg, int groupId, TaskModel *taskModel);

public slots:
    void onProgress(qint64 bytesReceived, qint64 bytesTotal, TaskModel *taskModel);
    void onError(int error, QString msg, TaskModel *taskModel);
    void onFinish(TaskModel *taskModel);

private:
    QList<DownloadTask *> tasksOf(int groupId) const;
    void finishGroupIfEnded(int groupId);
    void removeTask(DownloadTask *task);

    QList<DownloadTask *> m_tasks;
    int m_groupCounter = 0;
};
