/*
 * Drives DownloadTask and DownloadManager against a local ContentServer. The server serves
 * pseudo-random files from a per-test temporary root and logs every request for later inspection.
 * Most tests serve a file, often seed a "_tmp" partial file in the save folder, start a task and
 * wait until finish or error fires. They then check the recorded signals, the files on disk and
 * the Range headers the server saw. Query parameters and setFault make the server stall, truncate,
 * redirect, delay, throttle or answer with a chosen status. init makes fresh folders and a fresh
 * server and resets the stall interval; cleanup restores the interval and stops the server.
 */
#include "contentserver.h"
#include "download/downloadmanager.h"
#include "download/downloadtask.h"
#include "download/errordefine.h"
#include "download/taskmodel.h"
#include "fixturefiles.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// One minute is the upper bound on each wait for a task or group to end.
constexpr int EndTimeoutMs = 60000;

// The task's own signals, recorded.
struct TaskSpies
{
    explicit TaskSpies(DownloadTask *task)
        : finish(task, &DownloadTask::finish)
        , error(task, &DownloadTask::error)
        , downloadFinish(task, &DownloadTask::downloadFinish)
        , checkMD5Finish(task, &DownloadTask::checkMD5Finish)
        , readyRead(task, &DownloadTask::readyRead)
    {
    }
    // A task has ended once either finish or error has fired. The error helpers read the first
    // error's first two arguments and give 0 or an empty string when none fired.
    bool ended() const { return finish.size() + error.size() > 0; }
    int errorCode() const { return error.isEmpty() ? 0 : error.first().at(0).toInt(); }
    QString errorMessage() const { return error.isEmpty() ? QString() : error.first().at(1).toString(); }

    QSignalSpy finish;
    QSignalSpy error;
    QSignalSpy downloadFinish;
    QSignalSpy checkMD5Finish;
    QSignalSpy readyRead;
};

} // namespace

class DownloadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadsAndVerifies_data();
    void downloadsAndVerifies();
    void resumesFromPartialFile();
    void deliversCompletePartialFileAfter416();
    void reportsSizeMismatchAfter416_data();
    void reportsSizeMismatchAfter416();
    void restartsWhenServerIgnoresRange_data();
    void restartsWhenServerIgnoresRange();
    void deletesPartialFileOnMd5Mismatch();
    void unreadablePartialFileIsNotDelivered();
    void retriesStallsThenReportsTimeout();
    void retriesNetworkErrorsFourTimes_data();
    void retriesNetworkErrorsFourTimes();
    void reportsHttpStatusAtOnce_data();
    void reportsHttpStatusAtOnce();
    void checksExistingFile_data();
    void checksExistingFile();
    void followsRedirectsOfSizeRequest_data();
    void followsRedirectsOfSizeRequest();
    void neverRedirectedFromHttpsToHttp_data();
    void neverRedirectedFromHttpsToHttp();
    void reportsWriteFailures_data();
    void reportsWriteFailures();

    void skipsDuplicateModels();
    void finishesGroupWithOneFailure_data();
    void finishesGroupWithOneFailure();
    void measuresGroupProgressOnDisk();
    void pausesAndResumesGroup();

private:
    // Each model is a new TaskModel parented to the test object. It points at the server URL for
    // path and saves into the temporary save folder unless saveDir is given.
    TaskModel *model(const QString &path, const QString &md5 = QString(), const QString &saveDir = QString());
    // Writes size pseudo-random bytes from seed under the server root; tests use the returned
    // string as the file's MD5. The same size and seed always give the same bytes.
    QString serve(const QString &name, qint64 size, quint64 seed = 7);
    // Picks from the server's log the requests with exactly this method and path; the path
    // excludes the query string, as tests match "/whole.bin" for "/whole.bin?ignore_range=1".
    QJsonArray requestsOf(const QString &method, const QString &path);

    TestEnv m_env;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QTemporaryDir> m_save;
    std::unique_ptr<ContentServer> m_server;
};

void DownloadTest::initTestCase()
{
    ErrorDefine::registerMetaType();
}

void DownloadTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_save = std::make_unique<QTemporaryDir>();
    // A new server per test gives each test an empty request log, no faults and its own served
    // folder.
    m_server = std::make_unique<ContentServer>(m_root->path());
    QVERIFY(m_server->isRunning());
    // The stall interval is static and some tests shorten it, so it is reset before and after each
    // test to keep one test's value out of the next.
    DownloadTask::setStallInterval(DownloadTask::DefaultStallInterval);
}

void DownloadTest::cleanup()
{
    DownloadTask::setStallInterval(DownloadTask::DefaultStallInterval);
    m_server.reset();
}

