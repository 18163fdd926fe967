#include "contentserver.h"
#include "enginetest.h"
#include "fixturefiles.h"
#include "testenv.h"
#include "webfixture.h"

#include "app/mainwindow.h"
#include "app/systemtray.h"
#include "config/settingconfig.h"
#include "download/downloadmanager.h"
#include "download/taskmodel.h"
#include "mine/mineimporter.h"
#include "ui/dlgresoucemanager.h"
#include "ui/dlgyesno.h"
#include "ui/language.h"
#include "ui/wgtadditem.h"
#include "ui/wgtresitem.h"
#include "ui/wgtscrollarea.h"
#include "update/datacenter.h"
#include "wallpaper/wallpapermanager.h"
#include "wallpaper/webwallpaper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr qint64 MiB = 1048576;

QJsonArray langNames(const QString &zh, const QString &en)
{
    return QJsonArray{QJsonObject{{"lang", "zh-cn"}, {"name", zh}}, QJsonObject{{"lang", "en-us"}, {"name", en}}};
}

QJsonObject catalogue(const QJsonArray &resources, const QJsonArray &groups)
{
    return QJsonObject{{"retcode", 0},
                       {"data", QJsonObject{{"sweet_conf", QJsonObject{{"resources", resources}}},
                                            {"group_videos", QJsonObject{{"video_groups", groups}}}}}};
}

QJsonObject group(const QString &zh, const QString &en, const QJsonArray &videos)
{
    return QJsonObject{{"lang_name", langNames(zh, en)}, {"videos", videos}};
}

// A game video entry whose file, sign and size are given as they are.
QJsonObject gameVideo(const QString &vid, const QString &url, const QString &sign, const QJsonValue &size,
                      bool voiced = false, const QString &cover = QString())
{
    return QJsonObject{{"vid", vid},
                       {"lang_name", langNames("游戏" + vid, "Game " + vid)},
                       {"cover", cover},
                       {"video", url},
                       {"sign", sign},
                       {"size", size},
                       {"type", voiced ? "VideoTypeVoiced" : "VideoTypeSilent"}};
}

QJsonObject theme(const QString &style, const QJsonValue &size, const QJsonArray &videos, const QString &cover = {})
{
    return QJsonObject{{"style", style},
                       {"lang_name", langNames("主题" + style, "Theme " + style)},
                       {"cover", cover},
                       {"size", size},
                       {"videos", videos}};
}

QJsonObject themeFile(const QString &key, const QString &url, const QString &sign, qint64 size)
{
    return QJsonObject{{"key", key}, {"video", url}, {"sign", sign}, {"size", QString::number(size)}};
}

template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Waits for a condition in a nested event loop, as a modal dialog's exec()
// runs one (for use inside a dialog's answer, where the QTRY macros cannot
// return). Unlike QTest::qWait it leaves deferred deletions of the outer
// loop alone, as exec() does.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(20);
    if (!condition())
        loop.exec();
    return condition();
}

// Average brightness of a row segment of what the X server shows.
int screenBrightness(const QRect &area)
{
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    }
    return image.isNull() ? -1 : static_cast<int>(sum / (image.width() * image.height()));
}

// Shows a window at a known place and waits until Qt knows where the window
// manager put it, so positions mapped to the screen are the real ones.
bool showSettled(QWidget *window, const QPoint &position = QPoint(60, 40))
{
    window->move(position);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    return waitFor([window, position] { return window->frameGeometry().topLeft() == position; }, 10000);
}

void sendHover(WgtResItem *item, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(child<QWidget>(item, "wgtBg"), &event);
}
} // namespace

// The resource manager on the real download engine against the local
// content service, real windows on the X server, and the real player page
// for the applied wallpaper.
class ResManagerTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void rebuildPages();
    void sizeText_data();
    void sizeText();
    void gameVideoInCacheIsComplete();
    void partialDownloadShowsItsShare();
    void downloadPauseResumeAndCover();
    void failedFileIsNotComplete();
    void twoErrorsGiveOneMessage();
    void selectionMovesAcrossPages();
    void unsafeNamesAreNotWritten();
    void namesFollowTheLanguage();
    void rebuildKeepsDownloading();
    void trayOpensTheManager();
    void builtLateShowsWhatRuns();
    void migrationRefusedWhileDownloading();
    void withoutTray_data();
    void withoutTray();
    void applyGameVideoSwitchesThePage();

    void screenshots();

private:
    QString cache() const { return m_env->path(QStringLiteral("cache")); }
    QString serverFile(const QString &name) const { return m_server->url(QStringLiteral("/files/") + name); }
    // Writes a file the service hands out; returns its MD5.
    QString publish(const QString &name, qint64 size, quint64 seed = 1)
    {
        return writeRandomFile(m_serverRoot.filePath(QStringLiteral("files/") + name), size, seed);
    }
    void publishImage(const QString &name, const QColor &color)
    {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(color);
        QDir().mkpath(m_serverRoot.filePath(QStringLiteral("files")));
        QVERIFY(image.save(m_serverRoot.filePath(QStringLiteral("files/") + name)));
    }
    DlgResouceManager *makeDialog(const QJsonObject &json)
    {
        m_dialog = std::make_unique<DlgResouceManager>();
        m_dialog->onInitLayout(QJsonDocument(json));
        return m_dialog.get();
    }
    WgtResItem *tile(int page, int index) const { return m_dialog->pages().at(page)->items().at(index); }

    std::unique_ptr<TestEnv> m_env;
    QTemporaryDir m_serverRoot;
    std::unique_ptr<ContentServer> m_server;
    std::unique_ptr<DlgResouceManager> m_dialog;
};

