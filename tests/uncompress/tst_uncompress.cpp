/*
 * Drives the uncompress manager over zip, 7z and RAR archives and checks what it writes and which
 * signals it emits. Each test makes an archive, either with the 7z and zip programs through pack
 * or byte by byte with ArchiveWriter through fixture. It then calls extract, which starts the
 * shared manager thread, records its signals into a RunResult and waits until the thread ends. The
 * three source files written in initTestCase are both the packed contents and the expected output.
 * The cases cover every format, unusable and damaged archives, passwords, items that would land
 * outside the output folder, and reuse of the manager after a failure.
 */
#include "archivewriter.h"
#include "fixturefiles.h"
#include "testenv.h"
#include "uncompress/uncompressmanager.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using Errors = QList<QPair<int, QString>>;
// Registers the item type so QList<ArchiveItem> can serve as a test data column.
Q_DECLARE_METATYPE(ArchiveItem)

namespace {

// What one run of the manager reported, gathered from its signals.
struct RunResult
{
    // Each error as its numeric code and message, in emitted order.
    Errors errors;
    // Paths from unzipingFile, in emitted order.
    QStringList announced;
    // One pair of bytes done and total per progress signal.
    QList<QPair<qint64, qint64>> progress;
    // Count of unzipFinished signals; the tests expect 1 for success and 0 for any failure.
    int finished = 0;
    // Set only when the thread finished within the 60-second limit.
    bool ended = false;
};

// Distinct, easily found contents for the packed files.
QByteArray contentOf(const QByteArray &tag, int size)
{
    QByteArray data;
    // Example: contentOf("ab", 10) builds "ab0;ab1;ab2;" and cuts it to "ab0;ab1;ab"; the numbered
    // runs make each stretch findable, which the damage test uses.
    for (int i = 0; data.size() < size; ++i)
        data += tag + QByteArray::number(i) + ';';
    return data.left(size);
}

} // namespace

class UncompressTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extractsEachFormat_data();
    void extractsEachFormat();
    void refusesUnusableArchive_data();
    void refusesUnusableArchive();
    void reportsDamagedItemAndGoesOn_data();
    void reportsDamagedItemAndGoesOn();
    void reportsPasswordArchives_data();
    void reportsPasswordArchives();
    void refusesItemsLeavingOutputDir_data();
    void refusesItemsLeavingOutputDir();
    void keepsLinksThatStayInside();
    void announcesBackslashPathsWithSlashes();
    void replacesReadOnlyFile();
    void succeedsAfterFailedRun();

private:
    RunResult extract(const QString &archive, const QString &outputDir);
    QString pack(const QString &name, const QStringList &toolArgs);
    QString fixture(const QString &name, const QByteArray &content);

    TestEnv m_env;
    QTemporaryDir m_tmp;
    QString m_srcDir;
    QMap<QString, QByteArray> m_files;
};

RunResult UncompressTest::extract(const QString &archive, const QString &outputDir)
{
    RunResult result;
    // Every connection targets this local object, so all of them are dropped when extract returns
    // and later runs of the shared manager never write into an old result.
    QObject context;
    QEventLoop loop;
    UncompressManager *manager = UncompressManager::instance();
    connect(manager, &UncompressManager::unzipError, &context, [&](ErrorDefine::ErrorCode code, const QString &msg) {
        result.errors.append({int(code), msg});
    });
    connect(manager, &UncompressManager::unzipingFile, &context,
            [&](const QString &path) { result.announced << path; });
    connect(manager, &UncompressManager::unzipFinished, &context, [&] { ++result.finished; });
    connect(manager, &UncompressManager::unzipProgress, &context, [&](qint64 done, qint64 total) {
        result.progress.append({done, total});
    });
    // Emitted after run() returned, so every queued signal of the run is in.
    connect(manager, &QThread::finished, &context, [&] {
        result.ended = true;
        loop.quit();
    });
    manager->setPaths(archive, outputDir);
    manager->start();
    // Upper limit: the loop quits after 60 s even if the thread never finishes, leaving ended
    // false for the caller to check.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

// Packs the fixture files with a Debian tool (7z or zip) run in their folder.
QString UncompressTest::pack(const QString &name, const QStringList &toolArgs)
{
    const QString archive = m_tmp.filePath(name);
    // Removed first, as the packing tools add to an archive that already exists.
    QFile::remove(archive);
    QProcess process;
    process.setWorkingDirectory(m_srcDir);
    // The first entry names the program; the rest are its arguments with %ARCHIVE% replaced by the
    // archive path.
    QStringList args = toolArgs.mid(1);
    args.replaceInStrings(QStringLiteral("%ARCHIVE%"), archive);
    process.start(toolArgs.first(), args);
    // A timeout or nonzero exit gives an empty path, which the tests catch through their
    // archive.isEmpty checks.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << toolArgs << process.readAllStandardError() << process.readAllStandardOutput();
        return {};
    }
    return archive;
}

