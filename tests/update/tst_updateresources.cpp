/*
 * Exercises UpdateResources end to end against a ContentServer that serves files from a temporary
 * directory, and checks which files it fetches, when it emits adoption and start signals, and what
 * it leaves on disk. Helpers write each served file and build catalogue JSON around it, so every
 * entry's sign is the real md5 of the bytes served. fetched() reads the server's request log to
 * learn which downloads happened. The server lives for the whole run. init and cleanup give each
 * test a fresh cache directory, data center and updater, and clear the server's faults and request
 * log so no test sees another's traffic or throttling.
 */
#include "archivewriter.h"
#include "contentserver.h"
#include "fixturefiles.h"
#include "testenv.h"
#include "testkeys.h"

#include "config/settingconfig.h"
#include "download/downloadmanager.h"
#include "uncompress/uncompressmanager.h"
#include "update/datacenter.h"
#include "update/updateresources.h"
#include "update/updatetask.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Bounds every QTRY wait at one minute; some tests throttle downloads through server faults, so
// adoption can take seconds.
constexpr int WaitMs = 60000;

// Lowercase hex md5 of the bytes, the form the catalogue uses for both "sign" and "index_sign".
QString md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}
} // namespace

// The resource updater against the local content service: version
// comparison, which files are fetched again, when the new catalogue is
// adopted, and the player package.
class TestUpdateResources final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each *_data slot feeds the test slot of the same name row by row, per Qt Test convention.
    void compareVersion_data();
    void compareVersion();
    void equalVersionsStillWriteStateAndFeedback_data();
    void equalVersionsStillWriteStateAndFeedback();
    void newerVersionWithoutCompleteWallpapersIsAdopted();
    void firstCatalogueGivesThePlayerItsThemes();
    void newerVersionFetchesOnlyChangedFiles();
    void checkWhileTasksRunIsIgnored();
    void gameVideoWithUnchangedNameIsKept();
    void oneFailingGroupBlocksAdoption();
    void playerPackageRefused_data();
    void playerPackageRefused();
    void unsignedPlayerPackageIsNotFetched();
    void playerPackageAlreadyInstalled();
    void playerPackageSwappedIn();
    void playerPackageChangedAfterItsCheckIsNotUsed();