TaskModel *DownloadTest::model(const QString &path, const QString &md5, const QString &saveDir)
{
    auto *taskModel = new TaskModel(this);
    taskModel->setTaskInfo(m_server->url(path), saveDir.isEmpty() ? m_save->path() : saveDir, md5, 0);
    return taskModel;
}

QString DownloadTest::serve(const QString &name, qint64 size, quint64 seed)
{
    return writeRandomFile(m_root->filePath(name), size, seed);
}

QJsonArray DownloadTest::requestsOf(const QString &method, const QString &path)
{
    QJsonArray matching;
    for (const QJsonValue &request : m_server->requests()) {
        const QJsonObject object = request.toObject();
        if (object.value(QStringLiteral("method")).toString() == method &&
            object.value(QStringLiteral("path")).toString() == path)
            matching.append(object);
    }
    return matching;
}

static QString rangeOf(const QJsonValue &request)
{
    // HTTP header names are case-insensitive, so the Range header is matched in any case; an
    // absent header gives an empty string.
    const QJsonObject headers = request.toObject().value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(QLatin1String("Range"), Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

void DownloadTest::downloadsAndVerifies_data()
{
    QTest::addColumn<bool>("withMd5");
    QTest::addColumn<bool>("upperCaseMd5");
    QTest::newRow("verified") << true << false;
    QTest::newRow("verified, digest in capitals") << true << true;
    QTest::newRow("no digest given") << false << false;
}

void DownloadTest::downloadsAndVerifies()
{
    QFETCH(bool, withMd5);
    QFETCH(bool, upperCaseMd5);
    const QString md5 = serve(QStringLiteral("pkg.7z"), 300000);
    // The capitals row checks that the expected digest is compared without regard to case.
    TaskModel *taskModel = model(QStringLiteral("/pkg.7z"), withMd5 ? (upperCaseMd5 ? md5.toUpper() : md5) : QString());
    DownloadTask task;
    task.setTask(taskModel);
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.error.size(), 0);
    QCOMPARE(spies.downloadFinish.size(), 1);
    QCOMPARE(spies.checkMD5Finish.size(), 1);
    QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("pkg.7z"))), md5);
    QVERIFY(!QFile::exists(m_save->filePath(QStringLiteral("pkg.7z_tmp"))));
    // finish carries a TaskModel pointer, which must be the task's own model.
    auto *finished = spies.finish.first().at(0).value<TaskModel *>();
    QCOMPARE(finished, task.taskModel());
    QVERIFY(finished->isFinished());
    QCOMPARE(finished->fileSize(), qint64(300000));
    // The caller's model is not the one the task works on.
    QVERIFY(!taskModel->isFinished());
    const QJsonArray gets = requestsOf(QStringLiteral("GET"), QStringLiteral("/pkg.7z"));
    QCOMPARE(gets.size(), 1);
    // A fresh download with no partial file sends no Range header.
    QCOMPARE(rangeOf(gets.first()), QString());
}

void DownloadTest::resumesFromPartialFile()
{
    const qint64 size = 200000;
    // 70001 bytes are kept, so the single GET must ask for "bytes=70001-", and the readyRead
    // chunks must add up to 200000 - 70001 = 129999 bytes.
    const qint64 kept = 70001;
    const QString md5 = serve(QStringLiteral("video.mp4"), size);
    QVERIFY(writeFile(m_save->filePath(QStringLiteral("video.mp4_tmp")),
                      readFile(m_root->filePath(QStringLiteral("video.mp4"))).left(kept)));
    DownloadTask task;
    task.setTask(model(QStringLiteral("/video.mp4"), md5));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorMessage(), QString());
    QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("video.mp4"))), md5);
    // The size is what was kept plus what the reply announced.
    QCOMPARE(task.taskModel()->fileSize(), size);
    const QJsonArray gets = requestsOf(QStringLiteral("GET"), QStringLiteral("/video.mp4"));
    QCOMPARE(gets.size(), 1);
    QCOMPARE(rangeOf(gets.first()), QStringLiteral("bytes=%1-").arg(kept));
    qint64 received = 0;
    for (const QList<QVariant> &chunk : spies.readyRead)
        received += chunk.at(0).toByteArray().size();
    QCOMPARE(received, size - kept);
}

