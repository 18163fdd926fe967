#pragma once

#include "crash/threadaltstack.h"
#include "download/errordefine.h"

#include <QString>
#include <QThread>

struct archive;

// Unpacks one archive (7z, zip or rar, chosen by suffix) into a directory on
// its own thread. Results come back as queued signals: the item being
// written, progress, every failure, and success when nothing failed.
// Entries whose path would land outside the output directory, directly or
// through a link on disk or one made by the archive, are refused.
class UncompressManager final : public WorkerThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UncompressManager)
public:
    // The signal below declares its parameter under this short name.
    using ErrorCode = ErrorDefine::ErrorCode;

    static UncompressManager *instance();
    ~UncompressManager() override;

    // Set while the thread is not running.
    void setPaths(const QString &archivePath, const QString &outputDir);

signals:
    void unzipProgress(qint64 finishSize, qint64 totalSize);
    void unzipFinished();
    void unzipError(ErrorCode error, QString msg);
    void unzipingFile(QString filePath);

protected:
    void run() override;

private:
    explicit UncompressManager(QObject *parent = nullptr);

    enum class ItemResult { Done, Failed, Abort };

    void reportError(ErrorCode code, const QString &msg);
    bool extractAll(archive *reader, archive *writer, qint64 archiveSize, const QString &outputDir);
    ItemResult extractItem(archive *reader, archive *writer, struct archive_entry *entry, const QString &outputDir);
    ItemResult writeFileData(archive *reader, archive *writer, const QString &fullPath);

    QString m_archivePath;
    QString m_outputDir;
    bool m_errorReported = false;
};
