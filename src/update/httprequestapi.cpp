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
    reply->deleteLater();
    if (!callback)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The callback runs from a copy: it may well send the next request
    // (a retry), which replaces `callback` while it is still running.
    const RequestCallback current = callback;
    if (reply->error() == QNetworkReply::NoError)
        current(true, reply->readAll(), QString(), status);
    else
        current(true, QByteArray(), reply->errorString(), status);
}

void HttpRequestApi::onTimeout()
{
    // The request itself is not aborted: a late reply still goes to whichever
    // callback is current when it arrives.
    if (!callback)
        return;
    const RequestCallback current = callback;
    current(true, QByteArray(), QStringLiteral("请求超时"), TimeoutStatus);
}