void DownloadTest::deliversCompletePartialFileAfter416()
{
    const QString md5 = serve(QStringLiteral("done.bin"), 50000);
    // The partial file already holds all 50000 bytes. The resume asks for "bytes=50000-", and the
    // size found by one HEAD makes the partial file complete, so it is delivered with no readyRead
    // at all.
    QVERIFY(
        QFile::copy(m_root->filePath(QStringLiteral("done.bin")), m_save->filePath(QStringLiteral("done.bin_tmp"))));
    DownloadTask task;
    task.setTask(model(QStringLiteral("/done.bin"), md5));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorMessage(), QString());
    QCOMPARE(spies.finish.size(), 1);
    QCOMPARE(spies.downloadFinish.size(), 1);
    QCOMPARE(spies.readyRead.size(), 0);
    QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("done.bin"))), md5);
    const QJsonArray gets = requestsOf(QStringLiteral("GET"), QStringLiteral("/done.bin"));
    QCOMPARE(gets.size(), 1);
    QCOMPARE(rangeOf(gets.first()), QStringLiteral("bytes=50000-"));
    QCOMPARE(requestsOf(QStringLiteral("HEAD"), QStringLiteral("/done.bin")).size(), 1);
}

void DownloadTest::reportsSizeMismatchAfter416_data()
{
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<bool>("forced416");
    // Longer than the file: the server itself refuses the range.
    QTest::newRow("partial file longer than the file") << qint64(50010) << false;
    // Shorter, but the server answers 416 anyway.
    QTest::newRow("416 for a short partial file") << qint64(1000) << true;
}

void DownloadTest::reportsSizeMismatchAfter416()
{
    QFETCH(qint64, kept);
    QFETCH(bool, forced416);
    serve(QStringLiteral("odd.bin"), 50000);
    // The partial bytes come from seed 3 and differ from the served file's, and they must be left
    // unchanged after the failure.
    const QByteArray partial = pseudoRandomBytes(kept, 3);
    QVERIFY(writeFile(m_save->filePath(QStringLiteral("odd.bin_tmp")), partial));
    // In the forced row only the GET is answered with 416, so the HEAD still reports 50000, which
    // differs from the 1000 bytes kept.
    if (forced416)
        QVERIFY(m_server->setFault(QStringLiteral("/odd.bin"), {{QStringLiteral("status"), 416},
                                                                {QStringLiteral("method"), QStringLiteral("GET")}}));
    DownloadTask task;
    task.setTask(model(QStringLiteral("/odd.bin")));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorCode(), int(ErrorDefine::DOWNLOAD_NETWORK_ERROR));
    QCOMPARE(spies.errorMessage(), QStringLiteral("网络错误"));
    QCOMPARE(spies.finish.size(), 0);
    // The task's model counts as finished even though only error fired.
    QVERIFY(task.taskModel()->isFinished());
    QCOMPARE(readFile(m_save->filePath(QStringLiteral("odd.bin_tmp"))), partial);
    QVERIFY(!QFile::exists(m_save->filePath(QStringLiteral("odd.bin"))));
}

void DownloadTest::restartsWhenServerIgnoresRange_data()
{
    QTest::addColumn<bool>("withMd5");
    QTest::newRow("verified") << true;
    QTest::newRow("no digest given") << false;
}

void DownloadTest::restartsWhenServerIgnoresRange()
{
    QFETCH(bool, withMd5);
    const qint64 size = 120000;
    const QString md5 = serve(QStringLiteral("whole.bin"), size);
    QVERIFY(writeFile(m_save->filePath(QStringLiteral("whole.bin_tmp")),
                      readFile(m_root->filePath(QStringLiteral("whole.bin"))).left(40000)));
    DownloadTask task;
    // With ignore_range=1 the server sends the whole file even to a ranged request, so a reply of
    // 120000 bytes must replace the 40000 kept, not follow them to make 160000.
    task.setTask(model(QStringLiteral("/whole.bin?ignore_range=1"), withMd5 ? md5 : QString()));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorMessage(), QString());
    QCOMPARE(rangeOf(requestsOf(QStringLiteral("GET"), QStringLiteral("/whole.bin")).first()),
             QStringLiteral("bytes=40000-"));
    // The whole body replaced the partial data instead of following it.
    QCOMPARE(QFileInfo(m_save->filePath(QStringLiteral("whole.bin"))).size(), size);
    QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("whole.bin"))), md5);
    QCOMPARE(task.taskModel()->fileSize(), size);
}