private:
    // A file served under /files/<name>; returns its catalogue entry.
    QJsonObject served(const QString &key, const QString &name, const QByteArray &data)
    {
        // The server is rooted at m_root, so a file written under files/ is reachable at
        // /files/<name>; the entry's sign and size come from the same bytes, e.g. "a one" gives
        // size "5".
        writeFile(m_root.filePath(QStringLiteral("files/") + name), data);
        return QJsonObject{{"key", key},
                           {"video", m_server->url(QStringLiteral("/files/") + name)},
                           {"sign", md5(data)},
                           {"size", QString::number(data.size())}};
    }
    static QJsonDocument catalogue(const QString &veskVersion, const QJsonArray &resources,
                                   const QString &gameVersion = QStringLiteral("1.0"), const QJsonArray &groups = {},
                                   const QJsonObject &webScript = {})
    {
        QJsonObject sweet{{"min_version", veskVersion},
                          {"resources", resources},
                          {"triple_list", QJsonArray{QJsonObject{{"theme", "t"}, {"version", veskVersion}}}}};
        if (!webScript.isEmpty())
            sweet.insert("web_script", webScript);
        const QJsonObject data{
            {"sweet_conf", sweet},
            {"group_videos", QJsonObject{{"min_version", gameVersion}, {"video_groups", groups}}},
            {"web_conf", QJsonObject{{"conf_list", QJsonArray{QJsonObject{{"key", "feedback"},
                                                                          {"val", "https://fb/" + veskVersion}}}}}}};
        return QJsonDocument(QJsonObject{{"retcode", 0}, {"data", data}});
    }
    // One resources entry; style is the key the tests pass to setDownloadStatus to mark the
    // wallpaper's local state.
    static QJsonObject wallpaper(const QString &style, const QJsonArray &videos)
    {
        return QJsonObject{{"style", style}, {"videos", videos}};
    }
    // Collects only GET paths from the server's log, in first-seen order, with repeats dropped so
    // a retried download counts once. The log is cleared in cleanup, so it holds only the current
    // test's requests.
    QStringList fetched()
    {
        QStringList paths;
        for (const QJsonValue &request : m_server->requests()) {
            const QJsonObject object = request.toObject();
            if (object.value("method").toString() == QLatin1String("GET"))
                paths << object.value("path").toString();
        }
        paths.removeDuplicates();
        return paths;
    }
    // The player package check with the installed player and a package.
    QJsonObject playerPackage(const QString &name, const QByteArray &archive, const QString &sign,
                              const QString &indexSign)
    {
        // The returned web_script carries the archive's URL, the expected sign and index_sign as
        // given, and a signature made with the test key over the archive; callers pass mismatching
        // values, or overwrite the signature, to provoke refusals.
        writeFile(m_root.filePath(QStringLiteral("files/") + name), archive);
        return QJsonObject{{"url", m_server->url(QStringLiteral("/files/") + name)},
                           {"sign", sign},
                           {"index_sign", indexSign},
                           {"signature", testSignature(archive)}};
    }
    void installOldPlayer()
    {
        // The installed page's bytes are fixed so later checks can compare them and so an
        // index_sign of md5("old player") describes this install.
        QVERIFY(writeFile(SettingConfig::instance()->playerDistPath() + "/index.html", "old player"));
    }
    // Nothing of a refused package is left; the old player is untouched.
    void verifyOldPlayerOnly()
    {
        // Fails unless the old page is unchanged and is the only entry in dist.
        SettingConfig *config = SettingConfig::instance();
        QCOMPARE(readFile(config->playerDistPath() + "/index.html"), QByteArray("old player"));
        // System widens the listing beyond ordinary files and folders, so any extra entry left by
        // an extraction fails the comparison.
        QCOMPARE(QDir(config->playerDistPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList{"index.html"});
        // After dropping the leftovers allowed below, only dist may remain in the player folder;
        // removeOne ignores names that are absent, so each leftover is optional.
        QStringList left = QDir(config->playerPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.removeOne(QStringLiteral("package")); // the emptied download folder
        left.removeOne(QStringLiteral("state_config.json"));
        // A later check writes the list beside the player's own.
        left.removeOne(QStringLiteral("state_config_new.json"));
        QCOMPARE(left, QStringList{"dist"});
        QVERIFY(QDir(config->playerPath("package")).isEmpty());
        // The traversal rows try to write evil.txt; it must not appear at the player root.
        QVERIFY(!QFile::exists(config->playerPath() + "/evil.txt"));
    }

    // Declared first so it is destroyed last: the updater, environment and server go before their
    // files are removed.
    QTemporaryDir m_root;
    // Shared by all tests; its faults and request log are reset in cleanup instead of restarting
    // it.
    std::unique_ptr<ContentServer> m_server;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<UpdateResources> m_updater;
};

// A failed QVERIFY here aborts the whole run, since no test can work without the server.
void TestUpdateResources::initTestCase()
{
    m_server = std::make_unique<ContentServer>(m_root.path());
    QVERIFY(m_server->isRunning());
}

void TestUpdateResources::init()
{
    // Pointing the cache at a new TestEnv gives each test an empty cache. The public key is set
    // again because one refused-package row swaps in another key. DataCenter is reset before the
    // updater is built so that the updater starts against fresh shared data.
    m_env = std::make_unique<TestEnv>();
    SettingConfig::instance()->setCacheDir(m_env->path(QStringLiteral("cache")));
    SettingConfig::instance()->setValue(Settings::PackagePublicKey, testPublicKey());
    // Error records go to a port where nothing listens.
    SettingConfig::instance()->setValue(Settings::LogUrl, QStringLiteral("http://127.0.0.1:1/none"));
    DataCenter::resetForTests();
    m_updater = std::make_unique<UpdateResources>();
}

// The updater goes first so that no task is still running. removeAll then drops downloads left by
// a test that stopped early. The environment goes last because the cache lives in it.
void TestUpdateResources::cleanup()
{
    m_updater.reset();
    DownloadManager::instance()->removeAll();
    QVERIFY(m_server->clearFaults());
    QVERIFY(m_server->clearRequests());
    DataCenter::resetForTests();
    m_env.reset();
}

// Results as the rows show: 1 when the second is newer, -1 when the first is, 0 when equal or when
// one is a prefix of the other, and -2 when either has a non-numeric, empty or missing part. Parts
// compare as numbers, so "1.02" against "1.3" compares 2 with 3 and gives 1. Identical non-numeric
// text still gives 0.
void TestUpdateResources::compareVersion_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("result");
    QTest::newRow("numeric, not textual") << "1.0.2"
                                          << "1.0.10" << 1;
    QTest::newRow("newer first") << "1.0.10"
                                 << "1.0.2" << -1;
    QTest::newRow("equal") << "1.2.3"
                           << "1.2.3" << 0;
    QTest::newRow("prefix") << "1.2"
                            << "1.2.1" << 0;
    QTest::newRow("prefix the other way") << "1.2.1"
                                          << "1.2" << 0;
    QTest::newRow("not a number") << "1.a"
                                  << "1.2" << -2;
    QTest::newRow("missing version") << ""
                                     << "1.0" << -2;
    QTest::newRow("empty part") << "1..2"
                                << "1.1.2" << -2;
    QTest::newRow("leading zeros") << "1.02"
                                   << "1.3" << 1;
    QTest::newRow("equal text only") << "x"
                                     << "x" << 0;
}

