/*
 * Drives the main window through its tray menu, slots, timers and key presses against a local
 * content service, and checks what follows: menu texts and icons, wallpaper visibility, page
 * events, service requests, behaviour records and the updater's argument. The service runs for the
 * whole run; init() gives each case a fresh TestEnv and a MainWindow, waits until that window's
 * start-up check has failed on the missing catalogue, then clears the service's uploads and
 * requests so each case sees only its own traffic. recordPages() swaps the manager's windows for
 * recording ones that write their page events into m_log. The last case starts the built program
 * as its own process and checks how it ends.
 */
#include "contentserver.h"
#include "enginetest.h"
#include "fixturefiles.h"
#include "recordingwallpaper.h"
#include "testenv.h"
#include "testkeys.h"

#include "app/mainwindow.h"
#include "app/systemtray.h"
#include "config/settingconfig.h"
#include "mine/minelibrary.h"
#include "report/reporter.h"
#include "ui/dlgbubbletip.h"
#include "ui/dlgyesno.h"
#include "ui/language.h"
#include "update/applicationinfo.h"
#include "update/datacenter.h"
#include "update/updateprogram.h"
#include "wallpaper/wallpapermanager.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The main window as the user meets it: the tray menu, show/hide and sound
// from the tray, the debug key, settings changes, the timers, the updater
// launch and the way out of a real program process.
class TestMainWindow final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init, the case (once per row of its _data slot) and
    // cleanup for every case; the _data slots only declare columns and rows.
    void initTestCase();
    void init();
    void cleanup();

    // Several cases reset the window built by init(), change a setting or a file and build a new
    // one, because the window reads those only while it is being constructed.
    void trayMenuEntries();
    void storedLanguageAppliesAtStart();
    void soundEntryFollowsSupport_data();
    void soundEntryFollowsSupport();
    void wallpaperStartsWhenTheResourceRequestFails();
    void cachedSelectionStartsWithoutTheService_data();
    void cachedSelectionStartsWithoutTheService();
    void firstCatalogueIsAdoptedAndTheNextCheckStarts();
    void userCheckSaysUpToDate();
    void programUpdateStartsTheUpdater();
    void showHideFromTheTray();
    void soundToggleFromTheTray();
    void soundEntryFollowsTheSelection();
    void debugKeyReachesEveryPage_data();
    void debugKeyReachesEveryPage();
    void settingChanges_data();
    void settingChanges();
    void updateCheckTimer();
    void migrationShowsTheWallpaperAgain();
    void desktopIconsTipOnce();
    void behaviourReports_data();
    void behaviourReports();
    void exitEntryStartsTheDelayedExit();
    void playerCleanUp_data();
    void playerCleanUp();
    void updaterLaunch();
    void updaterMissingKeepsRunning();
    void programExitsAfterTheDelay();

private:
    // Menu rows in order; trayMenuEntries pins five of them, so row must be 0 to 4. The list is
    // read afresh on every call.
    QAction *entry(int row) const { return m_window->systemTray()->contextMenu()->actions().at(row); }
    QAction *entryByKey(const QString &key) const
    {
        // Returns the first action whose data string equals key. An empty key would match row 0,
        // since the entries without a key have empty data; callers dereference the result
        // unchecked, so they pass only keys that exist.
        for (QAction *action : m_window->systemTray()->contextMenu()->actions()) {
            if (action->data().toString() == key)
                return action;
        }
        // No action carries that key.
        return nullptr;
    }
    // Replaces the plain windows with recording ones on the same screen.
    void recordPages()
    {
        // Every window already open goes first, so none of the plain windows is left beside the
        // recording ones.
        WallpaperManager *manager = m_window->wallpaperManager();
        manager->closeWallpapers(-1);
        // The factory has to be in place before setScreenMode builds the windows; each recording
        // window writes into the same m_log.
        manager->setWindowFactory([this](QScreen *screen) { return new RecordingWallPaper(screen, &m_log); });
        manager->setScreenMode(true, 0);
        // Cleared after the rebuild, so events the new windows logged while being built do not
        // count as the case's own.
        m_log.clear();
    }
    static bool sameImage(const QIcon &icon, const QString &path)
    {
        // Both sides are converted to one format, so only the pixels decide. The file's image is
        // not scaled, so the two are equal only when the icon comes out at the file's own size.
        return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
               QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // The behaviour records the log service accepted, oldest first.
    static QList<QJsonObject> behaviourRecords(ContentServer &server)
    {
        // Each upload holds its request body as text, and each body is a JSON array of records. A
        // body that is not an array adds nothing, because QJsonDocument::fromJson then gives an
        // empty document.
        QList<QJsonObject> records;
        for (const QJsonValue &upload : server.uploads()) {
            const QByteArray body = upload.toObject().value(QStringLiteral("body")).toString().toUtf8();
            for (const QJsonValue &record : QJsonDocument::fromJson(body).array())
                records.append(record.toObject());
        }
        return records;
    }
    static int actionOf(const QJsonObject &record)
    {
        // A record without uploadContent, logInfo or actionId gives 0, which matches none of the
        // ids the cases expect.
        return record.value("uploadContent").toObject().value("logInfo").toObject().value("actionId").toInt();
    }

    // How many requests of that path the service has received.
    int serviceRequests(const QString &path)
    {
        // The comparison adds 1 for each matching path and 0 for any other.
        int count = 0;
        for (const QJsonValue &request : m_server->requests())
            count += request.toObject().value(QStringLiteral("path")).toString() == path;
        return count;
    }

    void pointServicesAtServer()
    {
        // Both addresses point at the local service, and this runs before the window is built so
        // that its start-up checks go there.
        SettingConfig *config = SettingConfig::instance();
        config->setValue(Settings::ReleaseUrl, m_server->url(QStringLiteral("/mock/956/api/getLatestRelease")));
        config->setValue(Settings::ResourceUrl, m_server->url(QStringLiteral("/cls/backyard/api/getResource")));
    }
    void writeServiceReply(const QString &name, const QByteArray &body)
    {
        // A failed QVERIFY here leaves only this helper; the calling case is marked failed but
        // goes on to its next line.
        QVERIFY(writeFile(m_serverRoot.filePath(QStringLiteral("api/") + name), body));
    }

    // The service serves files from this folder, so a case changes a reply by writing or removing
    // a file in it. Members are destroyed in reverse order: the window first, then the
    // environment, the service and the folder.
    QTemporaryDir m_serverRoot;
    std::unique_ptr<ContentServer> m_server;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<MainWindow> m_window;
    // Events from the recording windows, in the order they happened; cleared by init and by
    // recordPages.
    QList<PageEventRecord> m_log;
};

