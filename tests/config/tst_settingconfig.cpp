/*
 * Tests SettingConfig, the program's INI-backed settings store, starting each case from a fresh
 * environment made in init and dropped in cleanup. Most cases write through the singleton, call
 * sync and then TestEnv::reloadSettings to get a new instance. The values are read back through
 * the API, or straight from config.ini with a raw QSettings to check key names and stored numbers.
 * The pure helpers resolveLocations and normalizedCacheRoot are driven by data rows. The failure
 * cases cover corrupt, read-only and unopenable files.
 */
#include "config/settingconfig.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

class TestSettingConfig : public QObject
{
    Q_OBJECT

private slots:
    // Each case gets its own environment, so config.ini starts absent unless the case writes it.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void freshInstallDefaults();
    void valuesSurviveReload();
    void setCacheDirWritesAtOnce();
    void pathHelpers();
    void pathsFollowCacheDirAtCallTime();
    void resolveLocations_data();
    void resolveLocations();
    void configFileFollowsOverride();
    void normalizedCacheRoot_data();
    void normalizedCacheRoot();
    void corruptFileYieldsDefaults();
    void readOnlyFileIsNotOverwritten();
    void unreadableFileYieldsDefaults();
    void writesLeaveNoTemporaryFiles();
    void dynamicKeys();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestSettingConfig::freshInstallDefaults()
{
    SettingConfig *config = SettingConfig::instance();
    // No file exists until something is written, so every value below is a built-in default.
    QVERIFY(!QFile::exists(config->fileName()));
    QCOMPARE(config->getCacheDir(), QString());
    QCOMPARE(config->getCurResType(), 0);
    QCOMPARE(config->getCurResId(), QStringLiteral("gray"));
    // The key joins type and id with an underscore, so type 0 and id gray give 0_gray.
    QCOMPARE(config->getCurResKey(), QStringLiteral("0_gray"));
    QCOMPARE(config->value(Settings::IsVoiced), true);
    QCOMPARE(config->value(Settings::SupportVoiced), true);
    QCOMPARE(config->value(Settings::IsUserUpdate), true);
    QCOMPARE(config->value(Settings::ShowScreensType), 0);
    QCOMPARE(config->value(Settings::ShowScreenIndex), 0);
    QCOMPARE(config->value(Settings::RemoteDebuggingPort), 0);
    QCOMPARE(config->value(Settings::OssBucket), QStringLiteral("crashdump"));
    // A style never downloaded has status 0.
    QCOMPARE(config->getDownloadStatus(QStringLiteral("anything")), 0);
    // The app id is 24 hexadecimal digits.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(config->value(Settings::AppId)).hasMatch());
    QVERIFY(SettingConfig::defaultCacheDir().endsWith(QStringLiteral("/haloscapecache")));
}

void TestSettingConfig::valuesSurviveReload()
{
    SettingConfig *config = SettingConfig::instance();
    config->setCurRes(1, QStringLiteral("v42"));
    config->setValue(Settings::IsVoiced, false);
    config->setDownloadStatus(QStringLiteral("style7"), DownloadStatus::Complete);
    // sync runs before the reload so that the new instance reads these values from disk.
    config->sync();
    TestEnv::reloadSettings();

    config = SettingConfig::instance();
    QCOMPARE(config->getCurResKey(), QStringLiteral("1_v42"));
    QCOMPARE(config->value(Settings::IsVoiced), false);
    QCOMPARE(config->getDownloadStatus(QStringLiteral("style7")), int(DownloadStatus::Complete));

    // The raw reader checks the section and key names, and that a status is stored as its number:
    // 4 for Complete.
    QSettings raw(config->fileName(), QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("SETTING/cur_sel_res_type")).toInt(), 1);
    QCOMPARE(raw.value(QStringLiteral("DOWNLOAD_STATUS/style7")).toInt(), 4);
}

void TestSettingConfig::setCacheDirWritesAtOnce()
{
    SettingConfig *config = SettingConfig::instance();
    // Returns true once the value is written, with no sync needed.
    QVERIFY(config->setCacheDir(m_env->path(QStringLiteral("c/haloscapecache"))));
    // Another reader sees it without any further sync.
    QSettings raw(config->fileName(), QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("SETTING/cache_dir")).toString(),
             m_env->path(QStringLiteral("c/haloscapecache")));
}