void DownloadTest::deletesPartialFileOnMd5Mismatch()
{
    serve(QStringLiteral("bad.bin"), 64000);
    DownloadTask task;
    // The digest given matches nothing, so the download completes (downloadFinish fires) and only
    // the check fails, removing both the partial and the final file.
    task.setTask(model(QStringLiteral("/bad.bin"), QStringLiteral("0123456789abcdef0123456789abcdef")));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorCode(), int(ErrorDefine::DOWNLOAD_MD5_ERROR));
    QCOMPARE(spies.errorMessage(), QStringLiteral("文件校验错误"));
    QCOMPARE(spies.downloadFinish.size(), 1);
    QCOMPARE(spies.checkMD5Finish.size(), 0);
    QVERIFY(!QFile::exists(m_save->filePath(QStringLiteral("bad.bin_tmp"))));
    QVERIFY(!QFile::exists(m_save->filePath(QStringLiteral("bad.bin"))));
}

void DownloadTest::unreadablePartialFileIsNotDelivered()
{
    // A complete partial file with the wrong digest: the server refuses the
    // resume range, and the file is verified without a byte downloaded.
    serve(QStringLiteral("locked.bin"), 50000);
    const QString partial = m_save->filePath(QStringLiteral("locked.bin_tmp"));
    QVERIFY(QFile::copy(m_root->filePath(QStringLiteral("locked.bin")), partial));
    DownloadTask task;
    task.setTask(model(QStringLiteral("/locked.bin"), QStringLiteral("0123456789abcdef0123456789abcdef")));
    TaskSpies spies(&task);

    task.start(false);
    // Once the task holds the file open, its name stops naming anything
    // readable (a folder takes its place: a chmod 000 does not stop root).
    QVERIFY(QFile::rename(partial, partial + QStringLiteral(".held")));
    QVERIFY(QDir().mkdir(partial));

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.finish.size(), 0);
    QCOMPARE(spies.checkMD5Finish.size(), 0);
    // The code differs from the mismatch case in deletesPartialFileOnMd5Mismatch, while the
    // message is the same.
    QCOMPARE(spies.errorCode(), int(ErrorDefine::MD5_EXCEPTION_ERROR));
    QCOMPARE(spies.errorMessage(), QStringLiteral("文件校验错误"));
    QVERIFY(!QFileInfo::exists(m_save->filePath(QStringLiteral("locked.bin"))));
}

void DownloadTest::retriesStallsThenReportsTimeout()
{
    serve(QStringLiteral("slow.bin"), 100000);
    // A 300 ms stall interval keeps the run of stalled attempts short.
    DownloadTask::setStallInterval(300);
    DownloadTask task;
    // Every answer stops after 1000 bytes and then sends nothing.
    task.setTask(model(QStringLiteral("/slow.bin?stall_after=1000")));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorCode(), int(QNetworkReply::TimeoutError));
    QCOMPARE(spies.errorMessage(), QStringLiteral("请求超时"));
    const QJsonArray gets = requestsOf(QStringLiteral("GET"), QStringLiteral("/slow.bin"));
    // Each stalled answer adds 1000 bytes on disk, so attempt n asks for "bytes=n*1000-", and the
    // partial file ends at 1000 bytes per attempt.
    QCOMPARE(gets.size(), DownloadTask::MaxAttempts);
    // Each restart resumes after the bytes the stalled answers left on disk.
    QCOMPARE(rangeOf(gets.at(0)), QString());
    for (int attempt = 1; attempt < gets.size(); ++attempt)
        QCOMPARE(rangeOf(gets.at(attempt)), QStringLiteral("bytes=%1-").arg(attempt * 1000));
    QCOMPARE(QFileInfo(m_save->filePath(QStringLiteral("slow.bin_tmp"))).size(), qint64(5000));
}

void DownloadTest::retriesNetworkErrorsFourTimes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("brokenAnswers");
    QTest::addColumn<int>("expectedError");
    // Qt itself may send a request again when its connection breaks, so the
    // service can see more requests than the task made; the exact count of
    // restarts is checked with stalls above.
    QTest::newRow("four broken answers, then whole") << QStringLiteral("/cut.bin") << 4 << 0;
    // truncate=3000 in the query breaks every answer after 3000 bytes, while the fault in the
    // other row breaks only the first four answers.
    QTest::newRow("every answer broken") << QStringLiteral("/cut.bin?truncate=3000") << 0
                                         << int(QNetworkReply::RemoteHostClosedError);
}

