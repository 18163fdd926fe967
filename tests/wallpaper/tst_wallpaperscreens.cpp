#include "recordingwallpaper.h"
#include "testenv.h"
#include "xscreens.h"

#include "config/settingconfig.h"
#include "wallpaper/wallpapermanager.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <memory>

// The wallpaper manager on two real screens (Xorg with the dummy driver):
// both screen modes, the page barrier across windows, switching modes, and a
// second screen added, moved and removed with xrandr while it runs.
class TestWallpaperScreens final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void everyScreen();
    void singleScreen_data();
    void singleScreen();
    void barrierWaitsForEveryPage();
    void everyScreenToSingleKeepsThatWindow();
    void singleScreenMovesToAnotherScreen();
    void screenAddedMovedAndRemoved();

private:
    RecordingWallPaper *window(int index) const
    {
        return static_cast<RecordingWallPaper *>(m_manager->wallpapers().value(index));
    }
    static QScreen *screen(int index) { return QGuiApplication::screens().value(index); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<WallpaperManager> m_manager;
    QList<PageEventRecord> m_log;
    qint64 m_now = 0;
};

void TestWallpaperScreens::initTestCase()
{
    QVERIFY2(XScreens::available(), "needs the two-screen server (DUAL_SCREEN fixture)");
}

void TestWallpaperScreens::cleanupTestCase()
{
    // Leave the server in the fixture's layout for the next test.
    QVERIFY(XScreens::showSecond(XScreens::Side::RightOfPrimary));
}

void TestWallpaperScreens::init()
{
    QVERIFY(XScreens::showSecond(XScreens::Side::RightOfPrimary));
    QCOMPARE(QGuiApplication::screens().size(), 2);
    m_env = std::make_unique<TestEnv>();
    m_log.clear();
    m_now = 1'700'000'000'000;
    m_manager = std::make_unique<WallpaperManager>();
    m_manager->setWindowFactory([this](QScreen *screen) { return new RecordingWallPaper(screen, &m_log); });
    m_manager->setClock([this] { return m_now; });
}

void TestWallpaperScreens::cleanup()
{
    m_manager.reset();
    m_env.reset();
}

void TestWallpaperScreens::everyScreen()
{
    m_manager->setScreenMode(false, -1);
    QCOMPARE(m_manager->wallpapers().keys(), (QList<int>{0, 1}));
    for (int index : {0, 1}) {
        QCOMPARE(window(index)->screen(), screen(index));
        QCOMPARE(window(index)->loads(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window(index)->geometry(), screen(index)->geometry(), 10000);
    }
    // Sound plays on the first screen only.
    const int first = window(0)->id();
    const int second = window(1)->id();
    QCOMPARE(describe(m_log), (QStringList{QStringLiteral("VOICE_CHANGED@%1:0").arg(first),
                                           QStringLiteral("VOICE_CHANGED@%1:0").arg(second),
                                           QStringLiteral("VOICE_CHANGED@%1:100").arg(first)}));
}

void TestWallpaperScreens::singleScreen_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("primary") << 0;
    QTest::newRow("second") << 1;
}

void TestWallpaperScreens::singleScreen()
{
    QFETCH(int, index);
    m_manager->setScreenMode(true, index);
    QCOMPARE(m_manager->wallpapers().keys(), QList<int>{index});
    QCOMPARE(window(index)->screen(), screen(index));
    QTRY_COMPARE_WITH_TIMEOUT(window(index)->geometry(), screen(index)->geometry(), 10000);
}

