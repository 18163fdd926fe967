/*
 * Wraps a QFile so reads and seeks skip its first hiddenBytes: every position is shifted by
 * m_hidden on the file, and size subtracts it.
 */
#include "mediafiledevice.h"

MediaFileDevice::MediaFileDevice(const QString &path, QObject *parent, qint64 hiddenBytes)
    : QIODevice(parent)
    , m_file(path)
    , m_hidden(hiddenBytes)
{
}

MediaFileDevice::~MediaFileDevice() = default;

bool MediaFileDevice::open(OpenMode mode)
{
    // Accepts ReadOnly, optionally with Unbuffered, and nothing else.
    if ((mode & ~(ReadOnly | Unbuffered)) != 0 || !(mode & ReadOnly))
        return false;
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    if (m_file.size() < m_hidden || !m_file.seek(m_hidden)) {
        m_file.close();
        return false;
    }
    // Unbuffered: the engine reads in its own chunk size and seeks freely.
    return QIODevice::open(ReadOnly | Unbuffered);
}

void MediaFileDevice::close()
{
    QIODevice::close();
    m_file.close();
}

qint64 MediaFileDevice::size() const
{
    // A 100-byte file with 2 hidden bytes reports 98; closed, it reports 0.
    return m_file.isOpen() ? m_file.size() - m_hidden : 0;
}

bool MediaFileDevice::seek(qint64 pos)
{
    // Position 10 is file byte 12; seeking to the end, pos equal to size, is allowed.
    if (pos < 0 || pos > size() || !m_file.seek(pos + m_hidden))
        return false;
    return QIODevice::seek(pos);
}

qint64 MediaFileDevice::readData(char *data, qint64 maxSize)
{
    return m_file.read(data, maxSize);
}

qint64 MediaFileDevice::writeData(const char *, qint64)
{
    return -1;
}

#include "moc_mediafiledevice.cpp"
