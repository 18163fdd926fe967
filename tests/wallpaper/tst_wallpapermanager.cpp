/*
 * Drives WallpaperManager through its slots with RecordingWallPaper windows from a factory set in
 * init, each logging the page events it receives into the shared m_log. The manager's clock
 * returns m_now, so debounce decisions depend only on the time the tests add. m_created counts
 * factory calls, which lets a test tell a rebuild from a reused window. Checks read the window
 * map, the described event log (TYPE@id:value), and state flags such as isRebuildPending and
 * isCoveragePollActive.
 */
#include "recordingwallpaper.h"
#include "testenv.h"

#include "config/settingconfig.h"
#include "desktop/workerutil.h"
#include "wallpaper/mirrorwallpaper.h"
#include "wallpaper/wallpapermanager.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <memory>

// The wallpaper manager on one real screen: window placement, sound, show and
// hide, the page barrier, the screen-change debounce and the coverage poll.
class TestWallpaperManager final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void singleScreenOnPrimary();
    void indexBeyondScreensUsesScreenZero_data();
    void indexBeyondScreensUsesScreenZero();
    void soundGoesToTheFirstWindowOnly_data();
    void soundGoesToTheFirstWindowOnly();
    void hideAndShowRestoreTheSound();
    void showWithoutHideSendsNoVolume();
    void muteWhileHiddenStaysMuted();
    void pageBarrierStartsAndSynchronises();
    void contentEventsReachEveryWindow_data();
    void contentEventsReachEveryWindow();
    void closeDetachesAndDeletes();
    void geometryChangesAreDebounced_data();
    void geometryChangesAreDebounced();
    void screenAddedOrRemovedRebuilds();
    void nothingToRebuildBeforeTheStart();
    void geometryRebuildKeepsTheWallpaperShown();
    void coverAndWakeUpFollowARealWindow_data();
    void coverAndWakeUpFollowARealWindow();
    void copiedFrameCoversItsScreen_data();
    void copiedFrameCoversItsScreen();

private:
    // static_cast relies on every window coming from the RecordingWallPaper factory; value() gives
    // null for an index with no window.
    RecordingWallPaper *window(int index) const
    {
        return static_cast<RecordingWallPaper *>(m_manager->wallpapers().value(index));
    }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<WallpaperManager> m_manager;
    // One list for all windows, so the order of events across windows is kept.
    QList<PageEventRecord> m_log;
    int m_created = 0;
    qint64 m_now = 0;
};

void TestWallpaperManager::init()
{
    m_env = std::make_unique<TestEnv>();
    m_log.clear();
    m_created = 0;
    // A fixed starting time; tests move it forward by hand to cross the quiet time.
    m_now = 1'700'000'000'000;
    m_manager = std::make_unique<WallpaperManager>();
    m_manager->setWindowFactory([this](QScreen *screen) {
        ++m_created;
        return new RecordingWallPaper(screen, &m_log);
    });
    // With this clock, real time never counts toward the debounce, only m_now.
    m_manager->setClock([this] { return m_now; });
}

void TestWallpaperManager::cleanup()
{
    // Torn down in the reverse order of init.
    m_manager.reset();
    m_env.reset();
}

void TestWallpaperManager::singleScreenOnPrimary()
{
    // Single-screen mode with index -1 places the one window at key 0 on the primary screen.
    QVERIFY(m_manager->setScreenMode(true, -1));
    QCOMPARE(m_manager->wallpapers().keys(), QList<int>{0});
    RecordingWallPaper *wallpaper = window(0);
    QCOMPARE(wallpaper->screen(), QGuiApplication::primaryScreen());
    QCOMPARE(wallpaper->loads(), 1);
    QVERIFY(WorkerWinManger::GetInstance()->attachedWindows().contains(wallpaper->winId()));
    // The window goes full screen on its screen.
    QTRY_COMPARE_WITH_TIMEOUT(wallpaper->geometry(), QGuiApplication::primaryScreen()->geometry(), 10000);

    m_manager->setWallpaperVisible(true);
    QVERIFY(m_manager->isAnyWallpaperVisible());
    // The coverage poll runs only while the wallpaper is shown.
    QVERIFY(m_manager->isCoveragePollActive());
    m_manager->setWallpaperVisible(false);
    QVERIFY(!m_manager->isAnyWallpaperVisible());
    QVERIFY(!m_manager->isCoveragePollActive());
}

