#include "videoresourcehandler.h"

#include "browser/enginebootstrap.h"
#include "browser/mediafiledevice.h"
#include "update/datacenter.h"

#include <QMimeDatabase>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

VideoResourceHandler::VideoResourceHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{}

QString VideoResourceHandler::mediaPath(const QUrl &url)
{
    const QUrlQuery query(url);
    DataCenter *center = DataCenter::instance();
    if (url.host() == QLatin1String(EngineBootstrap::VeskHost))
        return center->veskVideoPath(query.queryItemValue(QStringLiteral("theme"), QUrl::FullyDecoded),
                                     query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    return center->gameVideoPath(query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded));
}

QByteArray VideoResourceHandler::mimeType(const QString &path)
{
    static const QMimeDatabase database;
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
}

namespace {
bool isDecimal(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

QByteArray headerValue(const QMap<QByteArray, QByteArray> &headers, const QByteArray &name)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return QByteArray();
}
} // namespace

bool VideoResourceHandler::rangeSatisfiable(const QByteArray &rangeHeader, qint64 size)
{
    const QByteArray value = rangeHeader.trimmed();
    const int equals = value.indexOf('=');
    if (equals < 0 || value.left(equals).trimmed().toLower() != "bytes")
        return true;
    const QByteArray spec = value.mid(equals + 1).trimmed();
    if (spec.contains(','))
        return true;
    const int dash = spec.indexOf('-');
    if (dash < 0)
        return true;
    const QByteArray first = spec.left(dash).trimmed();
    const QByteArray last = spec.mid(dash + 1).trimmed();
    if (first.isEmpty()) {
        // bytes=-N: the last N bytes; none when N is 0 or the media is empty.
        if (!isDecimal(last))
            return true;
        return last.toLongLong() > 0 && size > 0;
    }
    if (!isDecimal(first) || (!last.isEmpty() && (!isDecimal(last) || last.toLongLong() < first.toLongLong())))
        return true;
    return first.toLongLong() < size;
}

void VideoResourceHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString path = mediaPath(job->requestUrl());
    if (path.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *device = new MediaFileDevice(path);
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (!rangeSatisfiable(headerValue(job->requestHeaders(), "Range"), device->size())) {
        delete device;
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The engine reads the device until the job ends; it goes with the job.
    connect(job, &QObject::destroyed, device, &QObject::deleteLater);
    job->reply(mimeType(path), device);
}

#include "moc_videoresourcehandler.cpp"