void TestMainWindow::initTestCase()
{
    // Made once for the whole run; cases change its replies through files and its behaviour
    // through setFault and clearFaults.
    m_server = std::make_unique<ContentServer>(m_serverRoot.path());
    QVERIFY(m_server->isRunning());
}

void TestMainWindow::init()
{
    // A fresh environment per case, so files left by one case never reach the next.
    m_env = std::make_unique<TestEnv>();
    // Behaviour records go to the local log service, never to the maker's.
    SettingConfig::instance()->setValue(Settings::LogUrl, m_server->url(QStringLiteral("/haloscape/dataUpload")));
    // Set before the window exists, because the window works from the cache folder as soon as it
    // is constructed.
    SettingConfig::instance()->setCacheDir(m_env->path(QStringLiteral("cache")));
    m_log.clear();
    // The update check asks the local content service: no program update,
    // and no catalogue (404). The built-in wallpaper starts at once; the
    // cases begin once the check has given up.
    pointServicesAtServer();
    // Every case starts with no program update offered, and with no catalogue on the service.
    writeServiceReply(QStringLiteral("getLatestRelease.json"), R"({"has_update":false})");
    QFile::remove(m_serverRoot.filePath(QStringLiteral("api/getResource.json")));
    // Retry counts and catalogue state left by the previous case would otherwise change how many
    // attempts this start makes and what it believes is cached.
    ApplicationInfo::resetRetryCounts();
    DataCenter::resetForTests();
    m_window = std::make_unique<MainWindow>();
    // The spy is made right after construction; the error signal comes only once the resource
    // requests have failed, and the wait allows up to 30 seconds for that.
    QSignalSpy checked(m_window->applicationInfo(), &ApplicationInfo::resourceInfoQueryErr);
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() > 0, 30000);
    QVERIFY(m_window->wallpaperManager()->isAnyWallpaperVisible());
    // The error records of that start are not what the cases look at.
    QVERIFY(Reporter::instance()->flush(30000));
    // Clearing only after the flush, so records still queued from the start cannot arrive later
    // and be counted by a case.
    QVERIFY(m_server->clearUploads());
    QVERIFY(m_server->clearRequests());
}

void TestMainWindow::cleanup()
{
    // The window goes first, so nothing reports after the flush; faults are cleared so the next
    // init() gets answers, and the last records are flushed and dropped before the environment
    // goes.
    m_window.reset();
    m_server->clearFaults();
    Reporter::instance()->flush(30000);
    m_server->clearUploads();
    m_env.reset();
}

void TestMainWindow::trayMenuEntries()
{
    // Five entries in this order. Only show/hide and sound carry keys; the others are found by
    // row.
    const QList<QAction *> actions = m_window->systemTray()->contextMenu()->actions();
    const QStringList texts{QStringLiteral("选择桌面"), QStringLiteral("隐藏画面"), QStringLiteral("静音"),
                            QStringLiteral("设置"), QStringLiteral("退出")};
    const QStringList keys{QString(), QStringLiteral("showhide"), QStringLiteral("changeAudio"), QString(), QString()};
    const QStringList icons{QStringLiteral(":/pic/icon/sel_win.png"), QStringLiteral(":/pic/icon/show_win.png"),
                            QStringLiteral(":/pic/icon/mute.png"), QStringLiteral(":/pic/icon/set.png"),
                            QStringLiteral(":/pic/icon/exit.png")};
    QCOMPARE(actions.size(), texts.size());
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions.at(i)->text(), texts.at(i));
        QCOMPARE(actions.at(i)->data().toString(), keys.at(i));
        QVERIFY2(sameImage(actions.at(i)->icon(), icons.at(i)), qPrintable(icons.at(i)));
    }
    // The tray needs a non-empty icon of its own as well as the menu icons.
    QVERIFY(!m_window->systemTray()->icon().pixmap(32, 32).isNull());
    QCOMPARE(m_window->systemTray()->toolTip(), QStringLiteral("Haloscape"));
    QVERIFY(m_window->statisticsTimer().isActive());
    // 300000 ms is five minutes between statistics records.
    QCOMPARE(m_window->statisticsTimer().interval(), 300000);
}

void TestMainWindow::storedLanguageAppliesAtStart()
{
    // The old window is gone before the setting changes, so the new one reads English as it is
    // built.
    m_window.reset();
    SettingConfig::instance()->setValue(Settings::CurLanguage, QStringLiteral("en-us"));
    m_window = std::make_unique<MainWindow>();
    // The results are stored before anything is checked, because a failing QVERIFY returns at once
    // and would leave English behind for the cases after it.
    const bool english = Language::instance()->currentLanguage() == QLatin1String("en-us");
    const QString first = entry(0)->text();
    const QString exit = entry(4)->text();
    // Other cases expect the program's own Chinese texts.
    m_window.reset();
    // The Chinese texts come back before the checks can fail.
    Language::instance()->setLanguage(QStringLiteral("zh-cn"));
    QVERIFY(english);
    QCOMPARE(first, QStringLiteral("Choose wallpaper"));
    QCOMPARE(exit, QStringLiteral("Exit"));
}

