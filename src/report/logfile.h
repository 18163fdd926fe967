#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>

// A text log that a user can attach to a bug report. Lines are appended;
// when the next line would take the file past its size limit, the file is
// rotated (haloscape.log -> haloscape.log.1 -> .2 ...) and the oldest copy
// is dropped, so the log never takes more than (kept + 1) * maxFileBytes.
// Known secret values are masked before a line reaches the disk. The folder
// is made private to the user (0700) and so are the files (0600). Safe to use
// from any thread; needs Qt Core only, so the updater writes its log with it.
class LogFile final
{
public:
    struct Limits
    {
        qint64 maxFileBytes = 1024 * 1024;
        // Rotated copies kept beside the current file.
        int keptFiles = 3;
    };

    static constexpr const char *Mask = "********";
    // The log's folder and files: readable by the user only (0700, 0600).
    static constexpr QFileDevice::Permissions PrivateFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    static constexpr QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    explicit LogFile(const QString &path);
    LogFile(const QString &path, Limits limits);
    ~LogFile();

    // Values that must never be written: each occurrence becomes Mask.
    void setSecrets(const QStringList &secrets);
    // Appends one line (a line feed is added); longer lines are cut to the
    // size limit. Returns false when the file cannot be written.
    bool writeLine(const QString &line);

    QString path() const { return m_path; }
    Limits limits() const { return m_limits; }
    // <path>.<index>: the index-th older copy.
    static QString rotatedPath(const QString &path, int index);

private:
    Q_DISABLE_COPY_MOVE(LogFile)

    bool openLocked();
    void rotateLocked();
    QString maskedLocked(QString line) const;

    const QString m_path;
    const Limits m_limits;
    QMutex m_mutex;
    QFile m_file;
    qint64 m_size = 0;
    QStringList m_secrets;
};
