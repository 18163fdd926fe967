#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Records the log service did not take, kept on disk until it answers again:
// one compact JSON record per line, in a file only the user can read. The
// spool is bounded: past its limit the oldest records go first. A record is
// kept once however often it is added (by its "msgId"), and keeps its msgId,
// so the service can tell a record sent twice. Every process of the program
// (the program, the crash report program) may use the same file: each change
// is made under a lock file beside it.
class RecordSpool final
{
public:
    static constexpr qint64 DefaultMaxBytes = 1024 * 1024;

    explicit RecordSpool(const QString &path, qint64 maxBytes = DefaultMaxBytes);

    QString path() const { return m_path; }

    // Keeps the records not kept yet, then drops the oldest past the limit;
    // returns the msgIds dropped that way (empty when the file cannot be
    // written: nothing is kept then either).
    QStringList add(const QList<QJsonObject> &records, bool *written = nullptr);
    // The oldest records, at most maxCount of them and (but for the first)
    // maxBytes of their text.
    QList<QJsonObject> oldest(int maxCount, qint64 maxBytes) const;
    // Forgets the records with these msgIds.
    bool remove(const QStringList &msgIds);
    int count() const;
    bool isEmpty() const { return count() == 0; }

private:
    QList<QByteArray> readLines() const;
    bool writeLines(const QList<QByteArray> &lines);

    QString m_path;
    qint64 m_maxBytes;
};