void TestMainWindow::soundEntryFollowsSupport_data()
{
    QTest::addColumn<bool>("supported");
    QTest::newRow("sound supported") << true;
    QTest::newRow("no sound") << false;
}

void TestMainWindow::soundEntryFollowsSupport()
{
    QFETCH(bool, supported);
    m_window.reset();
    // Read only when the window is built, so it is set between reset and construction.
    SettingConfig::instance()->setValue(Settings::SupportVoiced, supported);
    m_window = std::make_unique<MainWindow>();
    // Hidden rather than removed: entryByKey still finds the entry in the no-sound row.
    QCOMPARE(entryByKey(QStringLiteral("changeAudio"))->isVisible(), supported);
}

void TestMainWindow::wallpaperStartsWhenTheResourceRequestFails()
{
    // With the window gone, the next construction sees the new selection.
    m_window.reset();
    // A wallpaper chosen before whose files are gone: the update check may
    // bring them back, so the start waits for its answer.
    SettingConfig::instance()->setCurRes(0, QStringLiteral("tide"));
    m_window = std::make_unique<MainWindow>();
    WallpaperManager *manager = m_window->wallpaperManager();
    QVERIFY(manager);
    // Nothing shows before the update check has had its say.
    QTRY_VERIFY(serviceRequests(QStringLiteral("/mock/956/api/getLatestRelease")) > 0);
    // Checked once the first release request has been seen: the wallpaper is held back while the
    // check is still under way.
    QVERIFY(!manager->isAnyWallpaperVisible());
    // A start-up check is not one the user asked for.
    QVERIFY(!SettingConfig::instance()->value(Settings::IsUserUpdate));
    // Visible only after the resource requests have failed, which can take up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(manager->isAnyWallpaperVisible(), 30000);
    // One screen: single-screen mode on the primary screen.
    QCOMPARE(manager->wallpapers().keys(), QList<int>{0});
    // Six attempts; a failed resource request does not start the timer.
    int attempts = 0;
    // The same count as serviceRequests, for the resource path.
    for (const QJsonValue &request : m_server->requests())
        attempts += request.toObject().value("path").toString() == QLatin1String("/cls/backyard/api/getResource");
    QVERIFY2(attempts >= 6, qPrintable(QString::number(attempts)));
    // The hourly timer stays off because no resource reply ever came back.
    QVERIFY(!m_window->updateCheckTimer().isActive());

    // A later start signal changes nothing.
    WallPaper *first = manager->wallpapers().value(0);
    // Hidden first, so a second start that showed the window again would fail the visibility check
    // after it.
    manager->setWallpaperVisible(false);
    m_window->onStartWallpaper();
    // The same window object: the late start signal did not build a new one.
    QCOMPARE(manager->wallpapers().value(0), first);
    QVERIFY(!manager->isAnyWallpaperVisible());
}

void TestMainWindow::cachedSelectionStartsWithoutTheService_data()
{
    // The rows cover both kinds of selection. Only a downloaded wallpaper with its files missing
    // waits for the service; the others start from what is on disk or built in.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("filesInCache");
    QTest::addColumn<bool>("startsAtOnce");
    QTest::newRow("built-in wallpaper, empty cache") << 0 << "gray" << false << true;
    QTest::newRow("downloaded wallpaper") << 0 << "tide" << true << true;
    QTest::newRow("wallpaper whose files are gone") << 0 << "tide" << false << false;
    // An own wallpaper no longer in the cache plays the built-in one.
    QTest::newRow("own wallpaper") << MineLibrary::ResType << "m1" << false << true;
}

// A service that takes the requests and never answers (a hanging server, a
// half-open network at log-on) holds up only what needs it.
void TestMainWindow::cachedSelectionStartsWithoutTheService()
{
    // In every row the service takes both requests and never answers, so anything that waits for
    // it stays blocked for the whole case.
    QFETCH(int, type);
    QFETCH(QString, selection);
    QFETCH(bool, filesInCache);
    QFETCH(bool, startsAtOnce);
    m_window.reset();
    const QString release = QStringLiteral("/mock/956/api/getLatestRelease");
    const QString resource = QStringLiteral("/cls/backyard/api/getResource");
    QVERIFY(m_server->setFault(release, {{QStringLiteral("hang"), 1}}));
    QVERIFY(m_server->setFault(resource, {{QStringLiteral("hang"), 1}}));
    SettingConfig *config = SettingConfig::instance();
    // The cache folder of this case's environment, set by init().
    const QString cache = config->getCacheDir();
    // A catalogue with one wallpaper of two videos.
    const QByteArray catalogue = R"({"retcode":0,"data":{"sweet_conf":{"min_version":"1.0","resources":[)"
                                 R"({"style":"tide","videos":[{"key":"calm","video":"http://h/tide_calm.mp4"},)"
                                 R"({"key":"swell","video":"http://h/tide_swell.mp4"}]}]},)"
                                 R"("group_videos":{"min_version":"1.0"}}})";
    // The catalogue goes to disk in the DataCenter's own format, so the next start can read it
    // without asking the service.
    QVERIFY(writeFile(cache + QStringLiteral("/model.dd"), DataCenter::serialize(QJsonDocument::fromJson(catalogue))));
    if (filesInCache) {
        // The files sit under vesk/<style>/ with the last part of each video address as their
        // name; the downloaded row expects them found there.
        QVERIFY(writeFile(cache + QStringLiteral("/vesk/tide/tide_calm.mp4"), "calm"));
        QVERIFY(writeFile(cache + QStringLiteral("/vesk/tide/tide_swell.mp4"), "swell"));
    }
    config->setCurRes(type, selection);
    // Reset after the files are written, so the new window reads the catalogue from disk rather
    // than from state kept by an earlier start.
    DataCenter::resetForTests();

    m_window = std::make_unique<MainWindow>();
    WallpaperManager *manager = m_window->wallpaperManager();
    // The release check is out and unanswered.
    QTRY_VERIFY(serviceRequests(release) > 0);
    // A row that starts at once may still need a moment; a row that waits must show nothing even
    // after the release request has been seen.
    if (startsAtOnce)
        QTRY_VERIFY(manager->isAnyWallpaperVisible());
    else
        QVERIFY(!manager->isAnyWallpaperVisible());
    // Still no answer: the check has not even got to the catalogue.
    QCOMPARE(serviceRequests(resource), 0);
    // The hanging is lifted before the case ends; cleanup clears the faults again.
    QVERIFY(m_server->clearFaults());
}

