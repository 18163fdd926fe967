/*
 * Tests FileOperator's copy and delete of a cache tree: a run is configured with setCopyDirs or
 * setDelDir, then onCopyDirFiles or onDelDir runs either directly on the test thread or on a
 * worker through WorkerRun. Each run reports copyProgress or delProgress as (done, total) and ends
 * with a finish signal carrying 1 for success and 0 for failure, refusal or cancellation. The
 * cases cover links kept as links, identical files left untouched, overlapping roots refused,
 * emptied parent folders removed, progress pacing, and cancelling either from a progress slot or
 * while the run is held by lock.
 */
#include "file/fileoperator.h"
#include "fixturefiles.h"
#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Gives the inode the path resolves to, or 0 when stat fails, so a rewritten file can be told
// apart from one left in place.
ino_t inodeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QStringList filesUnder(const QString &root)
{
    QStringList files;
    // Without QDirIterator::FollowSymlinks the walk does not descend into linked folders, and
    // QDir::Files leaves out directories, so a looping link adds no entries.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorting makes two listings comparable whatever order the walk took.
    files.sort();
    return files;
}

// A small cache tree: files at three depths.
const QMap<QString, QByteArray> kTree{
    {QStringLiteral("model.dd"), QByteArray("catalogue")},
    {QStringLiteral("vesk/gray/pkg.7z"), QByteArray(70000, 'g')},
    {QStringLiteral("vesk/gray/cover.png"), QByteArray("cover")},
    {QStringLiteral("game/v1.mp4"), QByteArray(5000, 'v')},
    {QStringLiteral("player/dist/index.html"), QByteArray("<html/>")},
};

// The progress reports of a run end with every file done, counting up.
bool progressEndsComplete(const QSignalSpy &progress, int files)
{
    // Every report must carry the expected total, and the done count must rise strictly;
    // (1,5),(3,5),(5,5) passes, while a repeated (3,5) or a last report of (4,5) fails.
    int previous = 0;
    for (const QList<QVariant> &report : progress) {
        if (report.at(1).toInt() != files || report.at(0).toInt() <= previous)
            return false;
        previous = report.at(0).toInt();
    }
    // With no reports this is true only when the expected count is zero.
    return previous == files;
}

bool writeTree(const QString &root)
{
    for (auto it = kTree.cbegin(); it != kTree.cend(); ++it) {
        // Stops at the first write that fails so the caller's QVERIFY catches a broken fixture.
        if (!writeFile(root + QLatin1Char('/') + it.key(), it.value()))
            return false;
    }
    return true;
}

// Runs one half on a worker thread, as the migration dialog does; the
// operator is deleted with the thread's end.
class WorkerRun
{
public:
    // The operator is moved before the thread starts, and deleteLater on finished frees it when
    // the thread ends, so callers must not touch the pointer after the run's scope.
    explicit WorkerRun(FileOperator *op)
        : m_op(op)
    {
        m_op->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_op, &QObject::deleteLater);
    }
    // Blocks until the thread has stopped, so leaving the scope ends the run before any file is
    // inspected.
    ~WorkerRun()
    {
        m_thread.quit();
        m_thread.wait();
    }
    template <typename Slot>
    void start(Slot slot)
    {
        // Connecting before start means the slot cannot miss the started signal, and it runs on
        // the worker thread.
        QObject::connect(&m_thread, &QThread::started, m_op, slot);
        m_thread.start();
    }

private:
    FileOperator *m_op;
    QThread m_thread;
};

} // namespace

class FileOperatorTest : public QObject
{
    Q_OBJECT

private slots:
    void copiesTree();
    void copiesLinkedFoldersAsLinks();
    void keepsIdenticalFilesAndReplacesDifferentOnes();
    void failsWhenGrandparentIsMissing();
    void refusesOverlappingRoots_data();
    void refusesOverlappingRoots();
    void deletesTreeAndEmptiedParents();
    void refusesDeletingTheCopyTarget();
    void deletesLinksWithoutFollowingThem();
    void progressIsPaced_data();
    void progressIsPaced();
    void cancelsBetweenFiles_data();
    void cancelsBetweenFiles();
    void cancelWhilePausedTouchesNoFile();

private:
    TestEnv m_env;
};