void TestWallpaperScreens::barrierWaitsForEveryPage()
{
    m_manager->setScreenMode(false, -1);
    RecordingWallPaper *first = window(0);
    RecordingWallPaper *second = window(1);
    m_log.clear();

    first->reportLoaded();
    QCOMPARE(describe(m_log), QStringList());
    second->reportLoaded();
    QCOMPARE(describe(m_log), (QStringList{QStringLiteral("START@%1").arg(first->id()),
                                           QStringLiteral("SCREEN_NUM_CHANGE@%1:2").arg(first->id()),
                                           QStringLiteral("START@%1").arg(second->id()),
                                           QStringLiteral("SCREEN_NUM_CHANGE@%1:2").arg(second->id())}));

    // SYNC waits for both play limits and carries the latest play message.
    m_log.clear();
    second->reportPlayLimit(QStringLiteral(R"({"type":"PLAY","data":{"playCount":3,"limitCount":3}})"));
    QCOMPARE(describe(m_log), QStringList());
    first->reportPlayLimit(QStringLiteral(R"({"type":"PLAY","data":{"playCount":5,"limitCount":5,"seek":1.5}})"));
    QCOMPARE(describe(m_log),
             (QStringList{QStringLiteral("SYNC@%1").arg(first->id()), QStringLiteral("SYNC@%1").arg(second->id())}));
    for (const PageEventRecord &record : qAsConst(m_log))
        QCOMPARE(record.data.toObject(), (QJsonObject{{"playCount", 5}, {"limitCount", 5}, {"seek", 1.5}}));
}

void TestWallpaperScreens::everyScreenToSingleKeepsThatWindow()
{
    m_manager->setScreenMode(false, -1);
    QPointer<RecordingWallPaper> first = window(0);
    QPointer<RecordingWallPaper> second = window(1);
    m_log.clear();

    m_manager->setScreenMode(true, 1);
    QCOMPARE(m_manager->wallpapers().keys(), QList<int>{1});
    QCOMPARE(window(1), second.data());
    QVERIFY(first.isNull());
    // Not reloaded: told the new window count, then the sound state.
    QCOMPARE(second->loads(), 1);
    QCOMPARE(describe(m_log), (QStringList{QStringLiteral("SCREEN_NUM_CHANGE@%1:1").arg(second->id()),
                                           QStringLiteral("VOICE_CHANGED@%1:0").arg(second->id()),
                                           QStringLiteral("VOICE_CHANGED@%1:100").arg(second->id())}));
}

void TestWallpaperScreens::singleScreenMovesToAnotherScreen()
{
    m_manager->setScreenMode(true, 0);
    m_manager->setWallpaperVisible(true);
    QPointer<RecordingWallPaper> kept = window(0);

    m_manager->setScreenMode(true, 1);
    QCOMPARE(m_manager->wallpapers().keys(), QList<int>{1});
    QCOMPARE(window(1), kept.data());
    QCOMPARE(kept->loads(), 1);
    QCOMPARE(kept->screen(), screen(1));
    QTRY_COMPARE_WITH_TIMEOUT(kept->geometry(), screen(1)->availableGeometry(), 10000);
    QVERIFY(m_manager->isAnyWallpaperVisible());
}

void TestWallpaperScreens::screenAddedMovedAndRemoved()
{
    QVERIFY(XScreens::hideSecond());
    m_manager = std::make_unique<WallpaperManager>();
    m_manager->setWindowFactory([this](QScreen *screen) { return new RecordingWallPaper(screen, &m_log); });
    m_manager->setClock([this] { return m_now; });
    m_manager->setScreenMode(false, -1);
    m_manager->setWallpaperVisible(true);
    QCOMPARE(m_manager->wallpapers().size(), 1);

    // A new screen alone rebuilds nothing, but its changes are followed.
    QVERIFY(XScreens::showSecond(XScreens::Side::RightOfPrimary));
    QCOMPARE(m_manager->wallpapers().size(), 1);

    m_now += 6000;
    QVERIFY(XScreens::showSecond(XScreens::Side::LeftOfPrimary));
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->wallpapers().size(), 2, 20000);
    QVERIFY(m_manager->isAnyWallpaperVisible());
    // Each window covers its own screen, whatever order Qt lists them in.
    for (int index : {0, 1}) {
        QVERIFY(window(index)->screen());
        QTRY_COMPARE_WITH_TIMEOUT(window(index)->geometry(), window(index)->screen()->geometry(), 10000);
    }
    QVERIFY(window(0)->screen() != window(1)->screen());

    m_now += 6000;
    QVERIFY(XScreens::hideSecond());
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->wallpapers().size(), 1, 20000);
    QCOMPARE(window(0)->screen(), screen(0));
    QTRY_COMPARE_WITH_TIMEOUT(window(0)->geometry(), screen(0)->geometry(), 10000);
}

QTEST_MAIN(TestWallpaperScreens)
#include "tst_wallpaperscreens.moc"