void TestMainWindow::firstCatalogueIsAdoptedAndTheNextCheckStarts()
{
    m_window.reset();
    // A catalogue with no wallpapers in it, written before the window is built, so its first check
    // gets a valid reply.
    writeServiceReply(
        QStringLiteral("getResource.json"),
        R"({"retcode":0,"data":{"sweet_conf":{"min_version":"1.0"},"group_videos":{"min_version":"1.0"}}})");
    // init()'s start got no catalogue, so no model file was written.
    QVERIFY(!QFile::exists(DataCenter::instance()->modelFilePath()));
    m_window = std::make_unique<MainWindow>();
    // First start: the catalogue is adopted, the hourly timer starts, and
    // the wallpaper starts at once rather than at the next check.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->updateCheckTimer().isActive(), 30000);
    QVERIFY(QFile::exists(DataCenter::instance()->modelFilePath()));
    QVERIFY(DataCenter::instance()->isLocalDataValid());
    // 3600000 ms is one hour between checks.
    QCOMPARE(m_window->updateCheckTimer().interval(), 3600000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->wallpaperManager()->isAnyWallpaperVisible(), 30000);

    // The next tick compares the catalogues and restarts the timer.
    m_window->onTimeOut();
    QVERIFY(!m_window->updateCheckTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->updateCheckTimer().isActive(), 30000);
    QVERIFY(m_window->wallpaperManager()->isAnyWallpaperVisible());
    // Timer checks are not checks the user asked for.
    QVERIFY(!SettingConfig::instance()->value(Settings::IsUserUpdate));
}

void TestMainWindow::userCheckSaysUpToDate()
{
    QStringList asked;
    // Every dialog is answered with 1 and its text recorded, so the case never blocks on a dialog.
    DlgYesNo::setAnswerProvider([&asked](DlgYesNo &dialog) {
        asked << dialog.text();
        return 1;
    });
    QVERIFY(m_server->clearRequests());
    m_window->onCheckUpdate();
    // onCheckUpdate marks the check as the user's before any reply arrives.
    QVERIFY(SettingConfig::instance()->value(Settings::IsUserUpdate));
    // The answer, then the resource request that follows it.
    QTRY_COMPARE_WITH_TIMEOUT(asked, QStringList{QStringLiteral("当前已是最新版本")}, 30000);
    // Upload requests are dropped; the first two requests left must be the release check and then
    // the resource request.
    const auto paths = [this] {
        QStringList list;
        for (const QJsonValue &request : m_server->requests())
            list << request.toObject().value("path").toString();
        list.removeAll(QStringLiteral("/haloscape/dataUpload"));
        return list.mid(0, 2);
    };
    QTRY_COMPARE_WITH_TIMEOUT(paths(),
                              (QStringList{QStringLiteral("/mock/956/api/getLatestRelease"),
                                           QStringLiteral("/cls/backyard/api/getResource")}),
                              30000);
    // An empty provider, so later cases' dialogs are not answered by this one.
    DlgYesNo::setAnswerProvider({});
}

