#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>

class HttpRequestApi;

// Sends behaviour events and error logs to the log service, one signed JSON
// document per record. The outcome of every upload is written to the debug
// log against the record it belongs to. A record the service did not take
// because it was unreachable or failed (no answer, a time-out, a 5xx status),
// or that was still on its way when the program ended, is kept in a bounded
// spool on disk (RecordSpool, in the log folder) and sent again, with its own
// msgId, once the service answers: after the next record it accepts, or at the
// next retry (a minute after the failure, then ever less often, at most
// hourly, while the service stays away).
//
//   Reporter::instance()->reportBehavior(Reporter::ShowHide, {{"show", "1"}});
//   Reporter::instance()->reportLog(Reporter::Error, text, -1000, __FILE__, __LINE__);
//
// Callable from any thread; records are built and sent on the thread the
// reporter lives on (the GUI thread). Records still on their way when the
// application object goes are logged as unsent and kept in the spool.
class Reporter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Reporter)
public:
    // Action ids of behaviour records.
    enum Action : int {
        Register = 101,
        Login = 102,
        Logout = 103,
        Launch = 104,
        Statistics = 1002,
        Exit = 1003,
        ShowHide = 2001,
        SettingsOpened = 2002,
        MigrationRequested = 2006,
        WallpaperChosen = 2007,
        SoundToggled = 2008,
        ResourceManagerOpened = 2009,
        SettingsApplied = 2010,
    };
    // Levels of error records.
    enum Level : int {
        Info = 0,
        Debug = 1,
        Warn = 2,
        Error = 3,
        Fatal = 4,
    };

    static constexpr int ApplicationId = 900002;
    static constexpr const char *ApplicationName = "haloscape";
    static constexpr int BehaviorEventId = 900001;
    static constexpr int LogEventId = 100003;
    static constexpr const char *BehaviorEventName = "UserBehavior";
    static constexpr const char *LogEventName = "CrashLog";
    static constexpr const char *SignatureMethod = "sha1";
    // How long the exit path waits for records still on their way.
    static constexpr int ExitFlushMs = 3000;
    // How soon records waiting in the spool are tried again; each try that
    // fails doubles the wait, up to MaxRetryIntervalMs.
    static constexpr int RetryIntervalMs = 60000;
    static constexpr int MaxRetryIntervalMs = 3600000;
    // Spooled records sent in one upload (one JSON array).
    static constexpr int SpoolBatchRecords = 100;
    static constexpr qint64 SpoolBatchBytes = 64 * 1024;

    static Reporter *instance();

    // Builds and sends a behaviour record; returns its msgId.
    QString reportBehavior(int actionId, const QMap<QString, QString> &body = {});
    // Builds and sends an error record; returns its msgId. A key of extra
    // replaces the record's field of the same name.
    QString reportLog(int level, const QString &message, int errorCode, const QString &file, int line,
                      const QMap<QString, QString> &extra = {});

    // Waits up to timeoutMs, running events, until every upload has its
    // outcome. Uploads still open then are abandoned and logged as unsent.
    // Returns true when nothing was left. Call it from the reporter's thread.
    bool flush(int timeoutMs);
    int pendingCount() const { return static_cast<int>(m_uploads.size()); }

    // The records as they are sent (msgId given), for the uploads and tests.
    QJsonObject buildBehaviorRecord(const QString &msgId, int actionId, const QMap<QString, QString> &body) const;
    QJsonObject buildLogRecord(const QString &msgId, int level, const QString &message, int errorCode,
                               const QString &file, int line, const QMap<QString, QString> &extra) const;
    // "register", "login", "logout", "launch" for 101-104; "" otherwise.
    static QString actionName(int actionId);
    // "info", "debug", "warn", "error", "fatal" for 0-4; "" otherwise.
    static QString levelName(int level);
    // The Authorization value: lower-case hex SHA-1 of "POST", the body's MD5
    // text, "application/json", the date, "sha1" and the key, joined by "\n".
    static QByteArray signature(const QByteArray &contentMd5, const QByteArray &date, const QByteArray &key);
    // A new record id: a random UUID as 32 hexadecimal digits.
    static QString newMsgId();

    // Test seam: a shorter time-out than the request helper's 10 s.
    void setTimeoutForTests(int msec) { m_timeoutMs = msec; }

    // The spool of records waiting to be sent again: "unsent-records" in
    // the log folder, bounded to RecordSpool::DefaultMaxBytes.
    static QString spoolPath();
    int spooledCount() const;
    // Sends what the spool holds now (the retry timer does it by itself).
    void retrySpooled();
    // Test seams: another bound for the spool, another retry interval.
    void setSpoolLimitForTests(qint64 bytes) { m_spoolLimit = bytes; }
    void setRetryIntervalForTests(int msec);

signals:
    // The outcome of one upload; httpStatus 0 when it never got an answer.
    void reportFinished(const QString &msgId, bool success, int httpStatus);

private:
    Reporter();
    ~Reporter() override;

    struct Upload
    {
        QString description; // what the log lines name: the kind and its action or level
        HttpRequestApi *api; // a child of the reporter, one per upload
        QList<QJsonObject> records;
        bool fromSpool = false; // records taken from the spool (they stay there until accepted)
    };

    // Runs fn on the reporter's thread: at once there, else queued.
    template <typename Fn>
    void onOwnThread(Fn fn);
    void send(const QString &msgId, const QString &description, const QJsonObject &record);
    // Posts records as one signed upload, known as key until its outcome.
    void post(const QString &key, Upload upload);
    void onUploadDone(const QString &msgId, const QByteArray &body, const QString &errorText, bool replied, int status);
    // Drops every open upload, logging each as unsent (and spooling it).
    void abandonAll(const char *why);
    // Keeps the records of a failed upload for later; returns the log
    // line's ending that says so.
    QString spool(const QList<QJsonObject> &records);
    // Whether a failure with this status may pass (no answer, time-out,
    // server trouble) rather than tell a record the service refuses.
    static bool isPassingFailure(int status);
    static QJsonObject header(const QString &msgId, int eventId, const char *eventName);

    std::map<QString, Upload> m_uploads; // by msgId (spooled batches by a key of their own)
    int m_timeoutMs = 0;
    qint64 m_spoolLimit = 0;
    bool m_draining = false;
    int m_baseRetryMs = RetryIntervalMs;
    QTimer m_retryTimer;
};