void TestWallpaperManager::indexBeyondScreensUsesScreenZero_data()
{
    QTest::addColumn<bool>("windowExists");
    QTest::newRow("new window") << false;
    QTest::newRow("existing window") << true;
}

void TestWallpaperManager::indexBeyondScreensUsesScreenZero()
{
    QFETCH(bool, windowExists);
    QPointer<WallPaper> before;
    if (windowExists) {
        m_manager->setScreenMode(true, 0);
        before = window(0);
    }
    // Three past the last screen; the window stays at key 0 on screen 0, and m_created of 1 shows
    // that an existing window is reused rather than replaced.
    m_manager->setScreenMode(true, QGuiApplication::screens().size() + 3);
    QCOMPARE(m_manager->wallpapers().keys(), QList<int>{0});
    QCOMPARE(window(0)->screen(), QGuiApplication::screens().at(0));
    if (windowExists)
        QCOMPARE(window(0), before.data());
    QCOMPARE(m_created, 1);
}

void TestWallpaperManager::soundGoesToTheFirstWindowOnly_data()
{
    QTest::addColumn<bool>("voiced");
    QTest::newRow("sound on") << true;
    QTest::newRow("sound off") << false;
}

void TestWallpaperManager::soundGoesToTheFirstWindowOnly()
{
    QFETCH(bool, voiced);
    SettingConfig::instance()->setValue(Settings::IsVoiced, voiced);
    // A new manager, so that it reads the IsVoiced value set just above.
    m_manager = std::make_unique<WallpaperManager>();
    // This factory does not count m_created.
    m_manager->setWindowFactory([this](QScreen *screen) { return new RecordingWallPaper(screen, &m_log); });
    QCOMPARE(m_manager->isVoiced(), voiced);

    m_manager->setScreenMode(true, 0);
    const int id = window(0)->id();
    // The page loads with the sound it is to have, as its events may be
    // lost while it loads.
    QCOMPARE(window(0)->voicedAtLoad(), voiced);
    // The volume is always set to 0 first, then to 100 only when voiced; for example, sound off
    // gives just the 0 event.
    QStringList expected{QStringLiteral("VOICE_CHANGED@%1:0").arg(id)};
    if (voiced)
        expected << QStringLiteral("VOICE_CHANGED@%1:100").arg(id);
    QCOMPARE(describe(m_log), expected);
    for (const PageEventRecord &record : qAsConst(m_log))
        QCOMPARE(record.function, QStringLiteral("HaloscapeJSSDK.publish"));

    // The toggle is stored and told to the pages.
    m_log.clear();
    // Toggling also writes the setting, then sends the same 0-then-100 pattern for the new state.
    m_manager->setVoiced(!voiced);
    QCOMPARE(SettingConfig::instance()->value(Settings::IsVoiced), !voiced);
    expected = QStringList{QStringLiteral("VOICE_CHANGED@%1:0").arg(id)};
    if (!voiced)
        expected << QStringLiteral("VOICE_CHANGED@%1:100").arg(id);
    QCOMPARE(describe(m_log), expected);
}

void TestWallpaperManager::hideAndShowRestoreTheSound()
{
    m_manager->setScreenMode(true, 0);
    m_manager->setWallpaperVisible(true);
    const int id = window(0)->id();
    m_log.clear();

    // Hiding mutes the page with 0 but leaves isVoiced and the setting unchanged.
    m_manager->setWallpaperVisible(false);
    QCOMPARE(describe(m_log), QStringList{QStringLiteral("VOICE_CHANGED@%1:0").arg(id)});
    QVERIFY(m_manager->isVoiced());

    m_log.clear();
    m_manager->setWallpaperVisible(true);
    QCOMPARE(describe(m_log), (QStringList{QStringLiteral("VOICE_CHANGED@%1:0").arg(id),
                                           QStringLiteral("VOICE_CHANGED@%1:100").arg(id)}));

    // A page that loads while the wallpaper is hidden loads without sound,
    // and START tells it so again.
    m_manager->setWallpaperVisible(false);
    // A geometry change rebuilds the window while hidden, giving a new window with a new id.
    m_manager->onScreenGeometryChange();
    RecordingWallPaper *rebuilt = window(0);
    QVERIFY(rebuilt->id() != id);
    QVERIFY(!rebuilt->voicedAtLoad());
    m_log.clear();
    rebuilt->reportLoaded();
    // Only VOICE_CHANGED is kept from the log; START sends 0 because the wallpaper is hidden.
    QCOMPARE(describe(m_log, {QStringLiteral("VOICE_CHANGED")}),
             QStringList{QStringLiteral("VOICE_CHANGED@%1:0").arg(rebuilt->id())});
}

