#pragma once

#include <QObject>
#include <QString>

// One file to download: where from, where to, how to verify it, and which
// download group it belongs to.
class TaskModel final : public QObject
{
    Q_OBJECT
public:
    explicit TaskModel(QObject *parent = nullptr);

    // Copies every field; the download task keeps its own copy this way.
    TaskModel &operator=(const TaskModel &other);

    void setTaskInfo(const QString &url, const QString &savePath, const QString &md5, qint64 fileSize);

    QString url() const { return m_url; }
    QString savePath() const { return m_savePath; }
    QString md5() const { return m_md5; }
    int groupId() const { return m_groupId; }
    qint64 fileSize() const { return m_fileSize; }
    bool isFinished() const { return m_isFinished; }

    // The last path segment of the URL, without its query.
    QString fileName() const;
    // QDir(savePath).absoluteFilePath(fileName()).
    QString filePath() const;

    void setGroupId(int groupId);
    // There is no way back: a finished task stays finished.
    void setFinished();
    // A size once known is never erased: 0 and below are ignored.
    void setFileSize(qint64 fileSize);

private:
    QString m_url;
    QString m_md5;
    QString m_savePath;
    int m_groupId = 0;
    qint64 m_fileSize = 0;
    bool m_isFinished = false;
};