void TestSettingConfig::pathHelpers()
{
    SettingConfig *config = SettingConfig::instance();
    config->setCacheDir(QStringLiteral("/c"));
    // Each row pairs a path the config computes with its expected text, all under the cache folder
    // /c.
    const struct
    {
        QString actual;
        const char *expected;
    } cases[] = {
        {config->veskPath(QStringLiteral("s1")), "/c/vesk/s1"},
        {config->veskFilePath(QStringLiteral("s1"), QStringLiteral("a.mp4")), "/c/vesk/s1/a.mp4"},
        {config->gamePath(), "/c/game"},
        // "%3" is filled by the second value: arg takes the lowest placeholder left.
        {config->gameFilePath(QStringLiteral("g.mp4")), "/c/game/g.mp4"},
        {config->playerPath(), "/c/player"},
        {config->playerPath(QStringLiteral("dist")), "/c/player/dist"},
        {config->playerDistPath(), "/c/player/dist"},
        {config->playerDistPath(QStringLiteral("_old")), "/c/player/dist_old"},
        {config->stateConfigPath(), "/c/player/state_config.json"},
        {config->stateConfigPath(QStringLiteral("_new")), "/c/player/state_config_new.json"},
        {config->stateConfigPath(QStringLiteral("_old")), "/c/player/state_config_old.json"},
        {config->updatePath(), "/c/update"},
        {config->updatePath(QStringLiteral("p.7z")), "/c/update/p.7z"},
        // A name that itself holds a placeholder is taken as it stands.
        {config->veskFilePath(QStringLiteral("%1"), QStringLiteral("x")), "/c/vesk/%1/x"},
        {config->gameFilePath(QStringLiteral("%2.mp4")), "/c/game/%2.mp4"},
    };
    for (const auto &test : cases)
        QCOMPARE(test.actual, QString::fromUtf8(test.expected));
}

void TestSettingConfig::pathsFollowCacheDirAtCallTime()
{
    SettingConfig *config = SettingConfig::instance();
    config->setCacheDir(QStringLiteral("/one"));
    // Paths are built from the cache folder at each call, not fixed when the folder was set.
    QCOMPARE(config->gamePath(), QStringLiteral("/one/game"));
    config->setCacheDir(QStringLiteral("/two"));
    QCOMPARE(config->gamePath(), QStringLiteral("/two/game"));
}

void TestSettingConfig::resolveLocations_data()
{
    QTest::addColumn<QString>("overrideDir");
    QTest::addColumn<bool>("exeWritable");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("configDir");
    QTest::addColumn<QString>("cacheDir");
    QTest::addColumn<QString>("logDir");

    // An override folder holds config, cache and log alike, whatever the other inputs are.
    QTest::newRow("override wins") << "/ovr" << true << true << "/ovr"
                                   << "/ovr/haloscapecache"
                                   << "/ovr/log";
    // A writable executable folder that is not an installation is used directly, so files go
    // beside the program.
    QTest::newRow("portable") << "" << true << false << "/opt/hs"
                              << "/opt/hs/haloscapecache"
                              << "/opt/hs/log";
    // When the executable folder cannot be written, config, cache and log go to the separate user
    // folders for config, cache and state.
    QTest::newRow("read-only") << "" << false << false << "/home/u/.config/Brenlo/Haloscape"
                               << "/home/u/.cache/Brenlo/Haloscape/haloscapecache"
                               << "/home/u/.local/state/Brenlo/Haloscape/log";
    // An installation the user owns (a prefix in the home folder) is still
    // an installation: nothing is written beside the program.
    QTest::newRow("installed, writable") << "" << true << true << "/home/u/.config/Brenlo/Haloscape"
                                         << "/home/u/.cache/Brenlo/Haloscape/haloscapecache"
                                         << "/home/u/.local/state/Brenlo/Haloscape/log";
}

void TestSettingConfig::resolveLocations()
{
    QFETCH(QString, overrideDir);
    QFETCH(bool, exeWritable);
    QFETCH(bool, installed);
    QFETCH(QString, configDir);
    QFETCH(QString, cacheDir);
    QFETCH(QString, logDir);

    // The inputs are filled by hand, so the rule is tested without touching the real file system.
    // executableDir is /opt/hs in every row.
    SettingConfig::LocationInputs inputs;
    inputs.overrideDir = overrideDir;
    inputs.executableDir = QStringLiteral("/opt/hs");
    inputs.executableDirWritable = exeWritable;
    inputs.installedLayout = installed;
    inputs.userConfigDir = QStringLiteral("/home/u/.config/Brenlo/Haloscape");
    inputs.userCacheDir = QStringLiteral("/home/u/.cache/Brenlo/Haloscape");
    inputs.userStateDir = QStringLiteral("/home/u/.local/state/Brenlo/Haloscape");
    const auto result = SettingConfig::resolveLocations(inputs);
    QCOMPARE(result.configDir, configDir);
    QCOMPARE(result.cacheDir, cacheDir);
    QCOMPARE(result.logDir, logDir);
}

void TestSettingConfig::configFileFollowsOverride()
{
    // The config file and the default cache both sit in the environment's config folder.
    QCOMPARE(SettingConfig::instance()->fileName(), QDir(m_env->configDir()).filePath(QStringLiteral("config.ini")));
    QCOMPARE(SettingConfig::defaultCacheDir(), QDir(m_env->configDir()).filePath(QStringLiteral("haloscapecache")));
}