void TestWallpaperManager::showWithoutHideSendsNoVolume()
{
    m_manager->setScreenMode(true, 0);
    m_log.clear();
    m_manager->setWallpaperVisible(true);
    // Shown twice in a row: no hide happened, so no volume is sent.
    QCOMPARE(describe(m_log, {QStringLiteral("VOICE_CHANGED")}), QStringList());
}

void TestWallpaperManager::muteWhileHiddenStaysMuted()
{
    m_manager->setScreenMode(true, 0);
    m_manager->setWallpaperVisible(false);
    m_manager->setVoiced(false);
    m_log.clear();
    m_manager->setWallpaperVisible(true);
    // Muted while hidden, so showing has no sound to restore.
    QCOMPARE(describe(m_log, {QStringLiteral("VOICE_CHANGED")}), QStringList());
}

void TestWallpaperManager::pageBarrierStartsAndSynchronises()
{
    m_manager->setScreenMode(true, 0);
    RecordingWallPaper *wallpaper = window(0);
    const int id = wallpaper->id();
    m_log.clear();

    // With one window the barrier passes at once: START, a screen count of 1 and the current
    // volume.
    wallpaper->reportLoaded();
    // The volume goes out again with START: what was sent while the page
    // loaded never reached it.
    QCOMPARE(describe(m_log),
             (QStringList{QStringLiteral("START@%1").arg(id), QStringLiteral("SCREEN_NUM_CHANGE@%1:1").arg(id),
                          QStringLiteral("VOICE_CHANGED@%1:100").arg(id)}));
    QVERIFY(!wallpaper->isReady());

    m_log.clear();
    // SYNC waits for the play limit and carries its data object unchanged, including the loop
    // member.
    wallpaper->reportPlayLimit(QStringLiteral(R"({"type":"PLAY","data":{"playCount":5,"limitCount":5,"loop":"a"}})"));
    QCOMPARE(describe(m_log), QStringList{QStringLiteral("SYNC@%1").arg(id)});
    QCOMPARE(m_log.first().data.toObject(), (QJsonObject{{"playCount", 5}, {"limitCount", 5}, {"loop", "a"}}));
    QVERIFY(!wallpaper->isReady());
}

void TestWallpaperManager::contentEventsReachEveryWindow_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::newRow("theme") << 0 << "SWITCH_THEME" << QJsonObject{{"theme", "aurora"}};
    QTest::newRow("game video") << 1 << "SWITCH_GAMEVIDEO" << QJsonObject{{"id", "77"}, {"filename", "77.mp4"}};
    QTest::newRow("refresh") << 2 << "REFRESH" << QJsonObject();
}

void TestWallpaperManager::contentEventsReachEveryWindow()
{
    QFETCH(int, what);
    QFETCH(QString, type);
    QFETCH(QJsonObject, data);
    // Every-screen mode, so each event must appear once per window.
    m_manager->setScreenMode(false, -1);
    m_log.clear();
    if (what == 0)
        m_manager->switchContent(false, QStringLiteral("aurora"), QStringLiteral("ignored.mp4"));
    else if (what == 1)
        m_manager->switchContent(true, QStringLiteral("77"), QStringLiteral("77.mp4"));
    else
        m_manager->onRefreshAllWebWallpaper();

    QCOMPARE(m_log.size(), m_manager->wallpapers().size());
    for (const PageEventRecord &record : qAsConst(m_log)) {
        QCOMPARE(record.type, type);
        QJsonObject actual = record.data.toObject();
        // REFRESH data carries its own changing time, which is removed before comparing.
        actual.remove(QStringLiteral("time"));
        QCOMPARE(actual, data);
    }
}

void TestWallpaperManager::closeDetachesAndDeletes()
{
    m_manager->setScreenMode(true, 0);
    QPointer<WallPaper> wallpaper = window(0);
    const WId handle = wallpaper->winId();
    QVERIFY(WorkerWinManger::GetInstance()->attachedWindows().contains(handle));

    // -1 closes every window; the null QPointer proves deletion, and the handle is no longer
    // attached.
    m_manager->closeWallpapers(-1);
    QVERIFY(m_manager->wallpapers().isEmpty());
    QVERIFY(wallpaper.isNull());
    QVERIFY(!WorkerWinManger::GetInstance()->attachedWindows().contains(handle));

    // Nothing to do on an empty map.
    m_manager->setWallpaperVisible(true);
    m_manager->onTimeOut();
    QVERIFY(!m_manager->isAnyWallpaperVisible());
}

