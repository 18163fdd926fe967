#include "uncompressmanager.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

struct ArchiveReadDeleter
{
    void operator()(archive *reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadDeleter>;

struct DiskWriterDeleter
{
    void operator()(archive *writer) const { archive_write_free(writer); }
};
using DiskWriter = std::unique_ptr<archive, DiskWriterDeleter>;

constexpr size_t kReadBlockSize = 64 * 1024;

// The item's path as the archive stores it, with "\" turned into "/".
QString entryPath(archive_entry *entry)
{
    const char *utf8 = archive_entry_pathname_utf8(entry);
    QString path = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_pathname(entry));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.isEmpty() ? QStringLiteral("[Content]") : path;
}

// A path relative to the output directory that cannot leave it: not
// absolute, no drive letter, no ".." component. Returns the cleaned path, or
// an empty string when the path is refused.
QString containedPath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return {};
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            kept << part;
    }
    return kept.join(QLatin1Char('/'));
}

// A relative link target whose ".." steps all come first: climbing after a
// name would start from wherever that name points once it exists, which may
// be a link made later in the same archive.
bool climbsOnlyFirst(const QString &target)
{
    bool named = false;
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..") && named)
            return false;
        if (part != QLatin1String(".") && part != QLatin1String(".."))
            named = true;
    }
    return true;
}

bool isInside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// Where a symbolic link made in linkDirectory (a real folder below root,
// existing or not) points, resolved step by step against what is on disk
// now: a link already there is followed to its real target. Empty when any
// step leaves root or a link on the way cannot be resolved.
QString resolvedLinkTarget(const QString &linkDirectory, const QString &target, const QString &root)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) ||
        (target.size() >= 2 && target.at(1) == QLatin1Char(':')))
        return {};
    QString current = linkDirectory;
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = QFileInfo(current).path();
        } else {
            current += QLatin1Char('/') + part;
            const QFileInfo step(current);
            if (step.isSymLink()) {
                current = step.canonicalFilePath();
                if (current.isEmpty())
                    return {};
            }
        }
        if (!isInside(current, root))
            return {};
    }
    return current;
}