void TestMainWindow::programUpdateStartsTheUpdater()
{
    // A release with a package on the service; the user accepts.
    const QByteArray package = pseudoRandomBytes(64 * 1024, 3);
    // The package is served from the service folder under pkg/.
    QVERIFY(writeFile(m_serverRoot.filePath(QStringLiteral("pkg/Setup_2.0.zip")), package));
    // The release carries the package's address on the local service, its MD5 and a signature that
    // testPublicKey can check.
    const QJsonObject release{{"has_update", true},
                              {"update_type", 1},
                              {"package_version", "2.0"},
                              {"package_url", m_server->url(QStringLiteral("/pkg/Setup_2.0.zip"))},
                              {"package_md5", fileMd5(m_serverRoot.filePath(QStringLiteral("pkg/Setup_2.0.zip")))},
                              {"package_signature", testSignature(package)}};
    writeServiceReply(QStringLiteral("getLatestRelease.json"), QJsonDocument(release).toJson());
    // The key the program is given to verify the package, and which it must pass on to the
    // updater.
    SettingConfig::instance()->setValue(Settings::PackagePublicKey, testPublicKey());
    QTemporaryDir programDir;
    const QString output = programDir.filePath(QStringLiteral("argument.txt"));
    QVERIFY(QDir(programDir.path()).mkpath(QStringLiteral("updateProgram")));
    QFile script(MainWindow::updaterProgram(programDir.path()));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its first argument, unchanged, into argument.txt, so the case can read
    // what the program passed.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(output).toUtf8());
    script.close();
    // Without the owner's execute bit the script could not be started.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // The updater is looked for under this folder, not beside the test binary.
    m_window->setProgramDir(programDir.path());
    DlgYesNo::setAnswerProvider([](DlgYesNo &) { return 1; });

    m_window->onCheckUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(QFile(output).size() > 0, 30000);
    DlgYesNo::setAnswerProvider({});
    // Starting the updater begins the delayed exit and stops the hourly checks.
    QVERIFY(m_window->isExitPending());
    QVERIFY(!m_window->updateCheckTimer().isActive());
    // Where the downloaded package is expected.
    const QString pkg = SettingConfig::instance()->updatePath(QStringLiteral("Setup_2.0.zip"));
    // The package the engine and the program verified, with the release's
    // MD5 and signature and the key for the updater to check again.
    QCOMPARE(readFile(output), QJsonDocument(QJsonObject{{"pkg_dir", pkg},
                                                         {"exe_dir", QCoreApplication::applicationFilePath()},
                                                         {"pid", QCoreApplication::applicationPid()},
                                                         {"pkg_md5", release.value("package_md5")},
                                                         {"pkg_sign", release.value("package_signature")},
                                                         {"sign_key", testPublicKey()},
                                                         {"log_dir", SettingConfig::logDirectory()}})
                                   .toJson(QJsonDocument::Compact));
    // The file at pkg_dir holds exactly the bytes the service offered.
    QCOMPARE(readFile(pkg), package);
    // Gone before the exit delay runs out, so the test run goes on.
    m_window.reset();
}

void TestMainWindow::showHideFromTheTray()
{
    WallpaperManager *manager = m_window->wallpaperManager();
    QAction *showHide = entryByKey(QStringLiteral("showhide"));

    // Hides every wallpaper at once.
    showHide->trigger();
    QVERIFY(!manager->isAnyWallpaperVisible());
    // The entry's text is read only after an activation, the point at which the menu's texts are
    // expected to follow the state.
    emit m_window->systemTray()->activated(QSystemTrayIcon::Context);
    QCOMPARE(showHide->text(), QStringLiteral("显示画面"));

    showHide->trigger();
    // A second trigger shows the wallpaper again.
    QVERIFY(manager->isAnyWallpaperVisible());
    emit m_window->systemTray()->activated(QSystemTrayIcon::Context);
    QCOMPARE(showHide->text(), QStringLiteral("隐藏画面"));
}

void TestMainWindow::soundToggleFromTheTray()
{
    recordPages();
    WallpaperManager *manager = m_window->wallpaperManager();
    QAction *sound = entryByKey(QStringLiteral("changeAudio"));
    // The recording window on screen 0, whose id tags every event in m_log.
    const int id = static_cast<RecordingWallPaper *>(manager->wallpapers().value(0))->id();

    sound->trigger();
    // The sound state goes both to the manager and to the stored setting.
    QVERIFY(!manager->isVoiced());
    QVERIFY(!SettingConfig::instance()->value(Settings::IsVoiced));
    // One event for the first trigger: volume 0 for the page on screen 0.
    QCOMPARE(describe(m_log), QStringList{QStringLiteral("VOICE_CHANGED@%1:0").arg(id)});
    emit m_window->systemTray()->activated(QSystemTrayIcon::Context);
    QCOMPARE(sound->text(), QStringLiteral("取消静音"));
    QVERIFY(sameImage(sound->icon(), QStringLiteral(":/pic/icon/cancel_mute.png")));

    m_log.clear();
    sound->trigger();
    QVERIFY(manager->isVoiced());
    // After m_log is cleared, the second trigger leaves two events, volume 0 and then volume 100.
    QCOMPARE(describe(m_log), (QStringList{QStringLiteral("VOICE_CHANGED@%1:0").arg(id),
                                           QStringLiteral("VOICE_CHANGED@%1:100").arg(id)}));
    // A plain click on the tray refreshes the entry too, not only a context request.
    emit m_window->systemTray()->activated(QSystemTrayIcon::Trigger);
    QCOMPARE(sound->text(), QStringLiteral("静音"));
    QVERIFY(sameImage(sound->icon(), QStringLiteral(":/pic/icon/mute.png")));
    m_window->systemTray()->contextMenu()->hide();
}

void TestMainWindow::soundEntryFollowsTheSelection()
{
    recordPages();
    // After this switch the sound entry is hidden, and exactly one page event, of type
    // SWITCH_GAMEVIDEO, is sent.
    m_window->switchWallpaperContent(true, QStringLiteral("12"), QStringLiteral("12.mp4"), false);
    QVERIFY(!entryByKey(QStringLiteral("changeAudio"))->isVisible());
    QCOMPARE(describe(m_log).size(), 1);
    QCOMPARE(m_log.first().type, QStringLiteral("SWITCH_GAMEVIDEO"));

    // After this switch the sound entry shows again, and the last page event is of type
    // SWITCH_THEME.
    m_window->switchWallpaperContent(false, QStringLiteral("gray"), QString(), true);
    QVERIFY(entryByKey(QStringLiteral("changeAudio"))->isVisible());
    QCOMPARE(m_log.last().type, QStringLiteral("SWITCH_THEME"));
}

void TestMainWindow::debugKeyReachesEveryPage_data()
{
    // Only Ctrl+F12 sends, with or without Shift; F12 alone or Ctrl with another key sends
    // nothing.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("sent");
    QTest::newRow("Ctrl+F12") << int(Qt::Key_F12) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+F12") << int(Qt::Key_F12) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("F12 alone") << int(Qt::Key_F12) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+F11") << int(Qt::Key_F11) << int(Qt::ControlModifier) << false;
}

