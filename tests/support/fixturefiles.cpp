/*
 * Produces reproducible pseudo-random bytes, plus small file helpers. The in-memory and file
 * variants draw from the same seeded word generator, so equal seeds give equal bytes whichever is
 * used.
 */
#include "fixturefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// splitmix64: fast, and good enough that no two pieces of a file repeat.
class ByteStream
{
public:
    explicit ByteStream(quint64 seed)
        : m_state(seed)
    {
    }
    void fill(char *out, qint64 size)
    {
        // Each step yields one 64-bit word, written low byte first. A trailing partial word is
        // cut: size 10 takes 8 bytes from the first word and the low 2 of the second, and the rest
        // of that word is lost. So a later fill only continues the sequence when earlier sizes
        // were multiples of 8.
        for (qint64 i = 0; i < size; i += 8) {
            quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            z ^= z >> 31;
            for (int k = 0; k < 8 && i + k < size; ++k)
                out[i + k] = static_cast<char>(z >> (8 * k));
        }
    }

private:
    quint64 m_state;
};

} // namespace

QByteArray pseudoRandomBytes(qint64 size, quint64 seed)
{
    QByteArray data(static_cast<int>(size), Qt::Uninitialized);
    ByteStream(seed).fill(data.data(), size);
    return data;
}

QString writeRandomFile(const QString &path, qint64 size, quint64 seed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // Pieces are a multiple of 8 so the stream continues seamlessly.
    constexpr qint64 Piece = 1 << 20;
    QByteArray buffer(static_cast<int>(Piece), Qt::Uninitialized);
    QCryptographicHash md5(QCryptographicHash::Md5);
    ByteStream stream(seed);
    for (qint64 written = 0; written < size;) {
        const qint64 n = qMin(Piece, size - written);
        stream.fill(buffer.data(), n);
        if (file.write(buffer.constData(), n) != n)
            return {};
        md5.addData(buffer.constData(), static_cast<int>(n));
        written += n;
    }
    // Size 0 still returns the MD5 of no bytes; open, write or flush failures return an empty
    // string.
    return file.flush() ? QString::fromLatin1(md5.result().toHex()) : QString();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() && file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fileMd5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(&file);
    return QString::fromLatin1(md5.result().toHex());
}