void ResManagerTest::initTestCase()
{
    QVERIFY(m_serverRoot.isValid());
    qRegisterMetaType<TaskModel *>("TaskModel*");
    m_server = std::make_unique<ContentServer>(m_serverRoot.path());
    QVERIFY(m_server->isRunning());
}

void ResManagerTest::init()
{
    m_env = std::make_unique<TestEnv>();
    SettingConfig::instance()->setCacheDir(cache());
    // Main windows made here ask the service at start: keep that on contentd,
    // which has no replies and so lets the wallpaper start from the cache.
    SettingConfig::instance()->setValue(Settings::ReleaseUrl,
                                        m_server->url(QStringLiteral("/mock/956/api/getLatestRelease")));
    SettingConfig::instance()->setValue(Settings::ResourceUrl,
                                        m_server->url(QStringLiteral("/cls/backyard/api/getResource")));
    SettingConfig::instance()->setValue(Settings::LogUrl, m_server->url(QStringLiteral("/haloscape/dataUpload")));
    Language::instance()->setLanguage(QStringLiteral("zh-cn"));
}

void ResManagerTest::cleanup()
{
    m_dialog.reset();
    DownloadManager::instance()->removeAll();
    DlgYesNo::setAnswerProvider({});
    MainWindow::setTrayProbe({});
    m_server->clearFaults();
    DataCenter::resetForTests();
    Language::instance()->setLanguage(QStringLiteral("zh-cn"));
    m_env.reset();
}

void ResManagerTest::cleanupTestCase()
{
    m_server.reset();
}

// One page for the themes and one per game group with videos, then the
// user's own group; the list names the groups in the interface language.
void ResManagerTest::rebuildPages()
{
    const QJsonArray themes{theme("a", "1", {}), theme("b", "1", {})};
    const QJsonArray groups{
        group("空组", "Empty", {}), group("赛车", "Racing", {gameVideo("1", "http://x/1.mp4", "", "1")}),
        group("射击", "Shooting",
              {gameVideo("2", "http://x/2.mp4", "", "1"), gameVideo("3", "http://x/3.mp4", "", "1"),
               gameVideo("4", "http://x/4.mp4", "", "1"), gameVideo("5", "http://x/5.mp4", "", "1")})};
    DlgResouceManager *dialog = makeDialog(catalogue(themes, groups));
    QCOMPARE(dialog->pages().size(), 4);
    QCOMPARE(dialog->stackedWidget()->count(), 4);
    QCOMPARE(dialog->groupList()->count(), 4);
    QCOMPARE(dialog->pages().last(), dialog->minePage());
    QCOMPARE(dialog->pages().at(0)->itemCount(), 2);
    QCOMPARE(dialog->pages().at(2)->itemCount(), 4);
    const auto listText = [dialog](int row) {
        return child<QLabel>(dialog->groupList()->itemWidget(dialog->groupList()->item(row)), "label")->text();
    };
    QCOMPARE(listText(0), QStringLiteral("主题壁纸"));
    QCOMPARE(listText(1), QStringLiteral("赛车"));
    QCOMPARE(listText(2), QStringLiteral("射击"));
    QCOMPARE(listText(3), QStringLiteral("我的壁纸"));
    QCOMPARE(dialog->groupList()->currentRow(), 0);
    QCOMPARE(dialog->stackedWidget()->currentIndex(), 0);

    // Three tiles to a row, in catalogue order.
    const QVector<WgtResItem *> &shooting = dialog->pages().at(2)->items();
    QCOMPARE(shooting.at(1)->y(), shooting.at(0)->y());
    QCOMPARE(shooting.at(2)->y(), shooting.at(0)->y());
    QVERIFY(shooting.at(1)->x() > shooting.at(0)->x());
    QVERIFY(shooting.at(3)->y() > shooting.at(0)->y());
    QCOMPARE(shooting.at(3)->x(), shooting.at(0)->x());

    dialog->groupList()->setCurrentRow(2);
    QCOMPARE(dialog->stackedWidget()->currentWidget(), dialog->pages().at(2));

    // The next catalogue replaces everything but the user's own group; an
    // empty one leaves only that, with its "+" tile.
    dialog->onInitLayout(QJsonDocument(catalogue({theme("c", "1", {})}, {})));
    QCOMPARE(dialog->pages().size(), 2);
    QCOMPARE(dialog->groupList()->count(), 2);
    dialog->onInitLayout(QJsonDocument());
    QCOMPARE(dialog->pages().size(), 1);
    QCOMPARE(dialog->groupList()->count(), 1);
    QCOMPARE(dialog->stackedWidget()->count(), 1);
    QCOMPARE(dialog->stackedWidget()->currentWidget(), dialog->minePage());
    QVERIFY(dialog->minePage()->leadingTile());
}

// The catalogue gives sizes as text; anything else reads as 0. Below one
// mebibyte the size shows in kibibytes rather than as 0M.
void ResManagerTest::sizeText_data()
{
    QTest::addColumn<QJsonValue>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << QJsonValue("104857600") << "<font color=\"#FFFFFF\">100M</font>";
    QTest::newRow("rounds down") << QJsonValue("3145727") << "<font color=\"#FFFFFF\">2M</font>";
    QTest::newRow("exactly 1 MiB") << QJsonValue("1048576") << "<font color=\"#FFFFFF\">1M</font>";
    QTest::newRow("under 1 MiB") << QJsonValue("1048575") << "<font color=\"#FFFFFF\">1023K</font>";
    QTest::newRow("a few bytes") << QJsonValue("900") << "<font color=\"#FFFFFF\">0K</font>";
    QTest::newRow("number") << QJsonValue(104857600) << "<font color=\"#FFFFFF\">0K</font>";
    QTest::newRow("not a number") << QJsonValue("many") << "<font color=\"#FFFFFF\">0K</font>";
}