void DownloadTest::retriesNetworkErrorsFourTimes()
{
    QFETCH(QString, path);
    QFETCH(int, brokenAnswers);
    QFETCH(int, expectedError);
    const QString md5 = serve(QStringLiteral("cut.bin"), 90000);
    if (brokenAnswers > 0)
        QVERIFY(m_server->setFault(QStringLiteral("/cut.bin"),
                                   {{QStringLiteral("truncate"), 3000}, {QStringLiteral("times"), brokenAnswers}}));
    DownloadTask task;
    task.setTask(model(path, md5));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorCode(), expectedError);
    const QJsonArray gets = requestsOf(QStringLiteral("GET"), QStringLiteral("/cut.bin"));
    // At least one restart must have happened.
    QVERIFY(gets.size() >= 2);
    // Restarts resume after what is on disk.
    QVERIFY(rangeOf(gets.last()).startsWith(QLatin1String("bytes=")));
    if (expectedError == 0) {
        QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("cut.bin"))), md5);
    } else {
        QVERIFY(gets.size() >= DownloadTask::MaxAttempts);
        QCOMPARE(spies.errorMessage(), QStringLiteral("网络状况异常"));
        QVERIFY(!QFile::exists(m_save->filePath(QStringLiteral("cut.bin"))));
    }
}

void DownloadTest::reportsHttpStatusAtOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QStringLiteral("/missing.bin") << 404 << QStringLiteral("Not Found");
    QTest::newRow("server error") << QStringLiteral("/file.bin?status=503") << 503
                                  << QStringLiteral("Service Unavailable");
    // Redirections of the data request are reported, not followed.
    QTest::newRow("redirected data request") << QStringLiteral("/file.bin?redirect_to=/other.bin") << 302 << QString();
    // No body at all: must not be delivered as an empty file.
    QTest::newRow("no content") << QStringLiteral("/file.bin?status=204") << 204 << QString();
}

void DownloadTest::reportsHttpStatusAtOnce()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, message);
    serve(QStringLiteral("file.bin"), 1000);
    serve(QStringLiteral("other.bin"), 1000);
    DownloadTask task;
    TaskModel *taskModel = model(path);
    task.setTask(taskModel);
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorCode(), status);
    QCOMPARE(spies.errorMessage(), message);
    QCOMPARE(spies.error.size(), 1);
    QCOMPARE(spies.finish.size(), 0);
    // One request in all: an HTTP status is reported at once, with no retry, no size request and
    // no redirection followed.
    QCOMPARE(m_server->requests().size(), 1);
    // The caller's model gives the final path, which must not exist.
    QVERIFY(!QFile::exists(taskModel->filePath()));
}

void DownloadTest::checksExistingFile_data()
{
    QTest::addColumn<QString>("expectedMd5");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<int>("expectedGets");
    // The same size and seed as serve uses below, so this digest and these bytes match the served
    // file.
    const QByteArray served = pseudoRandomBytes(40000, 7);
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(served, QCryptographicHash::Md5).toHex());
    QTest::newRow("matching file: no request") << md5 << served << 0;
    QTest::newRow("different file: downloaded again") << md5 << QByteArray("stale") << 1;
    QTest::newRow("no digest to compare: downloaded again") << QString() << served << 1;
}

void DownloadTest::checksExistingFile()
{
    QFETCH(QString, expectedMd5);
    QFETCH(QByteArray, existing);
    QFETCH(int, expectedGets);
    const QString md5 = serve(QStringLiteral("have.bin"), 40000);
    QVERIFY(writeFile(m_save->filePath(QStringLiteral("have.bin")), existing));
    DownloadTask task;
    task.setTask(model(QStringLiteral("/have.bin"), expectedMd5));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorMessage(), QString());
    QCOMPARE(spies.finish.size(), 1);
    QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("have.bin"))), md5);
    // The count covers every method, so the matching row proves the task sent not even a HEAD.
    QCOMPARE(m_server->requests().size(), expectedGets);
}

void DownloadTest::followsRedirectsOfSizeRequest_data()
{
    QTest::addColumn<QString>("headTarget");
    QTest::addColumn<int>("expectedHeads");
    QTest::addColumn<int>("expectedError");
    // old.bin is shorter than new.bin: only new.bin's size matches the
    // partial file, so delivery proves the redirection was followed.
    QTest::newRow("followed") << QStringLiteral("/new.bin") << 1 << 0;
    QTest::newRow("loop, given up after ten")
        << QStringLiteral("/old.bin") << DownloadTask::MaxRedirects + 1 << int(ErrorDefine::DOWNLOAD_NETWORK_ERROR);
}

