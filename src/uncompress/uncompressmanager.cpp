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

// A relative link target that the system resolves inside the output
// directory: leading ".." steps no more than the link's depth, and no ".."
// after a name (a name may itself be a link, and ".." after it would climb
// from wherever that one points).
bool linkStaysInside(const QString &linkPath, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) ||
        (target.size() >= 2 && target.at(1) == QLatin1Char(':')))
        return false;
    const int depth = linkPath.count(QLatin1Char('/'));
    int climbs = 0;
    bool named = false;
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (named || ++climbs > depth)
                return false;
        } else {
            named = true;
        }
    }
    return true;
}

bool isInside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// Whether a directory, existing or to be made, ends up inside the root: its
// deepest existing ancestor is resolved through any links on the way (what
// lies below it is created fresh and cannot be a link).
bool staysInside(const QString &directory, const QString &canonicalRoot)
{
    QString existing = directory;
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        existing = parent;
    }
    return isInside(QFileInfo(existing).canonicalFilePath(), canonicalRoot);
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

QFile::Permissions permissionsFromMode(mode_t mode)
{
    QFile::Permissions permissions;
    if (mode & 0400)
        permissions |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & 0200)
        permissions |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & 0100)
        permissions |= QFile::ExeOwner | QFile::ExeUser;
    if (mode & 0040)
        permissions |= QFile::ReadGroup;
    if (mode & 0020)
        permissions |= QFile::WriteGroup;
    if (mode & 0010)
        permissions |= QFile::ExeGroup;
    if (mode & 0004)
        permissions |= QFile::ReadOther;
    if (mode & 0002)
        permissions |= QFile::WriteOther;
    if (mode & 0001)
        permissions |= QFile::ExeOther;
    return permissions;
}

} // namespace

UncompressManager *UncompressManager::instance()
{
    static UncompressManager manager;
    return &manager;
}

UncompressManager::UncompressManager(QObject *parent)
    : QThread(parent)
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
    m_errorReported = false;
    const QString archivePath = m_archivePath;
    const QString outputDir = QDir::cleanPath(QDir(m_outputDir).absolutePath());
    if (archivePath.isEmpty() || m_outputDir.isEmpty())
        return;

    if (!QDir().mkpath(outputDir)) {
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, outputDir);
        return;
    }

    ArchiveReader reader(archive_read_new());
    if (!reader) {
        reportError(ErrorDefine::SETUP_DLL_ERROR, tr("获取解压缩对象失败"));
        return;
    }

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

    if (!extractAll(reader.get(), archiveFile.size(), outputDir)) {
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
bool UncompressManager::extractAll(archive *reader, qint64 archiveSize, const QString &outputDir)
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

        const ItemResult result = extractItem(reader, entry, outputDir);
        emit unzipProgress(qBound<qint64>(0, archive_filter_bytes(reader, -1), archiveSize), archiveSize);
        if (result == ItemResult::Abort) {
            reportError(ErrorDefine::SETUP_ZIP_UNZIP_ERROR, tr("解压过程中失败"));
            return true;
        }
    }
    return true;
}

UncompressManager::ItemResult UncompressManager::extractItem(archive *reader, archive_entry *entry,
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
    const bool isDirectory = type == AE_IFDIR;
    const QString directory = isDirectory ? fullPath : QFileInfo(fullPath).path();
    // Checked through any links on the way before and after the folders are
    // made, so no link can carry this item (or its folders) outside.
    const QString canonicalRoot = QFileInfo(outputDir).canonicalFilePath();
    if (!staysInside(directory, canonicalRoot) || !QDir().mkpath(directory) ||
        !isInside(QFileInfo(directory).canonicalFilePath(), canonicalRoot)) {
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
        return ItemResult::Abort;
    }
    if (isDirectory)
        return ItemResult::Done;

    const char *hardlink = archive_entry_hardlink_utf8(entry);
    const char *symlink = archive_entry_symlink_utf8(entry);
    if (hardlink || type == AE_IFLNK) {
        QString target = QString::fromUtf8(hardlink ? hardlink : symlink);
        target.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A hard link names another item of the archive; a symbolic link is
        // resolved from the link's own directory.
        const QString within = hardlink ? containedPath(target) : QString();
        if (hardlink ? within.isEmpty() : !linkStaysInside(relative, target)) {
            qWarning() << "refusing link that leaves the output directory:" << path << "->" << target;
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
            return ItemResult::Abort;
        }
        if (!removeExisting(fullPath)) {
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_DELETE_ERROR, fullPath);
            return ItemResult::Abort;
        }
        const bool made =
            hardlink ? QFile::copy(outputDir + QLatin1Char('/') + within, fullPath) : QFile::link(target, fullPath);
        if (!made) {
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
            return ItemResult::Abort;
        }
        return ItemResult::Done;
    }
    if (type != AE_IFREG) {
        qDebug() << "Skipping    " << path;
        return ItemResult::Done;
    }

    if (!removeExisting(fullPath)) {
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_DELETE_ERROR, fullPath);
        return ItemResult::Abort;
    }
    return writeFileData(reader, entry, fullPath);
}

UncompressManager::ItemResult UncompressManager::writeFileData(archive *reader, archive_entry *entry,
                                                               const QString &fullPath)
{
    QFile output(fullPath);
    // NewOnly: never follow a link that appeared at this name.
    if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
        return ItemResult::Abort;
    }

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
        // Sparse items hand out blocks with gaps; seek over them.
        if (output.pos() != offset && !output.seek(offset)) {
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
            return ItemResult::Abort;
        }
        if (output.write(static_cast<const char *>(block), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
            reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
            return ItemResult::Abort;
        }
    }
    const qint64 declaredSize = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    if (declaredSize > output.size() && !output.resize(declaredSize)) {
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
        return ItemResult::Abort;
    }
    if (!output.flush()) {
        reportError(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR, fullPath);
        return ItemResult::Abort;
    }
    if (archive_entry_mtime_is_set(entry))
        output.setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry)),
                           QFileDevice::FileModificationTime);
    output.close();
    if (!warning.isEmpty()) {
        qDebug() << "archive item failed:" << fullPath << warning;
        reportError(ErrorDefine::SETUP_ZIP_ERROR, itemResultText(warning.constData()));
        return ItemResult::Failed;
    }
    const mode_t mode = archive_entry_perm(entry) & 0777;
    if (mode != 0)
        QFile::setPermissions(fullPath, permissionsFromMode(mode));
    return ItemResult::Done;
}

// Clears the way for an item: an existing file (read-only ones included) or
// link is deleted, an existing empty directory removed.
bool UncompressManager::removeExisting(const QString &fullPath)
{
    const QFileInfo info(fullPath);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink())
        return QFile::remove(fullPath);
    if (info.isDir())
        return QDir().rmdir(fullPath);
    QFile::setPermissions(fullPath, info.permissions() | QFile::WriteOwner | QFile::WriteUser);
    return QFile::remove(fullPath);
}