void TestUpdateResources::compareVersion()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, result);
    QCOMPARE(UpdateResources::compareVersion(first, second), result);
}

void TestUpdateResources::equalVersionsStillWriteStateAndFeedback_data()
{
    // A state file already present marks a player that is set up; without one the cache counts as
    // fresh.
    QTest::addColumn<bool>("playerSetUp");
    QTest::newRow("fresh cache: state_config.json") << false;
    QTest::newRow("player set up: state_config_new.json") << true;
}

void TestUpdateResources::equalVersionsStillWriteStateAndFeedback()
{
    QFETCH(bool, playerSetUp);
    SettingConfig *config = SettingConfig::instance();
    // The empty list is the player's own state, which must survive the check.
    if (playerSetUp)
        QVERIFY(writeFile(config->stateConfigPath(), "{\"triple_list\":[]}"));
    // Local and online both carry 1.0.3, so nothing is newer.
    const QJsonDocument local = catalogue("1.0.3", {});
    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    QSignalSpy start(m_updater.get(), &UpdateResources::canInitWallpaper);

    // Same version: no adoption, and the wallpaper may start at once. The feedback URL and the
    // theme list are still taken from the online catalogue.
    m_updater->onCheckResUpdate(local, catalogue("1.0.3", {}));
    QCOMPARE(adopted.count(), 0);
    QCOMPARE(start.count(), 1);
    QVERIFY(!m_updater->isRunning());
    QCOMPARE(config->value(Settings::FeedbackUrl), QStringLiteral("https://fb/1.0.3"));
    // With a player set up, the list goes beside the player's file with the "_new" suffix and the
    // player's own file stays as it was; on a fresh cache it becomes the state file directly.
    const QString written = playerSetUp ? config->stateConfigPath("_new") : config->stateConfigPath();
    const QJsonObject state = QJsonDocument::fromJson(readFile(written)).object();
    // Only triple_list is written into the state file, nothing else from the catalogue.
    QCOMPARE(state.keys(), QStringList{"triple_list"});
    QCOMPARE(state.value("triple_list").toArray().first().toObject().value("version").toString(), "1.0.3");
    if (playerSetUp)
        QCOMPARE(readFile(config->stateConfigPath()), QByteArray("{\"triple_list\":[]}"));
}