void FileOperatorTest::copiesTree()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("old/haloscapecache"));
    const QString dst = tmp.filePath(QStringLiteral("new"));
    QVERIFY(writeTree(src));
    FileOperator op;
    QSignalSpy progress(&op, &FileOperator::copyProgress);
    QSignalSpy finish(&op, &FileOperator::copyFinish);
    op.setCopyDirs(src, dst);

    // Called directly, the run happens on the test thread and the spies see each signal as it is
    // emitted.
    op.onCopyDirFiles();

    // The first argument of the finish signal is the result, 1 meaning success.
    QCOMPARE(finish.takeFirst().at(0).toInt(), 1);
    QVERIFY(progressEndsComplete(progress, kTree.size()));
    QCOMPARE(filesUnder(dst), filesUnder(src));
    for (auto it = kTree.cbegin(); it != kTree.cend(); ++it)
        QCOMPARE(readFile(dst + QLatin1Char('/') + it.key()), it.value());
    qint64 bytes = 0;
    for (const QByteArray &content : kTree)
        bytes += content.size();
    // dirSize sums file bytes: 9 + 70000 + 5 + 5000 + 7 = 75021.
    QCOMPARE(FileOperator::dirSize(dst), bytes);
}

void FileOperatorTest::copiesLinkedFoldersAsLinks()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QVERIFY(writeTree(src));
    // A link back up the tree would make a copy that follows links endless.
    QVERIFY(QFile::link(src, src + QStringLiteral("/vesk/loop")));
    FileOperator op;
    QSignalSpy finish(&op, &FileOperator::copyFinish);
    op.setCopyDirs(src, dst);

    op.onCopyDirFiles();

    QCOMPARE(finish.takeFirst().at(0).toInt(), 1);
    QVERIFY(QFileInfo(dst + QStringLiteral("/vesk/loop")).isSymLink());
    // The copied link must add no regular file, so the target holds exactly the five tree files.
    QCOMPARE(filesUnder(dst).size(), kTree.size());
}

void FileOperatorTest::keepsIdenticalFilesAndReplacesDifferentOnes()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QVERIFY(writeTree(src) && writeTree(dst));
    const QString changed = QStringLiteral("vesk/gray/cover.png");
    // Same size, different bytes: only the checksum tells them apart.
    QVERIFY(writeFile(dst + QLatin1Char('/') + changed, "COVER"));
    // A copy would carry a new inode or a new modification time.
    const QDateTime longAgo = QDateTime::fromSecsSinceEpoch(1000000000);
    QMap<QString, ino_t> inodes;
    for (const QString &name : kTree.keys()) {
        QFile file(dst + QLatin1Char('/') + name);
        // The file is opened read-write because setFileTime needs an open file; the inode is taken
        // afterwards from the same path.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        inodes.insert(name, inodeOf(file.fileName()));
    }
    FileOperator op;
    QSignalSpy progress(&op, &FileOperator::copyProgress);
    QSignalSpy finish(&op, &FileOperator::copyFinish);
    op.setCopyDirs(src, dst);

    op.onCopyDirFiles();

    QCOMPARE(finish.takeFirst().at(0).toInt(), 1);
    // Kept files count as done.
    QVERIFY(progressEndsComplete(progress, kTree.size()));
    for (const QString &name : kTree.keys()) {
        const QString target = dst + QLatin1Char('/') + name;
        // Every file, the changed one included, must end with the source's bytes.
        QCOMPARE(readFile(target), kTree.value(name));
        // The replaced file may get its old inode back; the kept ones must.
        if (name != changed) {
            QCOMPARE(inodeOf(target), inodes.value(name));
            QCOMPARE(QFileInfo(target).lastModified(), longAgo);
        }
    }
}

void FileOperatorTest::failsWhenGrandparentIsMissing()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    QVERIFY(writeTree(src));
    FileOperator op;
    QSignalSpy finish(&op, &FileOperator::copyFinish);
    // Two levels above the target are missing; the copy must fail without creating any of them.
    op.setCopyDirs(src, tmp.filePath(QStringLiteral("missing/parent/haloscapecache")));

    op.onCopyDirFiles();

    QCOMPARE(finish.takeFirst().at(0).toInt(), 0);
    QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("missing"))));
}

