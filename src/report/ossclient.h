#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

class QNetworkReply;

// Puts objects into the object store with its header signature:
//   Authorization: OSS <key id>:<base64 HMAC-SHA1(secret, string to sign)>
// where the string to sign joins with "\n" the verb, the Content-MD5 (base64
// of the body's MD5), the Content-Type, the Date (RFC 1123, GMT), then the
// canonical resource "/<bucket>/<key>". Requests go path-style to
// <endpoint>/<bucket>/<key>. The secret is used for signing only and never
// written anywhere.
class OssClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OssClient)
public:
    static constexpr int TimeoutMs = 60000;
    static constexpr const char *ContentType = "application/octet-stream";

    OssClient(const QString &endpoint, const QString &accessKeyId, const QString &accessKeySecret,
              QObject *parent = nullptr);

    // One request; putFinished follows, also for a request that could not
    // be sent at all.
    void putObject(const QString &bucket, const QString &key, const QByteArray &content);

    static QByteArray stringToSign(const QByteArray &verb, const QByteArray &contentMd5, const QByteArray &contentType,
                                   const QByteArray &date, const QByteArray &canonicalizedResource);
    static QByteArray signature(const QByteArray &secret, const QByteArray &stringToSign);
    // "Sun, 13 Dec 2026 02:52:30 GMT" for the current time.
    static QByteArray httpDate();

    // Test seam: a shorter time-out.
    void setTimeoutForTests(int msec) { m_timeoutMs = msec; }

signals:
    // success is true for a 2xx answer; otherwise errorMessage says why (the
    // store's own message when it sent one).
    void putFinished(bool success, const QString &errorMessage);

private:
    void onFinished(QNetworkReply *reply);

    QString m_endpoint;
    QByteArray m_accessKeyId;
    QByteArray m_accessKeySecret;
    QNetworkAccessManager m_manager;
    int m_timeoutMs = TimeoutMs;
};