void ResManagerTest::sizeText()
{
    QFETCH(QJsonValue, size);
    QFETCH(QString, text);
    makeDialog(catalogue({}, {group("组", "Group", {gameVideo("9", serverFile("nine.mp4"), "", size)})}));
    WgtResItem *item = tile(0, 0);
    QCOMPARE(item->status(), int(DownloadStatus::NotDownloaded));
    QCOMPARE(item->progressText(), text);
    QVERIFY(!child<QWidget>(item, "btnDownload")->isHidden());
}

void ResManagerTest::gameVideoInCacheIsComplete()
{
    QVERIFY(!writeRandomFile(cache() + "/game/life.mp4", 4096).isEmpty());
    DlgResouceManager *dialog =
        makeDialog(catalogue({}, {group("组", "Group",
                                        {gameVideo("101", serverFile("life.mp4"), "", "4096"),
                                         gameVideo("102", serverFile("away.mp4"), "", "4096")})}));
    WgtResItem *item = tile(0, 0);
    QCOMPARE(item->status(), int(DownloadStatus::Complete));
    QCOMPARE(SettingConfig::instance()->getDownloadStatus("101"), int(DownloadStatus::Complete));
    QCOMPARE(tile(0, 1)->status(), int(DownloadStatus::NotDownloaded));
    QCOMPARE(SettingConfig::instance()->getDownloadStatus("102"), int(DownloadStatus::NotDownloaded));

    QVERIFY(showSettled(dialog));
    for (const char *name : {"btnDownload", "lblProgress", "btnPlayStop", "btnSetWin", "lblShade"})
        QVERIFY2(!child<QWidget>(item, name)->isVisible(), name);

    // "立即使用" only under the pointer, with the veil behind it.
    auto *apply = child<QPushButton>(item, "btnSetWin");
    QTest::mouseMove(item, QPoint(76, 44));
    QTRY_VERIFY(apply->isVisible());
    QVERIFY(child<QWidget>(item, "lblShade")->isVisible());
    QTest::mouseMove(dialog, QPoint(5, 5));
    QTRY_VERIFY(!apply->isVisible());
    QVERIFY(!child<QWidget>(item, "lblShade")->isVisible());

    // A tile that is not complete offers nothing on hover.
    sendHover(tile(0, 1), QEvent::Enter);
    QVERIFY(child<QWidget>(tile(0, 1), "btnSetWin")->isHidden());
}

// A third of a large wallpaper on disk from an earlier run: the tile says
// how much is there, and the veil covers what is missing, as often as the
// dialog is shown.
void ResManagerTest::partialDownloadShowsItsShare()
{
    QImage white(148, 84, QImage::Format_RGB32);
    white.fill(Qt::white);
    QDir().mkpath(cache() + "/vesk/big");
    QVERIFY(white.save(cache() + "/vesk/big/cover.png"));
    QFile partial(cache() + "/vesk/big/big.mp4_tmp");
    QVERIFY(partial.open(QIODevice::WriteOnly));
    QVERIFY(partial.resize(30 * MiB));
    partial.close();

    DlgResouceManager *dialog =
        makeDialog(catalogue({theme("big", QString::number(100 * MiB),
                                    {themeFile("k", serverFile("big.mp4"), "", 100 * MiB)}, serverFile("cover.png"))},
                             {}));
    WgtResItem *item = tile(0, 0);
    QCOMPARE(item->status(), int(DownloadStatus::Interrupted));
    QCOMPARE(SettingConfig::instance()->getDownloadStatus("big"), int(DownloadStatus::Interrupted));
    const QString expected =
        QStringLiteral("<font size=\"4\" color=\"#75F1FF\">30M</font>/<font size=\"4\" color=\"#FFFFFF\">100M</font>");
    auto *shade = child<QLabel>(item, "lblShade");
    auto *cover = child<QLabel>(item, "lblCover");
    const int cut = cover->height() * 30 / 100;

    for (int round = 0; round < 3; ++round) {
        QVERIFY(showSettled(dialog));
        QCOMPARE(item->progressText(), expected);
        QCOMPARE(shade->geometry(), QRect(cover->x(), cover->y() + cut, cover->width(), cover->height() - cut));
        QVERIFY(shade->isVisible());
        QVERIFY(child<QWidget>(item, "btnPlayStop")->isVisible());
        QVERIFY(!child<QPushButton>(item, "btnPlayStop")->isChecked());
        QVERIFY(!child<QWidget>(item, "btnDownload")->isVisible());

        // On screen: the downloaded top of the white cover stays bright,
        // the missing 70 % below is dimmed.
        const QPoint origin = cover->mapToGlobal(QPoint(0, 0));
        QTRY_VERIFY2(screenBrightness(QRect(origin + QPoint(20, 4), QSize(100, 12))) > 235,
                     qPrintable(QString::number(screenBrightness(QRect(origin + QPoint(20, 4), QSize(100, 12))))));
        const int dimmed = screenBrightness(QRect(origin + QPoint(4, cut + 4), QSize(16, cover->height() - cut - 8)));
        QVERIFY2(dimmed > 120 && dimmed < 200, qPrintable(QString::number(dimmed)));
        dialog->hide();
    }
    // Nothing started by merely showing it.
    QCOMPARE(item->fileGroupId(), -1);
    QCOMPARE(QFileInfo(partial.fileName()).size(), 30 * MiB);
}

