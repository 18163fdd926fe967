/*
 * Exercises ErrorDefine's lookup of enumerator names from raw integers, the metatype registration
 * that lets an ErrorCode travel through a queued signal between threads, and TaskModel's
 * accessors. The TaskModel cases check the empty defaults, how setTaskInfo fills the fields and
 * derives the file path and name from the URL, that zero or negative sizes never replace a stored
 * size, that finishing twice stays finished, and that copy assignment copies the data but not the
 * QObject parent.
 */
#include "download/errordefine.h"
#include "download/taskmodel.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using ErrorCode = ErrorDefine::ErrorCode;

// Carries an error code across threads the way the extraction worker does:
// the signal names the type by its short alias.
class ErrorEmitter : public QObject
{
    Q_OBJECT
signals:
    // A queued connection can only carry this argument if a metatype is registered under this
    // exact spelling, which the cross-thread test checks.
    void failed(ErrorCode code, QString message);
};

class TestTaskModel : public QObject
{
    Q_OBJECT

private slots:
    void errorCodeName_data();
    void errorCodeName();
    void errorCodeTravelsAcrossThreads();

    void defaults();
    void setTaskInfo();
    void fileName_data();
    void fileName();
    void fileSizeIsNeverErased();
    void finishedStaysFinished();
    void copyAssignmentCopiesEveryField();
};

void TestTaskModel::errorCodeName_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    // Each row pairs a raw integer with the enumerator name expected for it; integers that match
    // no enumerator, positive or negative, must give an empty string.
    QTest::newRow("no error") << 0 << "DEFAULTT";
    QTest::newRow("timeout") << -3001 << "HTTP_REQUEST_TIMEOUT";
    QTest::newRow("reserved") << -2015 << "SETUP_COPY_FILE_ERROR";
    QTest::newRow("resource") << -1000 << "UPDATE_RESOURCE_ERROR";
    QTest::newRow("md5") << -3007 << "DOWNLOAD_MD5_ERROR";
    QTest::newRow("signature") << -2017 << "SETUP_SIGNATURE_ERROR";
    QTest::newRow("last") << -3010 << "DOWNLOAD_NETWORK_REPLY_ERROR";
    QTest::newRow("not an enumerator") << 1 << "";
    QTest::newRow("network error number") << 4 << "";
    QTest::newRow("gap") << -2019 << "";
}

void TestTaskModel::errorCodeName()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    // The lookup takes a plain int, so it has to cope with values outside the enum.
    QCOMPARE(ErrorDefine::errorCodeName(code), name);
}