// Feeds the data center directly, without the updater: adopting the first catalogue must write the
// state file holding its theme list.
void TestUpdateResources::firstCatalogueGivesThePlayerItsThemes()
{
    // A fresh cache: no local catalogue, no state file yet.
    SettingConfig *config = SettingConfig::instance();
    QFile::remove(config->stateConfigPath());
    QSignalSpy adopted(DataCenter::instance(), &DataCenter::resInfoAdopted);
    DataCenter::instance()->onResInfoReply(catalogue("1.0.3", {}));
    QCOMPARE(adopted.count(), 1);
    const QJsonObject state = QJsonDocument::fromJson(readFile(config->stateConfigPath())).object();
    QCOMPARE(state.value("triple_list").toArray().first().toObject().value("version").toString(), "1.0.3");
}

void TestUpdateResources::newerVersionWithoutCompleteWallpapersIsAdopted()
{
    // An interrupted wallpaper does not count as complete, so its new files are not fetched.
    SettingConfig::instance()->setDownloadStatus("a", DownloadStatus::Interrupted);
    const QJsonArray resources{wallpaper("a", {served("k", "a1.mp4", "a one")})};
    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    QSignalSpy start(m_updater.get(), &UpdateResources::canInitWallpaper);
    const QJsonDocument online = catalogue("1.0.10", resources);
    // 1.0.10 is newer than 1.0.2 numerically. Adoption happens at once with nothing to download,
    // and the second signal argument is false, while the player swap test expects true.
    m_updater->onCheckResUpdate(catalogue("1.0.2", {}), online);
    QCOMPARE(adopted.count(), 1);
    QCOMPARE(adopted.first().at(0).value<QJsonDocument>(), online);
    QCOMPARE(adopted.first().at(1).toBool(), false);
    QCOMPARE(start.count(), 1);
    QVERIFY(fetched().isEmpty());
}

