/*
 * Tests a log file that rotates into numbered copies, and the capture that routes Qt messages and
 * logging-library lines into it. The helpers read the current file and its copies back in age
 * order, so a test can join them and compare them with what it wrote. Rotation tests write
 * numbered lines and require every file to stay within its byte limit, end on a line feed and
 * together hold an unbroken tail of the written lines. Capture tests put a recording Qt handler
 * underneath the capture to show that messages still reach the earlier handler, and restore it
 * afterwards.
 */
#include "config/settingconfig.h"
#include "report/logcapture.h"
#include "report/logfile.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <easylogging++.h>

#include <sys/stat.h>

// The log file a user attaches to a bug report: rotation keeps it within its
// size limit, the program's Qt and logging-library lines both reach it, and
// the secret settings never do.
class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void rotationKeepsTheNewestLinesWithinTheLimit_data();
    void rotationKeepsTheNewestLinesWithinTheLimit();
    void overlongLineIsCutToTheLimit();
    void secretsAreMaskedBeforeTheCut();
    void captureWritesQtAndLibraryLinesWithoutSecrets();
    void coverageLinesNeverFillTheDisk();
    void logIsPrivateToTheUser_data();
    void logIsPrivateToTheUser();
};

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The current file and its rotated copies, oldest first, as they are on disk.
QList<QByteArray> logFiles(const QString &path, int kept)
{
    QList<QByteArray> files;
    // Higher indices are older, so counting down gives oldest first; starting two past kept also
    // picks up a copy that should not exist, which the size check in the test then catches. For
    // kept = 2 it reads copies 4, 3, 2 and 1, then the current file.
    for (int index = kept + 2; index >= 1; --index) {
        if (QFile::exists(LogFile::rotatedPath(path, index)))
            files.append(readAll(LogFile::rotatedPath(path, index)));
    }
    // The current file holds the newest lines, so it goes last.
    if (QFile::exists(path))
        files.append(readAll(path));
    return files;
}

qint64 totalSize(const QString &dir)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

QtMessageHandler s_previous = nullptr;
// Messages that reached the handler under the capture, which shows the capture passes them on
// instead of swallowing them.
QStringList s_passedOn;
void recordingHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_passedOn.append(message);
}
} // namespace

void TestLogFile::rotationKeepsTheNewestLinesWithinTheLimit_data()
{
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("width");

    QTest::newRow("no rotation needed") << qint64(4096) << 2 << 10 << 10;
    // 500 lines of 11 bytes each make 5500 bytes against room for 4 × 1000 = 4000, so the oldest
    // lines must go and all four files fill.
    QTest::newRow("several rotations") << qint64(1000) << 3 << 500 << 10;
    QTest::newRow("no copies kept") << qint64(1000) << 0 << 200 << 10;
    // With its line feed, each line fills a file exactly.
    QTest::newRow("line just fits") << qint64(100) << 1 << 30 << 99;
}

void TestLogFile::rotationKeepsTheNewestLinesWithinTheLimit()
{
    QFETCH(qint64, maxBytes);
    QFETCH(int, kept);
    QFETCH(int, lines);
    QFETCH(int, width);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("haloscape.log"));
    LogFile log(path, {maxBytes, kept});
    QStringList written;
    for (int i = 0; i < lines; ++i) {
        written.append(
            QStringLiteral("line %1").arg(i, 5, 10, QLatin1Char('0')).leftJustified(width, QLatin1Char('.')));
        QVERIFY(log.writeLine(written.last()));
    }

    const QList<QByteArray> files = logFiles(path, kept);
    // At most the current file plus kept copies, and the copy one past the limit must not exist.
    QVERIFY(files.size() <= kept + 1);
    QVERIFY(!QFile::exists(LogFile::rotatedPath(path, kept + 1)));
    QByteArray joined;
    for (const QByteArray &file : files) {
        QVERIFY2(file.size() <= maxBytes, qPrintable(QString::number(file.size())));
        QVERIFY(file.endsWith('\n')); // whole lines only
        joined += file;
    }
    // What is on disk is the newest lines, in order, without a gap.
    const QStringList onDisk = QString::fromUtf8(joined).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // SkipEmptyParts drops the empty piece after the final line feed.
    QVERIFY(!onDisk.isEmpty());
    QCOMPARE(onDisk, written.mid(written.size() - onDisk.size()));
    // When the bytes written exceed what all files can hold, every copy slot must be in use. For
    // "line just fits", 30 × 100 = 3000 > 100 × 2, so both files exist, each holding one line;
    // with kept 0 there is one file and the check is skipped.
    if (kept > 0 && lines * (width + 1) > maxBytes * (kept + 1))
        QCOMPARE(files.size(), kept + 1); // the copies are used before lines are dropped
}

void TestLogFile::overlongLineIsCutToTheLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("haloscape.log"));
    LogFile log(path, {100, 1});
    QVERIFY(log.writeLine(QStringLiteral("first")));
    // Multi-byte text: the cut never splits a character.
    QVERIFY(log.writeLine(QString(300, QChar(0x58C1))));
    const QByteArray current = readAll(path);
    QVERIFY(current.size() <= 100);
    QVERIFY(current.endsWith('\n'));
    QVERIFY(!QString::fromUtf8(current).contains(QChar::ReplacementCharacter));
    // The long line needs a file of its own, so the first line moved whole to copy 1.
    QCOMPARE(readAll(LogFile::rotatedPath(path, 1)), QByteArray("first\n"));
}

