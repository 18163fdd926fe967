#include "downloadtask.h"

#include "crash/threadaltstack.h"
#include "errordefine.h"
#include "md5checkworker.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

int DownloadTask::s_stallInterval = DownloadTask::DefaultStallInterval;

namespace {
// Consecutive writes that finished within the second they started in, over
// all tasks; only touched on the GUI thread.
int g_fastWriteCount = 0;
constexpr int kFastWritesBeforeFullBuffer = 50;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}
} // namespace

DownloadTask::DownloadTask(QObject *parent)
    : QObject(parent)
    , m_headManager(new QNetworkAccessManager(this))
    , m_getManager(new QNetworkAccessManager(this))
{
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(s_stallInterval);
    connect(this, &DownloadTask::fileSize, this, &DownloadTask::onGetFileSize);
}

DownloadTask::~DownloadTask()
{
    stopReply(true);
    release();
}

void DownloadTask::setStallInterval(int msec)
{
    s_stallInterval = msec > 0 ? msec : DefaultStallInterval;
}

int DownloadTask::stallInterval()
{
    return s_stallInterval;
}

void DownloadTask::setTask(TaskModel *taskModel)
{
    m_model = std::make_unique<TaskModel>();
    *m_model = *taskModel;
    m_url = QUrl(m_model->url());
}

QString DownloadTask::partialPath() const
{
    return m_model->filePath() + QStringLiteral("_tmp");
}

qint64 DownloadTask::bytesOnDisk() const
{
    if (!m_model)
        return 0;
    if (m_done)
        return m_model->fileSize();
    if (!m_idle && m_file)
        return m_bytesAtStart + m_bytesWritten;
    return QFileInfo(partialPath()).size();
}

void DownloadTask::start(bool force)
{
    if (!m_model)
        return;
    if (!force && QFileInfo::exists(m_model->filePath())) {
        startChecksum(m_model->filePath(), &DownloadTask::onGetExistFileMD5);
        return;
    }
    if (!m_idle || m_done)
        return;
    m_idle = false;

    const QString savePath = m_model->savePath();
    // A task that failed before its request went out may be started again.
    if (!QDir(savePath).exists() && !QDir().mkpath(savePath)) {
        m_idle = true;
        reportError(ErrorDefine::SETUP_CREATE_FOLDER_ERROR, tr("创建目录失败"));
        return;
    }
    if (!m_file) {
        auto file = std::make_unique<QFile>(partialPath());
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            qDebug() << "cannot open" << file->fileName() << file->errorString();
            m_idle = true;
            reportError(ErrorDefine::DOWNLOAD_OPEN_FILE_ERROR, tr("文件打开失败"));
            return;
        }
        m_file = std::move(file);
    }

    QNetworkRequest request(m_url);
    // Redirections of the data request are not followed (only the size
    // request follows them), so the partial data always comes from m_url.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_bytesAtStart = m_file->size();
    m_bytesWritten = 0;
    if (m_bytesAtStart > 0)
        request.setRawHeader("Range", QStringLiteral("bytes=%1-").arg(m_bytesAtStart).toLatin1());

    m_getReply = m_getManager->get(request);
    m_getReply->setReadBufferSize(ReadBufferSize);
    m_stallTimer.setInterval(s_stallInterval);
    m_stallTimer.start();
    connect(m_getReply, &QNetworkReply::finished, this, &DownloadTask::onDownloadFinished);
    connect(m_getReply, &QNetworkReply::readyRead, this, &DownloadTask::onDownloadReadyRead);
    connect(m_getReply, &QNetworkReply::downloadProgress, this, &DownloadTask::onNetworkReplyProgress);
    connect(&m_stallTimer, &QTimer::timeout, this, &DownloadTask::onTimeOut, Qt::UniqueConnection);
}

void DownloadTask::stopReply(bool abort)
{
    m_idle = true;
    // What was received is on disk while the task rests, so its size (the
    // resume offset and the group progress) is the real one.
    if (m_file)
        m_file->flush();
    disconnect(&m_stallTimer, &QTimer::timeout, this, &DownloadTask::onTimeOut);
    m_stallTimer.stop();
    if (!m_getReply)
        return;
    QNetworkReply *reply = m_getReply;
    m_getReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    // A reply that already carries an error (an HTTP failure status) is
    // torn down by its deletion; aborting it would raise a second error.
    if (abort && reply->isRunning() && reply->error() == QNetworkReply::NoError) {
        reply->abort();
        reply->close();
    }
    reply->deleteLater();
}

void DownloadTask::release()
{
    if (m_md5Thread) {
        m_md5Thread->quit();
        m_md5Thread->wait();
        delete m_md5Thread;
        m_md5Thread = nullptr;
    }
    if (m_headReply) {
        QNetworkReply *reply = m_headReply;
        m_headReply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->close();
        reply->deleteLater();
    }
    closeFile();
    m_model.reset();
}

