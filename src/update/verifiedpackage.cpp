/*
 * Copies a downloaded package into a fresh private temporary folder and computes its MD5 and
 * stream signature over the same bytes while they are written. open() starts by resetting all
 * state. Each failure goes through fail(), which drops the folder together with any partial copy
 * and records why. path() and md5() are set only after both checks pass. The copy lasts as long as
 * the QTemporaryDir that holds it.
 */
#include "verifiedpackage.h"

#include "update/packagesignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Read one mebibyte at a time. This keeps every chunk length within int for the MD5 call below.
constexpr qint64 CopyBlockSize = 1024 * 1024;

#ifdef Q_OS_UNIX
// The folder is ours alone: a real folder (no link), owned by this user,
// with no access for anyone else.
bool isPrivateFolder(const QString &path)
{
    struct stat info
    {
    };
    // lstat examines a symbolic link itself, not its target, so a link never passes as a folder. A
    // failing call counts as not private.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // A mask of 077 covers every group and other permission bit. Mode 0700 passes; 0750 or 0701
    // fails.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}
#endif

} // namespace

VerifiedPackage::VerifiedPackage() = default;

VerifiedPackage::~VerifiedPackage() = default;

// Always returns false, so each check can end with return fail(...).
bool VerifiedPackage::fail(Failure failure, const QString &error)
{
    close();
    m_failure = failure;
    m_error = error;
    return false;
}

void VerifiedPackage::close()
{
    m_dir.reset();
    m_path.clear();
    m_md5.clear();
}

bool VerifiedPackage::open(const QString &packagePath, const Expected &expected, const QString &parentDir)
{
    // Drops any copy from an earlier open(), so one object can check several packages in turn.
    close();
    m_failure = Failure::None;
    m_error.clear();
    // Nothing is read for a package that cannot carry a valid signature.
    if (PackageSignature::decodeSignature(expected.signature).isEmpty())
        return fail(Failure::SignatureMissing, expected.signature.isEmpty()
                                                   ? QStringLiteral("the package has no signature")
                                                   : QStringLiteral("the package's signature is malformed"));

    QFile source(packagePath);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(Failure::Unreadable, QStringLiteral("cannot open %1: %2").arg(packagePath, source.errorString()));

    // mkdtemp makes the folder 0700.
    const QString base = parentDir.isEmpty() ? QDir::tempPath() : parentDir;
    // QTemporaryDir replaces the XXXXXX with random characters, and by default it removes the
    // folder when it is destroyed.
    m_dir = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("haloscape-package-XXXXXX")));
    if (!m_dir->isValid())
        return fail(Failure::CopyFailed, QStringLiteral("cannot make a private folder in %1").arg(base));
#ifdef Q_OS_UNIX
    if (!isPrivateFolder(m_dir->path()))
        return fail(Failure::CopyFailed, QStringLiteral("the folder %1 is not private").arg(m_dir->path()));
#endif
    const QString copyPath = m_dir->filePath(QFileInfo(packagePath).fileName());
    QFile copy(copyPath);
#ifdef Q_OS_UNIX
    // O_EXCL makes creation fail if anything, including a link, already sits at that path. Mode
    // 0600 keeps the file to its owner.
    const int fd = ::open(QFile::encodeName(copyPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || !copy.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return fail(Failure::CopyFailed, QStringLiteral("cannot make the copy %1").arg(copyPath));
    }
#else
    // NewOnly plays the same role as O_EXCL: it refuses a file that already exists.
    if (!copy.open(QIODevice::NewOnly | QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(Failure::CopyFailed, QStringLiteral("cannot make the copy %1").arg(copyPath));
#endif

    QCryptographicHash md5(QCryptographicHash::Md5);
    PackageSignature::Stream signature;
    const auto block = std::make_unique<char[]>(CopyBlockSize);
    for (;;) {
        const qint64 length = source.read(block.get(), CopyBlockSize);
        if (length < 0)
            return fail(Failure::Unreadable,
                        QStringLiteral("cannot read %1: %2").arg(packagePath, source.errorString()));
        if (length == 0)
            break;
        // Hashed as written: the copy holds exactly the bytes checked.
        if (copy.write(block.get(), length) != length)
            return fail(Failure::CopyFailed,
                        QStringLiteral("cannot write the copy %1: %2").arg(copyPath, copy.errorString()));
        md5.addData(block.get(), static_cast<int>(length));
        signature.addData(block.get(), length);
    }
    // Errors from writing out the last data may surface only at close, so the error state is
    // checked afterwards.
    copy.close();
    if (copy.error() != QFileDevice::NoError)
        return fail(Failure::CopyFailed,
                    QStringLiteral("cannot write the copy %1: %2").arg(copyPath, copy.errorString()));

    // toHex gives lowercase digits. The case-insensitive comparison still accepts an expected
    // value written in uppercase.
    const QString actualMd5 = QString::fromLatin1(md5.result().toHex());
    if (actualMd5.compare(expected.md5, Qt::CaseInsensitive) != 0)
        return fail(Failure::Md5Mismatch,
                    QStringLiteral("the package's MD5 is %1, expected %2").arg(actualMd5, expected.md5));
    // The MD5 check comes first. The signature is then verified against the given public key over
    // the same bytes that were written to the copy.
    if (!signature.verify(expected.signature, expected.publicKey))
        return fail(Failure::SignatureInvalid, QStringLiteral("the package's signature does not match its key"));
    m_path = copyPath;
    m_md5 = actualMd5;
    return true;
}