void DownloadTest::followsRedirectsOfSizeRequest()
{
    QFETCH(QString, headTarget);
    QFETCH(int, expectedHeads);
    QFETCH(int, expectedError);
    serve(QStringLiteral("old.bin"), 1000);
    const QString md5 = serve(QStringLiteral("new.bin"), 30000);
    // The partial file for old.bin is a copy of new.bin, 30000 bytes, while old.bin itself has
    // only 1000.
    QVERIFY(QFile::copy(m_root->filePath(QStringLiteral("new.bin")), m_save->filePath(QStringLiteral("old.bin_tmp"))));
    // Only HEAD requests on /old.bin are redirected. With the target /old.bin the redirection
    // points at itself, so the task sees the first request plus MaxRedirects more before giving
    // up.
    QVERIFY(m_server->setFault(QStringLiteral("/old.bin"), {{QStringLiteral("method"), QStringLiteral("HEAD")},
                                                            {QStringLiteral("redirect_to"), headTarget}}));
    DownloadTask task;
    task.setTask(model(QStringLiteral("/old.bin"), md5));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QCOMPARE(spies.errorCode(), expectedError);
    QCOMPARE(requestsOf(QStringLiteral("HEAD"), QStringLiteral("/old.bin")).size(), expectedHeads);
    if (expectedError == 0) {
        QCOMPARE(requestsOf(QStringLiteral("HEAD"), QStringLiteral("/new.bin")).size(), 1);
        QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("old.bin"))), md5);
    }
}

void DownloadTest::neverRedirectedFromHttpsToHttp_data()
{
    QTest::addColumn<bool>("fromTls");
    QTest::addColumn<bool>("toTls");
    QTest::addColumn<bool>("followed");
    QTest::newRow("https to http: refused") << true << false << false;
    QTest::newRow("https to https: followed") << true << true << true;
    QTest::newRow("http to https: followed") << false << true << true;
}

void DownloadTest::neverRedirectedFromHttpsToHttp()
{
    QFETCH(bool, fromTls);
    QFETCH(bool, toTls);
    QFETCH(bool, followed);
    QVERIFY(QSslSocket::supportsSsl());
    // A service over https with a certificate of the test's own, which the
    // program trusts for this test.
    QTemporaryDir certs;
    const QString cert = certs.filePath(QStringLiteral("cert.pem"));
    const QString key = certs.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
    // The default SSL configuration is process-wide; the earlier one is kept to be put back once
    // the task has ended.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    QVERIFY(trusting.addCaCertificates(cert));
    QSslConfiguration::setDefaultConfiguration(trusting);
    ContentServer tls(m_root->path(), {QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key});
    QVERIFY(tls.isRunning());
    // Both references can name the same server, as in the https-to-https row, and m_server is the
    // plain-http one.
    ContentServer &from = fromTls ? tls : *m_server;
    ContentServer &to = toTls ? tls : *m_server;

    // As followsRedirectsOfSizeRequest: only a followed redirection finds
    // the size that makes the partial file complete.
    serve(QStringLiteral("old.bin"), 1000);
    const QString md5 = serve(QStringLiteral("new.bin"), 30000);
    QVERIFY(QFile::copy(m_root->filePath(QStringLiteral("new.bin")), m_save->filePath(QStringLiteral("old.bin_tmp"))));
    QVERIFY(from.setFault(QStringLiteral("/old.bin"),
                          {{QStringLiteral("method"), QStringLiteral("HEAD")},
                           {QStringLiteral("redirect_to"), to.url(QStringLiteral("/new.bin"))}}));
    DownloadTask task;
    auto *taskModel = new TaskModel(this);
    taskModel->setTaskInfo(from.url(QStringLiteral("/old.bin")), m_save->path(), md5, 0);
    task.setTask(taskModel);
    TaskSpies spies(&task);
    if (!followed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing a redirection from https:.* to http:"));

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    QSslConfiguration::setDefaultConfiguration(before);
    QCOMPARE(spies.errorCode(), followed ? 0 : int(ErrorDefine::DOWNLOAD_NETWORK_ERROR));
    int newHeads = 0;
    for (const QJsonValue &request : to.requests()) {
        const QJsonObject object = request.toObject();
        // Each matching HEAD adds true, counted as 1.
        newHeads += object.value(QStringLiteral("method")).toString() == QLatin1String("HEAD") &&
                    object.value(QStringLiteral("path")).toString() == QLatin1String("/new.bin");
    }
    QCOMPARE(newHeads, followed ? 1 : 0);
    QCOMPARE(QFileInfo::exists(m_save->filePath(QStringLiteral("old.bin"))), followed);
}

void DownloadTest::reportsWriteFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("expectedError");
    QTest::addColumn<QString>("message");
    // /dev/full takes buffered bytes and fails when they reach the device.
    QTest::newRow("disk full at the end") << QStringLiteral("devfull") << qint64(100)
                                          << int(ErrorDefine::DOWNLOAD_FLUSH_ERROR) << QStringLiteral("写文件失败");
    QTest::newRow("disk full while writing")
        << QStringLiteral("devfull") << qint64(2000000) << int(ErrorDefine::DOWNLOAD_WRITE_BUFFER_ERROR)
        << QStringLiteral("写入文件缓存失败");
    QTest::newRow("folder cannot be made")
        << QStringLiteral("underfile") << qint64(100) << int(ErrorDefine::SETUP_CREATE_FOLDER_ERROR)
        << QStringLiteral("创建目录失败");
    // Fails for root too: the partial file's name is taken by a folder.
    QTest::newRow("partial file cannot be opened")
        << QStringLiteral("folder") << qint64(100) << int(ErrorDefine::DOWNLOAD_OPEN_FILE_ERROR)
        << QStringLiteral("文件打开失败");
    QTest::newRow("read-only folder") << QStringLiteral("readonly") << qint64(100)
                                      << int(ErrorDefine::DOWNLOAD_OPEN_FILE_ERROR) << QStringLiteral("文件打开失败");
}