void TestSettingConfig::normalizedCacheRoot_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("root");
    // The fixed folder name haloscapecache is appended unless the path already ends with it.
    QTest::newRow("plain") << "D:/wall"
                           << "D:/wall/haloscapecache";
    QTest::newRow("already") << "D:/wall/haloscapecache"
                             << "D:/wall/haloscapecache";
    // A backslash path that already ends in the name is kept as it is, separators untouched.
    QTest::newRow("backslash") << "D:\\wall\\haloscapecache"
                               << "D:\\wall\\haloscapecache";
    QTest::newRow("unix") << "/home/u/media"
                          << "/home/u/media/haloscapecache";
    // Only an exact last component counts, so a name that merely starts with it still gets the
    // folder appended.
    QTest::newRow("similar name") << "/home/u/haloscapecache2"
                                  << "/home/u/haloscapecache2/haloscapecache";
}

void TestSettingConfig::normalizedCacheRoot()
{
    QFETCH(QString, chosen);
    QFETCH(QString, root);
    QCOMPARE(SettingConfig::normalizedCacheRoot(chosen), root);
}

void TestSettingConfig::corruptFileYieldsDefaults()
{
    QFile file(QDir(m_env->configDir()).filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given explicitly because the text holds a NUL, which would end it if it were
    // read as a C string.
    file.write("\x00\xff\xfe[[[SETTING\n=broken\ncur_sel_res_id\n\x01\x02", 40);
    file.close();
    TestEnv::reloadSettings();

    SettingConfig *config = SettingConfig::instance();
    // Nothing usable is read from the broken file, so the defaults apply.
    QCOMPARE(config->getCurResId(), QStringLiteral("gray"));
    QCOMPARE(config->value(Settings::IsVoiced), true);
    // The store stays usable: a write lands and reads back after a reload.
    config->setValue(Settings::ShowScreensType, 2);
    config->sync();
    TestEnv::reloadSettings();
    QCOMPARE(SettingConfig::instance()->value(Settings::ShowScreensType), 2);
}

void TestSettingConfig::readOnlyFileIsNotOverwritten()
{
#ifdef Q_OS_UNIX
    // Root can write a read-only file, so the check would not hold.
    if (::geteuid() == 0)
        QSKIP("file permissions do not stop root");
#endif
    const QString path = QDir(m_env->configDir()).filePath(QStringLiteral("config.ini"));
    {
        // The scope ends before the permissions change, so seed's destructor has already written
        // the value.
        QSettings seed(path, QSettings::IniFormat);
        seed.setValue(QStringLiteral("SETTING/cur_sel_res_id"), QStringLiteral("kept"));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TestEnv::reloadSettings();

    SettingConfig *config = SettingConfig::instance();
    QCOMPARE(config->getCurResId(), QStringLiteral("kept"));
    config->setValue(Settings::CurSelResId, QStringLiteral("changed"));
    config->sync();
    // sync reports the failed write through status, and the file on disk keeps its old content.
    QCOMPARE(config->status(), QSettings::AccessError);

    QSettings raw(path, QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("SETTING/cur_sel_res_id")).toString(), QStringLiteral("kept"));
    // Owner write permission is given back so the file can be changed or removed afterwards.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestSettingConfig::unreadableFileYieldsDefaults()
{
    // A config.ini that cannot be opened at all (here: a folder of that name).
    QVERIFY(QDir(m_env->configDir()).mkdir(QStringLiteral("config.ini")));
    TestEnv::reloadSettings();

    SettingConfig *config = SettingConfig::instance();
    QCOMPARE(config->getCurResKey(), QStringLiteral("0_gray"));
    config->setValue(Settings::CurSelResId, QStringLiteral("changed"));
    // setCacheDir reports failure when the file cannot be written, and the folder of that name is
    // left in place.
    QVERIFY(!config->setCacheDir(QStringLiteral("/x/haloscapecache")));
    QVERIFY(QFileInfo(config->fileName()).isDir());
}

void TestSettingConfig::writesLeaveNoTemporaryFiles()
{
    SettingConfig *config = SettingConfig::instance();
    for (int i = 0; i < 20; ++i) {
        config->setValue(Settings::ShowScreenIndex, i);
        config->sync();
    }
    // Hidden files are listed too, so a leftover temporary or lock file would show up. Only
    // config.ini may remain after twenty writes.
    const QStringList files = QDir(m_env->configDir()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList{QStringLiteral("config.ini")});
}

void TestSettingConfig::dynamicKeys()
{
    SettingConfig *config = SettingConfig::instance();
    QCOMPARE(config->isUpdateDeclined(QStringLiteral("1.2.0.0")), false);
    config->setUpdateDeclined(QStringLiteral("1.2.0.0"), true);
    config->setTipStatus(QStringLiteral("1.2.0.0"), TipStatus::Closed);
    config->sync();

    QSettings raw(config->fileName(), QSettings::IniFormat);
    // A declined update is stored as a boolean in SETTING under the version plus _tip. The tip
    // status has its own section keyed by version, and Closed is stored as 2.
    QCOMPARE(raw.value(QStringLiteral("SETTING/1.2.0.0_tip")).toBool(), true);
    QCOMPARE(raw.value(QStringLiteral("TIP_STATUS/1.2.0.0")).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestSettingConfig)
#include "tst_settingconfig.moc"
