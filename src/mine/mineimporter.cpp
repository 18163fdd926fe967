/*
 * Runs additions one at a time from a queue. startNext classifies the source, names and announces
 * it; videos, pictures and addresses then go to the inspector, while page folders go straight to
 * copying. The copy runs in a MineCopyWorker on its own thread into a folder under the library
 * root named with PartialPrefix, and pages are afterwards rendered from that copy for their cover.
 * complete writes the cover and description and renames the folder into place, while fail removes
 * it; both end the job, emit finished and start the next. m_generation lets each asynchronous
 * answer check that its job is still the current one.
 */
#include "mineimporter.h"

#include "mine/minecopyworker.h"
#include "mine/minelibrary.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QThread>
#include <QUrl>

namespace {
// The start page a page folder must have.
const QString StartPage = QStringLiteral("index.html");

bool isLoopbackHost(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

MineImporter::MineImporter(MineInspector *inspector, QObject *parent)
    : QObject(parent)
    , m_inspector(inspector)
{
}

// Cancels a running copy and waits for its thread, so the worker stops writing into the part
// folder before that folder is removed.
MineImporter::~MineImporter()
{
    if (m_worker)
        m_worker->cancel();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    if (!m_current.partFolder.isEmpty())
        QDir(m_current.partFolder).removeRecursively();
}

bool MineImporter::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

// The text is first read as a strict URL, and only a scheme longer than one letter marks it as
// one. A path like C:/x.mp4, whose drive letter parses as a one-letter scheme, is therefore still
// treated as a path. file URLs become local paths, and any scheme other than http or https is
// Unsupported.
MineImporter::Error MineImporter::classify(const QString &pathOrAddress, MineWallpaper::Kind *kind, QString *normalized)
{
    const QString text = pathOrAddress.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    QString path = text;
    if (url.isValid() && url.scheme().size() > 1) {
        if (url.isLocalFile()) {
            path = url.toLocalFile();
        } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            if (!isAllowedAddress(url))
                return Error::InsecureAddress;
            *kind = MineWallpaper::Kind::Address;
            *normalized = url.toString(QUrl::FullyEncoded);
            return Error::None;
        } else {
            return Error::Unsupported;
        }
    }
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Error::Missing;
    *normalized = info.absoluteFilePath();
    // A folder counts as a page only if index.html is a file directly inside it; *normalized is
    // already set at this point, even when this test fails.
    if (info.isDir()) {
        if (!QFileInfo(info.absoluteFilePath() + QLatin1Char('/') + StartPage).isFile())
            return Error::NoStartPage;
        *kind = MineWallpaper::Kind::Page;
        return Error::None;
    }
    if (!info.isFile())
        return Error::Unsupported;
    // QMimeDatabase judges the type from the name and content. HTML files become pages, and video
    // and image types are accepted by their prefix alone, which leaves playability to the
    // inspector.
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(info);
    if (type.inherits(QStringLiteral("text/html")))
        *kind = MineWallpaper::Kind::Page;
    else if (type.name().startsWith(QLatin1String("video/")))
        *kind = MineWallpaper::Kind::Video;
    else if (type.name().startsWith(QLatin1String("image/")))
        *kind = MineWallpaper::Kind::Picture;
    else
        return Error::Unsupported;
    return Error::None;
}

// Every Error value has a case; the return after the switch is reached only for a value outside
// the enum.
QString MineImporter::errorText(Error error)
{
    switch (error) {
    case Error::None:
        return QString();
    case Error::Missing:
        return tr("找不到这个文件或文件夹。");
    case Error::Unsupported:
        return tr("不支持这种文件。可以添加视频（MP4、WebM、MKV、MOV）、图片（PNG、JPG、WebP、GIF）、"
                  "含 index.html 的网页文件夹或网页文件，以及 https 网址。");
    case Error::NotPlayable:
        return tr("无法播放这个视频：它的编码不受支持。请使用 H.264、VP8、VP9 或 AV1 编码的视频。");
    case Error::NoStartPage:
        return tr("这个文件夹里没有 index.html，不能作为网页壁纸。");
    case Error::InsecureAddress:
        return tr("只能添加 https 开头的网址。");
    case Error::DiskFull:
        return tr("缓存所在的磁盘空间不足，无法复制。请腾出空间，或在设置中更改存储位置。");
    case Error::SourceChanged:
        return tr("文件在复制过程中被删除或改动，未能添加。");
    case Error::WriteFailed:
        return tr("无法写入缓存文件夹。");
    case Error::Cancelled:
        return tr("已取消添加。");
    }
    return QString();
}

// Tickets start at 1 and grow with each call, so a ticket of 0 in m_current means no job is
// running. busyChanged(true) fires only when going from idle to busy. startNext is queued rather
// than called, so add returns the ticket before started or finished can be emitted for it.
int MineImporter::add(const QString &pathOrAddress)
{
    Job job;
    job.ticket = m_nextTicket++;
    job.source = pathOrAddress;
    const bool wasBusy = isBusy();
    m_queue.enqueue(job);
    if (!wasBusy)
        emit busyChanged(true);
    if (m_current.ticket == 0)
        QMetaObject::invokeMethod(this, &MineImporter::startNext, Qt::QueuedConnection);
    return job.ticket;
}

// While a worker runs, the cancel is only requested, and onCopyFinished reports it later. During
// inspection there is no worker, so the job fails at once, and the inspector's later answer is
// dropped by the generation check.
void MineImporter::cancelCurrent()
{
    if (m_current.ticket == 0)
        return;
    if (m_worker) {
        // The copy ends at its next piece and reports Cancelled.
        m_worker->cancel();
        return;
    }
    fail(Error::Cancelled);
}

// Bumping m_generation makes any callback still pending from an earlier job ignored. The wallpaper
// gets a fresh id even when classification fails, so that fail has an id to clear from the pending
// entries.
void MineImporter::startNext()
{
    if (m_current.ticket != 0 || m_queue.isEmpty())
        return;
    m_current = m_queue.dequeue();
    ++m_generation;

    MineWallpaper::Kind kind = MineWallpaper::Kind::Video;
    QString normalized;
    const Error error = classify(m_current.source, &kind, &normalized);
    MineWallpaper &wallpaper = m_current.wallpaper;
    wallpaper.id = MineLibrary::newId();
    wallpaper.kind = kind;
    // A failed classification is still announced with started, under the raw text, so started
    // always comes before finished for each ticket.
    if (error != Error::None) {
        m_current.shownName = m_current.source;
        emit started(m_current.ticket, m_current.source);
        fail(error, m_current.source);
        return;
    }
    m_current.source = normalized;
    if (kind == MineWallpaper::Kind::Address) {
        const QUrl url(normalized);
        wallpaper.entry = normalized;
        wallpaper.name = url.host();
    } else {
        const QFileInfo info(normalized);
        // A file is named without its last extension, so Sea.Waves.mp4 becomes Sea.Waves; a name
        // such as .mp4 leaves nothing, and the full file name is used instead.
        wallpaper.name = info.isDir() ? info.fileName() : info.completeBaseName();
        if (wallpaper.name.isEmpty())
            wallpaper.name = info.fileName();
        // entry is what the library later serves: the start page for a folder, the file name for a
        // file, or the full address for an Address.
        wallpaper.entry = info.isDir() ? StartPage : info.fileName();
    }
    m_current.shownName = wallpaper.name;
    emit started(m_current.ticket, wallpaper.name);
    qInfo().noquote() << "adding own wallpaper" << wallpaper.id << MineWallpaper::kindName(kind) << m_current.source;

    // Pages skip the first inspection because they are rendered from their copy, in
    // renderPageCover.
    switch (kind) {
    case MineWallpaper::Kind::Video:
    case MineWallpaper::Kind::Picture:
    case MineWallpaper::Kind::Address:
        inspectSource();
        break;
    case MineWallpaper::Kind::Page:
        copy();
        break;
    }
}

// The generation captured now must still match when the inspector calls back; otherwise the job
// has ended or been cancelled and the result is dropped. An address always completes without a
// copy, while a video or picture is copied only if the inspector reports ok.
void MineImporter::inspectSource()
{
    const quint64 generation = m_generation;
    const MineWallpaper::Kind kind = m_current.wallpaper.kind;
    const QUrl url =
        kind == MineWallpaper::Kind::Address ? QUrl(m_current.source) : QUrl::fromLocalFile(m_current.source);
    m_inspector->inspect(url, kind, [this, generation, kind](const MineInspector::Result &result) {
        if (generation != m_generation)
            return;
        m_current.inspection = result;
        m_current.wallpaper.hasAudio = result.hasAudio;
        if (kind == MineWallpaper::Kind::Address) {
            // An address that does not load now (offline, say) may well
            // later: it is added with the plain cover.
            complete();
            return;
        }
        if (!result.ok) {
            fail(kind == MineWallpaper::Kind::Video ? Error::NotPlayable : Error::Unsupported, m_current.source);
            return;
        }
        copy();
    });
}

// The worker copies into the files subfolder of a part folder named PartialPrefix plus the id, so
// an unfinished copy is never mistaken for a listed wallpaper. The worker has no parent and is
// deleted when its thread finishes; m_worker is a QPointer, so it reads null after that.
void MineImporter::copy()
{
    MineLibrary *library = MineLibrary::instance();
    m_current.partFolder =
        library->rootPath() + QLatin1Char('/') + QLatin1String(MineLibrary::PartialPrefix) + m_current.wallpaper.id;
    const QString files = m_current.partFolder + QLatin1Char('/') + QLatin1String(MineLibrary::FilesName);

    m_thread = new QThread(this);
    auto *worker = new MineCopyWorker(m_current.source, files);
    worker->moveToThread(m_thread);
    m_worker = worker;
    connect(m_thread, &QThread::started, worker, &MineCopyWorker::run);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &MineCopyWorker::progress, this, &MineImporter::progress);
    connect(worker, &MineCopyWorker::finished, this, &MineImporter::onCopyFinished);
    m_thread->start();
}