void TestUpdateResources::newerVersionFetchesOnlyChangedFiles()
{
    SettingConfig *config = SettingConfig::instance();
    // a and c count as complete and are compared file by file; b was never downloaded and is
    // skipped.
    config->setDownloadStatus("a", DownloadStatus::Complete);
    config->setDownloadStatus("b", DownloadStatus::NotDownloaded);
    config->setDownloadStatus("c", DownloadStatus::Complete);
    // a: one file kept, one changed; b: not downloaded; c: all files present.
    QVERIFY(writeFile(config->veskFilePath("a", "a1.mp4"), "a one"));
    QVERIFY(writeFile(config->veskFilePath("c", "c1.mp4"), "c one"));
    const QJsonArray resources{
        wallpaper("a", {served("k1", "a1.mp4", "a one"), served("k2", "a2-v2.mp4", "a two, new")}),
        wallpaper("b", {served("k", "b1-v2.mp4", "b one")}), wallpaper("c", {served("k", "c1.mp4", "c one")})};
    const QJsonDocument online = catalogue("1.0.10", resources);

    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    QSignalSpy start(m_updater.get(), &UpdateResources::canInitWallpaper);
    m_updater->onCheckResUpdate(catalogue("1.0.2", {}), online);
    // The wallpaper may start at once; the downloads go on.
    QCOMPARE(start.count(), 1);
    QCOMPARE(m_updater->tasks().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(adopted.count(), 1, WaitMs);
    QCOMPARE(adopted.first().at(0).value<QJsonDocument>(), online);
    // The only GET is the changed file, which shows that kept files and the skipped wallpaper cost
    // no requests.
    QCOMPARE(fetched(), QStringList{"/files/a2-v2.mp4"});
    QCOMPARE(readFile(config->veskFilePath("a", "a2-v2.mp4")), QByteArray("a two, new"));
    QVERIFY(!m_updater->isRunning());
    // Adopted through the data center.
    QTRY_COMPARE_WITH_TIMEOUT(DataCenter::instance()->currentData(), online, WaitMs);
}

void TestUpdateResources::checkWhileTasksRunIsIgnored()
{
    SettingConfig *config = SettingConfig::instance();
    config->setDownloadStatus("a", DownloadStatus::Complete);
    // 200 KiB served through the rate fault keeps the task running across the second check.
    const QJsonArray resources{wallpaper("a", {served("k", "slow.mp4", pseudoRandomBytes(200 * 1024))})};
    QVERIFY(m_server->setFault("/files/slow.mp4", {{"rate_kbps", 50}}));
    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    QSignalSpy start(m_updater.get(), &UpdateResources::canInitWallpaper);
    m_updater->onCheckResUpdate(catalogue("1.0", {}), catalogue("1.1", resources));
    QCOMPARE(start.count(), 1);
    QVERIFY(m_updater->isRunning());

    // Another check meanwhile: nothing at all, not even the start signal.
    config->setValue(Settings::FeedbackUrl, QStringLiteral("unchanged"));
    // While a task runs, a new check is dropped entirely: no start signal, no settings written, no
    // extra task.
    m_updater->onCheckResUpdate(catalogue("1.0", {}), catalogue("1.2", resources));
    QCOMPARE(start.count(), 1);
    QCOMPARE(config->value(Settings::FeedbackUrl), QStringLiteral("unchanged"));
    QCOMPARE(m_updater->tasks().size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(adopted.count(), 1, WaitMs);
    // The catalogue adopted is the one from the first check (1.1), not the ignored 1.2.
    QCOMPARE(adopted.first().at(0).value<QJsonDocument>(), catalogue("1.1", resources));
}

void TestUpdateResources::gameVideoWithUnchangedNameIsKept()
{
    SettingConfig *config = SettingConfig::instance();
    // The local catalogue knows two game videos the user has.
    const auto game = [](const QString &vid, const QJsonObject &file) {
        QJsonObject video = file;
        video.insert("vid", vid);
        return video;
    };
    const QJsonArray localGroups{QJsonObject{{"videos", QJsonArray{game("1", served("k1", "g1.mp4", "game one")),
                                                                   game("2", served("k2", "g2.mp4", "game two"))}}}};
    const QJsonDocument local = catalogue("1.0", {}, "1.0", localGroups);
    // The data center gets the local catalogue first, and the files it lists are placed where game
    // videos live.
    DataCenter::instance()->onResInfoReply(local);
    QVERIFY(writeFile(config->gameFilePath("g1.mp4"), "game one"));
    QVERIFY(writeFile(config->gameFilePath("g2.mp4"), "game two"));

    // Online: video 1 has a new sign but the same file name; video 2 a new file.
    QJsonObject changedSign = game("1", served("k1", "g1.mp4", "game one, changed"));
    const QJsonArray onlineGroups{
        QJsonObject{{"videos", QJsonArray{changedSign, game("2", served("k2", "g2-v2.mp4", "game two, v2"))}}}};
    // The wallpaper version stays 1.0 and only the game version rises to 1.1, so the game group
    // alone drives this update.
    const QJsonDocument online = catalogue("1.0", {}, "1.1", onlineGroups);
    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    m_updater->onCheckResUpdate(local, online);
    QTRY_COMPARE_WITH_TIMEOUT(adopted.count(), 1, WaitMs);
    QCOMPARE(fetched(), QStringList{"/files/g2-v2.mp4"});
    QCOMPARE(readFile(config->gameFilePath("g1.mp4")), QByteArray("game one"));
    QCOMPARE(readFile(config->gameFilePath("g2-v2.mp4")), QByteArray("game two, v2"));
}

void TestUpdateResources::oneFailingGroupBlocksAdoption()
{
    SettingConfig *config = SettingConfig::instance();
    // Both wallpapers count as complete, so each missing file becomes its own task (two here).
    config->setDownloadStatus("bad", DownloadStatus::Complete);
    config->setDownloadStatus("good", DownloadStatus::Complete);
    QJsonObject broken = served("k", "bad.mp4", "bad file");
    // A 404 fault makes the bad group's only download fail.
    QVERIFY(m_server->setFault("/files/bad.mp4", {{"status", 404}}));
    // The good group ends last.
    const QJsonArray resources{wallpaper("bad", {broken}),
                               wallpaper("good", {served("k", "good.mp4", pseudoRandomBytes(100 * 1024))})};
    // Throttling the good file makes it finish after the bad one has failed, showing that a later
    // success does not undo an earlier failure.
    QVERIFY(m_server->setFault("/files/good.mp4", {{"rate_kbps", 100}}));

    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    QSignalSpy start(m_updater.get(), &UpdateResources::canInitWallpaper);
    m_updater->onCheckResUpdate(catalogue("1.0", {}), catalogue("1.1", resources));
    QCOMPARE(m_updater->tasks().size(), 2);
    // After all tasks end, the good file is on disk but nothing was adopted; the start signal
    // still fired once.
    QTRY_VERIFY_WITH_TIMEOUT(!m_updater->isRunning(), WaitMs);
    QVERIFY(QFile::exists(config->veskFilePath("good", "good.mp4")));
    QVERIFY(!QFile::exists(config->veskFilePath("bad", "bad.mp4")));
    QCOMPARE(adopted.count(), 0);
    QCOMPARE(start.count(), 1);
}

void TestUpdateResources::playerPackageRefused_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("wrongSign");
    QTest::addColumn<bool>("wrongIndexSign");
    // An empty signature keeps the one playerPackage made from the archive; otherwise it replaces
    // that one.
    QTest::addColumn<QString>("signature"); // empty: the package's own
    QTest::addColumn<bool>("otherKey");

    const QByteArray index("<html>new player</html>");
    const ArchiveItem indexItem{"dist/index.html", index};
    // A well-formed package with dist/index.html and a script. Each row spoils exactly one
    // property of it, or swaps the archive for one named by the row.
    const QByteArray good = ArchiveWriter::zip({indexItem, {"dist/player.js", "play()"}});
    QTest::newRow("wrong sign") << good << true << false << QString() << false;
    QTest::newRow("index_sign does not match") << good << false << true << QString() << false;
    QTest::newRow("signature of another package")
        << good << false << false << testSignature(QByteArray("another package")) << false;
    QTest::newRow("signed, but with another key") << good << false << false << QString() << true;
    QTest::newRow("damaged archive") << ArchiveWriter::zip({indexItem, {"dist/player.js", "play()", false, true}})
                                     << false << false << QString() << false;
    // Bytes that are not a zip at all.
    QTest::newRow("not an archive") << QByteArray("PK but not really") << false << false << QString() << false;
    QTest::newRow("entry leaving the folder")
        << ArchiveWriter::zip({indexItem, {"dist/../../evil.txt", "evil"}}) << false << false << QString() << false;
    QTest::newRow("link leaving the folder")
        << ArchiveWriter::zip({{"dist/up", "../..", true}, indexItem, {"dist/up/evil.txt", "evil"}}) << false << false
        << QString() << false;
    // Files are present but none under dist/.
    QTest::newRow("no dist folder") << ArchiveWriter::zip({{"index.html", index}}) << false << false << QString()
                                    << false;
}

void TestUpdateResources::playerPackageRefused()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, wrongSign);
    QFETCH(bool, wrongIndexSign);
    QFETCH(QString, signature);
    QFETCH(bool, otherKey);
    installOldPlayer();
    // A wrong sign is the md5 of other bytes, while index_sign normally matches the page inside
    // the good archive.
    const QString sign = wrongSign ? md5("something else") : md5(archive);
    const QString indexSign = md5(wrongIndexSign ? "other" : "<html>new player</html>");
    QJsonObject script = playerPackage(QStringLiteral("player.zip"), archive, sign, indexSign);
    if (!signature.isEmpty())
        script.insert("signature", signature);
    if (otherKey)
        SettingConfig::instance()->setValue(Settings::PackagePublicKey, otherPublicKey());
    // Only signature failures are reported to the user; the other refusals are silent.
    const bool signatureFails = !signature.isEmpty() || otherKey;

    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    QSignalSpy refresh(m_updater.get(), &UpdateResources::playerRefresh);
    QSignalSpy refused(m_updater.get(), &UpdateResources::playerPackageRefused);
    QSignalSpy start(m_updater.get(), &UpdateResources::canInitWallpaper);
    const QJsonDocument local = catalogue("1.0", {});
    const QJsonDocument online = catalogue("1.0", {}, "1.0", {}, script);
    // The versions are equal, so only the player package is at stake. The task runs in the
    // background while start fires at once.
    m_updater->onCheckResUpdate(local, online);
    QCOMPARE(start.count(), 1);
    QVERIFY(m_updater->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!m_updater->isRunning(), WaitMs);
    verifyOldPlayerOnly();
    QCOMPARE(adopted.count(), 0);
    QCOMPARE(refresh.count(), 0);
    // Each row still downloads the package, so these refusals happen after the fetch.
    QCOMPARE(fetched(), QStringList{"/files/player.zip"});
    // A signature that fails is told to the user, once per package.
    QCOMPARE(refused.count(), signatureFails ? 1 : 0);
    if (signatureFails) {
        // The exact user-facing text sent with the refusal signal.
        QCOMPARE(refused.first().first().toString(),
                 QStringLiteral("新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。"));
        // The same package checked again is refused again, with the old player intact, but the
        // user is not told a second time.
        m_updater->onCheckResUpdate(local, online);
        QTRY_VERIFY_WITH_TIMEOUT(!m_updater->isRunning(), WaitMs);
        verifyOldPlayerOnly();
        QCOMPARE(refused.count(), 1);
    }
}

