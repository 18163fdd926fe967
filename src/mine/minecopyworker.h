#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Copies what the user adds (one file, or a page's folder) into a folder of
// the cache, on a worker thread: free space is checked first, progress goes
// out in bytes, and a copy that fails or is cancelled leaves nothing behind.
// Links and special files are not followed: only what lies in the folder
// itself is copied.
class MineCopyWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MineCopyWorker)
public:
    enum class Result : int {
        Done,
        // A file vanished, shrank or became unreadable during the copy.
        SourceChanged,
        DiskFull,
        WriteFailed,
        Cancelled,
    };
    Q_ENUM(Result)

    // Kept free on the target's disk beyond the copy itself.
    static constexpr qint64 ReserveBytes = 1024 * 1024;
    static constexpr qint64 ChunkBytes = 1024 * 1024;

    // source: a file (copied into target under its name) or a folder (its
    // content copied into target).
    MineCopyWorker(const QString &source, const QString &target, QObject *parent = nullptr);

    // The regular files under source (or source itself), relative to it,
    // and their total size.
    static qint64 scan(const QString &source, QStringList *relativeFiles);

    // Test seam: called on the worker thread after each piece written, with
    // the bytes copied so far.
    using ChunkObserver = std::function<void(qint64 copied)>;
    static void setChunkObserver(ChunkObserver observer);

    // Ends the copy after the current piece; safe from any thread.
    void cancel() { m_cancelled = true; }

public slots:
    void run();

signals:
    void progress(qint64 done, qint64 total);
    // result is a Result; detail names the file concerned.
    void finished(int result, const QString &detail);

private:
    Result copyOne(const QString &from, const QString &to, qint64 expected, qint64 *done, qint64 total,
                   QString *detail);

    QString m_source;
    QString m_target;
    std::atomic_bool m_cancelled{false};
};