void TestLogFile::secretsAreMaskedBeforeTheCut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("haloscape.log"));
    LogFile log(path, {64, 1});
    // One secret begins with another; the check below shows the longer one is masked as one unit,
    // leaving no "-longer" tail behind.
    log.setSecrets({QStringLiteral("s3cr3t-key"), QString(), QStringLiteral("s3cr3t-key-longer")});
    QVERIFY(log.writeLine(QStringLiteral("sign with s3cr3t-key-longer and s3cr3t-key")));
    // A secret across the cut would leave its first part behind if the line
    // were cut first.
    QVERIFY(log.writeLine(QString(50, QLatin1Char('.')) + QStringLiteral("s3cr3t-key")));
    const QByteArray all = readAll(LogFile::rotatedPath(path, 1)) + readAll(path);
    QVERIFY2(!all.contains("s3cr3t"), all.constData());
    QVERIFY(all.contains(QByteArray("sign with ") + LogFile::Mask + " and " + LogFile::Mask));
}

void TestLogFile::captureWritesQtAndLibraryLinesWithoutSecrets()
{
    TestEnv env;
    SettingConfig *config = SettingConfig::instance();
    const QString objectSecret = QStringLiteral("obj-SECRET-9f8e7d");
    config->setValue(Settings::OssAccessKeySecret, objectSecret);
    const QString signKey = config->value(Settings::ReportSignKey); // the built-in one

    s_passedOn.clear();
    // Installed before the capture, so the capture finds it as the previous handler and forwards
    // to it.
    s_previous = qInstallMessageHandler(recordingHandler);
    QTemporaryDir logDir;
    LogCapture::install(logDir.path());
    const QString path = QDir(logDir.path()).filePath(QLatin1String(LogCapture::FileName));

    qWarning().noquote() << "upload signed with" << signKey << "secret" << objectSecret;
    qDebug("plain debug line");
    LOG(INFO) << " is Covered: 1 with " << objectSecret.toStdString();
    // Removing the capture before the next warning shows that later messages reach only the
    // handler underneath.
    LogCapture::uninstall();
    qWarning("after uninstall");
    qInstallMessageHandler(s_previous);

    const QString text = QString::fromUtf8(readAll(path));
    QVERIFY2(!text.contains(objectSecret) && !text.contains(signKey), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" W upload signed with ") + QLatin1String(LogFile::Mask)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral(" D plain debug line")));
    QVERIFY(text.contains(QStringLiteral(" I  is Covered: 1 with ") + QLatin1String(LogFile::Mask)));
    QVERIFY(!text.contains(QStringLiteral("after uninstall")));
    // Messages still go where they went before (the console).
    QVERIFY(s_passedOn.contains(QStringLiteral("plain debug line")));
    QVERIFY(s_passedOn.contains(QStringLiteral("after uninstall")));
}

void TestLogFile::coverageLinesNeverFillTheDisk()
{
    TestEnv env;
    QTemporaryDir logDir;
    // Hours of coverage polls (a line every 3 s) against a small limit.
    LogCapture::install(logDir.path(), {8 * 1024, 2});
    // Not on the console: the file is what is measured.
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    // Each line is at least 15 bytes with its line feed, so 20000 lines make over 300000 bytes,
    // many times what three files of 8 KiB can hold.
    for (int i = 0; i < 20000; ++i)
        LOG(INFO) << " is Covered: " << (i % 2);
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "true");
    LogCapture::uninstall();

    const QStringList names = QDir(logDir.path()).entryList(QDir::Files);
    // Exactly the current file and its two copies: rotation removed everything older.
    QCOMPARE(names.size(), 3);
    QVERIFY2(totalSize(logDir.path()) <= 3 * 8 * 1024, qPrintable(QString::number(totalSize(logDir.path()))));
}

void TestLogFile::logIsPrivateToTheUser_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new folder and file") << false;
    // What an earlier version left readable for everyone is closed.
    QTest::newRow("folder 0755 and file 0644 from before") << true;
}

void TestLogFile::logIsPrivateToTheUser()
{
    QFETCH(bool, existing);
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("state/log"));
    const QString path = dir + QStringLiteral("/haloscape.log");
    // Returns all permission bits, setuid, setgid and sticky included, or -1 when stat fails, so a
    // missing file fails the comparison.
    const auto mode = [](const QString &file) {
        struct stat info
        {
        };
        return stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    if (existing) {
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older line\n");
        old.close();
        QVERIFY(chmod(QFile::encodeName(path).constData(), 0644) == 0);
    }
    {
        // The inner block ends the log's life before the rotated copy is checked below.
        LogFile log(path, LogFile::Limits{200, 1});
        QVERIFY(log.writeLine(QStringLiteral("a line")));
        QCOMPARE(mode(dir), 0700);
        QCOMPARE(mode(path), 0600);
        // Rotated copies keep it.
        for (int i = 0; i < 20; ++i)
            QVERIFY(log.writeLine(QStringLiteral("line %1 of some length").arg(i)));
    }
    // Twenty lines of over 20 bytes each pass the 200-byte limit, so at least one rotation
    // happened.
    QVERIFY(QFile::exists(LogFile::rotatedPath(path, 1)));
    QCOMPARE(mode(LogFile::rotatedPath(path, 1)), 0600);
    QCOMPARE(mode(path), 0600);
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