void TestUpdateResources::unsignedPlayerPackageIsNotFetched()
{
    installOldPlayer();
    const QByteArray index("<html>new player</html>");
    const QByteArray archive = ArchiveWriter::zip({{"dist/index.html", index}});
    QJsonObject script = playerPackage(QStringLiteral("player.zip"), archive, md5(archive), md5(index));
    // Without a signature the package is refused before download. The check ends synchronously,
    // with no task and no GET.
    script.remove("signature");
    QSignalSpy refused(m_updater.get(), &UpdateResources::playerPackageRefused);
    QSignalSpy start(m_updater.get(), &UpdateResources::canInitWallpaper);
    // ignoreMessage both hides the warning and makes the test fail if it is not logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("carries no valid signature"));
    m_updater->onCheckResUpdate(catalogue("1.0", {}), catalogue("1.0", {}, "1.0", {}, script));
    QCOMPARE(start.count(), 1);
    QVERIFY(!m_updater->isRunning());
    QCOMPARE(refused.count(), 1);
    QVERIFY(fetched().isEmpty());
    verifyOldPlayerOnly();
}

void TestUpdateResources::playerPackageAlreadyInstalled()
{
    installOldPlayer();
    const QJsonObject script =
        playerPackage(QStringLiteral("player.zip"), "whatever", md5("whatever"), md5("old player"));
    QSignalSpy start(m_updater.get(), &UpdateResources::canInitWallpaper);
    m_updater->onCheckResUpdate(catalogue("1.0", {}), catalogue("1.0", {}, "1.0", {}, script));
    QCOMPARE(start.count(), 1);
    QVERIFY(!m_updater->isRunning());
    QVERIFY(fetched().isEmpty());
}