// Maps the library's message for a failed item onto the result texts the
// rest of the program knows.
QString itemResultText(const char *libraryMessage)
{
    const QString message = QString::fromUtf8(libraryMessage ? libraryMessage : "");
    if (message.contains(QLatin1String("CRC"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("checksum"), Qt::CaseInsensitive))
        return QStringLiteral("CRC Failed");
    if (message.contains(QLatin1String("unsupported"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("not supported"), Qt::CaseInsensitive))
        return QStringLiteral("Unsupported Method");
    if (message.contains(QLatin1String("truncated"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
        return QStringLiteral("Unexpected end of data");
    return QStringLiteral("Data Error");
}

} // namespace

UncompressManager *UncompressManager::instance()
{
    static UncompressManager manager;
    return &manager;
}

UncompressManager::UncompressManager(QObject *parent)
    : WorkerThread(parent)
{
    ErrorDefine::registerMetaType();
}

UncompressManager::~UncompressManager()
{
    wait();
}

void UncompressManager::setPaths(const QString &archivePath, const QString &outputDir)
{
    m_archivePath = archivePath;
    m_outputDir = outputDir;
}

void UncompressManager::reportError(ErrorCode code, const QString &msg)
{
    m_errorReported = true;
    emit unzipError(code, msg);
}

void UncompressManager::run()
{
    // A crash in the archive library on this thread still leaves a dump.
    ThreadAltStack::installForThisThread();
    m_errorReported = false;
    const QString archivePath = m_archivePath;
    if (archivePath.isEmpty() || m_outputDir.isEmpty())
        return;

    const QString requestedDir = QDir::cleanPath(QDir(m_outputDir).absolutePath());
    if (!QDir().mkpath(requestedDir)) {
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, requestedDir);
        return;
    }
    // Items are written by their full path below the real output folder: the
    // writer refuses to pass through any link on the way, so the folder
    // itself must be named without one.
    const QString outputDir = QFileInfo(requestedDir).canonicalFilePath();

    ArchiveReader reader(archive_read_new());
    DiskWriter writer(archive_write_disk_new());
    if (!reader || !writer) {
        reportError(ErrorDefine::SETUP_DLL_ERROR, tr("获取解压缩对象失败"));
        return;
    }
    // Relative names with ".." and absolute names are refused before an
    // item reaches the writer (it gets absolute names below outputDir, so
    // its own absolute-name check cannot be used); the writer refuses every
    // item that a link on disk would carry elsewhere and any ".." left over.
    // An item already on disk under an item's own name (link or file) is
    // replaced; a link on the way to it is never removed or followed.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_TIME);

    const QString suffix = QFileInfo(archivePath).suffix().toLower();
    int formatResult = ARCHIVE_FATAL;
    if (suffix == QLatin1String("7z")) {
        formatResult = archive_read_support_format_7zip(reader.get());
    } else if (suffix == QLatin1String("zip")) {
        formatResult = archive_read_support_format_zip(reader.get());
    } else if (suffix == QLatin1String("rar")) {
        formatResult = archive_read_support_format_rar(reader.get());
        if (formatResult == ARCHIVE_OK)
            formatResult = archive_read_support_format_rar5(reader.get());
    } else {
        reportError(ErrorDefine::SETUP_ZIP_FORMAT_ERROR, suffix + QLatin1Char(' ') + tr("解压缩失败"));
        return;
    }
    if (formatResult != ARCHIVE_OK) {
        reportError(ErrorDefine::SETUP_ZIP_CLASS_ERROR, tr("压缩格式的接口类获取失败"));
        return;
    }

    QFile archiveFile(archivePath);
    if (!archiveFile.open(QIODevice::ReadOnly)) {
        reportError(ErrorDefine::SETUP_ZIP_ARCHIVE_FILE_ERROR, archivePath + QLatin1Char(' ') + tr("获取失败"));
        return;
    }
    if (archive_read_open_fd(reader.get(), archiveFile.handle(), kReadBlockSize) != ARCHIVE_OK) {
        qDebug() << "archive open failed:" << archive_error_string(reader.get());
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_FILE_ERROR, tr("无法以archive形式打开%1文件").arg(archivePath));
        return;
    }

    const bool opened = extractAll(reader.get(), writer.get(), archiveFile.size(), outputDir);
    // Folder times and modes are set when the writer closes.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        qDebug() << "archive close failed:" << archive_error_string(writer.get());
    if (!opened) {
        if (!m_errorReported)
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_FILE_ERROR,
                        tr("无法以archive形式打开%1文件").arg(archivePath));
        return;
    }
    if (!m_errorReported)
        emit unzipFinished();
}

// Returns false only when not even the first item header could be read (the
// file is no archive of its format, or its headers are encrypted); every
// later failure is reported here.
bool UncompressManager::extractAll(archive *reader, archive *writer, qint64 archiveSize, const QString &outputDir)
{
    bool firstHeader = true;
    for (;;) {
        archive_entry *entry = nullptr;
        const int headerResult = archive_read_next_header(reader, &entry);
        if (headerResult == ARCHIVE_EOF)
            break;
        if (headerResult < ARCHIVE_WARN) {
            qDebug() << "archive header failed:" << archive_error_string(reader);
            if (firstHeader)
                return false;
            reportError(ErrorDefine::SETUP_ZIP_UNZIP_ERROR, tr("解压过程中失败"));
            return true;
        }
        firstHeader = false;

        const ItemResult result = extractItem(reader, writer, entry, outputDir);
        emit unzipProgress(qBound<qint64>(0, archive_filter_bytes(reader, -1), archiveSize), archiveSize);
        if (result == ItemResult::Abort) {
            reportError(ErrorDefine::SETUP_ZIP_UNZIP_ERROR, tr("解压过程中失败"));
            return true;
        }
    }
    return true;
}

UncompressManager::ItemResult UncompressManager::extractItem(archive *reader, archive *writer, archive_entry *entry,
                                                             const QString &outputDir)
{
    const QString path = entryPath(entry);
    emit unzipingFile(path);

    const QString relative = containedPath(path);
    if (relative.isEmpty() && containedPath(path + QStringLiteral("/x")) == QLatin1String("x")) {
        // "." or "./": the output directory itself, which exists.
        return ItemResult::Done;
    }
    if (relative.isEmpty()) {
        qWarning() << "refusing archive item outside the output directory:" << path;
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, path);
        return ItemResult::Abort;
    }
    const QString fullPath = outputDir + QLatin1Char('/') + relative;

    if (archive_entry_is_encrypted(entry)) {
        reportError(ErrorDefine::SETUP_ZIP_PASSWORD_ERROR, tr("解压密码未定义"));
        return ItemResult::Abort;
    }

    const mode_t type = archive_entry_filetype(entry);
    const char *hardlink = archive_entry_hardlink_utf8(entry);
    if (hardlink) {
        // A hard link names another item of the archive.
        QString target = QString::fromUtf8(hardlink);
        target.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString within = containedPath(target);
        if (within.isEmpty()) {
            qWarning() << "refusing link that leaves the output directory:" << path << "->" << target;
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
            return ItemResult::Abort;
        }
        archive_entry_set_hardlink_utf8(entry, (outputDir + QLatin1Char('/') + within).toUtf8().constData());
    } else if (type == AE_IFLNK) {
        // A symbolic link is resolved from its own folder; it must land
        // inside now, and keep doing so whatever later items make.
        QString target = QString::fromUtf8(archive_entry_symlink_utf8(entry));
        target.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!climbsOnlyFirst(target) || resolvedLinkTarget(QFileInfo(fullPath).path(), target, outputDir).isEmpty()) {
            qWarning() << "refusing link that leaves the output directory:" << path << "->" << target;
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
            return ItemResult::Abort;
        }
        archive_entry_set_symlink_utf8(entry, target.toUtf8().constData());
    } else if (type != AE_IFREG && type != AE_IFDIR) {
        qDebug() << "Skipping    " << path;
        return ItemResult::Done;
    }

    archive_entry_set_pathname_utf8(entry, fullPath.toUtf8().constData());
    if (archive_write_header(writer, entry) < ARCHIVE_WARN) {
        qWarning() << "archive item not written:" << path << archive_error_string(writer);
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
        return ItemResult::Abort;
    }
    if (type == AE_IFREG && !hardlink) {
        const ItemResult result = writeFileData(reader, writer, fullPath);
        if (result == ItemResult::Abort)
            return result;
        if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
            return ItemResult::Abort;
        }
        return result;
    }
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
        return ItemResult::Abort;
    }
    return ItemResult::Done;
}