void ResManagerTest::downloadPauseResumeAndCover()
{
    const QString calm = publish("calm.mp4", 600 * 1024, 11);
    const QString swell = publish("swell.mp4", 300 * 1024, 12);
    publishImage("tide.png", QColor(200, 40, 40));
    m_server->setFault("/files/calm.mp4", {{"rate_kbps", 200}});
    m_server->setFault("/files/tide.png", {{"delay_ms", 300}});

    DlgResouceManager *dialog =
        makeDialog(catalogue({theme("tide", QString::number(900 * 1024),
                                    {themeFile("calm", serverFile("calm.mp4"), calm, 600 * 1024),
                                     themeFile("swell", serverFile("swell.mp4"), swell, 300 * 1024)},
                                    serverFile("tide.png"))},
                             {}));
    QVERIFY(showSettled(dialog));
    WgtResItem *item = tile(0, 0);
    QCOMPARE(item->status(), int(DownloadStatus::NotDownloaded));

    // The cover is fetched in its own group and replaces the placeholder.
    auto *cover = child<QLabel>(item, "lblCover");
    const QPoint middle(cover->width() / 2, cover->height() / 2);
    QVERIFY(item->coverGroupId() >= 0);
    QVERIFY(qRed(cover->pixmap(Qt::ReturnByValue).toImage().pixel(middle)) < 240);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cache() + "/vesk/tide/tide.png"), 20000);
    QTRY_COMPARE(QColor(cover->pixmap(Qt::ReturnByValue).toImage().pixel(middle)).red(), 200);
    QCOMPARE(item->coverGroupId(), -1);

    QTest::mouseClick(child<QPushButton>(item, "btnDownload"), Qt::LeftButton);
    QCOMPARE(item->status(), int(DownloadStatus::Downloading));
    QCOMPARE(SettingConfig::instance()->getDownloadStatus("tide"), int(DownloadStatus::Downloading));
    QVERIFY(dialog->isDownloading());
    auto *playPause = child<QPushButton>(item, "btnPlayStop");
    QVERIFY(playPause->isVisible() && playPause->isChecked());
    QVERIFY(!child<QWidget>(item, "btnDownload")->isVisible());

    // Paused part-way: what is on disk stays, and the tile says so.
    QTRY_VERIFY_WITH_TIMEOUT(item->doneBytes() > 300 * 1024 + 64 * 1024, 20000);
    QTest::mouseClick(playPause, Qt::LeftButton);
    QCOMPARE(item->status(), int(DownloadStatus::Interrupted));
    QCOMPARE(SettingConfig::instance()->getDownloadStatus("tide"), int(DownloadStatus::Interrupted));
    QVERIFY(!dialog->isDownloading());
    QVERIFY(QFile::exists(cache() + "/vesk/tide/calm.mp4_tmp"));

    m_server->clearFaults();
    QTest::mouseClick(playPause, Qt::LeftButton);
    QCOMPARE(item->status(), int(DownloadStatus::Downloading));
    QTest::mouseMove(dialog, QPoint(5, 5));
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), int(DownloadStatus::Complete), 30000);
    QCOMPARE(fileMd5(cache() + "/vesk/tide/calm.mp4"), calm);
    QCOMPARE(fileMd5(cache() + "/vesk/tide/swell.mp4"), swell);
    QCOMPARE(SettingConfig::instance()->getDownloadStatus("tide"), int(DownloadStatus::Complete));
    for (const char *name : {"btnPlayStop", "lblProgress", "lblShade", "btnDownload"})
        QVERIFY2(!child<QWidget>(item, name)->isVisible(), name);
    QCOMPARE(child<QWidget>(item, "lblShade")->geometry(), cover->geometry());
    // The resumed request asked for the rest only.
    bool resumed = false;
    for (const QJsonValue &request : m_server->requests()) {
        const QJsonObject headers = request["headers"].toObject();
        if (request["path"].toString() == "/files/calm.mp4" && headers.contains("Range"))
            resumed = true;
    }
    QVERIFY(resumed);
}

// The engine ends a group when its files have ended, failed or not: a
// failed file leaves the tile paused, ready to resume.
void ResManagerTest::failedFileIsNotComplete()
{
    const QString good = publish("good.mp4", 64 * 1024, 21);
    publish("bad.mp4", 64 * 1024, 22);
    // The good file is in place before the other one fails its check.
    m_server->setFault("/files/bad.mp4", {{"delay_ms", 800}});
    makeDialog(catalogue({theme("pair", "131072",
                                {themeFile("good", serverFile("good.mp4"), good, 64 * 1024),
                                 themeFile("bad", serverFile("bad.mp4"), QString(32, 'f'), 64 * 1024)})},
                         {}));
    int messages = 0;
    DlgYesNo::setAnswerProvider([&messages](DlgYesNo &) {
        ++messages;
        return 1;
    });
    WgtResItem *item = tile(0, 0);
    item->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cache() + "/vesk/pair/good.mp4"), 20000);
    QCOMPARE(messages, 0);
    QTRY_COMPARE_WITH_TIMEOUT(messages, 1, 20000);
    QCoreApplication::processEvents();
    QCOMPARE(item->status(), int(DownloadStatus::Interrupted));
    QCOMPARE(SettingConfig::instance()->getDownloadStatus("pair"), int(DownloadStatus::Interrupted));
    QVERIFY(child<QWidget>(item, "btnPlayStop")->isVisibleTo(item));
    QVERIFY(!child<QPushButton>(item, "btnPlayStop")->isChecked());
    QVERIFY(!QFile::exists(cache() + "/vesk/pair/bad.mp4"));
}