void TestMainWindow::debugKeyReachesEveryPage()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, sent);
    recordPages();
    // The key goes to the main window, not to any wallpaper.
    QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QStringList types = describe(m_log);
    // When sent, one event for each open wallpaper; otherwise none at all.
    QCOMPARE(types.size(), sent ? m_window->wallpaperManager()->wallpapers().size() : 0);
    for (const PageEventRecord &record : qAsConst(m_log)) {
        QCOMPARE(record.type, QStringLiteral("debug"));
        // The debug event carries its data as a string.
        QVERIFY(record.data.isString());
    }
}

void TestMainWindow::settingChanges_data()
{
    // Each row lists the settings that changed. Only the row with 2 switches to every-screen mode;
    // the others keep the window as it is.
    QTest::addColumn<QVector<int>>("changes");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("start with the system only") << QVector<int>{0} << false;
    QTest::newRow("language only") << QVector<int>{1} << false;
    QTest::newRow("screen mode") << QVector<int>{0, 2} << true;
}

void TestMainWindow::settingChanges()
{
    QFETCH(QVector<int>, changes);
    QFETCH(bool, rebuilt);
    WallpaperManager *manager = m_window->wallpaperManager();
    // Hidden first, so visibility afterwards shows whether a rebuild made and showed new windows.
    manager->setWallpaperVisible(false);
    // Screen type 2 is stored before the change is announced; only the row that names change 2
    // acts on it.
    SettingConfig::instance()->setValue(Settings::ShowScreensType, 2);
    // The QPointer turns null if the old window is deleted.
    QPointer<WallPaper> before = manager->wallpapers().value(0);

    m_window->onSettingChange(changes);
    // Every-screen mode closes the window and opens one per screen, shown.
    QCOMPARE(before.isNull(), rebuilt);
    // One screen on the test machine, so every-screen mode still gives one window.
    QCOMPARE(manager->wallpapers().size(), 1);
    // Example: the row {0, 2} deletes the hidden window and shows its replacement; the rows {0}
    // and {1} leave it hidden.
    QCOMPARE(manager->isAnyWallpaperVisible(), rebuilt);
}

void TestMainWindow::updateCheckTimer()
{
    // init()'s check failed, so the timer never started.
    QVERIFY(!m_window->updateCheckTimer().isActive());
    // Any resource reply starts the hourly timer.
    m_window->onResourceRequestReply();
    QVERIFY(m_window->updateCheckTimer().isActive());
    QCOMPARE(m_window->updateCheckTimer().interval(), 3600000);
    // A declined program update leaves the timer running; an accepted one stops it.
    m_window->onProgramVerUpdateSelReply(false);
    QVERIFY(m_window->updateCheckTimer().isActive());
    m_window->onProgramVerUpdateSelReply(true);
    QVERIFY(!m_window->updateCheckTimer().isActive());
}

void TestMainWindow::migrationShowsTheWallpaperAgain()
{
    WallpaperManager *manager = m_window->wallpaperManager();
    // Held as a QPointer so its deletion by the migration can be seen.
    QPointer<WallPaper> before = manager->wallpapers().value(0);
    manager->setWallpaperVisible(false);

    // A real move, of a cache that holds nothing yet.
    m_window->onMigrationResource(m_env->path(QStringLiteral("elsewhere")));
    QCOMPARE(SettingConfig::instance()->getCacheDir(), m_env->path(QStringLiteral("elsewhere")));
    // The migration closes the old window and opens a new one on screen 0, shown even though the
    // old one was hidden.
    QVERIFY(before.isNull());
    QCOMPARE(manager->wallpapers().keys(), QList<int>{0});
    QVERIFY(manager->isAnyWallpaperVisible());
}

void TestMainWindow::desktopIconsTipOnce()
{
    // Visible tips among all top-level widgets, counted afresh on each call.
    const auto tips = [] {
        QList<DlgBubbleTip *> shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *tip = qobject_cast<DlgBubbleTip *>(widget);
            if (tip && tip->isVisible())
                shown << tip;
        }
        return shown;
    };
    QVERIFY(tips().isEmpty());
    // The first report of hidden desktop icons shows exactly one tip, under the window's tip key.
    emit m_window->wallpaperManager()->desktopIconsHidden();
    QCOMPARE(tips().size(), 1);
    DlgBubbleTip *tip = tips().first();
    QCOMPARE(tip->tipKey(), MainWindow::DesktopIconsTipKey);
    QVERIFY(tip->text().contains(QStringLiteral("桌面图标")));
    // The tip counts as shown as soon as it appears, not only once it is closed.
    QVERIFY(DlgBubbleTip::isTipShown(MainWindow::DesktopIconsTipKey));

    // Closed, and told again later (the icon manager restarted, or the next
    // run): the user has seen it.
    tip->closeButton()->click();
    QTRY_VERIFY(tips().isEmpty());
    emit m_window->wallpaperManager()->desktopIconsHidden();
    // The new window still sees the tip as shown, so the mark outlives the window.
    m_window.reset();
    m_window = std::make_unique<MainWindow>();
    emit m_window->wallpaperManager()->desktopIconsHidden();
    QVERIFY(tips().isEmpty());
}

