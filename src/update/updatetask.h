#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVector>

class TaskModel;

// One file of a re-download: address, expected MD5, size and the video's
// key in the catalogue.
struct DownloadItem
{
    QString url;
    QString sign;
    QString size;
    QString key;
};

// One download group of a resource update: the changed files of one
// wallpaper, or of one game-video group. Hears every group's outcome from
// the download engine and keeps only its own.
class UpdateTask final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateTask)
public:
    explicit UpdateTask(QObject *parent = nullptr);
    ~UpdateTask() override;

    // Queue the files that need fetching again; false when there are none.
    // Nothing starts before start().
    bool prepareVeskTask(const QJsonObject &resource);
    bool prepareGameTask(const QJsonObject &group);
    void start();

    int taskId() const { return m_taskId; }
    int groupId() const { return m_groupId; }
    const QVector<DownloadItem> &items() const { return m_items; }

signals:
    void taskUpdateFinish(int ntasekid);
    void taskUpdateError(int ntasekid);

public slots:
    void onDownloadTaskFinish(int nGroupId);
    void onDownloadTaskError(int error, QString msg, int groupId, TaskModel *taskModel);

private:
    bool queue(const QString &targetDir);

    QVector<DownloadItem> m_items;
    int m_groupId = -1;
    int m_taskId = 0;
};