void ResManagerTest::twoErrorsGiveOneMessage()
{
    publish("one.mp4", 4096, 31);
    publish("two.mp4", 4096, 32);
    m_server->setFault("/files/one.mp4", {{"status", 503}});
    m_server->setFault("/files/two.mp4", {{"status", 503}, {"delay_ms", 400}});
    // Made before the tiles, so it hears each error before the tiles do.
    QSignalSpy errors(DownloadManager::instance(), &DownloadManager::error);
    makeDialog(catalogue({}, {group("组", "Group",
                                    {gameVideo("1", serverFile("one.mp4"), "", "4096"),
                                     gameVideo("2", serverFile("two.mp4"), "", "4096")})}));
    WgtResItem *first = tile(0, 0);
    WgtResItem *second = tile(0, 1);
    QStringList shown;
    bool secondCameWhileOpen = false;
    DlgYesNo::setAnswerProvider([&](DlgYesNo &dialog) {
        shown << dialog.title() + "|" + dialog.text();
        // The message stays open until the other error has come and gone.
        secondCameWhileOpen = waitFor([&] { return errors.count() == 2; }, 20000) && WgtResItem::isErrorMessageOpen();
        return 1;
    });
    first->startDownload();
    second->startDownload();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 30000);
    QVERIFY(secondCameWhileOpen);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("提示|")), qPrintable(shown.first()));
    QVERIFY(!WgtResItem::isErrorMessageOpen());
    for (WgtResItem *item : {first, second}) {
        QCOMPARE(item->status(), int(DownloadStatus::Interrupted));
        QCOMPARE(SettingConfig::instance()->getDownloadStatus(item->id()), int(DownloadStatus::Interrupted));
    }

    // Once the service answers again, a resume brings the file; a later
    // error opens a message again.
    m_server->clearFaults();
    m_server->setFault("/files/two.mp4", {{"status", 404}});
    first->startDownload();
    QTRY_COMPARE_WITH_TIMEOUT(first->status(), int(DownloadStatus::Complete), 20000);
    DlgYesNo::setAnswerProvider([&](DlgYesNo &dialog) {
        shown << dialog.title() + "|" + dialog.text();
        return 1;
    });
    second->startDownload();
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 20000);
    QCOMPARE(second->status(), int(DownloadStatus::Interrupted));
}

// The selection frame is shared by all pages: applying on one page clears
// the frame on another, and the record tells the main window what to show.
void ResManagerTest::selectionMovesAcrossPages()
{
    QVERIFY(!writeRandomFile(cache() + "/vesk/aurora/calm.mp4", 2048).isEmpty());
    QVERIFY(!writeRandomFile(cache() + "/game/rally.mp4", 2048).isEmpty());
    SettingConfig::instance()->setCurRes(0, "aurora");
    DlgResouceManager *dialog =
        makeDialog(catalogue({theme("aurora", "2048", {themeFile("calm", serverFile("calm.mp4"), "", 2048)})},
                             {group("组", "Group", {gameVideo("7", serverFile("rally.mp4"), "", "2048", true)})}));
    WgtResItem *themeTile = tile(0, 0);
    WgtResItem *gameTile = tile(1, 0);
    // The wallpaper in use comes up selected.
    QVERIFY(themeTile->checkButton()->isChecked());
    QVERIFY(!gameTile->checkButton()->isChecked());

    QVERIFY(showSettled(dialog));
    QSignalSpy applied(dialog, &DlgResouceManager::curSelResItemChanged);
    dialog->groupList()->setCurrentRow(1);
    sendHover(gameTile, QEvent::Enter);
    QTest::mouseClick(child<QPushButton>(gameTile, "btnSetWin"), Qt::LeftButton);

    QVERIFY(gameTile->checkButton()->isChecked());
    QVERIFY(!themeTile->checkButton()->isChecked());
    QVERIFY(child<QWidget>(gameTile, "lblSelIco")->isVisible());
    QVERIFY(child<QWidget>(themeTile, "lblSelIco")->isHidden());
    QCOMPARE(dialog->lastApplied(), gameTile);
    QCOMPARE(applied.count(), 1);
    const auto record = applied.first().first().value<ResItemParam>();
    QVERIFY(record.bGameVideo);
    QVERIFY(record.bVoiced);
    QCOMPARE(record.strId, QStringLiteral("7"));
    QVERIFY(record.strFileName.isEmpty());
    QCOMPARE(SettingConfig::instance()->getCurResType(), 1);
    QCOMPARE(SettingConfig::instance()->getCurResId(), QStringLiteral("7"));
    QVERIFY(SettingConfig::instance()->value(Settings::SupportVoiced));

    // And back to the theme on the first page.
    dialog->groupList()->setCurrentRow(0);
    sendHover(themeTile, QEvent::Enter);
    QTest::mouseClick(child<QPushButton>(themeTile, "btnSetWin"), Qt::LeftButton);
    QVERIFY(themeTile->checkButton()->isChecked());
    QVERIFY(!gameTile->checkButton()->isChecked());
    const auto back = applied.last().first().value<ResItemParam>();
    QVERIFY(!back.bGameVideo);
    QVERIFY(!back.bVoiced);
    QCOMPARE(back.strId, QStringLiteral("aurora"));
    QCOMPARE(SettingConfig::instance()->getCurResType(), 0);
    QVERIFY(!SettingConfig::instance()->value(Settings::SupportVoiced));
}

