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
#include <QImage>
#include <QJsonDocument>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <csignal>

#include <memory>

using namespace WebFixture;

// The same wallpaper on both screens, with the real player page and engine:
// one page plays it on the first screen and the second screen shows its
// frames, so the video is decoded and drawn once. The page gets the events
// of both screens' wallpaper.
class WebDualTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<WallpaperManager> manager;
    WebWallPaper *page = nullptr;
    WallPaper *copy = nullptr;
    qint64 loadedAt = 0;

    void publishPlay(const QString &data)
    {
        runJs(page->page(),
              QStringLiteral("HaloscapeBridge.publish(JSON.stringify({type: 'PLAY', time: Date.now(), data: %1}))")
                  .arg(data));
    }
    // A 3 x 3 grid of points of a screen, as the X server shows them.
    static QVector<QRgb> grid(QScreen *screen)
    {
        const QRect area = screen->geometry();
        const QImage desktop =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        QVector<QRgb> points;
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 3; ++column)
                points << (desktop.pixel(column * area.width() / 4, row * area.height() / 4) & 0xffffff);
        }
        return points;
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

        // A long theme: no play of the page's own ends during the test.
        SettingConfig::instance()->setCurRes(0, "still");
        manager = std::make_unique<WallpaperManager>();
        manager->setScreenMode(false, -1);
        manager->setWallpaperVisible(true);
        QCOMPARE(manager->wallpapers().keys(), (QList<int>{0, 1}));
        page = qobject_cast<WebWallPaper *>(manager->wallpapers().value(0));
        QVERIFY(page);
        copy = manager->wallpapers().value(1);
        QCOMPARE(copy->frameSource(), page);
        QVERIFY(!qobject_cast<WebWallPaper *>(copy));
        QCOMPARE(page->screen(), QGuiApplication::screens().at(0));
        QCOMPARE(copy->screen(), QGuiApplication::screens().at(1));
        connect(page, &WallPaper::htmlLoadStatusChange, this, [this](int status) {
            if (status == 0)
                loadedAt = QDateTime::currentMSecsSinceEpoch();
        });
    }
    void cleanupTestCase()
    {
        manager.reset();
        DataCenter::resetForTests();
        env.reset();
        if (XScreens::available())
            XScreens::hideSecond();
    }

    void startGoesOutOnceThePageLoaded()
    {
        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(page).contains("SCREEN_NUM_CHANGE"), 60000);
        QVERIFY(loadedAt > 0);
        const qint64 loaded = runJs(page->page(), "performance.timing.loadEventEnd").toLongLong();
        QVERIFY(loaded > 0);
        const QJsonArray events = pageEvents(page);
        QStringList types;
        for (const QJsonValue &event : events)
            types << event.toObject().value("type").toString();
        QCOMPARE(types.mid(0, 2), (QStringList{"START", "SCREEN_NUM_CHANGE"}));
        QCOMPARE(types.count("START"), 1);
        QVERIFY(events.at(0).toObject().value("time").toVariant().toLongLong() >= loaded);
        // Two screens show the wallpaper.
        QCOMPARE(events.at(1).toObject().value("data").toObject().value("num").toInt(), 2);
        QVERIFY(!page->isReady());
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(page, "!video.paused && video.currentTime > 0.2").toBool(), 20000);
    }

    // What the user sees: the second screen moves with the first, and shows
    // the same picture.
    void secondScreenShowsThePagesFrames()
    {
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(page, "!video.paused && video.currentTime > 0.2").toBool(), 60000);
        QScreen *first = QGuiApplication::screens().at(0);
        QScreen *second = QGuiApplication::screens().at(1);
        const QVector<QRgb> before = grid(second);
        QTRY_VERIFY_WITH_TIMEOUT(grid(second) != before, 20000);

        // Paused, both screens hold still on the same frame.
        manager->broadcastEvent(PageEvent::buildCoverEvent(true));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(page, "video.paused && p.covered").toBool(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(grid(second), grid(first), 10000);
        QVERIFY(grid(second) != QVector<QRgb>(9, 0));
        manager->broadcastEvent(PageEvent::buildCoverEvent(false));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(page, "!video.paused && !p.covered").toBool(), 10000);
    }

    // The one page has the sound from the start, without any toggle, and
    // START repeats its volume.
    void thePagePlaysSoundFromTheStart()
    {
        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(page).contains("START"), 60000);
        QVERIFY(runJs(page->page(), "location.search").toString().contains("volume=100"));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(page, "!video.muted && p.volume === 100").toBool(), 10000);
        QCOMPARE(lastEvent(page, "VOICE_CHANGED").value("data").toObject().value("volume").toInt(), 100);
    }

    // SYNC follows the page's limit and carries the data of its PLAY,
    // members of the page's own included.
    void syncAfterThePageReachedItsLimit()
    {
        manager->broadcastEvent(PageEvent::buildCoverEvent(true));
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(page, "video.paused").toBool(), 10000);
        // Counted, so a play that ended by itself under load does not count.
        const int syncsBefore = eventTypes(page).count("SYNC");
        publishPlay("{playCount: 5, limitCount: 5, extra: {note: 'mine', list: [1, 2]}}");
        const QJsonObject expected =
            QJsonDocument::fromJson(R"({"playCount":5,"limitCount":5,"extra":{"note":"mine","list":[1,2]}})").object();
        QTRY_COMPARE_WITH_TIMEOUT(eventTypes(page).count("SYNC"), syncsBefore + 1, 10000);
        QCOMPARE(lastEvent(page, "SYNC").value("data").toObject(), expected);
        QVERIFY(!page->isReady());
        manager->broadcastEvent(PageEvent::buildCoverEvent(false));
    }

    // Muted while the page reloads: the volume event meets a page that is
    // loading and is lost, and the page would come back with the sound it
    // had. START brings the mute.
    void muteWhileThePageReloadsHolds()
    {
        QSignalSpy started(page->page(), &QWebEnginePage::loadStarted);
        QSignalSpy finished(page->page(), &QWebEnginePage::loadFinished);
        manager->onRefreshAllWebWallpaper();
        QTRY_VERIFY_WITH_TIMEOUT(started.count() > 0, 20000);
        manager->setVoiced(false);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 60000);
        // The reloaded document's own events.
        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(page).contains("START"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(playerValue(page, "video.muted && p.volume === 0").toBool(), 10000);
        // And the second screen still follows the reloaded page.
        const QVector<QRgb> before = grid(QGuiApplication::screens().at(1));
        QTRY_VERIFY_WITH_TIMEOUT(grid(QGuiApplication::screens().at(1)) != before, 20000);
        manager->setVoiced(true);
    }

    // A renderer that dies (killed, crashed) under the page: the page loads
    // again with what plays now and gets START of its own, and both screens
    // move again, the second one showing the page's frames.
    void killedRendererComesBack()
    {
        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(page).contains("START"), 60000);
        // Switched by event after the page loaded: its address still names
        // the theme it loaded with.
        SettingConfig::instance()->setCurRes(0, "tide");
        manager->switchContent(false, "tide", QString());
        QTRY_VERIFY_WITH_TIMEOUT(
            playerValue(page, "!video.paused && (video.getAttribute('src') || '').indexOf('theme=tide') > 0").toBool(),
            20000);

        const qint64 renderer = page->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^page renderer ended abnormally"));
        QSignalSpy loaded(page->page(), &QWebEnginePage::loadFinished);
        QVERIFY(::kill(pid_t(renderer), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 60000);
        QVERIFY(page->page()->renderProcessPid() != renderer);

        QCOMPARE(QUrlQuery(page->page()->url()).queryItemValue("value"), QStringLiteral("tide"));
        QTRY_VERIFY_WITH_TIMEOUT(eventTypes(page).mid(0, 2) == (QStringList{"START", "SCREEN_NUM_CHANGE"}), 30000);
        QCOMPARE(lastEvent(page, "SCREEN_NUM_CHANGE").value("data").toObject().value("num").toInt(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(
            playerValue(page, "!video.paused && (video.getAttribute('src') || '').indexOf('theme=tide') > 0").toBool(),
            20000);

        // What the X server shows on both screens changes: it plays.
        for (QScreen *screen : QGuiApplication::screens()) {
            const QVector<QRgb> before = grid(screen);
            QTRY_VERIFY_WITH_TIMEOUT(grid(screen) != before, 10000);
        }
    }
};

HALOSCAPE_ENGINE_TEST_MAIN(WebDualTest)

#include "tst_web_dual.moc"