QString UncompressTest::fixture(const QString &name, const QByteArray &content)
{
    const QString path = m_tmp.filePath(name);
    // Empty path when the file cannot be written.
    return writeFile(path, content) ? path : QString();
}

void UncompressTest::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Both programs are needed for the fixtures, so the whole test case is skipped if either is
    // missing.
    for (const char *tool : {"7z", "zip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("7z and zip (p7zip-full, zip) are needed to make the fixtures");
    }
    m_srcDir = m_tmp.filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(m_srcDir + QStringLiteral("/sub")));
    // Sizes 3000, 70000 and 5000 bytes; b.txt lies in a subfolder so folder creation is exercised,
    // and its tag is the one the damage test looks for.
    m_files = {{QStringLiteral("a.txt"), contentOf("alpha", 3000)},
               {QStringLiteral("sub/b.txt"), contentOf("bravo", 70000)},
               {QStringLiteral("c.txt"), contentOf("charlie", 5000)}};
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        QVERIFY(writeFile(m_srcDir + QLatin1Char('/') + it.key(), it.value()));
}

void UncompressTest::extractsEachFormat_data()
{
    QTest::addColumn<QString>("archive");
    const QStringList files{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt"), QStringLiteral("c.txt")};
    QTest::newRow("zip") << pack(QStringLiteral("pkg.zip"),
                                 QStringList{QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("%ARCHIVE%")} +
                                     files);
    QTest::newRow("suffix in capitals") << pack(
        QStringLiteral("PKG.ZIP"),
        QStringList{QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("%ARCHIVE%")} + files);
    QTest::newRow("7z") << pack(
        QStringLiteral("pkg.7z"),
        QStringList{QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("%ARCHIVE%")} +
            files);
    // The same three files go into the RAR archive through ArchiveWriter.
    QList<ArchiveItem> items;
    for (const QString &name : files)
        items.append({name.toUtf8(), m_files.value(name)});
    QTest::newRow("rar") << fixture(QStringLiteral("pkg.rar"), ArchiveWriter::rar(items));
}

void UncompressTest::extractsEachFormat()
{
    QFETCH(QString, archive);
    QVERIFY(!archive.isEmpty());
    QTemporaryDir out;
    // Neither level exists yet, so the manager must create the whole output path.
    const QString outputDir = out.filePath(QStringLiteral("new/level"));

    const RunResult result = extract(archive, outputDir);

    QVERIFY(result.ended);
    QCOMPARE(result.errors, Errors());
    QCOMPARE(result.finished, 1);
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        // On failure the announced list is printed to show what was reported instead.
        QVERIFY2(result.announced.contains(it.key()), qPrintable(result.announced.join(QLatin1Char(','))));
        QCOMPARE(readFile(outputDir + QLatin1Char('/') + it.key()), it.value());
    }
    // Progress moves forward through the archive file and stays within it.
    QVERIFY(!result.progress.isEmpty());
    qint64 previous = 0;
    // Each pair must give the archive's size on disk as total, and done must never fall below the
    // previous value or rise above total.
    for (const auto &[done, total] : qAsConst(result.progress)) {
        QCOMPARE(total, QFileInfo(archive).size());
        QVERIFY(done >= previous && done <= total);
        previous = done;
    }
    // At least one report must show work done, not only zero.
    QVERIFY(previous > 0);
}

