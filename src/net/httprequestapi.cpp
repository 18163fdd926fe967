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
    abandonCurrent();
    callback = std::move(cb);
    request.setUrl(QUrl(url));
    current = manager.get(request);
    timer.start();
}

void HttpRequestApi::post(const QString &url, const QByteArray &body, RequestCallback cb)
{
    abandonCurrent();
    callback = std::move(cb);
    request.setUrl(QUrl(url));
    current = manager.post(request, body);
    timer.start();
}

void HttpRequestApi::abandonCurrent()
{
    // Its outcome would otherwise reach the callback of a later request, and
    // a server that never answers would keep its connection for good.
    QNetworkReply *reply = current;
    current = nullptr;
    if (reply)
        reply->abort();
}

void HttpRequestApi::setTimeoutInterval(int msec)
{
    timer.setInterval(msec);
}

void HttpRequestApi::serviceRequestFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != current)
        return;
    current = nullptr;
    timer.stop();
    if (!callback)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The callback runs from a copy: it may well send the next request
    // (a retry), which replaces `callback` while it is still running.
    const RequestCallback deliver = callback;
    if (reply->error() == QNetworkReply::NoError)
        deliver(true, reply->readAll(), QString(), status);
    else
        deliver(true, QByteArray(), reply->errorString(), status);
}

void HttpRequestApi::onTimeout()
{
    abandonCurrent();
    if (!callback)
        return;
    const RequestCallback deliver = callback;
    deliver(true, QByteArray(), QStringLiteral("请求超时"), TimeoutStatus);
}