UncompressManager::ItemResult UncompressManager::writeFileData(archive *reader, archive *writer,
                                                               const QString &fullPath)
{
    // A checksum failure arrives as a warning with the item's last block;
    // the item is written out but reported as failed.
    QByteArray warning;
    for (;;) {
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(reader, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            break;
        if (result < ARCHIVE_WARN) {
            const char *message = archive_error_string(reader);
            qDebug() << "archive item failed:" << fullPath << message;
            if (QByteArray(message).contains("assphrase")) {
                reportError(ErrorDefine::SETUP_ZIP_PASSWORD_ERROR, tr("解压密码未定义"));
                return ItemResult::Abort;
            }
            reportError(ErrorDefine::SETUP_ZIP_ERROR, itemResultText(message));
            return result == ARCHIVE_FATAL ? ItemResult::Abort : ItemResult::Failed;
        }
        if (result == ARCHIVE_WARN)
            warning = archive_error_string(reader);
        if (size == 0)
            continue;
        // Sparse items hand out blocks with gaps; the writer seeks over them.
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
            qDebug() << "archive item write failed:" << fullPath << archive_error_string(writer);
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
            return ItemResult::Abort;
        }
    }
    if (!warning.isEmpty()) {
        qDebug() << "archive item failed:" << fullPath << warning;
        reportError(ErrorDefine::SETUP_ZIP_ERROR, itemResultText(warning.constData()));
        return ItemResult::Failed;
    }
    return ItemResult::Done;
}