void FileOperatorTest::refusesOverlappingRoots_data()
{
    QTest::addColumn<QString>("dst");
    QTest::addColumn<bool>("linkToSource");
    // Every row places the target on or inside the source, or the source inside the target: the
    // second spelling cleans to src, the fourth names folders that do not exist yet, the fifth
    // reaches src through a link, and the empty row means the temporary root itself.
    QTest::newRow("same folder") << QStringLiteral("src") << false;
    QTest::newRow("same folder, other spelling") << QStringLiteral("src/./vesk/..") << false;
    QTest::newRow("inside the source") << QStringLiteral("src/vesk/haloscapecache") << false;
    QTest::newRow("new folder inside the source") << QStringLiteral("src/a/b/haloscapecache") << false;
    QTest::newRow("inside through a link") << QStringLiteral("link/haloscapecache") << true;
    QTest::newRow("source inside the target") << QStringLiteral("") << false;
}

void FileOperatorTest::refusesOverlappingRoots()
{
    QFETCH(QString, dst);
    QFETCH(bool, linkToSource);
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    QVERIFY(writeTree(src));
    if (linkToSource)
        QVERIFY(QFile::link(src, tmp.filePath(QStringLiteral("link"))));
    const QStringList before = filesUnder(tmp.path());
    FileOperator op;
    QSignalSpy progress(&op, &FileOperator::copyProgress);
    QSignalSpy finish(&op, &FileOperator::copyFinish);
    // An empty row selects the temporary root, the parent of src.
    op.setCopyDirs(src, dst.isEmpty() ? tmp.path() : tmp.filePath(dst));

    op.onCopyDirFiles();

    QCOMPARE(finish.takeFirst().at(0).toInt(), 0);
    // The refusal must come before any progress report, and nothing under the temporary root may
    // change.
    QCOMPARE(progress.size(), 0);
    QCOMPARE(filesUnder(tmp.path()), before);
}

void FileOperatorTest::deletesTreeAndEmptiedParents()
{
    QTemporaryDir tmp;
    const QString lonelyParent = tmp.filePath(QStringLiteral("lonely"));
    const QString sharedParent = tmp.filePath(QStringLiteral("shared"));
    QVERIFY(writeTree(lonelyParent + QStringLiteral("/haloscapecache")));
    QVERIFY(writeTree(sharedParent + QStringLiteral("/haloscapecache")));
    QVERIFY(writeFile(sharedParent + QStringLiteral("/keep.txt"), "keep"));

    // "lonely" holds only the cache folder, so it becomes empty and must go; "shared" keeps
    // keep.txt and must stay, and the temporary root above both is never removed.
    for (const QString &parent : {lonelyParent, sharedParent}) {
        FileOperator op;
        QSignalSpy progress(&op, &FileOperator::delProgress);
        QSignalSpy finish(&op, &FileOperator::delFinish);
        op.setDelDir(parent + QStringLiteral("/haloscapecache"));
        op.onDelDir();
        QCOMPARE(finish.takeFirst().at(0).toInt(), 1);
        QVERIFY(progressEndsComplete(progress, kTree.size()));
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/haloscapecache")));
    }
    QVERIFY(!QFileInfo::exists(lonelyParent));
    QCOMPARE(filesUnder(sharedParent), QStringList{QStringLiteral("keep.txt")});
    QVERIFY(QFileInfo::exists(tmp.path()));
}

void FileOperatorTest::refusesDeletingTheCopyTarget()
{
    QTemporaryDir tmp;
    const QString oldRoot = tmp.filePath(QStringLiteral("haloscapecache"));
    QVERIFY(writeTree(oldRoot));
    FileOperator op;
    QSignalSpy finish(&op, &FileOperator::delFinish);
    // The remembered copy target lies inside the folder to delete, so the delete is refused even
    // though setDelDir came last.
    op.setCopyDirs(tmp.filePath(QStringLiteral("elsewhere")), oldRoot + QStringLiteral("/game"));
    op.setDelDir(oldRoot);

    op.onDelDir();

    QCOMPARE(finish.takeFirst().at(0).toInt(), 0);
    QCOMPARE(filesUnder(oldRoot).size(), kTree.size());
}

void FileOperatorTest::deletesLinksWithoutFollowingThem()
{
    QTemporaryDir tmp;
    const QString outside = tmp.filePath(QStringLiteral("outside/precious.txt"));
    const QString root = tmp.filePath(QStringLiteral("haloscapecache"));
    QVERIFY(writeFile(outside, "precious"));
    QVERIFY(writeTree(root));
    // A link inside the root points at a folder outside it holding the file that must survive.
    QVERIFY(QFile::link(QFileInfo(outside).path(), root + QStringLiteral("/linked")));
    FileOperator op;
    QSignalSpy finish(&op, &FileOperator::delFinish);
    op.setDelDir(root);

    op.onDelDir();

    QCOMPARE(finish.takeFirst().at(0).toInt(), 1);
    // The link itself is gone along with the root, while its target is untouched.
    QVERIFY(!QFileInfo(root).exists() && !QFileInfo(root + QStringLiteral("/linked")).isSymLink());
    QCOMPARE(readFile(outside), QByteArray("precious"));
}

