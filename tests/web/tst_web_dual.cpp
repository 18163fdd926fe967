#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "enginetest.h"
#include "testenv.h"
#include "update/datacenter.h"
#include "wallpaper/pageevent.h"
#include "wallpaper/wallpapermanager.h"
#include "wallpaper/webwallpaper.h"
#include "webfixture.h"
#include "xscreens.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <csignal>

#include <memory>

using namespace WebFixture;

// Two wallpaper windows, one per screen, each with the real player page: the
// pages start together and restart together.
class WebDualTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<WallpaperManager> manager;
    QVector<WebWallPaper *> windows;
    QVector<qint64> loadedAt;

    void publishPlay(WebWallPaper *wallpaper, const QString &data)
    {
        runJs(wallpaper->page(),
              QStringLiteral("HaloscapeBridge.publish(JSON.stringify({type: 'PLAY', time: Date.now(), data: %1}))")
                  .arg(data));
    }

private slots:
    void initTestCase()
    {
        if (!XScreens::available())
            QSKIP("needs the two-screen X server (DUAL_SCREEN)");
        QVERIFY(XScreens::showSecond());
        env = std::make_unique<TestEnv>();
        DataCenter::resetForTests();
        QString error;
        QVERIFY2(prepareCache(env->path("haloscapecache"), &error), qPrintable(error));

        // A two-minute theme: no play of the page's own ends during the test.
        SettingConfig::instance()->setCurRes(0, "still");
        manager = std::make_unique<WallpaperManager>();
        manager->setScreenMode(false, -1);
        QCOMPARE(manager->wallpapers().keys(), (QList<int>{0, 1}));
        loadedAt.fill(0, 2);
        for (int index : manager->wallpapers().keys()) {
            auto *wallpaper = qobject_cast<WebWallPaper *>(manager->wallpapers().value(index));
            QVERIFY(wallpaper);
            windows << wallpaper;
            connect(wallpaper, &WallPaper::htmlLoadStatusChange, this, [this, index](int status) {
                if (status == 0)
                    loadedAt[index] = QDateTime::currentMSecsSinceEpoch();
            });
        }
        QCOMPARE(windows.at(0)->screen(), QGuiApplication::screens().at(0));
        QCOMPARE(windows.at(1)->screen(), QGuiApplication::screens().at(1));
    }
    void cleanupTestCase()
    {
        manager.reset();
        DataCenter::resetForTests();
        env.reset();
        if (XScreens::available())
            XScreens::hideSecond();
    }

    void startGoesOutAfterBothPagesLoaded()
    {
        for (WebWallPaper *wallpaper : qAsConst(windows))
            QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("SCREEN_NUM_CHANGE"), 60000);
        QVERIFY(loadedAt.at(0) > 0 && loadedAt.at(1) > 0);
        // When each page finished loading, by the page's own clock.
        qint64 bothLoaded = 0;
        for (WebWallPaper *wallpaper : qAsConst(windows))
            bothLoaded = qMax(bothLoaded, runJs(wallpaper->page(), "performance.timing.loadEventEnd").toLongLong());
        QVERIFY(bothLoaded > 0);
        for (WebWallPaper *wallpaper : qAsConst(windows)) {
            const QJsonArray events = pageEvents(wallpaper);
            QStringList types;
            for (const QJsonValue &event : events)
                types << event.toObject().value("type").toString();
            QCOMPARE(types.mid(0, 2), (QStringList{"START", "SCREEN_NUM_CHANGE"}));
            QCOMPARE(types.count("START"), 1);
            QVERIFY(events.at(0).toObject().value("time").toVariant().toLongLong() >= bothLoaded);
            QCOMPARE(events.at(1).toObject().value("data").toObject().value("num").toInt(), 2);
            QVERIFY(!wallpaper->isReady());
        }
        // Both play.
        for (WebWallPaper *wallpaper : qAsConst(windows)) {
            QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "!video.paused && video.currentTime > 0.2").toBool(),
                                     20000);
        }
    }

    // In the mode that copies the wallpaper to every screen, sound belongs
    // to the first screen from the start, without any toggle: the other
    // page loads muted, and START repeats the volume of each page.
    void onlyTheFirstPagePlaysSoundFromTheStart()
    {
        for (WebWallPaper *wallpaper : qAsConst(windows))
            QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("START"), 60000);
        QVERIFY(runJs(windows.at(0)->page(), "location.search").toString().contains("volume=100"));
        QVERIFY(runJs(windows.at(1)->page(), "location.search").toString().contains("volume=0"));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(windows.at(0), "!video.muted && p.volume === 100").toBool(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(windows.at(1), "video.muted && p.volume === 0").toBool(), 10000);
        QCOMPARE(lastEvent(windows.at(0), "VOICE_CHANGED").value("data").toObject().value("volume").toInt(), 100);
        QCOMPARE(lastEvent(windows.at(1), "VOICE_CHANGED").value("data").toObject().value("volume").toInt(), 0);
    }

    void coverAndWakeupReachEveryPage()
    {
        manager->broadcastEvent(PageEvent::buildCoverEvent(true));
        for (WebWallPaper *wallpaper : qAsConst(windows))
            QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "video.paused && p.covered").toBool(), 10000);
        manager->broadcastEvent(PageEvent::buildCoverEvent(false));
        for (WebWallPaper *wallpaper : qAsConst(windows))
            QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "!video.paused && !p.covered").toBool(), 10000);
    }

    // SYNC waits for every page's limit and carries the data of the last
    // PLAY at its limit, members of the page's own included.
    void syncAfterEveryPageReachedItsLimit()
    {
        manager->broadcastEvent(PageEvent::buildCoverEvent(true));
        for (WebWallPaper *wallpaper : qAsConst(windows))
            QTRY_VERIFY_WITH_TIMEOUT(playerValue(wallpaper, "video.paused").toBool(), 10000);

        // Counted, so a play that ended by itself under load does not count.
        QVector<int> syncsBefore;
        for (WebWallPaper *wallpaper : qAsConst(windows))
            syncsBefore << eventTypes(wallpaper).count("SYNC");
        publishPlay(windows.at(0), "{playCount: 5, limitCount: 5, page: 'first'}");
        QTRY_VERIFY_WITH_TIMEOUT(windows.at(0)->isReady(), 10000);
        QTest::qWait(500);
        for (int i = 0; i < windows.size(); ++i)
            QCOMPARE(eventTypes(windows.at(i)).count("SYNC"), syncsBefore.at(i));

        publishPlay(windows.at(1), "{playCount: 5, limitCount: 5, extra: {note: 'mine', list: [1, 2]}}");
        const QJsonObject expected =
            QJsonDocument::fromJson(R"({"playCount":5,"limitCount":5,"extra":{"note":"mine","list":[1,2]}})").object();
        for (int i = 0; i < windows.size(); ++i) {
            WebWallPaper *wallpaper = windows.at(i);
            QTRY_COMPARE_WITH_TIMEOUT(eventTypes(wallpaper).count("SYNC"), syncsBefore.at(i) + 1, 10000);
            QCOMPARE(lastEvent(wallpaper, "SYNC").value("data").toObject(), expected);
            QVERIFY(!wallpaper->isReady());
        }
        manager->broadcastEvent(PageEvent::buildCoverEvent(false));
    }

    // Sound plays on the first screen only.
    void soundOnTheFirstScreenOnly()
    {
        manager->setVoiced(true);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(windows.at(0), "!video.muted && p.volume === 100").toBool(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(windows.at(1), "video.muted && p.volume === 0").toBool(), 10000);
    }

    // Muted while the pages reload: the volume events meet pages that are
    // loading and are lost, and the first page would come back with the
    // sound it had. START brings the mute.
    void muteWhilePagesReloadHolds()
    {
        std::vector<std::unique_ptr<QSignalSpy>> started;
        std::vector<std::unique_ptr<QSignalSpy>> finished;
        for (WebWallPaper *wallpaper : qAsConst(windows)) {
            started.push_back(std::make_unique<QSignalSpy>(wallpaper->page(), &QWebEnginePage::loadStarted));
            finished.push_back(std::make_unique<QSignalSpy>(wallpaper->page(), &QWebEnginePage::loadFinished));
        }
        manager->onRefreshAllWebWallpaper();
        for (const auto &spy : started)
            QTRY_VERIFY_WITH_TIMEOUT(spy->count() > 0, 20000);
        manager->setVoiced(false);

        for (int i = 0; i < windows.size(); ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(finished.at(i)->count() > 0, 60000);
            // The reloaded document's own events.
            QTRY_VERIFY_WITH_TIMEOUT(eventTypes(windows.at(i)).contains("START"), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(playerValue(windows.at(i), "video.muted && p.volume === 0").toBool(), 10000);
        }
        manager->setVoiced(true);
    }

    // A renderer that dies (killed, crashed) under one screen's page: that
    // page loads again with what plays now and gets START of its own; the
    // other page plays on without a new START. On the screen, the picture
    // moves again.
    void killedRendererComesBack()
    {
        for (WebWallPaper *wallpaper : qAsConst(windows))
            QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("START"), 60000);
        // Switched by event after the pages loaded: their addresses still
        // name the theme they loaded with.
        SettingConfig::instance()->setCurRes(0, "tide");
        manager->switchContent(false, "tide", QString());
        for (WebWallPaper *wallpaper : qAsConst(windows)) {
            QTRY_VERIFY_WITH_TIMEOUT(
                playerValue(wallpaper, "!video.paused && (video.getAttribute('src') || '').indexOf('theme=tide') > 0")
                    .toBool(),
                20000);
        }

        WebWallPaper *hit = windows.at(1);
        const qint64 renderer = hit->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        // Pages that share the renderer go with it; the others play on.
        QVector<WebWallPaper *> hitPages;
        QVector<WebWallPaper *> untouched;
        for (WebWallPaper *wallpaper : qAsConst(windows))
            (wallpaper->page()->renderProcessPid() == renderer ? hitPages : untouched) << wallpaper;
        QMap<WebWallPaper *, int> startsBefore;
        for (WebWallPaper *wallpaper : qAsConst(untouched))
            startsBefore[wallpaper] = eventTypes(wallpaper).count("START");

        for (int i = 0; i < hitPages.size(); ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^page renderer ended abnormally"));
        QSignalSpy loaded(hit->page(), &QWebEnginePage::loadFinished);
        QVERIFY(::kill(pid_t(renderer), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 60000);
        QVERIFY(hit->page()->renderProcessPid() != renderer);

        for (WebWallPaper *wallpaper : qAsConst(hitPages)) {
            QCOMPARE(QUrlQuery(wallpaper->page()->url()).queryItemValue("value"), QStringLiteral("tide"));
            QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).mid(0, 2) == (QStringList{"START", "SCREEN_NUM_CHANGE"}),
                                     30000);
            QCOMPARE(lastEvent(wallpaper, "SCREEN_NUM_CHANGE").value("data").toObject().value("num").toInt(), 2);
            QTRY_VERIFY_WITH_TIMEOUT(
                playerValue(wallpaper, "!video.paused && (video.getAttribute('src') || '').indexOf('theme=tide') > 0")
                    .toBool(),
                20000);
        }
        for (WebWallPaper *wallpaper : qAsConst(untouched))
            QCOMPARE(eventTypes(wallpaper).count("START"), startsBefore.value(wallpaper));

        // What the X server shows in the window on the second screen
        // changes: it plays.
        const int width = hit->width();
        auto grab = [hit, width] {
            return hit->screen()->grabWindow(hit->winId(), width / 2 - 50, 20, 100, 60).toImage();
        };
        const QImage first = grab();
        QVERIFY(!first.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(grab() != first, 10000);
    }
};

HALOSCAPE_ENGINE_TEST_MAIN(WebDualTest)

#include "tst_web_dual.moc"