// Names from the catalogue become paths under the cache only when they
// stay in their folder.
void ResManagerTest::unsafeNamesAreNotWritten()
{
    publish("x.mp4", 1024, 41);
    makeDialog(catalogue(
        {theme("../../outside", "1024", {themeFile("k", serverFile("x.mp4"), "", 1024)}, serverFile("x.mp4"))}, {}));
    WgtResItem *item = tile(0, 0);
    QCOMPARE(item->status(), int(DownloadStatus::Interrupted));
    item->startDownload();
    QCOMPARE(item->fileGroupId(), -1);
    QCOMPARE(item->coverGroupId(), -1);
    QCOMPARE(item->status(), int(DownloadStatus::Interrupted));
    QVERIFY(!child<QPushButton>(item, "btnPlayStop")->isChecked());
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(QDir(cache()).absoluteFilePath("../outside/x.mp4")));
    QVERIFY(!QDir(m_env->path("outside")).exists());
}

void ResManagerTest::namesFollowTheLanguage()
{
    const QString longName = QStringLiteral("A very long wallpaper name that cannot fit on one tile");
    QJsonObject video = gameVideo("1", serverFile("n.mp4"), "", "1", true);
    video["lang_name"] = QJsonArray{QJsonObject{{"lang", "ZH-CN"}, {"name", "短名"}},
                                    QJsonObject{{"lang", "en-us"}, {"name", longName}}};
    makeDialog(catalogue({}, {group("组", "Group", {video})}));
    WgtResItem *item = tile(0, 0);
    auto *name = child<QLabel>(item, "lblName");
    QCOMPARE(item->nameText(), QStringLiteral("短名"));
    QVERIFY(name->toolTip().isEmpty());

    Language::instance()->setLanguage(QStringLiteral("en-us"));
    QVERIFY(item->nameText().endsWith(QChar(0x2026)));
    QVERIFY(name->fontMetrics().horizontalAdvance(item->nameText()) <= name->width());
    QCOMPARE(name->toolTip(), longName);
    const auto listText = [this] {
        return child<QLabel>(m_dialog->groupList()->itemWidget(m_dialog->groupList()->item(0)), "label")->text();
    };
    QCOMPARE(listText(), QStringLiteral("Group"));
    // The form's own texts follow as well, and the sound badge fits its word.
    QTRY_COMPARE(m_dialog->windowTitle(), QStringLiteral("Choose wallpaper"));
    QTRY_COMPARE(child<QPushButton>(item, "btnSetWin")->text(), QStringLiteral("Use now"));
    auto *badge = child<QLabel>(item, "lblVoiced");
    QCOMPARE(badge->text(), QStringLiteral("Sound"));
    QVERIFY(badge->fontMetrics().horizontalAdvance(badge->text()) < badge->width() - 4);
    QCOMPARE(badge->geometry().right(), child<QLabel>(item, "lblCover")->geometry().right());

    // A language the catalogue has no name for shows none.
    Language::instance()->setLanguage(QStringLiteral("fr-fr"));
    QCOMPARE(item->nameText(), QString());
}

// A catalogue refresh during a download keeps the download going in the new
// tile instead of leaving it unheard in the engine.
void ResManagerTest::rebuildKeepsDownloading()
{
    const QString md5 = publish("slow.mp4", 400 * 1024, 51);
    m_server->setFault("/files/slow.mp4", {{"rate_kbps", 150}, {"times", 1}});
    const QJsonObject json =
        catalogue({}, {group("组", "Group", {gameVideo("5", serverFile("slow.mp4"), md5, "409600")})});
    DlgResouceManager *dialog = makeDialog(json);
    tile(0, 0)->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(tile(0, 0)->doneBytes() > 0, 20000);
    dialog->onInitLayout(QJsonDocument(json));
    WgtResItem *replaced = tile(0, 0);
    QCOMPARE(replaced->status(), int(DownloadStatus::Downloading));
    QVERIFY(dialog->isDownloading());
    QTRY_COMPARE_WITH_TIMEOUT(replaced->status(), int(DownloadStatus::Complete), 30000);
    QCOMPARE(fileMd5(cache() + "/game/slow.mp4"), md5);
}

// Moving the cache while a tile downloads would pull the files from under
// the download: the main window refuses and leaves everything in place.
void ResManagerTest::migrationRefusedWhileDownloading()
{
    const QString md5 = publish("slow.mp4", 400 * 1024, 52);
    m_server->setFault("/files/slow.mp4", {{"rate_kbps", 100}});
    const QJsonObject json =
        catalogue({}, {group("组", "Group", {gameVideo("5", serverFile("slow.mp4"), md5, "409600")})});
    MainWindow::setTrayProbe([] { return true; });
    MainWindow window;
    DataCenter::instance()->onResInfoReply(QJsonDocument(json));
    DlgResouceManager *dialog = window.resourceManager();
    QTRY_COMPARE(dialog->pages().size(), 2);
    WgtResItem *item = dialog->pages().at(0)->items().at(0);
    item->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(item->doneBytes() > 0, 20000);

    QStringList messages;
    DlgYesNo::setAnswerProvider([&messages](DlgYesNo &message) {
        messages << message.text();
        return 1;
    });
    const QString cacheBefore = SettingConfig::instance()->getCacheDir();
    const QString target = m_env->path(QStringLiteral("moved/haloscapecache"));
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("moved"))));
    window.onMigrationResource(target);

    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QString::fromUtf8("资源正在下载中")), qPrintable(messages.first()));
    QCOMPARE(SettingConfig::instance()->getCacheDir(), cacheBefore);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(item->status(), int(DownloadStatus::Downloading));
    m_server->clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), int(DownloadStatus::Complete), 30000);
    QCOMPARE(fileMd5(cacheBefore + "/game/slow.mp4"), md5);
}

