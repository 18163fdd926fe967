#include "logfile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

LogFile::LogFile(const QString &path)
    : LogFile(path, Limits{})
{
}

LogFile::LogFile(const QString &path, Limits limits)
    : m_path(path)
    , m_limits{std::max<qint64>(limits.maxFileBytes, 64), std::max(limits.keptFiles, 0)}
{
}

LogFile::~LogFile() = default;

QString LogFile::rotatedPath(const QString &path, int index)
{
    return QStringLiteral("%1.%2").arg(path).arg(index);
}

void LogFile::setSecrets(const QStringList &secrets)
{
    QStringList kept;
    for (const QString &secret : secrets) {
        if (!secret.isEmpty() && !kept.contains(secret))
            kept.append(secret);
    }
    // Longest first, so a secret that contains another is masked whole.
    std::sort(kept.begin(), kept.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QMutexLocker locker(&m_mutex);
    m_secrets = kept;
}

QString LogFile::maskedLocked(QString line) const
{
    for (const QString &secret : m_secrets)
        line.replace(secret, QLatin1String(Mask));
    return line;
}

bool LogFile::openLocked()
{
    if (m_file.isOpen())
        return true;
    // The log tells where the user's files are and what the program did:
    // the folder and the files are the user's alone, also when an earlier
    // version made them readable for others.
    const QString dir = QFileInfo(m_path).absolutePath();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, PrivateFolder);
    m_file.setFileName(m_path);
    // Unbuffered: what was logged is on disk even if the process dies next.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    m_file.setPermissions(PrivateFile);
    m_size = m_file.size();
    return true;
}

void LogFile::rotateLocked()
{
    m_file.close();
    if (m_limits.keptFiles == 0) {
        QFile::remove(m_path);
    } else {
        QFile::remove(rotatedPath(m_path, m_limits.keptFiles));
        for (int index = m_limits.keptFiles - 1; index >= 1; --index) {
            const QString from = rotatedPath(m_path, index);
            if (QFileInfo::exists(from))
                QFile::rename(from, rotatedPath(m_path, index + 1));
        }
        if (!QFile::rename(m_path, rotatedPath(m_path, 1)))
            QFile::remove(m_path);
    }
    m_size = 0;
}

bool LogFile::writeLine(const QString &line)
{
    QMutexLocker locker(&m_mutex);
    // Masked before it is cut, so a cut never leaves half a secret behind.
    QByteArray bytes = maskedLocked(line).toUtf8();
    if (bytes.size() + 1 > m_limits.maxFileBytes) {
        int cut = int(m_limits.maxFileBytes - 1);
        // Never in the middle of a UTF-8 sequence.
        while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    bytes.append('\n');

    if (!openLocked())
        return false;
    if (m_size > 0 && m_size + bytes.size() > m_limits.maxFileBytes) {
        rotateLocked();
        if (!openLocked())
            return false;
    }
    const qint64 written = m_file.write(bytes);
    if (written > 0)
        m_size += written;
    return written == bytes.size();
}
