/*
 * Computes a file's MD5 in 1 MiB blocks; the worker keeps one path, and onGetMD5 emits its hash on
 * whichever thread runs that slot.
 */
#include "md5checkworker.h"

#include <QCryptographicHash>
#include <QFile>

#include <memory>

namespace {
constexpr qint64 kHashBlockSize = 1024 * 1024;
}

MD5CheckWorker::MD5CheckWorker(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{}

QString MD5CheckWorker::fileMd5(const QString &filePath)
{
    QFile file(filePath);
    // Unbuffered: the blocks go straight from the kernel into the hash.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    const auto block = std::make_unique<char[]>(kHashBlockSize);
    for (;;) {
        const qint64 length = file.read(block.get(), kHashBlockSize);
        // A read error yields an empty string, never the hash of part of a file.
        if (length < 0)
            return {};
        if (length == 0)
            break;
        hash.addData(block.get(), static_cast<int>(length));
    }
    return QString::fromLatin1(hash.result().toHex());
}

void MD5CheckWorker::onGetMD5()
{
    emit md5Checkfinished(fileMd5(m_filePath));
}