void UncompressTest::keepsLinksThatStayInside()
{
    // "./" names the output folder itself with empty data; same.txt points to a.txt beside it, and
    // up.txt climbs from data/deeper to data/a.txt, so both links stay inside.
    const QString archive =
        fixture(QStringLiteral("links.zip"), ArchiveWriter::zip({{"./", ""},
                                                                 {"data/a.txt", "alpha"},
                                                                 {"data/same.txt", "a.txt", true},
                                                                 {"data/deeper/up.txt", "../a.txt", true}}));
    QTemporaryDir out;

    const RunResult result = extract(archive, out.path());

    QCOMPARE(result.errors, Errors());
    QCOMPARE(result.finished, 1);
    // symLinkTarget gives the relative target as an absolute path, which must be data/a.txt in the
    // output folder.
    QCOMPARE(QFileInfo(out.filePath(QStringLiteral("data/same.txt"))).symLinkTarget(),
             out.filePath(QStringLiteral("data/a.txt")));
    // Reading through the link proves it resolves: data/deeper/../a.txt is data/a.txt.
    QCOMPARE(readFile(out.filePath(QStringLiteral("data/deeper/up.txt"))), QByteArray("alpha"));
}

void UncompressTest::refusesUnusableArchive_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The content does not matter; the tar suffix is refused with the format error.
    const QString tar = fixture(QStringLiteral("pkg.tar"), QByteArray(1024, '\0'));
    QTest::newRow("unknown suffix") << tar << int(ErrorDefine::SETUP_ZIP_FORMAT_ERROR)
                                    << QStringLiteral("tar 解压缩失败");
    // Never created, so the archive file cannot be read.
    const QString missing = m_tmp.filePath(QStringLiteral("missing.zip"));
    QTest::newRow("missing file") << missing << int(ErrorDefine::SETUP_ZIP_ARCHIVE_FILE_ERROR)
                                  << missing + QStringLiteral(" 获取失败");
    // Plain text under a 7z suffix, which opens as no archive.
    const QString garbage = fixture(QStringLiteral("garbage.7z"), contentOf("no archive", 4096));
    QTest::newRow("not an archive") << garbage << int(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_FILE_ERROR)
                                    << QStringLiteral("无法以archive形式打开%1文件").arg(garbage);
    // A zip file handed in under the 7z suffix is not read as zip.
    const QString wrongFormat = m_tmp.filePath(QStringLiteral("zip-named.7z"));
    // A real zip archive copied under a 7z name; the expected open error shows the format follows
    // the suffix, not the content.
    QFile::copy(pack(QStringLiteral("for-rename.zip"), {QStringLiteral("zip"), QStringLiteral("-q"),
                                                        QStringLiteral("%ARCHIVE%"), QStringLiteral("a.txt")}),
                wrongFormat);
    QTest::newRow("zip named 7z") << wrongFormat << int(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_FILE_ERROR)
                                  << QStringLiteral("无法以archive形式打开%1文件").arg(wrongFormat);
}

void UncompressTest::refusesUnusableArchive()
{
    QFETCH(QString, archive);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir out;

    const RunResult result = extract(archive, out.path());

    QVERIFY(result.ended);
    // Exactly one error with the row's code and message, and no finished signal.
    QCOMPARE(result.errors, Errors({{code, message}}));
    QCOMPARE(result.finished, 0);
}