void FileOperatorTest::progressIsPaced_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("copy") << true;
    QTest::newRow("delete") << false;
}

// A tree of many small files is reported at a pace a progress bar can use,
// not once a file, and the last report says that all of them are done.
void FileOperatorTest::progressIsPaced()
{
    QFETCH(bool, copy);
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    constexpr int Files = 400;
    for (int i = 0; i < Files; ++i)
        QVERIFY(writeFile(QStringLiteral("%1/%2/f%3.bin").arg(src).arg(i % 8).arg(i), QByteArray(100, 'x')));
    FileOperator op;
    QSignalSpy progress(&op, copy ? &FileOperator::copyProgress : &FileOperator::delProgress);
    QElapsedTimer clock;
    clock.start();
    if (copy) {
        op.setCopyDirs(src, tmp.filePath(QStringLiteral("dst")));
        op.onCopyDirFiles();
    } else {
        op.setDelDir(src);
        op.onDelDir();
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY(progressEndsComplete(progress, Files));
    // The first, the last and one per interval between.
    QVERIFY2(progress.size() <= 2 + elapsed / FileOperator::ProgressIntervalMs,
             qPrintable(QStringLiteral("%1 reports in %2 ms").arg(progress.size()).arg(elapsed)));
}

void FileOperatorTest::cancelsBetweenFiles_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("copy") << true;
    QTest::newRow("delete") << false;
}

void FileOperatorTest::cancelsBetweenFiles()
{
    QFETCH(bool, copy);
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QVERIFY(writeTree(src));
    // Heap-allocated because WorkerRun deletes the operator when its thread ends.
    auto *op = new FileOperator;
    QList<int> results;
    int done = 0;
    // Cancel from inside the first progress report, i.e. while the worker
    // is between its first and second file.
    const auto progressSignal = copy ? &FileOperator::copyProgress : &FileOperator::delProgress;
    connect(
        op, progressSignal, op,
        [op](int finished, int) {
            if (finished == 1)
                op->cancel();
        },
        Qt::DirectConnection);
    // The receiver lives on the test thread, so the result arrives queued and is delivered while
    // QTRY spins the loop.
    connect(op, copy ? &FileOperator::copyFinish : &FileOperator::delFinish, this, [&](int result) {
        results << result;
        ++done;
    });
    {
        // The inner scope joins the thread before the file counts are checked.
        WorkerRun run(op);
        if (copy) {
            op->setCopyDirs(src, dst);
            run.start(&FileOperator::onCopyDirFiles);
        } else {
            op->setDelDir(src);
            run.start(&FileOperator::onDelDir);
        }
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 30000);
    }

    // A cancelled run reports exactly one result, and it is failure.
    QCOMPARE(results, QList<int>{0});
    // Copy leaves exactly the first file at the target; delete has removed exactly one file from
    // the source.
    if (copy)
        QCOMPARE(filesUnder(dst).size(), 1);
    else
        QCOMPARE(filesUnder(src).size(), kTree.size() - 1);
}

void FileOperatorTest::cancelWhilePausedTouchesNoFile()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QVERIFY(writeTree(src));
    auto *op = new FileOperator;
    // Starting at -1 tells a missing result apart from the expected 0.
    int result = -1;
    connect(op, &FileOperator::copyFinish, this, [&](int value) { result = value; });
    op->setCopyDirs(src, dst);
    {
        WorkerRun run(op);
        // Paused before the first file; the owner cancels, then lets go.
        op->lock();
        run.start(&FileOperator::onCopyDirFiles);
        op->cancel();
        op->unlock();
        QTRY_COMPARE_WITH_TIMEOUT(result, 0, 30000);
    }
    // No file may reach the target; a target folder that was never created also lists as empty.
    QCOMPARE(filesUnder(dst), QStringList());
}

// A GUI-less main is enough, since only a core event loop is needed for queued signals.
QTEST_GUILESS_MAIN(FileOperatorTest)
#include "tst_fileoperator.moc"