void DownloadTest::reportsWriteFailures()
{
    QFETCH(QString, setup);
    QFETCH(qint64, size);
    QFETCH(int, expectedError);
    QFETCH(QString, message);
    serve(QStringLiteral("big.bin"), size);
    QString saveDir = m_save->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(saveDir));
    if (setup == QLatin1String("devfull")) {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        // The partial file name is a link to /dev/full. The 100-byte file fits in the write buffer
        // and fails only when flushed; the 2000000-byte file fails while writing.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), saveDir + QStringLiteral("/big.bin_tmp")));
    } else if (setup == QLatin1String("underfile")) {
        QVERIFY(writeFile(saveDir + QStringLiteral("/plain"), "file"));
        // "plain" is a regular file, so no folder can be made below it.
        saveDir += QStringLiteral("/plain/sub");
    } else if (setup == QLatin1String("folder")) {
        // A folder takes the partial file's name, so opening it as a file fails.
        QVERIFY(QDir().mkpath(saveDir + QStringLiteral("/big.bin_tmp")));
    } else if (::geteuid() == 0) {
        QSKIP("root writes into read-only folders; the other rows cover write failures");
    } else {
        // Read and execute without write, so no file can be created inside.
        QVERIFY(QFile::setPermissions(saveDir, QFile::ReadOwner | QFile::ExeOwner));
    }
    DownloadTask task;
    task.setTask(model(QStringLiteral("/big.bin"), QString(), saveDir));
    TaskSpies spies(&task);

    task.start(false);

    QTRY_VERIFY_WITH_TIMEOUT(spies.ended(), EndTimeoutMs);
    // Write permission is given back so the temporary folder can be removed. This happens before
    // the comparisons because a failing QCOMPARE returns from the test.
    QFile::setPermissions(m_save->filePath(QStringLiteral("target")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(spies.errorCode(), expectedError);
    QCOMPARE(spies.errorMessage(), message);
    QCOMPARE(spies.finish.size(), 0);
    // downloadFinish never fires for these failures, even when the failure comes at the final
    // flush.
    QCOMPARE(spies.downloadFinish.size(), 0);
    // Nothing was delivered under the final name.
    QVERIFY(!QFileInfo::exists(saveDir + QStringLiteral("/big.bin")));
}

void DownloadTest::skipsDuplicateModels()
{
    serve(QStringLiteral("a.bin"), 1000);
    DownloadManager manager;
    TaskModel *first = model(QStringLiteral("/a.bin"));
    TaskModel *same = model(QStringLiteral("/a.bin"));
    TaskModel *otherFolder = model(QStringLiteral("/a.bin"), QString(), m_save->filePath(QStringLiteral("other")));

    // first and same share URL and folder, so same is dropped; otherFolder differs only by folder
    // and is kept, which makes two tasks.
    const int group = manager.addTasks({first, same, otherFolder});
    // The second call still gets a new group id, 2, but its only model duplicates one in group 1,
    // so that group stays empty.
    const int again = manager.addTasks({model(QStringLiteral("/a.bin"))});

    QCOMPARE(group, 1);
    QCOMPARE(again, 2);
    QCOMPARE(manager.taskCount(group), 2);
    QCOMPARE(manager.taskCount(again), 0);
    // The dropped duplicate still carries the group's id.
    QCOMPARE(same->groupId(), group);
}

void DownloadTest::finishesGroupWithOneFailure_data()
{
    QTest::addColumn<QString>("failingPath");
    QTest::newRow("failure first") << QStringLiteral("/missing.bin");
    // The failing task ends after the others.
    QTest::newRow("failure last") << QStringLiteral("/missing.bin?delay_ms=800");
}

void DownloadTest::finishesGroupWithOneFailure()
{
    QFETCH(QString, failingPath);
    const QString md5a = serve(QStringLiteral("a.bin"), 20000, 1);
    const QString md5b = serve(QStringLiteral("b.bin"), 30000, 2);
    DownloadManager manager;
    QStringList events;
    connect(&manager, &DownloadManager::error, this, [&](int code, const QString &, int groupId, TaskModel *taskModel) {
        // fileName gives "missing.bin" even for the delayed row, so the query string is not part
        // of the file name.
        events << QStringLiteral("error %1 %2 %3").arg(code).arg(groupId).arg(taskModel->fileName());
    });
    connect(&manager, &DownloadManager::finish, this,
            [&](int groupId) { events << QStringLiteral("finish %1").arg(groupId); });
    const int group = manager.addTasks(
        {model(QStringLiteral("/a.bin"), md5a), model(failingPath), model(QStringLiteral("/b.bin"), md5b)});

    manager.startGroup(group);

    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, EndTimeoutMs);
    // Exactly one error, for the 404, and then one finish for the group, whichever task ends last.
    QCOMPARE(events, QStringList({QStringLiteral("error 404 %1 missing.bin").arg(group),
                                  QStringLiteral("finish %1").arg(group)}));
    QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("a.bin"))), md5a);
    QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("b.bin"))), md5b);
    // Once the group has finished, it holds no tasks.
    QCOMPARE(manager.taskCount(group), 0);
}

