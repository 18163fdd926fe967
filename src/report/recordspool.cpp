/*
 * Keeps JSON records in a file shared between processes, one compact record per line. Each public
 * operation first tries to take a lock file beside it, then rereads the whole file. add merges new
 * records by msgId and trims the oldest to the byte bound; oldest reads a batch from the front
 * without changing the file; remove filters out the given msgIds. readLines and writeLines do the
 * file work behind all of them, writing the file whole each time.
 */
#include "recordspool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

constexpr int LockWaitMs = 5000;
constexpr int StaleLockMs = 30000;
constexpr QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Yields an empty string for a line that is not a JSON object or has no string msgId; callers
// treat that empty value as "no record".
QString msgIdOf(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object().value(QStringLiteral("msgId")).toString();
}

// Holds the spool's lock for one change or read.
class SpoolLock final
{
public:
    explicit SpoolLock(const QString &path)
        : m_lock(path + QStringLiteral(".lock"))
    {
        m_lock.setStaleLockTime(StaleLockMs);
        // tryLock waits up to 5 s; a lock file older than 30 s may be treated as stale and taken
        // over, so a process that died holding it does not block the others for ever.
        m_locked = m_lock.tryLock(LockWaitMs);
    }
    bool isLocked() const { return m_locked; }

private:
    QLockFile m_lock;
    bool m_locked = false;
};

} // namespace

RecordSpool::RecordSpool(const QString &path, qint64 maxBytes)
    : m_path(path)
    , m_maxBytes(maxBytes)
{
}

QList<QByteArray> RecordSpool::readLines() const
{
    QList<QByteArray> lines;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // The newline after the last record leaves an empty final piece, which the isEmpty check
    // skips.
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A line cut short (a full disk, a killed process) is no record.
        if (!line.isEmpty() && !msgIdOf(line).isEmpty())
            lines.append(line);
    }
    return lines;
}

bool RecordSpool::writeLines(const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return !QFileInfo::exists(m_path) || QFile::remove(m_path);
    // QSaveFile writes to a temporary file and replaces the spool only on commit, so a failed
    // write leaves the previous content as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // What the records hold (device ids, settings) is the user's alone.
    file.setPermissions(PrivateFile);
    for (const QByteArray &line : lines)
        file.write(line + '\n');
    return file.commit();
}

QStringList RecordSpool::add(const QList<QJsonObject> &records, bool *written)
{
    if (written)
        *written = false;
    // The lock file lives in the spool's folder, so the folder must exist before the lock can be
    // taken.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const SpoolLock lock(m_path);
    if (!lock.isLocked())
        return {};
    QList<QByteArray> lines = readLines();
    QSet<QString> kept;
    for (const QByteArray &line : qAsConst(lines))
        kept.insert(msgIdOf(line));
    // Each new id goes into kept at once, so a msgId repeated within records is also kept only
    // once.
    for (const QJsonObject &record : records) {
        const QString msgId = record.value(QStringLiteral("msgId")).toString();
        if (msgId.isEmpty() || kept.contains(msgId))
            continue;
        kept.insert(msgId);
        lines.append(QJsonDocument(record).toJson(QJsonDocument::Compact));
    }
    // The newest records are worth more: the oldest go first.
    qint64 size = 0;
    // Each line counts one extra byte for the newline writeLines adds. With a limit of 100 and
    // lines of 59, 29 and 19 bytes the size is 110, so the first line goes and 50 remain.
    for (const QByteArray &line : qAsConst(lines))
        size += line.size() + 1;
    QStringList dropped;
    while (!lines.isEmpty() && size > m_maxBytes) {
        size -= lines.first().size() + 1;
        dropped.append(msgIdOf(lines.takeFirst()));
    }
    const bool ok = writeLines(lines);
    if (written)
        *written = ok;
    // On a failed write the old file still holds what was dropped here, so no msgIds are reported.
    return ok ? dropped : QStringList();
}

QList<QJsonObject> RecordSpool::oldest(int maxCount, qint64 maxBytes) const
{
    const SpoolLock lock(m_path);
    QList<QJsonObject> records;
    if (!lock.isLocked())
        return records;
    qint64 size = 0;
    for (const QByteArray &line : readLines()) {
        // The first record is taken even when it alone exceeds maxBytes, so one large record
        // cannot stall the queue; newlines are not counted. With maxBytes 100 and lines of 150 and
        // 10 bytes, only the first is returned.
        if (records.size() >= maxCount || (!records.isEmpty() && size + line.size() > maxBytes))
            break;
        size += line.size();
        records.append(QJsonDocument::fromJson(line).object());
    }
    return records;
}

bool RecordSpool::remove(const QStringList &msgIds)
{
    const SpoolLock lock(m_path);
    if (!lock.isLocked())
        return false;
    const QSet<QString> gone(msgIds.cbegin(), msgIds.cend());
    QList<QByteArray> lines = readLines();
    const int before = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&gone](const QByteArray &line) { return gone.contains(msgIdOf(line)); }),
                lines.end());
    // When nothing matched, the file is left untouched and the call succeeds.
    return lines.size() == before || writeLines(lines);
}

int RecordSpool::count() const
{
    if (!QFileInfo::exists(m_path))
        return 0;
    const SpoolLock lock(m_path);
    return readLines().size();
}
