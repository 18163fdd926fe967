#include "httprequestapi.h"

#include <QNetworkReply>
#include <QUrl>

HttpRequestApi::HttpRequestApi(QObject *parent)
    : QObject(parent)
{
    timer.setInterval(TimeoutMs);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &HttpRequestApi::onTimeout);
    connect(&manager, &QNetworkAccessManager::finished, this, &HttpRequestApi::serviceRequestFinished);
}

HttpRequestApi::~HttpRequestApi()
{
    // Replies still in flight must not reach a half-destroyed object.
    manager.disconnect();
    timer.disconnect();
}

void HttpRequestApi::setRawHeader(const QByteArray &name, const QByteArray &value)
{
    request.setRawHeader(name, value);
}

void HttpRequestApi::get(const QString &url, RequestCallback cb)
{
    callback = std::move(cb);
    request.setUrl(QUrl(url));
    manager.get(request);
    timer.start();
}

void HttpRequestApi::post(const QString &url, const QByteArray &body, RequestCallback cb)
{
    callback = std::move(cb);
    request.setUrl(QUrl(url));
    manager.post(request, body);
    timer.start();
}

void HttpRequestApi::setTimeoutInterval(int msec)
{
    timer.setInterval(msec);
}

void HttpRequestApi::serviceRequestFinished(QNetworkReply *reply)
{
    timer.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->readAll();
        if (callback)
            callback(true, body, QString(), status);
    } else if (callback) {
        callback(true, QByteArray(), reply->errorString(), status);
    }
    reply->deleteLater();
}

void HttpRequestApi::onTimeout()
{
    // The request itself is not aborted: a late reply still goes to whichever
    // callback is current when it arrives.
    if (callback)
        callback(true, QByteArray(), QStringLiteral("请求超时"), TimeoutStatus);
}