// The thread is stopped and waited for before anything else, which also lets the worker be
// deleted. On any failure the worker has already removed its target folder. After a success, the
// size is taken from the copy itself by scanning it again.
void MineImporter::onCopyFinished(int result, const QString &detail)
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        m_thread->deleteLater();
        m_thread = nullptr;
    }
    switch (MineCopyWorker::Result(result)) {
    case MineCopyWorker::Result::Done:
        break;
    case MineCopyWorker::Result::SourceChanged:
        fail(Error::SourceChanged, detail);
        return;
    case MineCopyWorker::Result::DiskFull:
        fail(Error::DiskFull, detail);
        return;
    case MineCopyWorker::Result::WriteFailed:
        fail(Error::WriteFailed, detail);
        return;
    case MineCopyWorker::Result::Cancelled:
        fail(Error::Cancelled, detail);
        return;
    }
    QStringList files;
    m_current.wallpaper.size =
        MineCopyWorker::scan(m_current.partFolder + QLatin1Char('/') + QLatin1String(MineLibrary::FilesName), &files);
    if (m_current.wallpaper.kind == MineWallpaper::Kind::Page)
        renderPageCover();
    else
        complete();
}

void MineImporter::renderPageCover()
{
    // The page is rendered from its copy, through the scheme, as it will
    // play: it has to answer for the copy already.
    MineLibrary *library = MineLibrary::instance();
    // setPending makes lookup answer for this id with the part folder, so the scheme can serve the
    // copy before the wallpaper is listed; clearPending undoes it once the render answers.
    library->setPending(m_current.wallpaper, m_current.partFolder);
    const quint64 generation = m_generation;
    QUrl url;
    url.setScheme(QStringLiteral("haloscape"));
    url.setHost(QStringLiteral("page-") + m_current.wallpaper.id);
    url.setPath(QLatin1Char('/') + m_current.wallpaper.entry);
    m_inspector->inspect(url, MineWallpaper::Kind::Page, [this, generation](const MineInspector::Result &result) {
        if (generation != m_generation)
            return;
        MineLibrary::instance()->clearPending(m_current.wallpaper.id);
        m_current.inspection = result;
        complete();
    });
}