void TestUpdateResources::playerPackageSwappedIn()
{
    SettingConfig *config = SettingConfig::instance();
    installOldPlayer();
    // A state file with a marker entry; after the swap it must hold this check's list instead.
    QVERIFY(writeFile(config->stateConfigPath(), "{\"triple_list\":[\"old\"]}"));
    const QByteArray index("<html>new player</html>");
    const QByteArray archive = ArchiveWriter::zip({{"dist/index.html", index}, {"dist/js/player.js", "play()"}});
    const QJsonObject script = playerPackage(QStringLiteral("player-2.zip"), archive, md5(archive), md5(index));
    // A stale leftover of an earlier replacement goes.
    QVERIFY(writeFile(config->playerDistPath("_old") + "/stale.html", "stale"));

    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    QSignalSpy pages(DataCenter::instance(), &DataCenter::htmlPageRefresh);
    const QJsonDocument online = catalogue("1.0", {}, "1.0", {}, script);
    m_updater->onCheckResUpdate(catalogue("1.0", {}), online);
    QTRY_COMPARE_WITH_TIMEOUT(adopted.count(), 1, WaitMs);
    QCOMPARE(adopted.first().at(0).value<QJsonDocument>(), online);
    // True here, whereas plain catalogue adoption above sends false.
    QCOMPARE(adopted.first().at(1).toBool(), true);
    // The data center tells the pages to reload.
    QCOMPARE(pages.count(), 1);

    // The whole dist tree is replaced, nested folders included.
    QCOMPARE(readFile(config->playerDistPath() + "/index.html"), index);
    QCOMPARE(readFile(config->playerDistPath() + "/js/player.js"), QByteArray("play()"));
    QVERIFY(!QDir(config->playerDistPath("_old")).exists());
    // The list written with this check is the player's now.
    QCOMPARE(QJsonDocument::fromJson(readFile(config->stateConfigPath()))
                 .object()
                 .value("triple_list")
                 .toArray()
                 .first()
                 .toObject()
                 .value("version")
                 .toString(),
             QStringLiteral("1.0"));
    // No "_new" or "_old" state files and no download or unpack folders are left behind.
    QVERIFY(!QFile::exists(config->stateConfigPath("_new")));
    QVERIFY(!QFile::exists(config->stateConfigPath("_old")));
    QVERIFY(QDir(config->playerPath("package")).isEmpty());
    QVERIFY(!QDir(config->playerPath("package_unpacked")).exists());

    // The next check finds it installed and fetches nothing.
    QVERIFY(m_server->clearRequests());
    // The installed page now matches index_sign, so a check with the same catalogue starts no
    // task.
    m_updater->onCheckResUpdate(online, online);
    QVERIFY(!m_updater->isRunning());
    QVERIFY(fetched().isEmpty());
}

