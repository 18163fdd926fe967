/*
 * Tests DataCenter, the singleton that stores the resource catalogue as model.dd in the cache
 * folder, decides whether the stored copy is valid, maps wallpaper and game keys to video paths
 * and relays replies as signals. init points the cache at a fresh temporary folder and resets the
 * singleton before taking instance(), so each test starts with nothing loaded; cleanup resets it
 * again before the folder goes away. Tests feed documents through onResInfoReply,
 * onResDataUpdateFinish or a hand-written model file plus loadLocalData, then check the stored
 * bytes, the emitted signals, the settings and the path lookups.
 */
#include "config/settingconfig.h"
#include "testenv.h"
#include "ui/dlgbubbletip.h"
#include "update/datacenter.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {
// fromJson yields a null document on a parse error, so a typo in a literal shows up as an empty
// document in the comparisons.
QJsonDocument json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text));
}

// catalogue.json: two wallpapers (one without videos), one game video group
// and names that must never become paths.
QJsonDocument catalogue()
{
    // An unreadable file gives an empty document, so dependent tests fail in their comparisons
    // instead of crashing.
    QFile file(sourceDir() + QStringLiteral("/tests/update/catalogue.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
}
} // namespace

class DataCenterTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    DataCenter *center = nullptr;
    QString cache;

    // Needs the cache folder to exist; tests that write before any save call mkpath first.
    void writeModel(const QByteArray &content)
    {
        QFile file(QDir(cache).filePath(QStringLiteral("model.dd")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Returns an empty array when model.dd is missing.
    QByteArray readModel()
    {
        QFile file(QDir(cache).filePath(QStringLiteral("model.dd")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The folder is only named here, not created; modelFileByteLayout shows that saving
        // creates it.
        cache = env->path(QStringLiteral("haloscapecache"));
        SettingConfig::instance()->setCacheDir(cache);
        DataCenter::resetForTests();
        center = DataCenter::instance();
    }
    void cleanup()
    {
        DataCenter::resetForTests();
        env.reset();
    }

    void modelFileByteLayout()
    {
        // A four-byte big-endian length followed by the JSON bytes: 0x0D is 13, the length of
        // {"retcode":0}.
        QCOMPARE(DataCenter::serialize(json(R"({"retcode":0})")),
                 QByteArray::fromHex("0000000D") + QByteArray(R"({"retcode":0})"));

        // Saving creates the missing cache folder and writes exactly that.
        center->onResInfoReply(json(R"({"retcode":0})"));
        QCOMPARE(readModel(), QByteArray::fromHex("0000000D") + QByteArray(R"({"retcode":0})"));
        // Only model.dd is left, with no temporary or hidden side files.
        QVERIFY(QDir(cache).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("model.dd")});
    }

    void loadValidity_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("emitsRefresh");
        QTest::addColumn<bool>("emptyDocument");
        // Columns: whether the data counts as valid, whether loading emits resInfoRefresh, and
        // whether the loaded document is empty.
        QTest::newRow("missing") << QByteArray() << false << false << true;
        QTest::newRow("retcode 0") << DataCenter::serialize(json(R"({"retcode":0,"data":{}})")) << true << true
                                   << false;
        // A document without retcode counts as valid; retcode 5 is loaded and announced but not
        // valid.
        QTest::newRow("no retcode") << DataCenter::serialize(json(R"({"data":{}})")) << true << true << false;
        QTest::newRow("retcode 5") << DataCenter::serialize(json(R"({"retcode":5})")) << false << true << false;
        // The length 3 matches the bytes, but they are not JSON, so the document stays empty.
        QTest::newRow("not json") << QByteArray::fromHex("00000003") + QByteArray("{x:") << false << true << true;
        // A length of 0xFF (255) against 13 bytes of content fails the read.
        QTest::newRow("truncated") << QByteArray::fromHex("000000FF") + QByteArray(R"({"retcode":0})") << false << true
                                   << true;
        // Without the prefix the first four text bytes are read as a length, so the load fails.
        QTest::newRow("bare json") << QByteArray(R"({"retcode":0})") << false << true << true;
    }
    void loadValidity()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, valid);
        QFETCH(bool, emitsRefresh);
        QFETCH(bool, emptyDocument);
        QDir().mkpath(cache);
        // The "missing" row writes no file at all.
        if (!file.isEmpty())
            writeModel(file);
        // A marker value that shows whether the load rewrote the setting.
        SettingConfig::instance()->setValue(Settings::CurVeskVer, QStringLiteral("old"));

        QSignalSpy refresh(center, &DataCenter::resInfoRefresh);
        center->loadLocalData();
        QCOMPARE(center->isLocalDataValid(), valid);
        QCOMPARE(refresh.count(), emitsRefresh ? 1 : 0);
        QCOMPARE(center->currentData().isEmpty(), emptyDocument);
        // A missing file leaves the settings alone; any load rewrites them.
        QCOMPARE(SettingConfig::instance()->value(Settings::CurVeskVer),
                 emitsRefresh ? QString() : QStringLiteral("old"));
    }

    void firstRunAdoptsOnlineCatalogue()
    {
        QSignalSpy update(center, &DataCenter::resInfoUpdate);
        QSignalSpy refresh(center, &DataCenter::resInfoRefresh);
        center->loadLocalData();
        QVERIFY(!center->isLocalDataValid());

        center->onResInfoReply(catalogue());
        QCOMPARE(update.count(), 0);
        QCOMPARE(refresh.count(), 1);
        QVERIFY(center->isLocalDataValid());
        QCOMPARE(readModel(), DataCenter::serialize(catalogue()));
        // The refresh carries the adopted document unchanged.
        QCOMPARE(refresh.at(0).at(0).value<QJsonDocument>(), catalogue());

        // With a valid local copy the next reply goes to the updater and the
        // file stays as it was.
        center->onResInfoReply(json(R"({"retcode":0,"data":{"other":1}})"));
        QCOMPARE(update.count(), 1);
        // The update signal carries the stored document first and the online one second.
        QCOMPARE(update.at(0).at(0).value<QJsonDocument>(), catalogue());
        QCOMPARE(update.at(0).at(1).value<QJsonDocument>(), json(R"({"retcode":0,"data":{"other":1}})"));
        QCOMPARE(readModel(), DataCenter::serialize(catalogue()));
    }

    void failedLocalCopyIsReplacedWhole()
    {
        QDir().mkpath(cache);
        writeModel(DataCenter::serialize(json(R"({"retcode":3})")));
        center->loadLocalData();
        QSignalSpy update(center, &DataCenter::resInfoUpdate);
        // The online document's own retcode is not examined before storing.
        center->onResInfoReply(json(R"({"retcode":9})"));
        QCOMPARE(update.count(), 0);
        QCOMPARE(readModel(), DataCenter::serialize(json(R"({"retcode":9})")));
        // The stored retcode 9 makes the data invalid again.
        QVERIFY(!center->isLocalDataValid());
    }

    void pathMap()
    {
        SettingConfig *config = SettingConfig::instance();
        // Both wallpapers start at status 4; after the reply sea, which has videos in the
        // catalogue, is back at 0 while novideo keeps 4.
        config->setDownloadStatus(QStringLiteral("sea"), 4);
        config->setDownloadStatus(QStringLiteral("novideo"), 4);
        center->onResInfoReply(catalogue());

        // Keys are "0_<wallpaper>_<video>" for wallpapers and "1_<id>" for game videos; paths lie
        // under vesk/<wallpaper>/ and game/ in the cache.
        const QMap<QString, QString> expected{
            {QStringLiteral("0_sea_idle"), cache + QStringLiteral("/vesk/sea/movie.mp4")},
            {QStringLiteral("0_sea_wave"), cache + QStringLiteral("/vesk/sea/wave.webm")},
            {QStringLiteral("0_dots_ok"), cache + QStringLiteral("/vesk/dots/ok.mp4")},
            {QStringLiteral("1_7"), cache + QStringLiteral("/game/seven.mp4")},
        };
        QCOMPARE(center->videoPaths(), expected);
        QCOMPARE(center->veskVideoPath(QStringLiteral("sea"), QStringLiteral("idle")), expected.value("0_sea_idle"));
        QCOMPARE(center->gameVideoPath(QStringLiteral("7")), expected.value("1_7"));
        // Unknown game ids and unknown video keys give an empty string.
        QCOMPARE(center->gameVideoPath(QStringLiteral("9")), QString());
        QCOMPARE(center->veskVideoPath(QStringLiteral("sea"), QStringLiteral("none")), QString());
        // "sea_idle" with an empty key must not reach sea's idle video.
        QCOMPARE(center->veskVideoPath(QStringLiteral("sea_idle"), QString()), QString());

        QCOMPARE(config->getDownloadStatus(QStringLiteral("sea")), 0);
        QCOMPARE(config->getDownloadStatus(QStringLiteral("novideo")), 4);
        // Both version settings come from the catalogue.
        QCOMPARE(config->value(Settings::CurVeskVer), QStringLiteral("1.2.3"));
        QCOMPARE(config->value(Settings::CurStatuslessVer), QStringLiteral("4.5"));
    }

    void localFiles_data()
    {
        QTest::addColumn<bool>("game");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("files"); // written under the cache, "name:size"
        QTest::addColumn<bool>("expected");
        const QStringList sea{QStringLiteral("vesk/sea/movie.mp4:10"), QStringLiteral("vesk/sea/wave.webm:20")};
        QTest::newRow("every file of a wallpaper") << false << "sea" << sea << true;
        QTest::newRow("one file missing") << false << "sea" << QStringList(sea.mid(0, 1)) << false;
        // A zero-byte file counts as missing.
        QTest::newRow("an empty file") << false << "sea" << QStringList{sea.at(0), "vesk/sea/wave.webm:0"} << false;
        QTest::newRow("a wallpaper without videos") << false << "novideo" << QStringList() << false;
        QTest::newRow("a wallpaper not in the catalogue") << false << "tide" << sea << false;
        QTest::newRow("a game video") << true << "7" << QStringList{"game/seven.mp4:5"} << true;
        QTest::newRow("a game video not on disk") << true << "7" << QStringList() << false;
        QTest::newRow("a game video not in the catalogue") << true << "9" << QStringList{"game/seven.mp4:5"} << false;
        // The same name as a game video is no wallpaper.
        QTest::newRow("game id as a wallpaper") << false << "7" << QStringList{"game/seven.mp4:5"} << false;
    }

    // Whether the selection plays from the cache alone.
    void localFiles()
    {
        QFETCH(bool, game);
        QFETCH(QString, id);
        QFETCH(QStringList, files);
        QFETCH(bool, expected);
        center->onResInfoReply(catalogue());
        for (const QString &file : qAsConst(files)) {
            // "vesk/sea/movie.mp4:10" becomes that path under the cache, filled with 10 bytes of
            // 'x'.
            const QString path = cache + QLatin1Char('/') + file.section(QLatin1Char(':'), 0, 0);
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(file.section(QLatin1Char(':'), 1).toInt(), 'x'));
        }
        QCOMPARE(center->hasLocalFiles(game, id), expected);

        // Without a valid catalogue nothing is known to be there.
        writeModel(DataCenter::serialize(json(R"({"retcode":1})")));
        // A stored retcode of 1 makes the data invalid, and with it every file check.
        center->loadLocalData();
        QVERIFY(!center->hasLocalFiles(game, id));
    }

    void mapFollowsCacheDirAtLoad()
    {
        center->onResInfoReply(catalogue());
        const QString moved = env->path(QStringLiteral("moved/haloscapecache"));
        QDir().mkpath(moved);
        // The catalogue is copied unchanged; after the cache folder changes, loadLocalData
        // rebuilds the paths against the new folder, so they are resolved at load time.
        QVERIFY(QFile::copy(cache + "/model.dd", moved + "/model.dd"));
        SettingConfig::instance()->setCacheDir(moved);
        center->loadLocalData();
        QCOMPARE(center->gameVideoPath(QStringLiteral("7")), moved + QStringLiteral("/game/seven.mp4"));
    }

    void updateFinish_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("no reload") << false;
        QTest::newRow("reload") << true;
    }
    void updateFinish()
    {
        QFETCH(bool, reload);
        QSignalSpy refresh(center, &DataCenter::resInfoRefresh);
        QSignalSpy page(center, &DataCenter::htmlPageRefresh);
        // Saves the document, emits one refresh, and emits htmlPageRefresh only when a reload is
        // asked for.
        center->onResDataUpdateFinish(catalogue(), reload);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(page.count(), reload ? 1 : 0);
        QCOMPARE(readModel(), DataCenter::serialize(catalogue()));
        QCOMPARE(center->gameVideoPath(QStringLiteral("7")), cache + QStringLiteral("/game/seven.mp4"));

        // A reload also tells the user, in a tip that deletes itself on close.
        QList<DlgBubbleTip *> tips;
        // Only visible top-level tips count, so hidden ones from earlier tests are left out.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *tip = qobject_cast<DlgBubbleTip *>(widget); tip && tip->isVisible())
                tips.append(tip);
        }
        QCOMPARE(tips.size(), reload ? 1 : 0);
        if (reload) {
            QCOMPARE(tips.first()->title(), QStringLiteral("更新提示"));
            QCOMPARE(tips.first()->text(), QStringLiteral("资源已更新。"));
            // The QPointer turns null once the tip is deleted; QTRY_VERIFY keeps the event loop
            // running so a deferred deletion can happen.
            QPointer<DlgBubbleTip> closed = tips.first();
            QTest::mouseClick(closed->closeButton(), Qt::LeftButton);
            QTRY_VERIFY(closed.isNull());
        }
    }

    // The sample generator's cache loads as a finished download would.
    void sampleContentLoads()
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            QSKIP("ffmpeg is not installed");
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SAMPLES_SIZE", "160x90");
        script.setProcessEnvironment(environment);
        // The script writes sample content and installs it into the test cache, as a download
        // would.
        script.start("bash", {sourceDir() + "/samples/make-samples.sh", env->path("samples"), "--install", cache});
        // Two minutes for the generator before the test fails.
        QVERIFY(script.waitForFinished(120000));
        QCOMPARE(script.exitCode(), 0);

        QSignalSpy refresh(center, &DataCenter::resInfoRefresh);
        center->loadLocalData();
        QVERIFY(center->isLocalDataValid());
        QCOMPARE(refresh.count(), 1);
        const QString calm = center->veskVideoPath("aurora", "calm");
        QCOMPARE(calm, cache + "/vesk/aurora/aurora_calm.mp4");
        QVERIFY(QFile::exists(center->veskVideoPath("aurora", "glow")));
        QVERIFY(QFile::exists(center->veskVideoPath("ocean", "waves")));
        QVERIFY(QFile::exists(center->gameVideoPath("101")));

        // The catalogue's checksum and size describe the stored file.
        const QJsonObject video = center->currentData()["data"]["sweet_conf"]["resources"][0]["videos"][0].toObject();
        QFile file(calm);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The catalogue stores the size as a string, so it is converted before comparing.
        QCOMPARE(video.value("size").toString().toLongLong(), qint64(bytes.size()));
        QCOMPARE(video.value("sign").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        QCOMPARE(bytes.mid(6, 4), QByteArray("ftyp"));
    }

    void programReplyIsRelayed()
    {
        QSignalSpy program(center, &DataCenter::programInfoUpdate);
        // The program reply is relayed unchanged and once.
        center->onProgramUpdateInfoReply(json(R"({"v":"2"})"));
        QCOMPARE(program.count(), 1);
        QCOMPARE(program.at(0).at(0).value<QJsonDocument>(), json(R"({"v":"2"})"));
    }
};

QTEST_MAIN(DataCenterTest)
#include "tst_datacenter.moc"