void MineImporter::complete()
{
    MineLibrary *library = MineLibrary::instance();
    MineWallpaper &wallpaper = m_current.wallpaper;
    // An address is never copied and has no part folder yet, so one is made here to hold its cover
    // and description.
    if (m_current.partFolder.isEmpty())
        m_current.partFolder =
            library->rootPath() + QLatin1Char('/') + QLatin1String(MineLibrary::PartialPrefix) + wallpaper.id;
    if (!QDir().mkpath(m_current.partFolder)) {
        fail(Error::WriteFailed, m_current.partFolder);
        return;
    }
    wallpaper.added = QDateTime::currentDateTimeUtc();
    if (!m_current.inspection.cover.isNull()) {
        // The cover is scaled to cover 480 by 270 and may exceed it, keeping its aspect ratio: a
        // 1000 by 1000 image becomes 480 by 480.
        const QImage cover = m_current.inspection.cover.scaled(QSize(480, 270), Qt::KeepAspectRatioByExpanding,
                                                               Qt::SmoothTransformation);
        // A cover that cannot be written is only logged; the wallpaper is still added without it.
        if (!cover.save(m_current.partFolder + QLatin1Char('/') + QLatin1String(MineLibrary::CoverName), "PNG"))
            qWarning().noquote() << "own wallpaper cover not written for" << wallpaper.id;
    }
    // The description last: a folder without it is never listed.
    QSaveFile description(m_current.partFolder + QLatin1Char('/') + QLatin1String(MineLibrary::DescriptionName));
    // QSaveFile writes to a temporary file and replaces the target only on commit; every failure
    // here is reported as DiskFull.
    if (!description.open(QIODevice::WriteOnly) || description.write(QJsonDocument(wallpaper.toJson()).toJson()) < 0 ||
        !description.commit()) {
        fail(Error::DiskFull, description.fileName());
        return;
    }
    // The rename moves the folder to its id's path in one step. partFolder is cleared only after
    // the rename succeeds, so when it fails, fail still removes the part folder.
    if (!QDir().rename(m_current.partFolder, library->folderPath(wallpaper.id))) {
        fail(Error::WriteFailed, library->folderPath(wallpaper.id));
        return;
    }
    m_current.partFolder.clear();
    library->insert(wallpaper);
    qInfo().noquote() << "own wallpaper added:" << wallpaper.id << wallpaper.name;
    // Ticket and id are copied out because endJob resets m_current. startNext runs before the busy
    // test, so a queued job keeps the importer busy and busyChanged(false) is not emitted.
    const int ticket = m_current.ticket;
    const QString id = wallpaper.id;
    endJob();
    emit finished(ticket, id, int(Error::None), QString());
    startNext();
    if (!isBusy())
        emit busyChanged(false);
}

// The common end of every failed job: it drops any pending entry and the part folder, reports with
// an empty id, then moves on to the next job as complete does.
void MineImporter::fail(Error error, const QString &detail)
{
    MineLibrary::instance()->clearPending(m_current.wallpaper.id);
    if (!m_current.partFolder.isEmpty())
        QDir(m_current.partFolder).removeRecursively();
    qWarning().noquote() << "own wallpaper not added:" << m_current.source << QVariant::fromValue(error).toString()
                         << detail;
    const int ticket = m_current.ticket;
    endJob();
    emit finished(ticket, QString(), int(error), detail);
    startNext();
    if (!isBusy())
        emit busyChanged(false);
}

// Resetting m_current puts its ticket back to 0, and the worker pointer is dropped. The generation
// bump discards any answers still on their way for this job.
void MineImporter::endJob()
{
    m_current = Job();
    m_worker = nullptr;
    ++m_generation;
}
