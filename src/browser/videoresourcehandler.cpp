/*
 * Serves the haloscape scheme. answer checks the requester with mayRead, maps the address to a
 * file with mediaPath, opens it through MediaFileDevice to learn the media size, and checks the
 * Range header with parseRange. requestStarted turns each error into a job failure. Otherwise it
 * opens a fresh device, seeks for suffix ranges, and hands the device to the engine, which serves
 * byte ranges from it. answer never touches the job.
 */
#include "videoresourcehandler.h"

#include "browser/enginebootstrap.h"
#include "browser/mediafiledevice.h"
#include "mine/minelibrary.h"
#include "update/datacenter.h"

#include <QMimeDatabase>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

VideoResourceHandler::VideoResourceHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

QString VideoResourceHandler::mediaPath(const QUrl &url)
{
    const QUrlQuery query(url);
    const QString host = url.host();
    // The page id follows the prefix: "page-7" gives id "7", and the decoded URL path names the
    // file within that page's folder.
    if (host.startsWith(QLatin1String(PageHostPrefix)))
        return MineLibrary::instance()->pageFilePath(host.mid(int(qstrlen(PageHostPrefix))),
                                                     url.path(QUrl::FullyDecoded));
    if (host == QLatin1String(MineHost))
        return MineLibrary::instance()->mediaPath(query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded));
    DataCenter *center = DataCenter::instance();
    // Any host other than the page, mine and VeskHost ones, unknown ones included, is looked up as
    // a game video by its id item.
    if (url.host() == QLatin1String(EngineBootstrap::VeskHost))
        return center->veskVideoPath(query.queryItemValue(QStringLiteral("theme"), QUrl::FullyDecoded),
                                     query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    return center->gameVideoPath(query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded));
}

QByteArray VideoResourceHandler::mimeType(const QString &path)
{
    // Built once. Matching by extension only means the file's content is never read.
    static const QMimeDatabase database;
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
}

namespace {
bool isDecimal(const QByteArray &text)
{
    // At most 18 digits keeps toLongLong within qint64, whose maximum has 19 digits.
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
        // Header names compare case-insensitively, and the first match wins.
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return QByteArray();
}
} // namespace

VideoResourceHandler::RangeRequest VideoResourceHandler::parseRange(const QByteArray &rangeHeader, qint64 size)
{
    RangeRequest request;
    const QByteArray value = rangeHeader.trimmed();
    const int equals = value.indexOf('=');
    // A unit other than bytes leaves satisfiable true, so the whole media is served.
    if (equals < 0 || value.left(equals).trimmed().toLower() != "bytes")
        return request;
    const QByteArray spec = value.mid(equals + 1).trimmed();
    // A list of several ranges is ignored rather than refused.
    if (spec.contains(','))
        return request;
    const int dash = spec.indexOf('-');
    if (dash < 0)
        return request;
    const QByteArray first = spec.left(dash).trimmed();
    const QByteArray last = spec.mid(dash + 1).trimmed();
    if (first.isEmpty()) {
        // bytes=-N: the last N bytes; none when N is 0 or the media is empty.
        if (!isDecimal(last))
            return request;
        // For size 1000, bytes=-300 gives suffixStart 700, and bytes=-5000 gives 0 through qMax.
        const qint64 length = last.toLongLong();
        request.satisfiable = length > 0 && size > 0;
        request.suffixStart = request.satisfiable ? qMax<qint64>(0, size - length) : -1;
        return request;
    }
    // "bytes=500-" and "bytes=500-999" pass on to the size check. "bytes=9-3" is malformed and
    // ignored.
    if (!isDecimal(first) || (!last.isEmpty() && (!isDecimal(last) || last.toLongLong() < first.toLongLong())))
        return request;
    // Only the start is checked against the size. For size 1000, "bytes=999-5000" is satisfiable
    // and "bytes=1000-" is not.
    request.satisfiable = first.toLongLong() < size;
    return request;
}

// The final host comparison makes each added page its own origin: page-3 cannot read page-4.
bool VideoResourceHandler::mayRead(const QUrl &target, const QUrl &initiator)
{
    // No initiator: the program loads the address itself.
    if (initiator.isEmpty())
        return true;
    // The player runs from the cache as a file:// page.
    if (initiator.scheme() == QLatin1String("file"))
        return true;
    // An added page: its own folder, as its own origin.
    return initiator.scheme() == QLatin1String(EngineBootstrap::SchemeName) &&
           initiator.host().startsWith(QLatin1String(PageHostPrefix)) && initiator.host() == target.host();
}

bool VideoResourceHandler::rangeSatisfiable(const QByteArray &rangeHeader, qint64 size)
{
    return parseRange(rangeHeader, size).satisfiable;
}

VideoResourceHandler::Answer VideoResourceHandler::answer(const QUrl &url, const QUrl &initiator,
                                                          const QByteArray &rangeHeader)
{
    Answer result;
    if (!mayRead(url, initiator)) {
        result.error = Answer::Error::Denied;
        return result;
    }
    result.path = mediaPath(url);
    if (result.path.isEmpty()) {
        result.error = Answer::Error::NotFound;
        return result;
    }
    // The user's own files are stored whole; the catalogue's hide two bytes.
    const bool own = url.host() == QLatin1String(MineHost) || url.host().startsWith(QLatin1String(PageHostPrefix));
    result.hiddenBytes = own ? 0 : MediaFileDevice::HiddenBytes;
    // Opened here only for its size. requestStarted opens a device of its own.
    MediaFileDevice device(result.path, nullptr, result.hiddenBytes);
    if (!device.open(QIODevice::ReadOnly)) {
        result.error = Answer::Error::NotFound;
        return result;
    }
    const RangeRequest range = parseRange(rangeHeader, device.size());
    if (!range.satisfiable) {
        result.error = Answer::Error::BadRange;
        return result;
    }
    // The engine seeks to the start of a first-last range itself, but serves
    // a suffix range (bytes=-N) from where the device stands.
    result.start = qMax<qint64>(range.suffixStart, 0);
    result.mimeType = mimeType(result.path);
    return result;
}

void VideoResourceHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const Answer found = answer(job->requestUrl(), job->initiator(), headerValue(job->requestHeaders(), "Range"));
    switch (found.error) {
    case Answer::Error::Denied:
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    case Answer::Error::NotFound:
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    case Answer::Error::BadRange:
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    case Answer::Error::None:
        break;
    }
    // The device has no parent; its life is tied to the job by the destroyed connection below.
    auto *device = new MediaFileDevice(found.path, nullptr, found.hiddenBytes);
    // The file can go between the answer and here.
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Only suffix ranges need this. For first-last ranges and whole replies the device stays at 0.
    if (found.start > 0)
        device->seek(found.start);
    // The engine reads the device until the job ends; it goes with the job.
    connect(job, &QObject::destroyed, device, &QObject::deleteLater);
    job->reply(found.mimeType, device);
}

#include "moc_videoresourcehandler.cpp"
