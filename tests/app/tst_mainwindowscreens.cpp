#include "enginetest.h"
#include "testenv.h"
#include "xscreens.h"

#include "app/mainwindow.h"
#include "config/settingconfig.h"
#include "update/datacenter.h"
#include "wallpaper/wallpaper.h"
#include "wallpaper/wallpapermanager.h"

#include <QGuiApplication>
#include <QtTest>

// The first wallpaper start of the main window on two real screens: the
// stored screen layout decides which windows exist.
class TestMainWindowScreens final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStart_data();
    void firstStart();
};

void TestMainWindowScreens::initTestCase()
{
    QVERIFY2(XScreens::available(), "needs the two-screen server (DUAL_SCREEN fixture)");
    QVERIFY(XScreens::showSecond(XScreens::Side::RightOfPrimary));
}

void TestMainWindowScreens::firstStart_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("windows");
    // Without a stored choice the screen dialog asks first (tested with the
    // dialogs, ui_screens).
    QTest::newRow("single screen, second") << 1 << 1 << QList<int>{1};
    QTest::newRow("single screen, primary") << 1 << 0 << QList<int>{0};
    QTest::newRow("every screen") << 2 << 1 << QList<int>{0, 1};
}

void TestMainWindowScreens::firstStart()
{
    QFETCH(int, type);
    QFETCH(int, index);
    QFETCH(QList<int>, windows);
    TestEnv env;
    SettingConfig::instance()->setCacheDir(env.path(QStringLiteral("cache")));
    SettingConfig::instance()->setValue(Settings::ShowScreensType, type);
    SettingConfig::instance()->setValue(Settings::ShowScreenIndex, index);
    // No service answers (nothing listens on port 1); the built-in wallpaper
    // needs none and starts at once.
    for (const auto *key : {&Settings::ReleaseUrl, &Settings::ResourceUrl, &Settings::LogUrl})
        SettingConfig::instance()->setValue(*key, QStringLiteral("http://127.0.0.1:1/none"));
    DataCenter::resetForTests();

    MainWindow window;
    WallpaperManager *manager = window.wallpaperManager();
    QTRY_VERIFY_WITH_TIMEOUT(manager->isAnyWallpaperVisible(), 30000);
    QCOMPARE(manager->wallpapers().keys(), windows);
    for (int key : windows) {
        WallPaper *wallpaper = manager->wallpapers().value(key);
        QCOMPARE(wallpaper->screen(), QGuiApplication::screens().at(key));
        QVERIFY(wallpaper->isWallpaperVisible());
    }
}

HALOSCAPE_ENGINE_TEST_MAIN(TestMainWindowScreens)
#include "tst_mainwindowscreens.moc"
