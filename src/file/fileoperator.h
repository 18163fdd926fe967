#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

// Moves the content of the cache directory in two halves on a worker thread:
// copy the old root into the new one (files already identical are kept),
// then delete the old root. Progress is counted in files and reported every
// ProgressIntervalMs at most, and always for the last file: a cache holds
// thousands of small files, and a report for each would wake the receiving
// thread thousands of times for a bar the eye cannot follow that fast. The
// mutex is held around each single file operation so the owner can pause
// between files; cancel() ends the operation after the current file.
class FileOperator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileOperator)
public:
    static constexpr int ProgressIntervalMs = 40;

    explicit FileOperator(QObject *parent = nullptr);

    void setCopyDirs(const QString &src, const QString &dst);
    void setDelDir(const QString &path);

    void cancel();
    void lock();
    void unlock();

    // Total bytes of the regular files under path, recursively.
    static qint64 dirSize(const QString &path);
    // Lower-case hexadecimal MD5 of a file, streamed; empty if unreadable.
    static QString fileMd5(const QString &path);
    // True when one directory is the other or lies inside it, after links
    // are resolved; neither needs to exist yet.
    static bool pathsOverlap(const QString &first, const QString &second);

signals:
    void copyProgress(int nFinsh, int nTotal);
    void delProgress(int nFinsh, int nTotal);
    void copyFinish(int bResult);
    void delFinish(int bResult);

public slots:
    void onCopyDirFiles();
    void onDelDir();

private:
    bool copyDir(const QString &src, const QString &dst);
    bool removeDir(const QString &path);
    static int countFiles(const QString &path);
    // One more file done; tells the owner when it is time to.
    void fileDone(bool copying);
    // The count as it stands, when it was not told yet.
    void reportRest(bool copying);
    static bool copyFile(const QString &source, const QString &target);

    QString m_delDir;
    QString m_copySrcDir;
    QString m_copyDstDir;
    int m_finishedCount = 0;
    int m_totalCount = 0;
    int m_reportedCount = -1;
    QElapsedTimer m_sinceReport;
    QMutex m_mutex;
    std::atomic_bool m_cancelled{false};
};