void UncompressTest::reportsDamagedItemAndGoesOn_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QByteArray>("damaged");

    const QStringList files{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt"), QStringLiteral("c.txt")};
    // Stored items, each checked on its own, so one flipped byte breaks one.
    QTest::newRow("zip") << pack(QStringLiteral("damaged.zip"),
                                 QStringList{QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-0"),
                                             QStringLiteral("%ARCHIVE%")} +
                                     files)
                         << QByteArray("bravo");
    // -m0=Copy stores the files and -ms=off keeps them apart, so b.txt's bytes appear in the
    // archive as written.
    QTest::newRow("7z") << pack(QStringLiteral("damaged.7z"),
                                QStringList{QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-bd"),
                                            QStringLiteral("-m0=Copy"), QStringLiteral("-ms=off"),
                                            QStringLiteral("%ARCHIVE%")} +
                                    files)
                        << QByteArray("bravo");
    // No RAR row: the library does not verify the checksum of stored RAR
    // items, and compressed RAR items cannot be made with free tools.
}

void UncompressTest::reportsDamagedItemAndGoesOn()
{
    QFETCH(QString, archive);
    QFETCH(QByteArray, damaged);
    QVERIFY(!archive.isEmpty());
    QByteArray bytes = readFile(archive);
    // "bravo100;" occurs only in b.txt, as the other files use other tags, and appears verbatim
    // because the items are stored.
    const int at = bytes.indexOf(damaged + "100;");
    // Above zero means found, and not at the archive's first byte.
    QVERIFY(at > 0);
    // One changed byte breaks b.txt's checksum and leaves the other items intact.
    bytes[at] = 'X';
    QVERIFY(writeFile(archive, bytes));
    QTemporaryDir out;

    const RunResult result = extract(archive, out.path());

    QVERIFY(result.ended);
    // A single CRC error and no finished signal, while a.txt and c.txt, on either side of the
    // broken item, are still extracted.
    QCOMPARE(result.errors, Errors({{int(ErrorDefine::SETUP_ZIP_ERROR), QStringLiteral("CRC Failed")}}));
    QCOMPARE(result.finished, 0);
    QCOMPARE(readFile(out.filePath(QStringLiteral("a.txt"))), m_files.value(QStringLiteral("a.txt")));
    QCOMPARE(readFile(out.filePath(QStringLiteral("c.txt"))), m_files.value(QStringLiteral("c.txt")));
}

void UncompressTest::reportsPasswordArchives_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<Errors>("expected");

    // Encrypted item data gives a password error followed by a general extraction error.
    const Errors itemPassword{{int(ErrorDefine::SETUP_ZIP_PASSWORD_ERROR), QStringLiteral("解压密码未定义")},
                              {int(ErrorDefine::SETUP_ZIP_UNZIP_ERROR), QStringLiteral("解压过程中失败")}};
    QTest::newRow("7z with encrypted data")
        << pack(QStringLiteral("secret.7z"),
                {QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-psecret"),
                 QStringLiteral("%ARCHIVE%"), QStringLiteral("a.txt")})
        << itemPassword;
    QTest::newRow("zip with encrypted data")
        << pack(QStringLiteral("secret.zip"),
                {QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("secret"),
                 QStringLiteral("%ARCHIVE%"), QStringLiteral("a.txt")})
        << itemPassword;
    const QString headers =
        pack(QStringLiteral("secret-headers.7z"),
             {QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-psecret"),
              QStringLiteral("-mhe=on"), QStringLiteral("%ARCHIVE%"), QStringLiteral("a.txt")});
    // With the headers encrypted too, the archive cannot be opened at all, so only the open error
    // is reported.
    QTest::newRow("7z with encrypted headers") << headers
                                               << Errors{{int(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_FILE_ERROR),
                                                          QStringLiteral("无法以archive形式打开%1文件").arg(headers)}};
}

void UncompressTest::reportsPasswordArchives()
{
    QFETCH(QString, archive);
    QFETCH(Errors, expected);
    QVERIFY(!archive.isEmpty());
    QTemporaryDir out;

    const RunResult result = extract(archive, out.path());

    QVERIFY(result.ended);
    QCOMPARE(result.errors, expected);
    QCOMPARE(result.finished, 0);
    // No output may appear, not even an empty a.txt.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("a.txt"))));
}

