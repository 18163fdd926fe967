#include "recordingwallpaper.h"
#include "testenv.h"
#include "xscreens.h"

#include "config/settingconfig.h"
#include "wallpaper/wallpapermanager.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <algorithm>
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
    void copyModePlaysOnePage_data();
    void copyModePlaysOnePage();
    void copiedPagePausesWhenEveryScreenIsCovered_data();
    void copiedPagePausesWhenEveryScreenIsCovered();
    void singleScreenMovesToAnotherScreen();
    void screenHotPlug_data();
    void screenHotPlug();

private:
    RecordingWallPaper *window(int index) const
    {
        return static_cast<RecordingWallPaper *>(m_manager->wallpapers().value(index));
    }
    static QScreen *screen(int index) { return QGuiApplication::screens().value(index); }
    // What the X server shows at that point of the desktop.
    static QColor shownAt(int x, int y)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixelColor(0, 0);
    }
    // Every screen has exactly one wallpaper window, shown at its geometry.
    QString layoutProblem() const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<WallpaperManager> m_manager;
    QList<PageEventRecord> m_log;
    qint64 m_now = 0;
    qint64 m_offset = 0;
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
    // Each page loads with the sound it is to have: events sent while it
    // loads never reach it.
    QVERIFY(window(0)->voicedAtLoad());
    QVERIFY(!window(1)->voicedAtLoad());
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
                                           QStringLiteral("VOICE_CHANGED@%1:100").arg(first->id()),
                                           QStringLiteral("START@%1").arg(second->id()),
                                           QStringLiteral("SCREEN_NUM_CHANGE@%1:2").arg(second->id()),
                                           QStringLiteral("VOICE_CHANGED@%1:0").arg(second->id())}));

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

void TestWallpaperScreens::copyModePlaysOnePage_data()
{
    QTest::addColumn<bool>("smallerSecond");
    QTest::newRow("screens alike") << false;
    QTest::newRow("smaller second screen") << true;
}

// The same wallpaper on every screen is played by one page, on the largest
// screen; the other screen shows its frames at its own size, and the page
// events go to the page alone, which is told of both screens.
void TestWallpaperScreens::copyModePlaysOnePage()
{
    QFETCH(bool, smallerSecond);
    QVERIFY(smallerSecond ? XScreens::showSecondSmaller() : XScreens::showSecond());
    m_manager->setWindowFactory([this](QScreen *screen) {
        auto *window = new RecordingWallPaper(screen, &m_log);
        window->setSharesFrames(true);
        return window;
    });
    m_manager->setScreenMode(false, -1);
    m_manager->setWallpaperVisible(true);
    QCOMPARE(m_manager->wallpapers().keys(), (QList<int>{0, 1}));
    RecordingWallPaper *page = window(0);
    WallPaper *copy = m_manager->wallpapers().value(1);
    QVERIFY(!page->frameSource());
    QCOMPARE(copy->frameSource(), page);
    QCOMPARE(page->loads(), 1);
    QCOMPARE(copy->screen(), screen(1));
    QTRY_COMPARE_WITH_TIMEOUT(copy->geometry(), screen(1)->geometry(), 10000);

    m_log.clear();
    page->reportLoaded();
    QCOMPARE(describe(m_log), (QStringList{QStringLiteral("START@%1").arg(page->id()),
                                           QStringLiteral("SCREEN_NUM_CHANGE@%1:2").arg(page->id()),
                                           QStringLiteral("VOICE_CHANGED@%1:100").arg(page->id())}));
    m_log.clear();
    page->reportPlayLimit(QStringLiteral(R"({"type":"PLAY","data":{"playCount":1,"limitCount":1}})"));
    QCOMPARE(describe(m_log), QStringList{QStringLiteral("SYNC@%1").arg(page->id())});

    // What the second screen shows: the page's frame, left half and right
    // half where they belong at that screen's size, and each new frame.
    const QRect second = screen(1)->geometry();
    const int y = second.center().y();
    page->showFrame(Qt::red, Qt::blue);
    QTRY_COMPARE_WITH_TIMEOUT(shownAt(second.left() + second.width() / 4, y), QColor(Qt::red), 10000);
    QCOMPARE(shownAt(second.left() + second.width() * 3 / 4, y), QColor(Qt::blue));
    QCOMPARE(shownAt(second.left() + 1, second.top() + 1), QColor(Qt::red));
    QCOMPARE(shownAt(second.right() - 1, second.bottom() - 1), QColor(Qt::blue));
    page->showFrame(Qt::green, Qt::yellow);
    QTRY_COMPARE_WITH_TIMEOUT(shownAt(second.left() + second.width() / 4, y), QColor(Qt::green), 10000);
    QCOMPARE(shownAt(second.left() + second.width() * 3 / 4, y), QColor(Qt::yellow));

    // To the second screen alone: the page moves there and keeps playing.
    m_log.clear();
    m_manager->setScreenMode(true, 1);
    QCOMPARE(m_manager->wallpapers().keys(), QList<int>{1});
    QCOMPARE(window(1), page);
    QCOMPARE(page->loads(), 1);
    QCOMPARE(page->screen(), screen(1));
    QCOMPARE(describe(m_log, {QStringLiteral("SCREEN_NUM_CHANGE")}),
             QStringList{QStringLiteral("SCREEN_NUM_CHANGE@%1:1").arg(page->id())});
}