namespace {
QList<DlgResouceManager *> builtManagers()
{
    QList<DlgResouceManager *> found;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *dialog = qobject_cast<DlgResouceManager *>(window))
            found << dialog;
    }
    return found;
}
} // namespace

// The dialog is built when the tray first asks for it, not at start.
void ResManagerTest::trayOpensTheManager()
{
    MainWindow::setTrayProbe([] { return true; });
    MainWindow window;
    QVERIFY(builtManagers().isEmpty());
    window.systemTray()->contextMenu()->actions().at(0)->trigger();
    QCOMPARE(builtManagers().size(), 1);
    DlgResouceManager *dialog = builtManagers().first();
    QCOMPARE(window.resourceManager(), dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("选择桌面"));

    QTest::mouseClick(child<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    emit window.systemTray()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!window.systemTray()->contextMenu()->isVisible());
    // Closing only hides: the same dialog comes back.
    dialog->hide();
    window.onLeftButtonClickSysTray();
    QVERIFY(dialog->isVisible());
    QCOMPARE(window.resourceManager(), dialog);
}

// A dialog built after the catalogue loaded and while an addition runs
// (from the command line, say) shows both, and follows the addition on.
void ResManagerTest::builtLateShowsWhatRuns()
{
    const QJsonObject json =
        catalogue({}, {group("组", "Group", {gameVideo("5", serverFile("five.mp4"), "", "4096")})});
    m_server->setFault("/pages/slow.html", {{"hang", 1}});
    MainWindow::setTrayProbe([] { return true; });
    MainWindow window;
    DataCenter::instance()->onResInfoReply(QJsonDocument(json));
    window.mineImporter()->add(m_server->url(QStringLiteral("/pages/slow.html")));
    // Started (and named after its host) while the page does not answer.
    QTRY_COMPARE(window.mineImporter()->currentName(), QStringLiteral("127.0.0.1"));
    QVERIFY(builtManagers().isEmpty());

    DlgResouceManager *dialog = window.resourceManager();
    QCOMPARE(dialog->pages().size(), 2);
    QCOMPARE(dialog->pages().at(0)->items().at(0)->id(), QStringLiteral("5"));
    QVERIFY(dialog->addTile()->isBusy());
    bool named = false;
    const QList<QWidget *> parts = dialog->addTile()->findChildren<QWidget *>();
    for (const QWidget *part : parts)
        named = named || part->toolTip() == QStringLiteral("127.0.0.1");
    QVERIFY(named);
    window.mineImporter()->cancelCurrent();
    QTRY_VERIFY(!dialog->addTile()->isBusy());
}

void ResManagerTest::withoutTray_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no tray, first start") << false << false << true;
    QTest::newRow("no tray, wallpaper chosen") << false << true << false;
    QTest::newRow("tray") << true << false << false;
}

void ResManagerTest::withoutTray()
{
    QFETCH(bool, tray);
    QFETCH(bool, chosen);
    QFETCH(bool, opens);
    if (chosen)
        SettingConfig::instance()->setCurRes(0, "gray");
    MainWindow::setTrayProbe([tray] { return tray; });
    if (!tray)
        QTest::ignoreMessage(QtWarningMsg, "no system tray available: the tray menu cannot be shown");
    MainWindow window;
    if (opens)
        QVERIFY(QTest::qWaitForWindowExposed(window.resourceManager()));
    else
        QVERIFY(!window.resourceManager()->isVisible());
}

