/*
 * Copies one file or a folder tree into a target folder on whatever thread runs run(): scan lists
 * the regular files and their total size, run checks free space, then copyOne streams each file in
 * ChunkBytes pieces into a running byte count that drives progress. Any result other than Done
 * removes the whole target folder before finished is emitted, so the caller gets either the full
 * copy or no folder. A static observer, set through setChunkObserver, is called after every piece.
 */
#include "minecopyworker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QVector>

namespace {
// A function-local static holds the observer, so every worker shares the one set by
// setChunkObserver; it starts empty, and copyOne then skips the call.
MineCopyWorker::ChunkObserver &chunkObserver()
{
    static MineCopyWorker::ChunkObserver observer;
    return observer;
}

// Tells a full disk from other write failures: a ResourceError on the file counts, and so does
// less than one ChunkBytes left free in folder. If the storage info is invalid the answer is
// false, so the failure is reported as WriteFailed.
bool diskFull(const QFile &file, const QString &folder)
{
    if (file.error() == QFileDevice::ResourceError)
        return true;
    QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() < MineCopyWorker::ChunkBytes;
}
} // namespace

MineCopyWorker::MineCopyWorker(const QString &source, const QString &target, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_target(target)
{
}

void MineCopyWorker::setChunkObserver(ChunkObserver observer)
{
    chunkObserver() = std::move(observer);
}

// A plain file yields only its own name and size; anything else is walked as a directory. For a
// folder holding a.txt (10 bytes) and sub/b.png (20 bytes), the list gains a.txt and sub/b.png and
// 30 is returned. Names are appended to relativeFiles, which is not cleared first.
qint64 MineCopyWorker::scan(const QString &source, QStringList *relativeFiles)
{
    const QFileInfo info(source);
    qint64 total = 0;
    if (info.isFile() && !info.isSymLink()) {
        relativeFiles->append(info.fileName());
        return info.size();
    }
    const QDir root(source);
    // Links are neither listed nor followed into: what they lead to is not
    // the page's own.
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        // Anything the iterator yields that is not a regular file is left out of both the list and
        // the total.
        if (!file.isFile())
            continue;
        relativeFiles->append(root.relativeFilePath(file.absoluteFilePath()));
        total += file.size();
    }
    // Sorted so that the copy proceeds in name order whatever order the directory lists its
    // entries in.
    relativeFiles->sort();
    return total;
}

void MineCopyWorker::run()
{
    QStringList files;
    const qint64 total = scan(m_source, &files);
    // A single file is read from the source path as it is, not from the source joined with its
    // relative name.
    const bool single = QFileInfo(m_source).isFile();
    // The sizes the copy must reach, as the files were when it began.
    QVector<qint64> sizes;
    // Sizes are measured again here, one per listed file and in the same order, so sizes.at(i)
    // belongs to files.at(i).
    for (const QString &relative : qAsConst(files))
        sizes.append(QFileInfo(single ? m_source : m_source + QLatin1Char('/') + relative).size());

    QDir().mkpath(m_target);
    QStorageInfo storage(m_target);
    // The whole copy plus ReserveBytes must fit: for a total of 5 MiB, at least 6 MiB must be
    // available. When the storage info is invalid the check is skipped, and running out of space
    // is left for copyOne to detect.
    if (storage.isValid() && storage.bytesAvailable() < total + ReserveBytes) {
        // The folder made just above is removed again, so a refused copy leaves nothing behind.
        QDir(m_target).removeRecursively();
        emit finished(int(Result::DiskFull), m_target);
        return;
    }

    emit progress(0, total);
    // done adds up across all files, so progress counts the bytes of the whole copy, not of one
    // file.
    qint64 done = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString &relative = files.at(i);
        const QString from = single ? m_source : m_source + QLatin1Char('/') + relative;
        const QString to = m_target + QLatin1Char('/') + relative;
        QString detail;
        const Result result = copyOne(from, to, sizes.at(i), &done, total, &detail);
        if (result != Result::Done) {
            QDir(m_target).removeRecursively();
            emit finished(int(result), detail);
            return;
        }
    }
    emit finished(int(Result::Done), QString());
}

// Checks m_cancelled before each read, so a cancel takes effect at the next piece. *detail starts
// as the source path and switches to the destination whenever writing is what failed. The first
// failure returns at once, and the partial file is left for run to remove along with the folder.
MineCopyWorker::Result MineCopyWorker::copyOne(const QString &from, const QString &to, qint64 expected, qint64 *done,
                                               qint64 total, QString *detail)
{
    *detail = from;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return Result::SourceChanged;
    // Creates the parent folders of a nested file such as sub/b.png before it is opened.
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *detail = to;
        return diskFull(out, QFileInfo(to).absolutePath()) ? Result::DiskFull : Result::WriteFailed;
    }
    qint64 copied = 0;
    QByteArray buffer;
    while (true) {
        if (m_cancelled)
            return Result::Cancelled;
        buffer = in.read(ChunkBytes);
        // An empty read means end of file, unless the file reports an error, which is taken as the
        // source having changed.
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return Result::SourceChanged;
            break;
        }
        if (out.write(buffer) != buffer.size()) {
            *detail = to;
            return diskFull(out, QFileInfo(to).absolutePath()) ? Result::DiskFull : Result::WriteFailed;
        }
        copied += buffer.size();
        *done += buffer.size();
        emit progress(*done, total);
        if (chunkObserver())
            chunkObserver()(*done);
    }
    // Flush and close are both checked, because buffered data may only fail to reach the disk at
    // those points.
    if (!out.flush()) {
        *detail = to;
        return diskFull(out, QFileInfo(to).absolutePath()) ? Result::DiskFull : Result::WriteFailed;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        *detail = to;
        return diskFull(out, QFileInfo(to).absolutePath()) ? Result::DiskFull : Result::WriteFailed;
    }
    // Shorter than when the copy began, or gone meanwhile (an open file
    // still reads after it was deleted): not the file the user chose.
    if (copied != expected || !QFileInfo::exists(from))
        return Result::SourceChanged;
    // Reached only when the bytes copied equal the size measured in run exactly, so a file that
    // grew is refused as well.
    return Result::Done;
}