void TestWallpaperScreens::copiedPagePausesWhenEveryScreenIsCovered_data()
{
    QTest::addColumn<bool>("pageCovered");
    QTest::addColumn<bool>("copyCovered");
    QTest::newRow("neither") << false << false;
    QTest::newRow("the page's screen") << true << false;
    QTest::newRow("the copy's screen") << false << true;
    QTest::newRow("both") << true << true;
}

// Where each screen reports its own coverage (Wayland outputs), a page whose
// frames another screen shows plays on while either screen can be seen; the
// cover events go to the page alone.
void TestWallpaperScreens::copiedPagePausesWhenEveryScreenIsCovered()
{
    QFETCH(bool, pageCovered);
    QFETCH(bool, copyCovered);
    m_manager->setWindowFactory([this](QScreen *screen) {
        auto *window = new RecordingWallPaper(screen, &m_log);
        window->setSharesFrames(true);
        window->setCopiesReportCoverage(true);
        return window;
    });
    m_manager->setScreenMode(false, -1);
    m_manager->setWallpaperVisible(true);
    RecordingWallPaper *page = window(0);
    RecordingWallPaper *copy = window(1);
    QCOMPARE(copy->frameSource(), page);

    m_log.clear();
    page->reportCovered(pageCovered);
    copy->reportCovered(copyCovered);
    const bool covered = pageCovered && copyCovered;
    QCOMPARE(page->isPaused(), covered);
    const QString lastEvent = (covered ? QStringLiteral("COVER@%1") : QStringLiteral("WAKEUP@%1")).arg(page->id());
    QCOMPARE(describe(m_log).value(m_log.size() - 1), lastEvent);
    QVERIFY(std::none_of(m_log.cbegin(), m_log.cend(),
                         [copy](const PageEventRecord &record) { return record.window == copy->id(); }));

    // The poll comes to the same.
    m_log.clear();
    m_manager->onTimeOut();
    QCOMPARE(page->isPaused(), covered);
    QCOMPARE(describe(m_log), QStringList{lastEvent});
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

QString TestWallpaperScreens::layoutProblem() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (m_manager->wallpapers().size() != screens.size())
        return QStringLiteral("%1 windows for %2 screens").arg(m_manager->wallpapers().size()).arg(screens.size());
    // No window of an earlier layout left behind.
    int shown = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<WallPaper *>(widget) && widget->isVisible())
            ++shown;
    }
    if (shown != screens.size())
        return QStringLiteral("%1 wallpaper windows shown").arg(shown);
    for (int index = 0; index < screens.size(); ++index) {
        const RecordingWallPaper *wallpaper = window(index);
        if (!wallpaper || wallpaper->screen() != screens.at(index))
            return QStringLiteral("screen %1 has no window of its own").arg(index);
        if (wallpaper->geometry() != screens.at(index)->geometry())
            return QStringLiteral("window %1 at %2,%3 %4x%5")
                .arg(index)
                .arg(wallpaper->x())
                .arg(wallpaper->y())
                .arg(wallpaper->width())
                .arg(wallpaper->height());
    }
    return QString();
}