void TestMainWindow::behaviourReports_data()
{
    // Each row names an event, the action id its record must carry and the cBody it must have.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("actionId");
    QTest::addColumn<QJsonObject>("body");
    // The state after the toggle: "show" whether a wallpaper is visible now,
    // "muted" the new sound-on flag itself.
    QTest::newRow("show/hide from the tray") << "showhide" << 2001 << QJsonObject{{"show", "visible"}};
    QTest::newRow("sound from the tray") << "changeAudio" << 2008 << QJsonObject{{"muted", "voiced"}};
    QTest::newRow("settings opened") << "settings" << 2002 << QJsonObject();
    QTest::newRow("resource manager opened") << "resources" << 2009 << QJsonObject();
    QTest::newRow("settings applied") << "settingChange" << 2010 << QJsonObject();
    QTest::newRow("migration requested") << "migration" << 2006 << QJsonObject();
    QTest::newRow("wallpaper chosen") << "selection" << 2007 << QJsonObject();
    // The statistics record is the only one whose id is in the 1000s.
    QTest::newRow("statistics tick") << "statistics" << 1002 << QJsonObject();
}

// Each event of the main window reaches the log service as its record.
void TestMainWindow::behaviourReports()
{
    QFETCH(QString, trigger);
    QFETCH(int, actionId);
    QFETCH(QJsonObject, body);
    // Show/hide and sound are found by key; settings and the resource manager have no key and are
    // found by row.
    if (trigger == QLatin1String("showhide") || trigger == QLatin1String("changeAudio"))
        entryByKey(trigger)->trigger();
    else if (trigger == QLatin1String("settings"))
        entry(3)->trigger();
    else if (trigger == QLatin1String("resources"))
        entry(0)->trigger();
    else if (trigger == QLatin1String("settingChange"))
        m_window->onSettingChange({0});
    else if (trigger == QLatin1String("migration"))
        m_window->onMigrationResource(m_env->path(QStringLiteral("elsewhere")));
    else if (trigger == QLatin1String("selection"))
        m_window->switchWallpaperContent(false, QStringLiteral("gray"), QString(), true);
    else if (trigger == QLatin1String("statistics"))
        m_window->onStatTimeOut();
    // The upload must reach the service before its records are read.
    QVERIFY(Reporter::instance()->flush(30000));
    const WallpaperManager *manager = m_window->wallpaperManager();
    // The state is written as the text "1" or "0", not as a JSON boolean.
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    if (body.value("show") == QLatin1String("visible"))
        body.insert("show", flag(manager->isAnyWallpaperVisible()));
    if (body.value("muted") == QLatin1String("voiced")) {
        QVERIFY(!manager->isVoiced()); // on by default, so now off
        // Sound starts on, the trigger turned it off, so muted becomes "0".
        body.insert("muted", flag(manager->isVoiced()));
    }

    const QList<QJsonObject> records = behaviourRecords(*m_server);
    // init() cleared the uploads, so the event must leave exactly one record.
    QCOMPARE(records.size(), 1);
    QCOMPARE(actionOf(records.first()), actionId);
    // The cBody must match completely, so a record with extra fields fails.
    QCOMPARE(records.first().value("uploadContent").toObject().value("logInfo").toObject().value("cBody").toObject(),
             body);
}

void TestMainWindow::exitEntryStartsTheDelayedExit()
{
    QVERIFY(!m_window->isExitPending());
    // The last entry, exit, starts the delay and does not end the program at once.
    entry(4)->trigger();
    QVERIFY(m_window->isExitPending());
    // Gone before the delay ends, so the test run goes on.
    m_window.reset();
}

void TestMainWindow::playerCleanUp_data()
{
    // The _old copy is always present. Where the new player is present too, only the new one
    // stays; where it is missing, the old copy is moved back in its place.
    QTest::addColumn<bool>("hasDist");
    QTest::addColumn<QString>("distFile");
    QTest::newRow("replacement finished: old copy removed") << true << "new.html";
    QTest::newRow("replacement interrupted: old copy restored") << false << "old.html";
}

void TestMainWindow::playerCleanUp()
{
    QFETCH(bool, hasDist);
    QFETCH(QString, distFile);
    m_window.reset();
    SettingConfig *config = SettingConfig::instance();
    // The same folder with the _old suffix holds the copy kept during a replacement.
    const QString dist = config->playerDistPath();
    const QString oldDist = config->playerDistPath(QStringLiteral("_old"));
    // The window of init() installed the player; start from the state of the row.
    QDir(dist).removeRecursively();
    QVERIFY(QDir().mkpath(oldDist));
    // The file is created by opening it for writing; it stays empty.
    QFile(oldDist + QStringLiteral("/old.html")).open(QIODevice::WriteOnly);
    if (hasDist) {
        QVERIFY(QDir().mkpath(dist));
        QFile(dist + QStringLiteral("/new.html")).open(QIODevice::WriteOnly);
    }

    // The clean-up happens while the window is being built.
    m_window = std::make_unique<MainWindow>();
    // In both rows the _old folder is gone: removed in one, moved back in the other.
    QVERIFY(!QDir(oldDist).exists());
    QVERIFY(QFile::exists(dist + QLatin1Char('/') + distFile));
}