void DownloadTest::measuresGroupProgressOnDisk()
{
    const qint64 size = 400000;
    const qint64 kept = 250000;
    const QString md5 = serve(QStringLiteral("p.bin"), size);
    QVERIFY(writeFile(m_save->filePath(QStringLiteral("p.bin_tmp")),
                      readFile(m_root->filePath(QStringLiteral("p.bin"))).left(kept)));
    DownloadManager manager;
    QSignalSpy progress(&manager, &DownloadManager::progress);
    QSignalSpy finish(&manager, &DownloadManager::finish);
    // rate_kbps throttles the reply, so several progress reports come before the end.
    const int group = manager.addTasks({model(QStringLiteral("/p.bin?rate_kbps=1000"), md5)});

    manager.startGroup(group);

    QTRY_COMPARE_WITH_TIMEOUT(finish.size(), 1, EndTimeoutMs);
    QVERIFY(progress.size() >= 2);
    // Even the first report counts the bytes kept from the earlier run.
    QVERIFY2(progress.first().at(0).toLongLong() > kept, qPrintable(progress.first().at(0).toString()));
    for (const QList<QVariant> &report : qAsConst(progress)) {
        // Each report carries the bytes on disk, the total size and the group id.
        QCOMPARE(report.at(1).toLongLong(), size);
        QCOMPARE(report.at(2).toInt(), group);
    }
    QCOMPARE(progress.last().at(0).toLongLong(), size);
}

void DownloadTest::pausesAndResumesGroup()
{
    const qint64 size = 600000;
    const QString md5 = serve(QStringLiteral("long.bin"), size);
    DownloadManager manager;
    QSignalSpy progress(&manager, &DownloadManager::progress);
    QSignalSpy finish(&manager, &DownloadManager::finish);
    const int group = manager.addTasks({model(QStringLiteral("/long.bin?rate_kbps=800"), md5)});
    const QString partial = m_save->filePath(QStringLiteral("long.bin_tmp"));

    manager.startGroup(group);
    // The pause waits until some bytes are on disk, and the size is read right after pausing.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, EndTimeoutMs);
    manager.pauseGroup(group);
    const qint64 paused = QFileInfo(partial).size();
    QVERIFY(paused > 0 && paused < size);
    // Starting the paused group again resumes it.
    manager.startGroup(group);

    QTRY_COMPARE_WITH_TIMEOUT(finish.size(), 1, EndTimeoutMs);
    QCOMPARE(fileMd5(m_save->filePath(QStringLiteral("long.bin"))), md5);
    const QJsonArray gets = requestsOf(QStringLiteral("GET"), QStringLiteral("/long.bin"));
    // Two GETs: the one the pause aborted and the one that resumes.
    QCOMPARE(gets.size(), 2);
    // Nothing of the aborted answer landed after the pause.
    QCOMPARE(rangeOf(gets.at(1)), QStringLiteral("bytes=%1-").arg(paused));
    // At least one progress report was emitted.
    QVERIFY(progress.size() > 0);
}

QTEST_GUILESS_MAIN(DownloadTest)
#include "tst_download.moc"