void DownloadTask::closeFile()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

void DownloadTask::reportError(int code, const QString &msg)
{
    m_model->setFinished();
    closeFile();
    emit error(code, msg, m_model.get());
}

void DownloadTask::onDownloadReadyRead()
{
    QNetworkReply *reply = m_getReply;
    if (!reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200 || status == 206)
        appendData();
    else
        handleStatus(status);
}

void DownloadTask::appendData()
{
    QNetworkReply *reply = m_getReply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200 && m_bytesAtStart > 0 && m_bytesWritten == 0) {
        // The server ignored the Range and sends the whole file: start the
        // partial file again instead of appending the file to its own head.
        qDebug() << "Range ignored, restarting" << m_file->fileName();
        if (!m_file->flush() || !m_file->resize(0)) {
            reportError(ErrorDefine::DOWNLOAD_WRITE_BUFFER_ERROR, tr("写入文件缓存失败"));
            stopReply(true);
            return;
        }
        m_bytesAtStart = 0;
    }
    const qint64 contentLength = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (contentLength > 0)
        m_model->setFileSize(contentLength + m_bytesAtStart);

    const QByteArray chunk = reply->readAll();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const bool written = m_file->write(chunk) == chunk.size();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // A write that spans a second boundary means the disk is the bottleneck:
    // read in small pieces so the network waits instead of memory growing.
    if (after != before) {
        g_fastWriteCount = 0;
        reply->setReadBufferSize(SlowReadBufferSize);
    } else if (++g_fastWriteCount > kFastWritesBeforeFullBuffer) {
        reply->setReadBufferSize(ReadBufferSize);
    }
    if (!written) {
        qDebug() << "write failed" << m_file->fileName() << m_file->errorString();
        reportError(ErrorDefine::DOWNLOAD_WRITE_BUFFER_ERROR, tr("写入文件缓存失败"));
        stopReply(true);
        return;
    }
    m_bytesWritten += chunk.size();
    emit readyRead(chunk, m_model.get());
}

// Any answer but 200/206 to the data request, whether it came with a body
// (readyRead) or without one (finished).
void DownloadTask::handleStatus(int status)
{
    if (status == 416) {
        m_stallTimer.stop();
        if (!m_idle) {
            stopReply(false);
            requestFileSize();
        }
        return;
    }
    QString message;
    if (status >= 400 && m_getReply)
        message = m_getReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    reportError(status, message);
    stopReply(true);
}

void DownloadTask::requestFileSize()
{
    qDebug() << "Getting the file size...";
    if (m_headReply) {
        disconnect(m_headReply, nullptr, this, nullptr);
        m_headReply->deleteLater();
    }
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_headReply = m_headManager->head(request);
    connect(m_headReply, &QNetworkReply::finished, this, &DownloadTask::onHeaderReponse);
}

void DownloadTask::onHeaderReponse()
{
    QNetworkReply *reply = m_headReply;
    if (!reply)
        return;
    m_headReply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString failure = tr("网络资源获取失败(%1)").arg(status);

    if (status == 200 || status == 206) {
        const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        qDebug() << "The file size is: " << size;
        m_model->setFileSize(size);
        emit fileSize(0, QString(), m_model.get());
        return;
    }
    if (isRedirect(status)) {
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        qDebug() << "redirectionTarget:" << target;
        // Bounded, so a redirection loop ends with an error.
        if (target.canConvert<QUrl>() && target.toUrl().isValid() && m_redirects < MaxRedirects) {
            const QUrl next = m_url.resolved(target.toUrl());
            // What came over https never continues in the clear.
            if (m_url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")) {
                qWarning().noquote() << "refusing a redirection from" << m_url.toDisplayString() << "to"
                                     << next.toDisplayString();
            } else {
                ++m_redirects;
                m_url = next;
                requestFileSize();
                return;
            }
        }
    } else if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "size request failed:" << reply->errorString();
    }
    emit fileSize(ErrorDefine::DOWNLOAD_NETWORK_GETHEADER_ERROR, failure, m_model.get());
}

void DownloadTask::onGetFileSize()
{
    if (m_model->fileSize() > 0 && m_model->fileSize() == m_bytesAtStart) {
        // The partial file is already complete.
        emit downloadFinish(m_model.get());
        verifyPartialFile();
        return;
    }
    reportError(ErrorDefine::DOWNLOAD_NETWORK_ERROR, tr("网络错误"));
}

void DownloadTask::onNetworkReplyProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (m_stallTimer.isActive())
        m_stallTimer.start();
    emit progress(bytesReceived, bytesTotal + m_bytesAtStart, m_model.get());
}

void DownloadTask::onTimeOut()
{
    retryOrReport(QNetworkReply::TimeoutError, tr("请求超时"));
}