void TestMainWindow::updaterLaunch()
{
    // The updater is always <program folder>/updateProgram/Update.
    QCOMPARE(MainWindow::updaterProgram(QStringLiteral("/opt/haloscape")),
             QStringLiteral("/opt/haloscape/updateProgram/Update"));

    // The stand-in updater records its arguments; a decoy of the same name in
    // the working folder must not be the one started.
    QTemporaryDir programDir;
    QTemporaryDir workDir;
    const QString output = workDir.filePath(QStringLiteral("argument.txt"));
    // The same script path in both folders; only the one under programDir records its arguments.
    for (const QString &dir : {programDir.path(), workDir.path()}) {
        QVERIFY(QDir(dir).mkpath(QStringLiteral("updateProgram")));
        const bool decoy = dir == workDir.path();
        QFile script(MainWindow::updaterProgram(dir));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The decoy writes only the word decoy. The other writes its argument count, a bar and its
        // first argument into the same file, so the file shows which one ran and how it was
        // called.
        script.write((decoy ? QStringLiteral("#!/bin/sh\nprintf 'decoy' > '%1'\n")
                            : QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n"))
                         .arg(output)
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    // The release that offered the package names its MD5.
    const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The package name holds a space, so the argument must stay whole when it is passed.
    QVERIFY(m_window->updateProgram()->parseReleaseInfo(QJsonDocument(QJsonObject{
        {"has_update", true}, {"package_url", "http://127.0.0.1:1/pkg/Haloscape 2.0.zip"}, {"package_md5", md5}})));

    const QString previous = QDir::currentPath();
    // Set to the decoy's folder only around the launch, then restored, so a launch that searched
    // the working folder would start the decoy.
    QDir::setCurrent(workDir.path());
    m_window->setProgramDir(programDir.path());
    m_window->onUpdatePkgDownloadFinish(QStringLiteral("Haloscape 2.0.zip"));
    QDir::setCurrent(previous);

    QVERIFY(m_window->isExitPending());
    // The script runs on its own; the wait allows it 10 seconds to write.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(output).size() > 0, 10000);
    QFile result(output);
    QVERIFY(result.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(result.readAll());
    // "1|" means exactly one argument: the JSON stays whole despite the space in the package name.
    QVERIFY2(text.startsWith(QLatin1String("1|")), qPrintable(text));
    // The two characters of "1|" are dropped before parsing.
    const QJsonObject argument = QJsonDocument::fromJson(text.mid(2).toUtf8()).object();
    QCOMPARE(argument.value("pkg_dir").toString(), SettingConfig::instance()->updatePath("Haloscape 2.0.zip"));
    QCOMPARE(argument.value("exe_dir").toString(), QCoreApplication::applicationFilePath());
    // The updater waits for this process and logs beside the program's log.
    QCOMPARE(argument.value("pid").toVariant().toLongLong(), QCoreApplication::applicationPid());
    QCOMPARE(argument.value("pkg_md5").toString(), md5);
    QCOMPARE(argument.value("log_dir").toString(), SettingConfig::logDirectory());
    // No signature in that release: the updater refuses the package.
    QCOMPARE(argument.value("pkg_sign").toString(), QString());
    QCOMPARE(argument.value("sign_key").toString(), SettingConfig::instance()->value(Settings::PackagePublicKey));
    // Seven keys and no others.
    QCOMPARE(argument.size(), 7);
    // Leave before the exit timer ends the test run.
    m_window.reset();
}

void TestMainWindow::updaterMissingKeepsRunning()
{
    // An empty folder: no updater can be found there.
    QTemporaryDir programDir;
    m_window->setProgramDir(programDir.path());
    QStringList shown;
    DlgYesNo::setAnswerProvider([&shown](DlgYesNo &dialog) {
        // The title, the text, and whether the cancel button is hidden, as "1" or "0".
        shown << dialog.title() << dialog.text() << QString::number(dialog.cancelButton()->isHidden());
        return 1;
    });
    // The warning is expected, and is not reported as an unexpected message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not start the updater")));
    m_window->onUpdatePkgDownloadFinish(QStringLiteral("p.zip"));
    DlgYesNo::setAnswerProvider({});
    // When the launch fails, the program keeps running and shows a warning with only one button.
    QVERIFY(!m_window->isExitPending());
    QCOMPARE(shown, (QStringList{QStringLiteral("警告"),
                                 QStringLiteral("启动更新程序错误!\n更新程序不存在或被破坏!\n请重新安装程序!"),
                                 QStringLiteral("1")}));
}

void TestMainWindow::programExitsAfterTheDelay()
{
    // The case's own window goes first; the program runs as a separate process.
    m_window.reset();
    QTemporaryDir runtimeDir;
    // Owner-only access, the permission the XDG base directory rules require of a runtime folder.
    QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString configDir = m_env->configDir();
    // Written to disk, so the child process reads this case's settings.
    SettingConfig::instance()->sync();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALOSCAPE_CONFIG_DIR"), configDir);
    // A private lock folder, so no other running instance gets in the way.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    program.setProcessEnvironment(environment);
    // The child's error output is forwarded to this run's own.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(binDir() + QStringLiteral("/haloscape"), QStringList());
    QVERIFY(program.waitForStarted(10000));

    // Ready once its wallpaper window is on the screen.
    QProcess search;
    QElapsedTimer waited;
    waited.start();
    bool found = false;
    // Polls every 200 ms for up to a minute, and stops early if the program ends.
    while (!found && waited.elapsed() < 60000 && program.state() == QProcess::Running) {
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(program.processId())});
        search.waitForFinished(10000);
        // xdotool prints the ids of the windows owned by the process; any output means one exists.
        found = !search.readAllStandardOutput().trimmed().isEmpty();
        if (!found)
            QTest::qWait(200);
    }
    QVERIFY2(found, "the program showed no window");

    QElapsedTimer sinceExit;
    sinceExit.start();
    // On Unix, QProcess::terminate sends SIGTERM.
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // At least 450 ms between the request to end and the end itself: the exit waits out its delay.
    QVERIFY2(sinceExit.elapsed() >= 450, qPrintable(QString::number(sinceExit.elapsed())));

    // The settings reached the file on the way out.
    QSettings written(configDir + QStringLiteral("/config.ini"), QSettings::IniFormat);
    QVERIFY(written.contains(QStringLiteral("SETTING/is_voiced")));
    // The settings are written as text, so the flag reads "false".
    QCOMPARE(written.value(QStringLiteral("SETTING/is_user_update")).toString(), QStringLiteral("false"));
}

HALOSCAPE_ENGINE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