void TestUpdateResources::playerPackageChangedAfterItsCheckIsNotUsed()
{
    SettingConfig *config = SettingConfig::instance();
    installOldPlayer();
    const QByteArray index("<html>new player</html>");
    const QByteArray archive = ArchiveWriter::zip({{"dist/index.html", index}, {"dist/js/player.js", "play()"}});
    const QJsonObject script = playerPackage(QStringLiteral("player-2.zip"), archive, md5(archive), md5(index));
    // Whoever can write the cache swaps the package once it has been
    // checked, as the extraction starts: same page, another script.
    const QByteArray evil = ArchiveWriter::zip({{"dist/index.html", index}, {"dist/js/player.js", "evil()"}});
    // The download path: the package folder plus the file name from the URL.
    const QString downloaded = config->playerPath(QStringLiteral("package")) + QStringLiteral("/player-2.zip");
    bool swapped = false;
    // A direct connection runs the overwrite in the unpacking thread as it starts, after the
    // package has passed its checks but before extraction reads it.
    const auto swap = connect(
        UncompressManager::instance(), &QThread::started, this, [&] { swapped = writeFile(downloaded, evil); },
        Qt::DirectConnection);

    QSignalSpy adopted(m_updater.get(), &UpdateResources::resDataUpdateFinish);
    m_updater->onCheckResUpdate(catalogue("1.0", {}), catalogue("1.0", {}, "1.0", {}, script));
    QTRY_COMPARE_WITH_TIMEOUT(adopted.count(), 1, WaitMs);
    // Disconnected before asserting, so no later thread start rewrites the file.
    disconnect(swap);
    // The overwrite must have happened, or the result below would prove nothing.
    QVERIFY(swapped);
    // The installed script is the checked one, so extraction does not use the bytes swapped in on
    // disk.
    QCOMPARE(readFile(config->playerDistPath() + "/js/player.js"), QByteArray("play()"));
}

// Supplies main with an application object and its event loop, which QSignalSpy and the QTRY waits
// need.
QTEST_MAIN(TestUpdateResources)
#include "tst_updateresources.moc"