void UncompressTest::refusesItemsLeavingOutputDir_data()
{
    QTest::addColumn<QList<ArchiveItem>>("items");
    // Whether the output folder gets a link named linked, pointing to the outside folder, before
    // the run.
    QTest::addColumn<bool>("linkedOutside");

    const QByteArray evil("evil content");
    // The first rows use names that climb out by themselves; later rows go through links, alone or
    // in chains.
    QTest::newRow("parent path") << QList<ArchiveItem>{{"../evil.txt", evil}} << false;
    QTest::newRow("parent inside path") << QList<ArchiveItem>{{"sub/../../evil.txt", evil}} << false;
    QTest::newRow("parent with backslashes") << QList<ArchiveItem>{{"..\\evil.txt", evil}} << false;
    // @OUTSIDE@ is replaced by the real outside path, in both name and data, before the archive is
    // made.
    QTest::newRow("absolute path") << QList<ArchiveItem>{{"@OUTSIDE@/evil.txt", evil}} << false;
    QTest::newRow("link to the outside, then through it")
        << QList<ArchiveItem>{{"link", "../outside", true}, {"link/evil.txt", evil}} << false;
    QTest::newRow("absolute link") << QList<ArchiveItem>{{"link", "@OUTSIDE@", true}, {"link/evil.txt", evil}} << false;
    // "here" is the output folder itself; climbing from it leaves.
    QTest::newRow("climbing after a link")
        << QList<ArchiveItem>{{"here", ".", true}, {"link", "here/../outside", true}, {"link/evil.txt", evil}} << false;
    // "a" is the output folder itself, so "a/a/..." lies in the output folder
    // on disk, eight levels shallower than its name says; eight climbs from
    // there reach the root of the file system.
    const QByteArray toRoot = QByteArray("../").repeated(8);
    QTest::newRow("deep link through a link to its own folder")
        << QList<ArchiveItem>{{"a", ".", true}, {"a/a/a/a/a/a/a/a/evil.txt", toRoot + "etc/hostname", true}} << false;
    // The link itself points outside, even with no item written through it.
    QTest::newRow("link to the parent folder") << QList<ArchiveItem>{{"evil.txt", "..", true}} << false;
    // x is written while later does not exist yet; later then becomes the output folder itself, so
    // following x climbs out.
    QTest::newRow("climbing after a name that a later link fills")
        << QList<ArchiveItem>{{"x", "later/../../outside", true}, {"later", ".", true}, {"x/evil.txt", evil}} << false;
    // inner/evil.txt would land at sub/evil.txt inside the output folder, yet the row expects a
    // refusal, as no evil.txt may exist anywhere.
    QTest::newRow("file through a link made earlier")
        << QList<ArchiveItem>{{"sub/keep.txt", "keep"}, {"inner", "sub", true}, {"inner/evil.txt", evil}} << false;
    // These last three rows rely on the output folder already holding linked, a link to the
    // outside folder.
    QTest::newRow("link through a link already there")
        << QList<ArchiveItem>{{"evil.txt", "linked/secret.txt", true}} << true;
    QTest::newRow("through a link already there") << QList<ArchiveItem>{{"linked/evil.txt", evil}} << true;
    QTest::newRow("new folder through a link already there")
        << QList<ArchiveItem>{{"linked/made/evil.txt", evil}} << true;
}

