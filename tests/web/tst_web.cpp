/*
 * Exercises WebWallPaper with the real player page. It covers the page address built from the
 * selection and voice flag, the classification of PLAY messages, and the events between
 * WallpaperManager and the page: START, SCREEN_NUM_CHANGE, COVER, WAKEUP, SYNC, SWITCH_GAMEVIDEO,
 * debug and refresh. One TestEnv and prepared cache serve the whole case. Each test builds its own
 * WallpaperManager through start(), and cleanup() destroys it after every test. Page state is read
 * with playerValue, eventTypes and lastEvent, and most checks poll with QTRY_ macros because the
 * page answers asynchronously.
 */
#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "enginetest.h"
#include "testenv.h"
#include "update/datacenter.h"
#include "wallpaper/pageevent.h"
#include "wallpaper/wallpapermanager.h"
#include "wallpaper/webwallpaper.h"
#include "webfixture.h"

#include <QApplication>
#include <QJsonDocument>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineView>

#include <memory>

using namespace WebFixture;

// Lets PlayReport be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(WebWallPaper::PlayReport)

class WebTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    // Path of the prepared cache, against which pageAddress checks the page file and
    // missingMediaFallsBack renames media.
    QString cache;
    // Replaced on every start() call and reset in cleanup(), which destroys the manager's
    // wallpapers with it.
    std::unique_ptr<WallpaperManager> manager;

    // Shows the wallpaper with the given selection and waits for the page's
    // START and screen count.
    WebWallPaper *start(int type, const QString &id)
    {
        // The selection is set before the manager is built, so the new manager's wallpaper is made
        // for it.
        SettingConfig::instance()->setCurRes(type, id);
        manager = std::make_unique<WallpaperManager>();
        manager->setScreenMode(true, 0);
        // Single-screen mode on screen 0 must yield exactly one wallpaper; otherwise nullptr is
        // returned and the caller's QVERIFY fails.
        if (manager->wallpapers().size() != 1)
            return nullptr;
        auto *wallpaper = qobject_cast<WebWallPaper *>(manager->wallpapers().first());
        if (!wallpaper)
            return nullptr;
        // A hand-written wait, because QTRY_/QVERIFY macros return void on failure and cannot be
        // used in a function returning a pointer; on timeout the wallpaper is still returned and
        // the caller's own checks fail.
        QElapsedTimer timer;
        timer.start();
        // qWait processes events, so the page keeps running while this polls every 100 ms for up
        // to 60 s.
        while (!eventTypes(wallpaper).contains("SCREEN_NUM_CHANGE") && timer.elapsed() < 60000)
            QTest::qWait(100);
        return wallpaper;
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        cache = env->path("haloscapecache");
        DataCenter::resetForTests();
        QString error;
        // A failed cache preparation aborts the whole test case with the message prepareCache
        // wrote.
        QVERIFY2(prepareCache(cache, &error), qPrintable(error));
    }
    void cleanup() { manager.reset(); }
    void cleanupTestCase()
    {
        // Teardown runs in this order: the manager first, then DataCenter, then the environment.
        manager.reset();
        DataCenter::resetForTests();
        env.reset();
    }

    // Type 1 gives mode=game, and type 0 or any other type (5) gives mode=vesk. voiced false gives
    // volume=0 and true gives volume=100, and debug=2 is always present. An id such as "a_b"
    // yields value=a, only the part before the underscore.
    void pageAddress_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("voiced");
        QTest::addColumn<QString>("query");
        QTest::newRow("game with sound") << 1 << "abc" << true << "mode=game&value=abc&debug=2&volume=100";
        QTest::newRow("theme muted") << 0 << "tide" << false << "mode=vesk&value=tide&debug=2&volume=0";
        QTest::newRow("fresh install") << 0 << "gray" << true << "mode=vesk&value=gray&debug=2&volume=100";
        QTest::newRow("split at every _") << 1 << "a_b" << true << "mode=game&value=a&debug=2&volume=100";
        QTest::newRow("other type") << 5 << "x" << true << "mode=vesk&value=x&debug=2&volume=100";
    }
    void pageAddress()
    {
        QFETCH(int, type);
        QFETCH(QString, id);
        QFETCH(bool, voiced);
        QFETCH(QString, query);
        SettingConfig::instance()->setCurRes(type, id);
        // pageAddress is static; it reads the selection from SettingConfig and only takes the
        // voice flag as an argument.
        const QUrl address = WebWallPaper::pageAddress(voiced);
        QVERIFY(address.isLocalFile());
        // The address is always the cache's player/dist/index.html as a local file, whatever the
        // selection.
        QCOMPARE(address.toLocalFile(), cache + "/player/dist/index.html");
        // Compared as one string, so the order of the query items matters too.
        QCOMPARE(address.query(), query);
    }

    // A PLAY whose playCount is at or above limitCount (3/3, 4/3) gives LimitReached, and one
    // below its limit (2/3) gives BelowLimit. Any other type, non-JSON text, a JSON array or empty
    // text gives NotPlay.
    void classifyPageMessage_data()
    {
        using R = WebWallPaper::PlayReport;
        QTest::addColumn<QString>("text");
        QTest::addColumn<WebWallPaper::PlayReport>("report");
        QTest::newRow("at limit") << R"({"type":"PLAY","data":{"playCount":3,"limitCount":3}})" << R::LimitReached;
        QTest::newRow("beyond") << R"({"type":"PLAY","data":{"playCount":4,"limitCount":3}})" << R::LimitReached;
        QTest::newRow("below") << R"({"type":"PLAY","data":{"playCount":2,"limitCount":3}})" << R::BelowLimit;
        // A PLAY without data counts as having reached its limit.
        QTest::newRow("no counts") << R"({"type":"PLAY"})" << R::LimitReached;
        QTest::newRow("other type") << R"({"type":"PAUSE","data":{"playCount":3,"limitCount":3}})" << R::NotPlay;
        QTest::newRow("not json") << "PLAY" << R::NotPlay;
        QTest::newRow("array") << R"([{"type":"PLAY"}])" << R::NotPlay;
        QTest::newRow("empty") << "" << R::NotPlay;
    }
    void classifyPageMessage()
    {
        QFETCH(QString, text);
        QFETCH(WebWallPaper::PlayReport, report);
        QCOMPARE(WebWallPaper::classifyPageMessage(text), report);
    }

    // The built-in wallpaper needs no download and starts with the page.
    void grayIsBuiltIn()
    {
        WebWallPaper *wallpaper = start(0, "gray");
        QVERIFY(wallpaper);
        // The first two events must be START and then SCREEN_NUM_CHANGE, in that order.
        QCOMPARE(eventTypes(wallpaper).mid(0, 2), (QStringList{"START", "SCREEN_NUM_CHANGE"}));
        // One screen in single-screen mode, so num is 1.
        QCOMPARE(lastEvent(wallpaper, "SCREEN_NUM_CHANGE").value("data").toObject().value("num").toInt(), 1);
        QCOMPARE(playerValue(wallpaper, "p.builtin && p.started && video.classList.contains('hidden')").toBool(), true);
        QCOMPARE(playerValue(wallpaper, "p.volume").toInt(), 100);

        // The page fills the whole screen, far corner included.
        QScreen *screen = QGuiApplication::primaryScreen();
        // Grabs one pixel of the whole desktop (window 0) and ignores alpha; true when the pixel
        // is not pure black.
        auto lit = [screen](int x, int y) {
            return (screen->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0) & 0xffffff) != 0;
        };
        const QRect area = wallpaper->geometry();
        QTRY_VERIFY_WITH_TIMEOUT(lit(area.left() + 10, area.top() + 10), 10000);
        // QRect::right() and bottom() are the last pixels inside, so on a 1920x1080 area at 0,0
        // this probes (1909, 1069).
        QTRY_VERIFY_WITH_TIMEOUT(lit(area.right() - 10, area.bottom() - 10), 10000);
    }

    // A theme plays its states in the order of the state file; the page
    // reports the finished play, which comes back as SYNC and restarts it.
    void themePlaysStatesAndSyncs()
    {
        WebWallPaper *wallpaper = start(0, "tide");
        QVERIFY(wallpaper);
        // The first htmlLoadStatusChange carries status 1 and, as its second argument, the text of
        // the page's PLAY message.
        QSignalSpy status(wallpaper, &WallPaper::htmlLoadStatusChange);
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 30000);
        QCOMPARE(status.at(0).at(0).toInt(), 1);
        const QJsonObject play = QJsonDocument::fromJson(status.at(0).at(1).toString().toUtf8()).object();
        QCOMPARE(play.value("type").toString(), QStringLiteral("PLAY"));
        QCOMPARE(play.value("data").toObject().value("playCount").toInt(), 1);
        // A limitCount of 1 means a single finished play already reaches the limit.
        QCOMPARE(play.value("data").toObject().value("limitCount").toInt(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("SYNC"), 10000);
        // SYNC must carry exactly the data of the PLAY that triggered it.
        QCOMPARE(lastEvent(wallpaper, "SYNC").value("data").toObject(), play.value("data").toObject());
        // The first two ended sources are calm and then swell, the order the state file gives.
        QCOMPARE(playerValue(wallpaper, "p.ended.slice(0, 2).join(' ')").toString(),
                 QStringLiteral("haloscape://vesk/?theme=tide&state=calm haloscape://vesk/?theme=tide&state=swell"));
        // Restarted from the first state, playing.
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "!p.waitingSync && !video.paused").toBool(), 10000);
    }

    void coverPausesAndWakeupResumes()
    {
        WebWallPaper *wallpaper = start(0, "still");
        QVERIFY(wallpaper);
        // Waits until more than 0.3 s has played, so a later pause position can be told apart from
        // the start.
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "!video.paused && video.currentTime > 0.3").toBool(), 20000);

        manager->broadcastEvent(PageEvent::buildCoverEvent(true));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "video.paused").toBool(), 10000);
        const double pausedAt = playerValue(wallpaper, "video.currentTime").toDouble();
        QTest::qWait(500);
        // Compared exactly: over 500 ms the covered video must not move at all.
        QCOMPARE(playerValue(wallpaper, "video.currentTime").toDouble(), pausedAt);
        QCOMPARE(lastEvent(wallpaper, "COVER").value("data").toObject(), QJsonObject());
        // The engine resuming the video by itself while covered (as it does
        // when its own pause for a hidden page ends) is undone.
        QVERIFY(playerValue(wallpaper, "video.play(), true").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "video.paused").toBool(), 10000);
        QTest::qWait(500);
        // Allows up to 0.3 s of drift between the forced play and the page pausing it again.
        QVERIFY(qAbs(playerValue(wallpaper, "video.currentTime").toDouble() - pausedAt) < 0.3);

        manager->broadcastEvent(PageEvent::buildCoverEvent(false));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "!video.paused").toBool(), 10000);
        // After uncovering, playback must move at least 0.2 s past the pause point.
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "video.currentTime").toDouble() > pausedAt + 0.2, 10000);
        QCOMPARE(lastEvent(wallpaper, "WAKEUP").value("data").toObject(), QJsonObject());
    }

    // The built-in wallpaper's clock runs while the page runs and its play
    // ends on time; covered, or showing a video, the page keeps no timer.
    void builtInClockTicksOnlyWhileRunning()
    {
        WebWallPaper *wallpaper = start(0, "gray");
        QVERIFY(wallpaper);
        // The clock counts only while the page runs; builtinElapsed past 300 proves it has
        // advanced.
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "p.ticking && p.builtinElapsed > 300").toBool(), 10000);

        manager->broadcastEvent(PageEvent::buildCoverEvent(true));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "p.covered && !p.ticking").toBool(), 10000);
        const int coveredAt = playerValue(wallpaper, "p.builtinElapsed").toInt();
        QTest::qWait(600);
        // Unchanged across a 600 ms wait: no timer runs while covered.
        QCOMPARE(playerValue(wallpaper, "p.builtinElapsed").toInt(), coveredAt);

        manager->broadcastEvent(PageEvent::buildCoverEvent(false));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "p.ticking").toBool(), 10000);
        // One play of the built-in wallpaper lasts 8 s; the page reports it,
        // waits for SYNC without ticking, and goes on ticking after it.
        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("SYNC"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "p.cycles >= 1 && !p.waitingSync && p.ticking").toBool(),
                                 10000);

        // start() replaces the manager, so the gray wallpaper is gone and only the video page
        // remains.
        WebWallPaper *video = start(0, "still");
        QVERIFY(video);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(video, "!video.paused && video.currentTime > 0.2").toBool(), 20000);
        QCOMPARE(playerValue(video, "p.ticking").toBool(), false);
    }

    // The manager's coverage poll with a real window over the wallpaper.
    void realWindowCoversAndUncovers()
    {
        WebWallPaper *wallpaper = start(0, "still");
        QVERIFY(wallpaper);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "!video.paused && video.currentTime > 0.2").toBool(), 20000);
        auto cover = std::make_unique<QWidget>();
        cover->setWindowTitle("cover");
        cover->setGeometry(wallpaper->screen()->geometry());
        cover->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(cover.get()));
        // The comma expression calls the manager's coverage poll on every retry, then reads the
        // page state; QTRY re-evaluates both each time.
        QTRY_VERIFY_WITH_TIMEOUT((manager->onTimeOut(), playerValue(wallpaper, "p.covered && video.paused").toBool()),
                                 20000);
        // Minimizing the full-screen window must make the next polls find the wallpaper uncovered.
        cover->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT((manager->onTimeOut(), playerValue(wallpaper, "!p.covered && !video.paused").toBool()),
                                 20000);
    }

    // A PLAY at its limit carrying members of the page's own comes back
    // whole as SYNC; one below its limit holds the window back.
    void playMessagesAndSync()
    {
        WebWallPaper *wallpaper = start(0, "still");
        QVERIFY(wallpaper);
        // Covered, the page itself reports nothing while the test speaks.
        manager->broadcastEvent(PageEvent::buildCoverEvent(true));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "video.paused").toBool(), 10000);
        // Created after covering, so only the messages the test publishes below are counted.
        QSignalSpy status(wallpaper, &WallPaper::htmlLoadStatusChange);

        // The test's PLAY goes through HaloscapeBridge.publish as JSON text. At 2 of 3 it is below
        // its limit, so it must raise no status signal and no SYNC.
        runJs(wallpaper->page(), "HaloscapeBridge.publish(JSON.stringify({type: 'PLAY', time: 1, "
                                 "data: {playCount: 2, limitCount: 3}}))");
        QTest::qWait(500);
        QCOMPARE(status.count(), 0);
        QVERIFY(!wallpaper->isReady());
        QVERIFY(!eventTypes(wallpaper).contains("SYNC"));

        runJs(wallpaper->page(), "HaloscapeBridge.publish(JSON.stringify({type: 'PLAY', time: 2, "
                                 "data: {playCount: 5, limitCount: 5, extra: {note: 'mine', list: [1, 2]}}}))");
        // At 5 of 5 the limit is reached: exactly one status signal follows.
        QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("SYNC"), 10000);
        const QJsonObject expected = QJsonDocument::fromJson(R"({"playCount":5,"limitCount":5,
            "extra":{"note":"mine","list":[1,2]}})")
                                         .object();
        // The page's own extra member comes back in SYNC unchanged, nested list included.
        QCOMPARE(lastEvent(wallpaper, "SYNC").value("data").toObject(), expected);
        QVERIFY(!wallpaper->isReady());
    }

    // The call reaches HaloscapeJSSDK.publish as one object, line feeds gone.
    void eventsArriveAsObjects()
    {
        WebWallPaper *wallpaper = start(0, "gray");
        QVERIFY(wallpaper);
        // Wraps HaloscapeJSSDK.publish to log each call's typeof, type and JSON data, then passes
        // the call on to the original.
        runJs(wallpaper->page(), "window.kinds = []; var original = HaloscapeJSSDK.publish;"
                                 "HaloscapeJSSDK.publish = function (e) { kinds.push(typeof e + ':' + e.type + ':' "
                                 "+ JSON.stringify(e.data)); return original(e); };");
        const QString debug = PageEvent::buildDebugEvent();
        // The debug event text contains a line feed, which must not reach the page.
        QVERIFY(debug.contains('\n'));
        QCOMPARE(playerValue(wallpaper, "document.getElementById('diagnostics').hidden").toBool(), true);
        manager->broadcastEvent(debug);
        // One call arrived: an object of type debug whose data is an empty string.
        QTRY_COMPARE_WITH_TIMEOUT(runJs(wallpaper->page(), "kinds.join('|')").toString(),
                                  QStringLiteral("object:debug:\"\""), 10000);
        QCOMPARE(playerValue(wallpaper, "document.getElementById('diagnostics').hidden").toBool(), false);
        QVERIFY(playerValue(wallpaper, "document.getElementById('diagnostics').textContent")
                    .toString()
                    .contains("mode vesk"));
        // A second debug event toggles the diagnostics panel hidden again.
        manager->broadcastEvent(debug);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "document.getElementById('diagnostics').hidden").toBool(),
                                 10000);

        // Every line feed of the call goes, even inside a template string.
        wallpaper->publishToPage("`first\nsecond`", "window.captured = ");
        QTRY_COMPARE_WITH_TIMEOUT(runJs(wallpaper->page(), "window.captured").toString(), QStringLiteral("firstsecond"),
                                  10000);
    }

    void switchVolumeAndRefresh()
    {
        WebWallPaper *wallpaper = start(0, "gray");
        QVERIFY(wallpaper);

        manager->switchContent(true, "7", "seven.mp4");
        QTRY_VERIFY_WITH_TIMEOUT(
            playerValue(wallpaper, "video.getAttribute('src') === 'haloscape://game/?id=7' && !video.paused && "
                                   "video.currentTime > 0.2")
                .toBool(),
            20000);
        QCOMPARE(lastEvent(wallpaper, "SWITCH_GAMEVIDEO").value("data").toObject(),
                 (QJsonObject{{"id", "7"}, {"filename", "seven.mp4"}}));

        manager->setVoiced(false);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "video.muted && p.volume === 0").toBool(), 10000);
        manager->setVoiced(true);
        // p.volume runs from 0 to 100, while the media element's volume runs from 0 to 1; voiced
        // gives 1.
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "!video.muted && video.volume === 1").toBool(), 10000);

        manager->switchContent(false, "tide", QString());
        // indexOf must be above 0 because the source begins with the haloscape scheme; state=calm
        // is the theme's first state.
        QTRY_VERIFY_WITH_TIMEOUT(
            playerValue(wallpaper, "(video.getAttribute('src') || '').indexOf('theme=tide&state=calm') > 0").toBool(),
            20000);

        // A finished resource update reloads the page with what it shows
        // now; the reloaded page gets START again.
        QSignalSpy loaded(wallpaper->page(), &QWebEnginePage::loadFinished);
        // Emitting htmlPageRefresh directly plays the part of a finished resource update.
        emit DataCenter::instance()->htmlPageRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        // The reloaded address must name what was showing just before, the tide theme.
        const QUrlQuery query(wallpaper->page()->url());
        QCOMPARE(query.queryItemValue("mode"), QStringLiteral("vesk"));
        QCOMPARE(query.queryItemValue("value"), QStringLiteral("tide"));
        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("START"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            playerValue(wallpaper, "!video.paused && (video.getAttribute('src') || '').indexOf('theme=tide') > 0")
                .toBool(),
            20000);
    }

    // With HALOSCAPE_SCREENSHOT=<file.png>: the sample wallpaper playing
    // behind a terminal window, captured from the X server, to look at.
    void screenshotBehindTerminal()
    {
        // Skipped unless HALOSCAPE_SCREENSHOT names the PNG file to write.
        const QString target = qEnvironmentVariable("HALOSCAPE_SCREENSHOT");
        if (target.isEmpty())
            QSKIP("set HALOSCAPE_SCREENSHOT to a .png path to take it");
        if (QStandardPaths::findExecutable("xterm").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
            QSKIP("needs xterm and ImageMagick's import");
        const QString samples = env->path("samplecache");
        QProcess script;
        // Builds the sample cache with the source tree's make-samples.sh, allowing up to 180 s,
        // and requires exit code 0.
        script.start("bash", {sourceDir() + "/samples/make-samples.sh", env->path("sampleout"), "--install", samples});
        QVERIFY(script.waitForFinished(180000));
        QCOMPARE(script.exitCode(), 0);
        // Points the configuration at the sample cache and reloads DataCenter from it; both are
        // set back to the prepared cache at the end.
        SettingConfig::instance()->setCacheDir(samples);
        DataCenter::instance()->loadLocalData();
        QVERIFY(DataCenter::instance()->isLocalDataValid());

        WebWallPaper *wallpaper = start(0, "ocean");
        QVERIFY(wallpaper);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "!video.paused && video.currentTime > 1.5").toBool(), 30000);
        QProcess terminal;
        // An 88x22 terminal at +160+120 lists the sample cache and then sleeps, so it stays open
        // until it is killed after the capture.
        terminal.start("xterm", {"-geometry", "88x22+160+120", "-title", "terminal", "-e", "bash", "-c",
                                 "echo '$ ls haloscapecache'; ls -R " + samples + " | head -20; sleep 120"});
        QVERIFY(terminal.waitForStarted());
        // Gives the terminal 2.5 s to appear and draw before the capture.
        QTest::qWait(2500);
        QProcess capture;
        // import -window root captures the whole X root window into target.
        capture.start("import", {"-window", "root", target});
        QVERIFY(capture.waitForFinished(30000));
        QCOMPARE(capture.exitCode(), 0);
        terminal.kill();
        terminal.waitForFinished();
        manager.reset();
        SettingConfig::instance()->setCacheDir(cache);
        DataCenter::instance()->loadLocalData();
    }

    // A selected theme whose file is not there shows the built-in wallpaper.
    void missingMediaFallsBack()
    {
        // The game video is renamed away before game 7 is selected and renamed back once the
        // fallback is seen.
        QFile::rename(cache + "/game/seven.mp4", cache + "/game/seven.away");
        WebWallPaper *wallpaper = start(1, "7");
        QVERIFY(wallpaper);
        // The page must show the built-in wallpaper and record a non-empty error.
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "p.builtin && p.error.length > 0").toBool(), 20000);
        QFile::rename(cache + "/game/seven.away", cache + "/game/seven.mp4");
    }
};

HALOSCAPE_ENGINE_TEST_MAIN(WebTest)

#include "tst_web.moc"
