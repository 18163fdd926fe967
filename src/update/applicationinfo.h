#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QUrl>

class HttpRequestApi;

// The program's client of the content service: the latest-release request
// and the resource (catalogue) request. Checks that a reply is JSON, retries
// failures, offers the user a retry after a time-out of a check the user
// started, logs failures and hands good documents on. What the documents
// mean is decided elsewhere.
class ApplicationInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationInfo)
public:
    // Retries of one request kind before giving up (six attempts in all).
    static constexpr int MaxRetries = 5;
    explicit ApplicationInfo(QObject *parent = nullptr);
    ~ApplicationInfo() override;

    void requestProgramVerInfo();
    void requestResourceInfo();

    // The request address: base with app_id, is_preview and version, in
    // that order, replacing any query the base had.
    static QUrl requestUrl(const QString &base);

    // Test seams: a shorter time-out than the 10 s of the program, and the
    // retry counters, which every client object shares.
    void setRequestTimeout(int msec);
    static int programRetryCount();
    static int resourceRetryCount();
    static void resetRetryCounts();

signals:
    void programVerInfoReply(QJsonDocument jsonDoc);
    void resourceInfoReply(QJsonDocument jsonDoc);
    void resourceInfoQueryErr();

private:
    HttpRequestApi *api(HttpRequestApi *&slot);
    void send(HttpRequestApi *&slot, const QString &base,
              void (ApplicationInfo::*handler)(bool, QByteArray, QString, int));
    void onProgramReply(bool replied, QByteArray body, QString errorText, int status);
    void onResourceReply(bool replied, QByteArray body, QString errorText, int status);
    // Asks whether to try again after a time-out; true to retry.
    bool askRetry(const QString &text);
    // An error record for the log service, with the line that reported it.
    void logError(const QString &message, const QString &detail, int status, int errorCode, int line);

    HttpRequestApi *programApi = nullptr;
    HttpRequestApi *resourceApi = nullptr;
    int m_timeoutMs = 0;
};