void TestWallpaperManager::geometryChangesAreDebounced_data()
{
    // Milliseconds between the signals that follow the first one, and how
    // many rebuilds they make at once.
    QTest::addColumn<QList<int>>("gapsMs");
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<bool>("deferred");
    // The rows treat more than 5000 ms since the last rebuild as enough and 5000 ms itself as too
    // soon; in the last row, 6000 rebuilds at once, and the following gaps of 2000 and 4000 ms
    // after that rebuild defer.
    QTest::newRow("3 s later waits for the quiet time") << QList<int>{3000} << 0 << true;
    QTest::newRow("6 s later rebuilds at once") << QList<int>{6000} << 1 << false;
    QTest::newRow("exactly 5 s is too soon") << QList<int>{5000} << 0 << true;
    QTest::newRow("a burst rebuilds once, after the quiet time") << QList<int>{1000, 1000, 1000, 1000} << 0 << true;
    QTest::newRow("at once, then a burst") << QList<int>{6000, 2000, 2000} << 1 << true;
}

void TestWallpaperManager::geometryChangesAreDebounced()
{
    QFETCH(QList<int>, gapsMs);
    QFETCH(int, atOnce);
    QFETCH(bool, deferred);
    m_manager->setScreenMode(true, 0);

    // The first signal ever always rebuilds.
    QPointer<WallPaper> current = window(0);
    // Rebuilds whatever the clock says; the old window is deleted and a new one is loaded once.
    m_manager->onScreenGeometryChange();
    QVERIFY(current.isNull());
    QCOMPARE(m_manager->wallpapers().size(), 1);
    QCOMPARE(window(0)->loads(), 1);

    const int created = m_created;
    for (int gap : gapsMs) {
        // The clock moves forward before each signal, so each gap is measured from the previous
        // one.
        m_now += gap;
        m_manager->onScreenGeometryChange();
    }
    QCOMPARE(m_created - created, atOnce);
    QCOMPARE(m_manager->isRebuildPending(), deferred);
    if (!deferred)
        return;

    // Not dropped: one rebuild once the quiet time since the last rebuild
    // is over, and no more.
    m_now += WallpaperManager::GeometryQuietMs + 1;
    QTRY_COMPARE_WITH_TIMEOUT(m_created - created, atOnce + 1, 15000);
    QVERIFY(!m_manager->isRebuildPending());
    QCOMPARE(m_manager->wallpapers().size(), 1);
    // A burst still ends in one window loaded once, not in one rebuild per signal.
    QCOMPARE(window(0)->loads(), 1);
}

void TestWallpaperManager::screenAddedOrRemovedRebuilds()
{
    m_manager->setScreenMode(true, 0);
    QScreen *screen = QGuiApplication::primaryScreen();

    // A screen that comes or goes changes no geometry of its own; the
    // rebuild runs from the event loop, not inside Qt's screen bookkeeping.
    m_manager->onScreenAdd(screen);
    // Straight after onScreenAdd nothing has been built yet; the second window appears only once
    // the event loop runs.
    QCOMPARE(m_created, 1);
    QTRY_COMPARE(m_created, 2);

    // Within the quiet time: waits for its end.
    m_now += 4000;
    m_manager->onScreenRemoved(screen);
    QVERIFY(m_manager->isRebuildPending());
    QCOMPARE(m_created, 2);
    m_now += 2000;
    QTRY_COMPARE_WITH_TIMEOUT(m_created, 3, 15000);
    // The screen passed in is still present, so the window stays on it.
    QCOMPARE(m_manager->wallpapers().keys(), QList<int>{0});
    QCOMPARE(window(0)->screen(), screen);
}

void TestWallpaperManager::nothingToRebuildBeforeTheStart()
{
    // The main window starts the wallpaper when the catalogue is there; a
    // screen change before that (or while it is closed for a cache move)
    // must not start it.
    m_manager->onScreenGeometryChange();
    m_manager->onScreenAdd(QGuiApplication::primaryScreen());
    // Gives any queued rebuild time to run, proving that none was queued.
    QTest::qWait(50);
    QVERIFY(m_manager->wallpapers().isEmpty());
    QCOMPARE(m_created, 0);
}