// Stalls and network errors share one attempt counter over the task's life:
// four restarts, resuming from what is on disk; the fifth failure is
// reported.
void DownloadTask::retryOrReport(int code, const QString &msg)
{
    if (m_attempt < MaxAttempts) {
        ++m_attempt;
        stopReply(true);
        start(false);
        return;
    }
    reportError(code, msg);
    stopReply(true);
}

void DownloadTask::onDownloadFinished()
{
    m_stallTimer.stop();
    QNetworkReply *reply = m_getReply;
    if (m_idle || !reply)
        return;

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.toInt();
    if (statusAttribute.isValid() && status != 200 && status != 206) {
        // An HTTP answer without a body that readyRead never saw.
        handleStatus(status);
        return;
    }
    m_idle = true;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << QStringLiteral("Download failed:\n%1.").arg(reply->errorString())
                           << " time:" << QDateTime::currentDateTime().toString(Qt::ISODate);
        retryOrReport(reply->error(), tr("网络状况异常"));
        return;
    }
    // Bytes still waiting in the reply (the last readyRead may have been
    // cut short by the read buffer).
    if (reply->bytesAvailable() > 0) {
        m_idle = false;
        appendData();
        if (!m_file)
            return;
        m_idle = true;
    }
    // A connection closed early can still end without an error; an answer
    // shorter than it announced is a broken transfer, not a finished file.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > 0 && m_bytesWritten < announced) {
        qDebug().noquote() << QStringLiteral("Download failed:\n%1.")
                                  .arg(
                                      QStringLiteral("short answer: %1 of %2 bytes").arg(m_bytesWritten).arg(announced))
                           << " time:" << QDateTime::currentDateTime().toString(Qt::ISODate);
        retryOrReport(QNetworkReply::RemoteHostClosedError, tr("网络状况异常"));
        return;
    }
    stopReply(true);
    if (!m_file || !m_file->flush()) {
        // Nothing may be delivered from a file whose tail never reached disk.
        reportError(ErrorDefine::DOWNLOAD_FLUSH_ERROR, tr("写文件失败"));
        return;
    }
    emit downloadFinish(m_model.get());
    verifyPartialFile();
}

void DownloadTask::verifyPartialFile()
{
    if (m_model->md5().isEmpty()) {
        emit checkMD5Finish(m_model.get());
        deliver();
        return;
    }
    startChecksum(partialPath(), &DownloadTask::onGetFileMD5);
}

void DownloadTask::startChecksum(const QString &path, void (DownloadTask::*resultSlot)(QString))
{
    if (!m_md5Thread)
        m_md5Thread = new WorkerThread;
    if (m_md5Thread->isRunning()) {
        // A check is already under way; its result will come.
        return;
    }
    auto *worker = new MD5CheckWorker(path);
    worker->moveToThread(m_md5Thread);
    connect(m_md5Thread, &QThread::started, worker, &MD5CheckWorker::onGetMD5);
    connect(worker, &MD5CheckWorker::md5Checkfinished, this, resultSlot);
    connect(worker, &MD5CheckWorker::md5Checkfinished, m_md5Thread, &QThread::quit);
    connect(m_md5Thread, &QThread::finished, worker, &QObject::deleteLater);
    m_md5Thread->start(QThread::InheritPriority);
}

void DownloadTask::onGetFileMD5(QString md5String)
{
    if (!m_model)
        return;
    // Only a file with an expected digest is hashed, so an empty result is
    // a file that could not be read: nothing is known about its content.
    if (md5String.isEmpty()) {
        qWarning().noquote() << "cannot read" << partialPath() << "to check its MD5; not delivered";
        reportError(ErrorDefine::MD5_EXCEPTION_ERROR, tr("文件校验错误"));
        return;
    }
    if (md5String.toLower() == m_model->md5().toLower()) {
        emit checkMD5Finish(m_model.get());
        deliver();
        return;
    }
    // A corrupt partial file must not be resumed: the next start begins anew.
    closeFile();
    QFile::remove(partialPath());
    reportError(ErrorDefine::DOWNLOAD_MD5_ERROR, tr("文件校验错误"));
}

void DownloadTask::onGetExistFileMD5(QString md5String)
{
    if (!m_model)
        return;
    if (!md5String.isEmpty() && md5String.toLower() == m_model->md5().toLower()) {
        m_model->setFinished();
        m_done = true;
        emit finish(m_model.get());
        return;
    }
    start(true);
}

void DownloadTask::deliver()
{
    const QString target = m_model->filePath();
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        reportError(ErrorDefine::SETUP_DELETE_OLD_GAME_ERROR, tr("删除旧文件失败"));
        return;
    }
    const bool renamed = m_file ? m_file->rename(target) : QFile::rename(partialPath(), target);
    closeFile();
    if (!renamed) {
        qDebug() << "cannot rename" << partialPath() << "to" << target;
        reportError(ErrorDefine::DOWNLOAD_FLUSH_ERROR, tr("写文件失败"));
        return;
    }
    m_model->setFinished();
    m_done = true;
    emit finish(m_model.get());
}