// Applying a game video from the resource manager of a running main window:
// the page of the real player switches to it and plays it.
void ResManagerTest::applyGameVideoSwitchesThePage()
{
    QString error;
    QVERIFY2(WebFixture::prepareCache(cache(), &error), qPrintable(error));
    MainWindow::setTrayProbe([] { return true; });
    MainWindow window;
    WallpaperManager *manager = window.wallpaperManager();
    // The wallpaper starts once the service request has finally failed.
    QTRY_COMPARE_WITH_TIMEOUT(manager->wallpapers().size(), 1, 60000);
    auto *wallpaper = qobject_cast<WebWallPaper *>(manager->wallpapers().first());
    QVERIFY(wallpaper);
    QTRY_VERIFY_WITH_TIMEOUT(WebFixture::eventTypes(wallpaper).contains("SCREEN_NUM_CHANGE"), 60000);

    DlgResouceManager *dialog = window.resourceManager();
    QCOMPARE(dialog->pages().size(), 3);
    WgtResItem *seven = dialog->pages().at(1)->items().at(0);
    QCOMPARE(seven->id(), QStringLiteral("7"));
    QCOMPARE(seven->status(), int(DownloadStatus::Complete));
    window.onShowResManagerDlg();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->groupList()->setCurrentRow(1);
    QSignalSpy applied(dialog, &DlgResouceManager::curSelResItemChanged);
    sendHover(seven, QEvent::Enter);
    QTest::mouseClick(child<QPushButton>(seven, "btnSetWin"), Qt::LeftButton);

    QCOMPARE(applied.count(), 1);
    const auto record = applied.first().first().value<ResItemParam>();
    QVERIFY(record.bGameVideo);
    QVERIFY(!record.bVoiced);
    QCOMPARE(record.strId, QStringLiteral("7"));
    QVERIFY(record.strFileName.isEmpty());
    QCOMPARE(SettingConfig::instance()->getCurResType(), 1);
    SettingConfig::instance()->sync();
    QSettings written(SettingConfig::instance()->fileName(), QSettings::IniFormat);
    QCOMPARE(written.value("SETTING/cur_sel_res_type").toInt(), 1);
    QCOMPARE(written.value("SETTING/cur_sel_res_id").toString(), QStringLiteral("7"));

    QTRY_COMPARE_WITH_TIMEOUT(WebFixture::lastEvent(wallpaper, "SWITCH_GAMEVIDEO").value("data").toObject(),
                              (QJsonObject{{"id", "7"}, {"filename", ""}}), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        WebFixture::playerValue(wallpaper, "video.getAttribute('src') === 'haloscape://game/?id=7' && !video.paused && "
                                           "video.currentTime > 0.2")
            .toBool(),
        30000);
    // A game video without sound takes the sound entry off the tray menu.
    bool soundEntryVisible = true;
    for (QAction *action : window.systemTray()->contextMenu()->actions()) {
        if (action->data().toString() == MainWindow::ChangeAudioKey)
            soundEntryVisible = action->isVisible();
    }
    QVERIFY(!soundEntryVisible);
}

// With HALOSCAPE_RESMANAGER_SHOTS=<folder>: the resource manager with the
// sample catalogue, one tile downloading and the pointer over a complete
// one, in Chinese and English, as the X server shows it.
void ResManagerTest::screenshots()
{
    const QString folder = qEnvironmentVariable("HALOSCAPE_RESMANAGER_SHOTS");
    if (folder.isEmpty())
        QSKIP("set HALOSCAPE_RESMANAGER_SHOTS to a folder to save pictures of the resource manager");
    QVERIFY(QDir().mkpath(folder));

    // The sample content as the service hands it out.
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SAMPLES_BASE_URL", m_server->url("/samples/files"));
    // Large videos, so the downloading tile counts whole MiB.
    environment.insert("SAMPLES_SIZE", "1920x1080");
    script.setProcessEnvironment(environment);
    script.start("bash", {sourceDir() + "/samples/make-samples.sh", m_serverRoot.filePath("samples")});
    QVERIFY(script.waitForFinished(300000));
    QCOMPARE(script.exitCode(), 0);
    QFile file(m_serverRoot.filePath("samples/catalogue.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(!json.isEmpty());

    // "aurora" is complete; "ocean" downloads slowly and is shown part-way;
    // the covers come from the service.
    const QString files = m_serverRoot.filePath("samples/files/");
    QDir().mkpath(cache() + "/vesk/aurora");
    QVERIFY(QFile::copy(files + "aurora_calm.mp4", cache() + "/vesk/aurora/aurora_calm.mp4"));
    QVERIFY(QFile::copy(files + "aurora_glow.mp4", cache() + "/vesk/aurora/aurora_glow.mp4"));
    const qint64 oceanSize = QFileInfo(files + "ocean_waves.mp4").size();
    // About twenty seconds for the whole file.
    m_server->setFault("/samples/files/ocean_waves.mp4", {{"rate_kbps", qMax<qint64>(50, oceanSize / 1024 / 20)}});
    SettingConfig::instance()->setCurRes(0, "aurora");

    for (const QString &code : {QStringLiteral("zh-cn"), QStringLiteral("en-us")}) {
        Language::instance()->setLanguage(code);
        QFile::remove(cache() + "/vesk/ocean/ocean_waves.mp4_tmp");
        DlgResouceManager *dialog = makeDialog(json);
        QVERIFY(showSettled(dialog, QPoint(80, 60)));
        WgtResItem *aurora = tile(0, 0);
        WgtResItem *ocean = tile(0, 1);
        QCOMPARE(aurora->status(), int(DownloadStatus::Complete));
        QTRY_VERIFY_WITH_TIMEOUT(aurora->coverGroupId() < 0 && ocean->coverGroupId() < 0, 20000);
        ocean->startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(ocean->doneBytes() >= oceanSize * 55 / 100, 30000);
        QVERIFY(ocean->isDownloading());
        QTest::mouseMove(aurora, QPoint(76, 44));
        QTRY_VERIFY(child<QWidget>(aurora, "btnSetWin")->isVisible());
        QTest::qWait(300);
        const QRect area = dialog->frameGeometry().adjusted(-20, -20, 20, 20);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QDir(folder).filePath(QStringLiteral("resmanager_themes_%1.png").arg(code)));

        // The game page: covers, names and the sound badge.
        dialog->groupList()->setCurrentRow(1);
        QTRY_VERIFY_WITH_TIMEOUT(tile(1, 0)->coverGroupId() < 0 && tile(1, 1)->coverGroupId() < 0, 20000);
        QTest::mouseMove(dialog, QPoint(5, 5));
        QTest::qWait(300);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QDir(folder).filePath(QStringLiteral("resmanager_games_%1.png").arg(code)));
        m_dialog.reset();
        DownloadManager::instance()->removeAll();
    }
}

HALOSCAPE_ENGINE_TEST_MAIN(ResManagerTest)
#include "tst_resmanager.moc"
