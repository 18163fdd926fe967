#pragma once

#include "taskmodel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;

// Downloads one file over HTTP into "<target>_tmp", resuming with a Range
// request, retrying stalls and network errors, verifying the MD5 on a worker
// thread and only then renaming the file to its final name.
class DownloadTask final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadTask)
public:
    static constexpr int DefaultStallInterval = 10000;
    // Automatic restarts after a stall or a network error, over the task's life.
    static constexpr int MaxAttempts = 5;
    // Redirections the size request follows before it gives up.
    static constexpr int MaxRedirects = 10;
    // What a reply may hold before the task reads it. Each refill costs a
    // round trip between Qt's network thread and this one, so a small
    // buffer caps the speed (50 KiB gave half of curl's rate on loopback);
    // 256 KiB per task still keeps memory flat. While disk writes are slow
    // the buffer drops to 1 KiB, so the disk throttles the network.
    static constexpr qint64 ReadBufferSize = 256 * 1024;
    static constexpr qint64 SlowReadBufferSize = 1024;

    explicit DownloadTask(QObject *parent = nullptr);
    ~DownloadTask() override;

    // Keeps a copy of the model; the caller's object is not referenced.
    void setTask(TaskModel *taskModel);
    TaskModel *taskModel() const { return m_model.get(); }

    void start(bool force);
    void stopReply(bool abort);
    void release();

    // Bytes of the file on disk: the whole file once delivered, else the
    // size of the partial file.
    qint64 bytesOnDisk() const;

    // Test seam: the stall time-out of tasks started from now on.
    static void setStallInterval(int msec);
    static int stallInterval();

signals:
    void fileSize(int error, QString msg, TaskModel *taskModel);
    void progress(qint64 bytesReceived, qint64 bytesTotal, TaskModel *taskModel);
    void readyRead(QByteArray buffer, TaskModel *taskModel);
    void downloadFinish(TaskModel *taskModel);
    void checkMD5Finish(TaskModel *taskModel);
    void finish(TaskModel *taskModel);
    void error(int error, QString msg, TaskModel *taskModel);

private slots:
    void onHeaderReponse();
    void onDownloadFinished();
    void onDownloadReadyRead();
    void onNetworkReplyProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onTimeOut();
    void onGetFileMD5(QString md5String);
    void onGetFileSize();
    void onGetExistFileMD5(QString md5String);

private:
    QString partialPath() const;
    void reportError(int code, const QString &msg);
    void handleStatus(int status);
    void appendData();
    void retryOrReport(int code, const QString &msg);
    void requestFileSize();
    void verifyPartialFile();
    void startChecksum(const QString &path, void (DownloadTask::*resultSlot)(QString));
    void deliver();
    void closeFile();

    std::unique_ptr<TaskModel> m_model;
    QUrl m_url;
    QNetworkAccessManager *m_headManager = nullptr;
    QNetworkAccessManager *m_getManager = nullptr;
    QPointer<QNetworkReply> m_headReply;
    QPointer<QNetworkReply> m_getReply;
    std::unique_ptr<QFile> m_file;
    qint64 m_bytesAtStart = 0;
    qint64 m_bytesWritten = 0;
    QTimer m_stallTimer;
    int m_attempt = 1;
    int m_redirects = 0;
    bool m_idle = true;
    bool m_done = false;
    QThread *m_md5Thread = nullptr;

    static int s_stallInterval;
};