void TestWallpaperScreens::screenHotPlug_data()
{
    // Whether the second screen is there at start; seconds after start of
    // the first change; the changes, one second apart.
    QTest::addColumn<bool>("twoAtStart");
    QTest::addColumn<int>("afterSeconds");
    QTest::addColumn<QStringList>("changes");
    QTest::newRow("added 1 s after start") << false << 1 << QStringList{"add"};
    QTest::newRow("added 10 s after start") << false << 10 << QStringList{"add"};
    QTest::newRow("removed") << true << 10 << QStringList{"remove"};
    QTest::newRow("moved to the left") << true << 10 << QStringList{"left"};
    // The second change comes within the quiet time of the first rebuild:
    // it runs once that time is over, with the last layout.
    QTest::newRow("added, then moved to the left") << false << 1 << QStringList{"add", "left"};
}

// The second output switched on, off or moved with xrandr while the
// wallpaper runs on every screen.
void TestWallpaperScreens::screenHotPlug()
{
    QFETCH(bool, twoAtStart);
    QFETCH(int, afterSeconds);
    QFETCH(QStringList, changes);
    QVERIFY(twoAtStart ? XScreens::showSecond(XScreens::Side::RightOfPrimary) : XScreens::hideSecond());

    // Real time, moved on by hand for the seconds the scenario lets pass.
    m_offset = 0;
    m_manager = std::make_unique<WallpaperManager>();
    m_manager->setWindowFactory([this](QScreen *screen) {
        auto *wallpaper = new RecordingWallPaper(screen, &m_log);
        // Pages that take different times to load.
        wallpaper->setAutoLoad(wallpaper->id() % 2 ? 50 : 400);
        return wallpaper;
    });
    m_manager->setClock([this] { return QDateTime::currentMSecsSinceEpoch() + m_offset; });
    m_manager->setScreenMode(false, -1);
    m_manager->setWallpaperVisible(true);
    QCOMPARE(m_manager->wallpapers().size(), twoAtStart ? 2 : 1);

    m_offset += afterSeconds * 1000;
    for (int i = 0; i < changes.size(); ++i) {
        if (i > 0)
            m_offset += 1000;
        const QString change = changes.at(i);
        if (change == QLatin1String("add"))
            QVERIFY(XScreens::showSecond(XScreens::Side::RightOfPrimary));
        else if (change == QLatin1String("left"))
            QVERIFY(XScreens::showSecond(XScreens::Side::LeftOfPrimary));
        else
            QVERIFY(XScreens::hideSecond());
    }

    // Within 8 s of the last change seen.
    QTRY_COMPARE_WITH_TIMEOUT(layoutProblem(), QString(), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isRebuildPending(), 8000);
    QCOMPARE(layoutProblem(), QString());

    // The pages of the windows that stay: START and the screen count, once
    // each page has loaded, and only then.
    const int count = m_manager->wallpapers().size();
    QStringList expected;
    QList<int> ids;
    for (int index = 0; index < count; ++index) {
        ids << window(index)->id();
        expected << QStringLiteral("START@%1").arg(ids.last())
                 << QStringLiteral("SCREEN_NUM_CHANGE@%1:%2").arg(ids.last()).arg(count);
    }
    const auto ofFinalWindows = [&](const QStringList &types) {
        QList<PageEventRecord> records;
        for (const PageEventRecord &record : qAsConst(m_log)) {
            if (ids.contains(record.window))
                records << record;
        }
        return describe(records, types);
    };
    QTRY_COMPARE_WITH_TIMEOUT(ofFinalWindows({QStringLiteral("START"), QStringLiteral("SCREEN_NUM_CHANGE")}), expected,
                              10000);
    const QStringList order =
        ofFinalWindows({QStringLiteral("(loaded)"), QStringLiteral("START"), QStringLiteral("SCREEN_NUM_CHANGE")});
    QCOMPARE(order.mid(0, count).filter(QStringLiteral("(loaded)")).size(), count);
}

QTEST_MAIN(TestWallpaperScreens)
#include "tst_wallpaperscreens.moc"