void TestWallpaperManager::geometryRebuildKeepsTheWallpaperShown()
{
    m_manager->setScreenMode(true, 0);
    m_manager->setWallpaperVisible(true);
    QVERIFY(m_manager->isAnyWallpaperVisible());
    m_log.clear();

    // A rebuild while shown keeps the wallpaper visible and the poll running.
    m_manager->onScreenGeometryChange();
    QVERIFY(m_manager->isAnyWallpaperVisible());
    QVERIFY(m_manager->isCoveragePollActive());
    // No hide happened, so there is no sound to give back.
    QCOMPARE(describe(m_log, {QStringLiteral("VOICE_CHANGED")}), QStringList());
}

void TestWallpaperManager::coverAndWakeUpFollowARealWindow_data()
{
    QTest::addColumn<bool>("hiddenFirst");
    QTest::newRow("new wallpaper") << false;
    // Showing maps the window again: it must still be behind the others.
    QTest::newRow("hidden and shown again") << true;
}

void TestWallpaperManager::coverAndWakeUpFollowARealWindow()
{
    QFETCH(bool, hiddenFirst);
    m_manager->setScreenMode(true, 0);
    if (hiddenFirst)
        m_manager->setWallpaperVisible(false);
    m_manager->setWallpaperVisible(true);
    const int id = window(0)->id();
    const QString wakeUp = QStringLiteral("WAKEUP@%1").arg(id);
    const QString cover = QStringLiteral("COVER@%1").arg(id);
    const QStringList coverTypes{QStringLiteral("COVER"), QStringLiteral("WAKEUP")};
    // Returns the latest COVER or WAKEUP event, or an empty string before the first one.
    const auto lastCoverEvent = [&] {
        const QStringList events = describe(m_log, coverTypes);
        return events.isEmpty() ? QString() : events.last();
    };

    // The poll runs every 3 s while shown; nothing covers the desktop yet.
    QTRY_COMPARE_WITH_TIMEOUT(lastCoverEvent(), wakeUp, 30000);

    QWidget other;
    other.setWindowTitle(QStringLiteral("covering window"));
    // A maximized window hides the desktop, so the wallpaper must report COVER.
    other.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTRY_COMPARE_WITH_TIMEOUT(lastCoverEvent(), cover, 30000);

    // Minimizing it uncovers the desktop again.
    other.showMinimized();
    QTRY_COMPARE_WITH_TIMEOUT(lastCoverEvent(), wakeUp, 30000);
}

void TestWallpaperManager::copiedFrameCoversItsScreen_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("shown");
    QTest::newRow("same size") << QSize(1280, 720) << QSize(1280, 720) << QRect(0, 0, 1280, 720);
    // Same shape, so the whole frame is used in frame coordinates, whatever the screen size.
    QTest::newRow("same shape, smaller") << QSize(1920, 1080) << QSize(1280, 720) << QRect(0, 0, 1920, 1080);
    // Screen shape 1280:1024 fitted to a frame height of 1080 gives a width of 1080*1280/1024 =
    // 1350, centred at (1920-1350)/2 = 285.
    QTest::newRow("narrower screen") << QSize(1920, 1080) << QSize(1280, 1024) << QRect(285, 0, 1350, 1080);
    // Height 1280*1080/1920 = 720, centred at (1024-720)/2 = 152.
    QTest::newRow("wider screen") << QSize(1280, 1024) << QSize(1920, 1080) << QRect(0, 152, 1280, 720);
    // Width 1080*1080/1920 = 607.5 and x = 656.25, which appear as 607 and 656.
    QTest::newRow("portrait screen") << QSize(1920, 1080) << QSize(1080, 1920) << QRect(656, 0, 607, 1080);
    // With no frame size, the result is an empty rect.
    QTest::newRow("no frame yet") << QSize() << QSize(1280, 720) << QRect();
}

// A screen that shows another screen's frames fills itself with the middle
// of them, in its own shape, as the page fills its own window.
void TestWallpaperManager::copiedFrameCoversItsScreen()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, screen);
    QFETCH(QRect, shown);
    // coveredPart is called as a static function, so no window or screen is needed.
    QCOMPARE(MirrorWallPaper::coveredPart(frame, screen), shown);
}

QTEST_MAIN(TestWallpaperManager)
#include "tst_wallpapermanager.moc"
