/*
 * Uploads one byte array per call to <endpoint>/<bucket>/<key> with a signed PUT and reports the
 * outcome through putFinished. The signature is an HMAC-SHA1 over the verb, the body's MD5, the
 * content type, the date and the resource. A refusal is reported with the store's own message when
 * the body has one, else with the network error.
 */
#include "report/ossclient.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

OssClient::OssClient(const QString &endpoint, const QString &accessKeyId, const QString &accessKeySecret,
                     QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_accessKeyId(accessKeyId.toUtf8())
    , m_accessKeySecret(accessKeySecret.toUtf8())
{
    // Every reply from this manager arrives here, including that of an earlier put still in
    // flight.
    connect(&m_manager, &QNetworkAccessManager::finished, this, &OssClient::onFinished);
}

QByteArray OssClient::stringToSign(const QByteArray &verb, const QByteArray &contentMd5, const QByteArray &contentType,
                                   const QByteArray &date, const QByteArray &canonicalizedResource)
{
    // Fields are joined by line feeds with none at the end, as in
    // "PUT\n<md5>\n<type>\n<date>\n/<bucket>/<key>".
    return verb + '\n' + contentMd5 + '\n' + contentType + '\n' + date + '\n' + canonicalizedResource;
}

QByteArray OssClient::signature(const QByteArray &secret, const QByteArray &stringToSign)
{
    // Keyed with the secret; the raw digest is Base64-encoded.
    return QMessageAuthenticationCode::hash(stringToSign, secret, QCryptographicHash::Sha1).toBase64();
}

QByteArray OssClient::httpDate()
{
    // The C locale keeps the day and month names in English whatever the user's locale is.
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

void OssClient::putObject(const QString &bucket, const QString &key, const QByteArray &content)
{
    QString base = m_endpoint;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QLatin1Char('/') + bucket + QLatin1Char('/') + key);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        // Reported like any other failure, after the caller has connected.
        QTimer::singleShot(0, this,
                           [this] { emit putFinished(false, QStringLiteral("invalid object store endpoint")); });
        return;
    }

    // Content-MD5 is the Base64 of the raw 16-byte digest, not hex.
    const QByteArray contentMd5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toBase64();
    const QByteArray date = httpDate();
    const QByteArray resource = '/' + bucket.toUtf8() + '/' + key.toUtf8();
    const QByteArray toSign = stringToSign("PUT", contentMd5, ContentType, date, resource);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(ContentType));
    request.setRawHeader("Content-MD5", contentMd5);
    request.setRawHeader("Date", date);
    // The header reads "OSS <accessKeyId>:<signature>".
    request.setRawHeader("Authorization", "OSS " + m_accessKeyId + ':' + signature(m_accessKeySecret, toSign));
    request.setTransferTimeout(m_timeoutMs);
    m_manager.put(request, content);
}

void OssClient::onFinished(QNetworkReply *reply)
{
    // deleteLater keeps the reply readable for the rest of this function.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Success needs both no network error and a 2xx status; a status of 0 fails.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        emit putFinished(true, QString());
        return;
    }
    // The store explains a refusal in <Error><Message>...</Message></Error>.
    const QString body = QString::fromUtf8(reply->readAll());
    const QRegularExpressionMatch message =
        QRegularExpression(QStringLiteral("<Message>([^<]*)</Message>")).match(body);
    QString text = message.hasMatch() ? message.captured(1) : reply->errorString();
    // A status of 0 (no HTTP answer) adds nothing; 403 gives "<text> (HTTP 403)".
    if (status)
        text = QStringLiteral("%1 (HTTP %2)").arg(text).arg(status);
    emit putFinished(false, text);
}