void UncompressTest::refusesItemsLeavingOutputDir()
{
    QFETCH(QList<ArchiveItem>, items);
    QFETCH(bool, linkedOutside);
    QTemporaryDir base;
    const QString outside = base.filePath(QStringLiteral("outside"));
    const QString outputDir = base.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(outside) && QDir().mkpath(outputDir));
    if (linkedOutside)
        QVERIFY(QFile::link(outside, outputDir + QStringLiteral("/linked")));
    // fine.txt comes first and must still be extracted, so the checks show that items before a
    // refused one are kept.
    items.prepend({"fine.txt", "fine"});
    for (ArchiveItem &item : items) {
        item.name.replace("@OUTSIDE@", outside.toUtf8());
        item.data.replace("@OUTSIDE@", outside.toUtf8());
    }

    const RunResult result = extract(fixture(QStringLiteral("escape.zip"), ArchiveWriter::zip(items)), outputDir);

    QVERIFY(result.ended);
    QCOMPARE(result.finished, 0);
    QVERIFY(!result.errors.isEmpty());
    // The first error is the refused output path and the last the failed extraction; any errors
    // between them are not checked.
    QCOMPARE(result.errors.first().first, int(ErrorDefine::SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR));
    QCOMPARE(result.errors.last().first, int(ErrorDefine::SETUP_ZIP_UNZIP_ERROR));
    QCOMPARE(readFile(outputDir + QStringLiteral("/fine.txt")), QByteArray("fine"));
    // System is included so broken links count too; the outside folder must stay empty.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
    // Searches the whole base, outside and output folders alike, hidden and broken-link entries
    // included, for any evil.txt.
    QDirIterator it(base.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(!it.next().endsWith(QLatin1String("evil.txt")), qPrintable(it.filePath()));
}

void UncompressTest::announcesBackslashPathsWithSlashes()
{
    const QString archive = fixture(QStringLiteral("backslash.zip"),
                                    ArchiveWriter::zip({{"dir\\inner\\file.txt", "inner"}, {"plain.txt", "plain"}}));
    QTemporaryDir out;

    const RunResult result = extract(archive, out.path());

    QCOMPARE(result.errors, Errors());
    QCOMPARE(result.finished, 1);
    // Announced in archive order, with each backslash turned into a slash.
    QCOMPARE(result.announced, QStringList({QStringLiteral("dir/inner/file.txt"), QStringLiteral("plain.txt")}));
    // The backslashes became folders on disk, not parts of one file name.
    QCOMPARE(readFile(out.filePath(QStringLiteral("dir/inner/file.txt"))), QByteArray("inner"));
}

void UncompressTest::replacesReadOnlyFile()
{
    const QString archive = pack(QStringLiteral("replace.zip"), {QStringLiteral("zip"), QStringLiteral("-q"),
                                                                 QStringLiteral("%ARCHIVE%"), QStringLiteral("a.txt")});
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("a.txt"));
    QVERIFY(writeFile(target, "old content"));
    // Read permission only, so extraction must replace a file it cannot open for writing.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const RunResult result = extract(archive, out.path());

    QCOMPARE(result.errors, Errors());
    QCOMPARE(result.finished, 1);
    QCOMPARE(readFile(target), m_files.value(QStringLiteral("a.txt")));
}

void UncompressTest::succeedsAfterFailedRun()
{
    QTemporaryDir out;
    // Text under a zip suffix fails with exactly one error, as checked below.
    const RunResult failed = extract(fixture(QStringLiteral("broken.zip"), contentOf("broken", 2048)), out.path());
    QCOMPARE(failed.finished, 0);
    QCOMPARE(failed.errors.size(), 1);

    // Same shared manager and output folder; the earlier failure must leave nothing that spoils
    // this run.
    const RunResult good =
        extract(pack(QStringLiteral("after.7z"), {QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-bd"),
                                                  QStringLiteral("%ARCHIVE%"), QStringLiteral("c.txt")}),
                out.path());
    QCOMPARE(good.errors, Errors());
    QCOMPARE(good.finished, 1);
    QCOMPARE(readFile(out.filePath(QStringLiteral("c.txt"))), m_files.value(QStringLiteral("c.txt")));
}

// Main without a GUI; the moc include is needed because the test class is declared in this file.
QTEST_GUILESS_MAIN(UncompressTest)
#include "tst_uncompress.moc"
