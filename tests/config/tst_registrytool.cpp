/*
 * Tests the registry tool's device identifiers, autostart entry and disk space helper. Each case
 * runs against a home folder that init creates fresh and cleanup removes. Identifiers are stored
 * through QSettings in native format at user scope, and init points that path into the same
 * folder. Direct QSettings reads in these cases therefore see what the tool stored. The autostart
 * cases read and write the entry file as plain text to check how the tool handles hidden, moved
 * and quoted paths.
 */
#include "config/registrytool.h"
#include "config/systemhelper.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Every case runs with HOME and XDG_CONFIG_HOME in a temporary folder, so the
// autostart entry and the identifiers never touch the real user's files.
class TestRegistryTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deviceUuidFormatAndStability();
    void deviceUuidKeepsStoredValue();
    void writeUuidSkipsEmpty();
    void sdkDeviceId();
    void autoRunOffWithoutEntry();
    void autoRunOnOff();
    void autoRunRepairsMovedPath();
    void autoRunQuotesPath();
    void diskSpace();

private:
    // Returns the entry's text, or an empty string when the file cannot be opened, as when
    // autostart was never set.
    static QString readEntry();
    // Creates the entry's folder before writing, since a fresh home has none.
    static void writeEntry(const QByteArray &text);

    // A new folder for each case, removed with its contents when it is reset in cleanup.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestRegistryTool::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toLocal8Bit());
    // The QSettings path is set explicitly as well as through the environment, so stored
    // identifiers land in this case's folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home->path() + QStringLiteral("/.config"));
}

void TestRegistryTool::cleanup()
{
    m_home.reset();
}

QString TestRegistryTool::readEntry()
{
    QFile file(RegistryTool::autostartFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestRegistryTool::writeEntry(const QByteArray &text)
{
    QDir().mkpath(QFileInfo(RegistryTool::autostartFilePath()).absolutePath());
    QFile file(RegistryTool::autostartFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void TestRegistryTool::deviceUuidFormatAndStability()
{
    // Nothing is stored yet, so deviceUuid must create the value here.
    QVERIFY(RegistryTool::readUuid().isEmpty());
    const QString id = RegistryTool::deviceUuid();
    QVERIFY(!id.contains(QLatin1Char('-')));
    QVERIFY(!id.contains(QLatin1Char('{')));
    QVERIFY(!id.contains(QLatin1Char('}')));
    // Ends with the 13-digit millisecond time of its creation.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\d{13})$")).match(id);
    QVERIFY2(match.hasMatch(), qPrintable(id));
    const qint64 stamp = match.captured(1).toLongLong();
    // The stamp must lie within a minute of now, which rules out a fixed or stale number.
    QVERIFY(qAbs(stamp - QDateTime::currentMSecsSinceEpoch()) < 60 * 1000);
    // Something must come before the time, so an id made of the stamp alone fails.
    QVERIFY(id.size() > 13);

    // A second call returns the stored value rather than making a new one.
    QCOMPARE(RegistryTool::deviceUuid(), id);
    QCOMPARE(RegistryTool::readUuid(), id);
    // Kept on disk: a new process (a new settings object) reads the same.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brenlo"),
                    QStringLiteral("Haloscape"));
    QCOMPARE(store.value(QStringLiteral("UUID")).toString(), id);
}

void TestRegistryTool::deviceUuidKeepsStoredValue()
{
    RegistryTool::writeUuid(QStringLiteral("a-b{c}"));
    // A stored identifier is returned unchanged, whatever it looks like.
    QCOMPARE(RegistryTool::deviceUuid(), QStringLiteral("a-b{c}"));
}

void TestRegistryTool::writeUuidSkipsEmpty()
{
    RegistryTool::writeUuid(QStringLiteral("first"));
    // An empty value leaves the stored one in place rather than clearing it.
    RegistryTool::writeUuid(QString());
    QCOMPARE(RegistryTool::readUuid(), QStringLiteral("first"));
}

void TestRegistryTool::sdkDeviceId()
{
    // With nothing stored, the read gives an empty string.
    QCOMPARE(RegistryTool::readSdkDeviceId(), QString());
    QSettings sdk(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brenlo"), QStringLiteral("BrenloSDK"));
    sdk.setValue(QStringLiteral("BRENLOSDK_DEVICE_ID"), QStringLiteral("sdk-1"));
    // sync writes the value to disk so that the tool's own settings object reads it.
    sdk.sync();
    QCOMPARE(RegistryTool::readSdkDeviceId(), QStringLiteral("sdk-1"));
}

void TestRegistryTool::autoRunOffWithoutEntry()
{
    // With no entry file, autorun is off, and asking does not create the file.
    QVERIFY(!RegistryTool::isAutoRun());
    QVERIFY(!QFile::exists(RegistryTool::autostartFilePath()));
}

void TestRegistryTool::autoRunOnOff()
{
    RegistryTool::setAutoRun(true);
    QVERIFY(RegistryTool::isAutoRun());
    QString entry = readEntry();
    QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The Exec line must be the tool's own command followed directly by a newline, so nothing is
    // appended to it.
    QVERIFY(entry.contains(QStringLiteral("Exec=") + RegistryTool::autoRunCommand() + QLatin1Char('\n')));
    QVERIFY(entry.contains(QStringLiteral("Hidden=false")));

    // Off keeps the entry, hidden.
    RegistryTool::setAutoRun(false);
    QVERIFY(!RegistryTool::isAutoRun());
    entry = readEntry();
    QVERIFY(entry.contains(QStringLiteral("Hidden=true")));
    QVERIFY(entry.contains(QStringLiteral("Exec=")));
}

void TestRegistryTool::autoRunRepairsMovedPath()
{
    writeEntry("[Desktop Entry]\nType=Application\nName=Haloscape\nExec=\"/old/place/haloscape\"\nHidden=false\n");
    // Asking for the state of a visible entry also rewrites an outdated Exec path to the current
    // command.
    QVERIFY(RegistryTool::isAutoRun());
    const QString entry = readEntry();
    QVERIFY(!entry.contains(QStringLiteral("/old/place")));
    QVERIFY(entry.contains(QStringLiteral("Exec=") + RegistryTool::autoRunCommand()));

    // A hidden entry is off and is left as it is.
    writeEntry("[Desktop Entry]\nExec=\"/old/place/haloscape\"\nHidden=true\n");
    QVERIFY(!RegistryTool::isAutoRun());
    QVERIFY(readEntry().contains(QStringLiteral("/old/place")));
}

void TestRegistryTool::autoRunQuotesPath()
{
    const QString command = RegistryTool::autoRunCommand();
    // The path is wrapped in double quotes, so a path with spaces stays one word in Exec.
    QCOMPARE(command, QLatin1Char('"') + QCoreApplication::applicationFilePath() + QLatin1Char('"'));
}

void TestRegistryTool::diskSpace()
{
    const quint64 total = SystemHelper::diskSpace(QDir::tempPath(), true);
    const quint64 free = SystemHelper::diskSpace(QDir::tempPath(), false);
    QVERIFY(total > 0);
    QVERIFY(free <= total);
    // A path that does not exist gives 0 rather than an error.
    QCOMPARE(SystemHelper::diskSpace(QStringLiteral("/no/such/volume/anywhere"), true), quint64(0));
}

QTEST_GUILESS_MAIN(TestRegistryTool)
#include "tst_registrytool.moc"