void TestTaskModel::errorCodeTravelsAcrossThreads()
{
    // Registration has to come before the queued emit, and both spellings must resolve to one type
    // id, or the queued call finds no type to copy the argument and the slot never runs.
    ErrorDefine::registerMetaType();
    QVERIFY(QMetaType::type("ErrorCode") != QMetaType::UnknownType);
    QCOMPARE(QMetaType::type("ErrorCode"), QMetaType::type("ErrorDefine::ErrorCode"));

    QThread worker;
    ErrorEmitter emitter;
    // The emitter now lives on the worker, so the functor passed to invokeMethod runs there and
    // the signal crosses from the worker to the test thread.
    emitter.moveToThread(&worker);
    worker.start();

    // Starting from DEFAULTT makes a lost delivery show up as a mismatch instead of passing by
    // chance.
    ErrorDefine::ErrorCode received = ErrorDefine::DEFAULTT;
    QString message;
    QObject receiver;
    connect(
        &emitter, &ErrorEmitter::failed, &receiver,
        [&](ErrorCode code, const QString &text) {
            received = code;
            message = text;
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(&emitter,
                              [&] { emit emitter.failed(ErrorDefine::SETUP_ZIP_PASSWORD_ERROR, QStringLiteral("x")); });
    // QTRY_COMPARE spins the test thread's event loop, which is where the queued slot is
    // delivered.
    QTRY_COMPARE(received, ErrorDefine::SETUP_ZIP_PASSWORD_ERROR);
    QCOMPARE(message, QStringLiteral("x"));
    // The thread is stopped and joined before the locals go out of scope, so the emitter is not
    // destroyed while its thread still runs.
    worker.quit();
    worker.wait();
}

void TestTaskModel::defaults()
{
    TaskModel task;
    QCOMPARE(task.url(), QString());
    QCOMPARE(task.md5(), QString());
    QCOMPARE(task.savePath(), QString());
    QCOMPARE(task.groupId(), 0);
    QCOMPARE(task.fileSize(), qint64(0));
    QCOMPARE(task.isFinished(), false);
}

void TestTaskModel::setTaskInfo()
{
    TaskModel task;
    // filePath joins the save path with the URL's last segment: "/c/vesk/s" plus "b.mp4" gives
    // "/c/vesk/s/b.mp4".
    task.setTaskInfo(QStringLiteral("http://h/a/b.mp4"), QStringLiteral("/c/vesk/s"), QStringLiteral("ABC"), 12);
    QCOMPARE(task.url(), QStringLiteral("http://h/a/b.mp4"));
    QCOMPARE(task.savePath(), QStringLiteral("/c/vesk/s"));
    QCOMPARE(task.md5(), QStringLiteral("ABC"));
    QCOMPARE(task.fileSize(), qint64(12));
    QCOMPARE(task.filePath(), QStringLiteral("/c/vesk/s/b.mp4"));
}

void TestTaskModel::fileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fileName");
    // The file name drops the query and fragment and is percent-decoded; a URL ending in a slash
    // gives an empty name.
    QTest::newRow("plain") << "http://h/x/pkg.7z"
                           << "pkg.7z";
    QTest::newRow("query") << "http://h/x/pkg.7z?x=1"
                           << "pkg.7z";
    QTest::newRow("fragment") << "http://h/x/v.mp4#t=3"
                              << "v.mp4";
    QTest::newRow("encoded") << "http://h/x/a%20b.mp4"
                             << "a b.mp4";
    QTest::newRow("directory") << "http://h/x/"
                               << "";
}

void TestTaskModel::fileName()
{
    QFETCH(QString, url);
    QFETCH(QString, fileName);
    TaskModel task;
    // Only the name is checked, so an empty md5 and a size of zero are enough here.
    task.setTaskInfo(url, QStringLiteral("/d"), QString(), 0);
    QCOMPARE(task.fileName(), fileName);
}

void TestTaskModel::fileSizeIsNeverErased()
{
    TaskModel task;
    // Trace: 100 is stored, 0 and -1 leave it at 100, and 200 then replaces it, so only positive
    // sizes overwrite.
    task.setFileSize(100);
    task.setFileSize(0);
    task.setFileSize(-1);
    QCOMPARE(task.fileSize(), qint64(100));
    task.setFileSize(200);
    QCOMPARE(task.fileSize(), qint64(200));
}

void TestTaskModel::finishedStaysFinished()
{
    TaskModel task;
    task.setFinished();
    // A second call must not toggle the state back.
    task.setFinished();
    QVERIFY(task.isFinished());
}

void TestTaskModel::copyAssignmentCopiesEveryField()
{
    QObject owner;
    // The source has a parent so the test can show that assignment leaves the copy's parent alone.
    auto *source = new TaskModel(&owner);
    source->setTaskInfo(QStringLiteral("http://h/f.bin"), QStringLiteral("/s"), QStringLiteral("m"), 7);
    source->setGroupId(3);
    source->setFinished();

    TaskModel copy;
    copy = *source;
    QCOMPARE(copy.url(), source->url());
    QCOMPARE(copy.savePath(), source->savePath());
    QCOMPARE(copy.md5(), source->md5());
    QCOMPARE(copy.fileSize(), qint64(7));
    QCOMPARE(copy.groupId(), 3);
    QVERIFY(copy.isFinished());
    // The copy is independent of the original and keeps its own parent.
    QCOMPARE(copy.parent(), nullptr);
    // Changing the source afterwards must not reach the copy, which holds its own values.
    source->setGroupId(9);
    QCOMPARE(copy.groupId(), 3);
}

QTEST_GUILESS_MAIN(TestTaskModel)
#include "tst_taskmodel.moc"
