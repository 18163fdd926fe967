#include "browser/mediafiledevice.h"
#include "browser/pagebridge.h"
#include "browser/playerinstaller.h"
#include "browser/videoresourcehandler.h"
#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "enginetest.h"
#include "fixturefiles.h"
#include "testenv.h"
#include "update/datacenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebChannel>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

#include <signal.h>

namespace {
// File content whose every byte tells its position.
QByteArray patternBytes(int size)
{
    // Every byte is written below, so zero-filling is skipped.
    QByteArray bytes(size, Qt::Uninitialized);
    // Byte i holds i % 251. Any shift of a reply by the two hidden bytes then changes the compared
    // values.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

} // namespace

class BrowserTest : public QObject
{
    Q_OBJECT
private:
    // Owns the temporary folders. It is reset after the view in cleanupTestCase.
    std::unique_ptr<TestEnv> env;
    QString cache;
    std::unique_ptr<QWebEngineView> view;
    // Parented to the view, so resetting the view also destroys it.
    WallpaperPage *page = nullptr;

    // A catalogue whose files live in the test's cache folder.
    void installCatalogue()
    {
        // The cached file names follow the URL's last path part without the query: idle.bin under
        // vesk/sea, and seven.mp4 under game. "gone" is listed but never written, which gives the
        // "file missing" case.
        const QJsonObject doc{
            {"retcode", 0},
            {"data",
             QJsonObject{
                 {"sweet_conf",
                  QJsonObject{
                      {"resources",
                       QJsonArray{QJsonObject{
                           {"style", "sea"},
                           {"videos", QJsonArray{QJsonObject{{"key", "idle"}, {"video", "http://h/p/idle.bin"}},
                                                 QJsonObject{{"key", "gone"}, {"video", "http://h/p/gone.mp4"}}}}}}}}},
                 {"group_videos",
                  QJsonObject{{"video_groups",
                               QJsonArray{QJsonObject{
                                   {"videos", QJsonArray{QJsonObject{{"vid", "7"},
                                                                     {"video", "http://h/g/seven.mp4?s=1"}}}}}}}}}}}};
        // Fed straight in as a service reply, so no network is needed.
        DataCenter::instance()->onResInfoReply(QJsonDocument(doc));
    }

    void loadBlankPage()
    {
        const QString pagePath = cache + "/test/page.html";
        QVERIFY(writeFile(pagePath, "<!DOCTYPE html><html><body>test</body></html>"));
        // The spy exists before load() so the finish signal cannot be missed. The load must also
        // report success.
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->load(QUrl::fromLocalFile(pagePath));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        cache = env->path("haloscapecache");
        SettingConfig::instance()->setCacheDir(cache);
        DataCenter::resetForTests();
        installCatalogue();
        // Holds 1002 bytes, so 1000 media bytes.
        QVERIFY(writeFile(cache + "/vesk/sea/idle.bin", patternBytes(1002)));
        // Holds 10 bytes, so 8 media bytes, as the "mp4 type" row expects.
        QVERIFY(writeFile(cache + "/game/seven.mp4", patternBytes(10)));
        view = std::make_unique<QWebEngineView>();
        page = new WallpaperPage(view.get());
        view->setPage(page);
        // Only so the test page may read the scheme's replies with XHR; the
        // player itself uses a video element, which needs no such grant.
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        view->resize(320, 240);
        view->show();
        loadBlankPage();
    }
    void cleanupTestCase()
    {
        view.reset();
        DataCenter::resetForTests();
        env.reset();
    }

    void playerInstall_data()
    {
        QTest::addColumn<QString>("dist");    // index.html content, "-" none, "" folder without it
        QTest::addColumn<QString>("distOld"); // same
        QTest::addColumn<bool>("bundled");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("result"); // index.html content afterwards
        // No dist and no dist_old: the bundle is copied in.
        QTest::newRow("fresh cache") << "-"
                                     << "-" << true << true << "bundled";
        QTest::newRow("present stays") << "mine"
                                       << "-" << true << true << "mine";
        // Only dist_old holds a page: it becomes dist again, and dist_old is gone afterwards.
        QTest::newRow("interrupted swap") << "-"
                                          << "old" << true << true << "old";
        // Rows where no index.html ends up in dist report false.
        QTest::newRow("dist without page stays") << ""
                                                 << "old" << true << false << "";
        QTest::newRow("old copy without page") << "-"
                                               << "" << true << false << "";
        QTest::newRow("nothing to install") << "-"
                                            << "-" << false << false << "";
    }
    void playerInstall()
    {
        QFETCH(QString, dist);
        QFETCH(QString, distOld);
        QFETCH(bool, bundled);
        QFETCH(bool, installed);
        QFETCH(QString, result);
        TestEnv local;
        const QString root = local.path("haloscapecache");
        SettingConfig::instance()->setCacheDir(root);
        // "-" creates nothing, an empty string creates only the folder, and any other text becomes
        // index.html.
        auto prepare = [](const QString &dir, const QString &content) {
            if (content == "-")
                return;
            QDir().mkpath(dir);
            if (!content.isEmpty())
                writeFile(dir + "/index.html", content.toUtf8());
        };
        prepare(root + "/player/dist", dist);
        prepare(root + "/player/dist_old", distOld);
        const QString source = local.path("bundle");
        if (bundled) {
            QVERIFY(writeFile(source + "/index.html", "bundled"));
            QVERIFY(writeFile(source + "/lib/part.js", "js"));
        }
        // In these rows, true matches exactly the rows where dist ends with an index.html.
        QCOMPARE(PlayerInstaller::ensureInstalled(source), installed);
        QFile index(root + "/player/dist/index.html");
        // A missing index reads as the empty string, matching the empty expected result.
        QCOMPARE(index.open(QIODevice::ReadOnly) ? QString::fromUtf8(index.readAll()) : QString(), result);
        if (result == "bundled")
            QVERIFY(QFile::exists(root + "/player/dist/lib/part.js"));
        // Whenever only dist_old existed, it must not survive the call.
        if (dist == "-" && distOld != "-")
            QVERIFY(!QFile::exists(root + "/player/dist_old"));
        // No row may leave a dist_partial staging folder behind.
        QVERIFY(!QFile::exists(root + "/player/dist_partial"));
    }

    void mediaDevice()
    {
        const QString path = cache + "/device/media.bin";
        QVERIFY(writeFile(path, patternBytes(1002)));
        MediaFileDevice device(path);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(!device.isSequential());
        // 1002 file bytes minus the two hidden ones.
        QCOMPARE(device.size(), qint64(1000));
        // The first read starts at file byte 2, so it returns file bytes 2 to 5.
        QCOMPARE(device.read(4), patternBytes(6).mid(2));
        QVERIFY(device.seek(500));
        // Device offset 500 is file offset 502, and reading runs to the last file byte.
        QCOMPARE(device.readAll(), patternBytes(1002).mid(502));
        QVERIFY(device.atEnd());
        // Seeking to the very end is allowed. One past it and negative offsets are refused.
        QVERIFY(device.seek(1000));
        QVERIFY(!device.seek(1001));
        QVERIFY(!device.seek(-1));
        // The device is read-only, so writes fail with -1.
        QCOMPARE(device.write("x"), qint64(-1));

        MediaFileDevice missing(cache + "/device/none.bin");
        // A missing file, a file shorter than the hidden prefix, and a ReadWrite open all fail.
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QVERIFY(writeFile(cache + "/device/short.bin", "x"));
        MediaFileDevice tooShort(cache + "/device/short.bin");
        QVERIFY(!tooShort.open(QIODevice::ReadOnly));
        MediaFileDevice writable(path);
        QVERIFY(!writable.open(QIODevice::ReadWrite));
    }

    void rangeSatisfiable_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("satisfiable");
        // Only a single, well-formed bytes range can be refused. Other headers fall back to
        // serving the whole media, so they count as satisfiable.
        QTest::newRow("none") << QByteArray() << qint64(1000) << true;
        QTest::newRow("first byte") << QByteArray("bytes=0-0") << qint64(1000) << true;
        QTest::newRow("last byte") << QByteArray("bytes=999-999") << qint64(1000) << true;
        QTest::newRow("open") << QByteArray("bytes=999-") << qint64(1000) << true;
        QTest::newRow("end beyond size") << QByteArray("bytes=10-5000") << qint64(1000) << true;
        // A start at or past the size is refused, while an end past the size is clamped.
        QTest::newRow("start at size") << QByteArray("bytes=1000-") << qint64(1000) << false;
        QTest::newRow("start beyond") << QByteArray("bytes=2000-3000") << qint64(1000) << false;
        QTest::newRow("suffix") << QByteArray("bytes=-10") << qint64(1000) << true;
        // An empty suffix is refused, and so is any range on empty media.
        QTest::newRow("zero suffix") << QByteArray("bytes=-0") << qint64(1000) << false;
        QTest::newRow("empty media") << QByteArray("bytes=0-") << qint64(0) << false;
        QTest::newRow("reversed is ignored") << QByteArray("bytes=5-1") << qint64(1000) << true;
        // Multiple ranges are ignored entirely, even when the first alone would be refused.
        QTest::newRow("several are ignored") << QByteArray("bytes=2000-,0-1") << qint64(1000) << true;
        QTest::newRow("other unit ignored") << QByteArray("items=2000-") << qint64(1000) << true;
        QTest::newRow("garbage ignored") << QByteArray("bytes=abc") << qint64(1000) << true;
    }
    void rangeSatisfiable()
    {
        QFETCH(QByteArray, range);
        QFETCH(qint64, size);
        QFETCH(bool, satisfiable);
        QCOMPARE(VideoResourceHandler::rangeSatisfiable(range, size), satisfiable);
    }

    void mediaPath_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        const QString idle = cache + "/vesk/sea/idle.bin";
        // The file is chosen only from the query: theme and state find a catalogue video under
        // vesk, and id finds one under game.
        QTest::newRow("theme") << "haloscape://vesk/?theme=sea&state=idle" << idle;
        // The URL path plays no part.
        QTest::newRow("path is not examined") << "haloscape://vesk/../../etc/passwd?theme=sea&state=idle" << idle;
        QTest::newRow("game") << "haloscape://game/?id=7" << cache + "/game/seven.mp4";
        // An id query works whatever the host.
        QTest::newRow("other host reads id") << "haloscape://other/?id=7" << cache + "/game/seven.mp4";
        QTest::newRow("unknown id") << "haloscape://game/?id=9" << QString();
        QTest::newRow("unknown state") << "haloscape://vesk/?theme=sea&state=nothing" << QString();
        // Theme values that climb out, absolute or encoded ids, a state merged into the theme, and
        // a theme query on the game host all give an empty path.
        QTest::newRow("climbing theme") << "haloscape://vesk/?theme=../../..&state=idle" << QString();
        QTest::newRow("absolute id") << "haloscape://game/?id=/etc/passwd" << QString();
        QTest::newRow("encoded climb") << "haloscape://game/?id=..%2F..%2Fetc%2Fpasswd" << QString();
        QTest::newRow("theme key joined") << "haloscape://vesk/?theme=sea_idle&state=" << QString();
        QTest::newRow("game host, theme query") << "haloscape://game/?theme=sea&state=idle" << QString();
    }
    void mediaPath()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        QCOMPARE(VideoResourceHandler::mediaPath(QUrl(url)), path);
    }

    // The answer the Plasma wallpaper gets over the host channel for a
    // request of its page: the same rules as the scheme handler's.
    void answer_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("start");
        using Error = VideoResourceHandler::Answer::Error;
        const QString idle = "haloscape://vesk/?theme=sea&state=idle";
        const QString player = "file:///cache/player/dist/index.html";
        const QString idlePath = cache + "/vesk/sea/idle.bin";
        // An initiator that is a file URL or empty is served. An http(s) page or another haloscape
        // page is denied.
        QTest::newRow("player") << idle << player << QByteArray() << int(Error::None) << idlePath << qint64(0);
        QTest::newRow("program") << idle << "" << QByteArray() << int(Error::None) << idlePath << qint64(0);
        QTest::newRow("first-last range: the engine seeks")
            << idle << player << QByteArray("bytes=500-599") << int(Error::None) << idlePath << qint64(0);
        QTest::newRow("suffix range: served from its start")
            << idle << player << QByteArray("bytes=-3") << int(Error::None) << idlePath << qint64(997);
        QTest::newRow("range beyond the media")
            << idle << player << QByteArray("bytes=1000-") << int(Error::BadRange) << QString() << qint64(0);
        QTest::newRow("an added address")
            << idle << "https://example.com/" << QByteArray() << int(Error::Denied) << QString() << qint64(0);
        QTest::newRow("another added page") << idle << "haloscape://page-abc/index.html" << QByteArray()
                                            << int(Error::Denied) << QString() << qint64(0);
        QTest::newRow("unknown") << "haloscape://game/?id=9" << player << QByteArray() << int(Error::NotFound)
                                 << QString() << qint64(0);
    }
    void answer()
    {
        QFETCH(QString, url);
        QFETCH(QString, initiator);
        QFETCH(QByteArray, range);
        QFETCH(int, error);
        QFETCH(QString, path);
        QFETCH(qint64, start);
        const VideoResourceHandler::Answer found = VideoResourceHandler::answer(QUrl(url), QUrl(initiator), range);
        QCOMPARE(int(found.error), error);
        if (found.error != VideoResourceHandler::Answer::Error::None)
            return;
        QCOMPARE(found.path, path);
        // The answer carries the hidden-prefix size, so the host can skip those bytes itself.
        QCOMPARE(found.hiddenBytes, qint64(MediaFileDevice::HiddenBytes));
        QCOMPARE(found.start, start);
        QCOMPARE(found.mimeType, QByteArray("application/octet-stream"));
    }

    // What really reaches a page that asks the scheme for bytes.
    void schemeReplies_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("range");
        // Status 0 is what the page script reports from onerror.
        QTest::addColumn<int>("status"); // 0: the request fails
        QTest::addColumn<QString>("contentRange");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<int>("firstMediaByte");
        QTest::addColumn<int>("length");
        const QString idle = "haloscape://vesk/?theme=sea&state=idle";
        const QString bin = "application/octet-stream";
        // A request without Range gets 200 and no Content-Range.
        QTest::newRow("whole") << idle << "" << 200 << "" << bin << 0 << 1000;
        QTest::newRow("first byte") << idle << "bytes=0-0" << 206 << "bytes 0-0/1000" << bin << 0 << 1;
        QTest::newRow("middle") << idle << "bytes=500-599" << 206 << "bytes 500-599/1000" << bin << 500 << 100;
        QTest::newRow("last byte") << idle << "bytes=999-999" << 206 << "bytes 999-999/1000" << bin << 999 << 1;
        // An open range is closed at the last byte: 998-999 is 2 bytes.
        QTest::newRow("open") << idle << "bytes=998-" << 206 << "bytes 998-999/1000" << bin << 998 << 2;
        QTest::newRow("suffix") << idle << "bytes=-3" << 206 << "bytes 997-999/1000" << bin << 997 << 3;
        // A suffix longer than the media covers all 1000 bytes.
        QTest::newRow("suffix beyond size") << idle << "bytes=-5000" << 206 << "bytes 0-999/1000" << bin << 0 << 1000;
        QTest::newRow("unsatisfiable") << idle << "bytes=1000-" << 0 << ""
                                       << "" << 0 << 0;
        // The game file is reported as video/mp4, and its 10 bytes minus 2 give 8.
        QTest::newRow("mp4 type") << "haloscape://game/?id=7"
                                  << "" << 200 << ""
                                  << "video/mp4" << 0 << 8;
        QTest::newRow("no entry") << "haloscape://game/?id=9"
                                  << "" << 0 << ""
                                  << "" << 0 << 0;
        // The catalogue entry exists but its file does not.
        QTest::newRow("file missing") << "haloscape://vesk/?theme=sea&state=gone"
                                      << "" << 0 << ""
                                      << "" << 0 << 0;
        QTest::newRow("absolute id") << "haloscape://game/?id=/etc/passwd"
                                     << "" << 0 << ""
                                     << "" << 0 << 0;
        QTest::newRow("climbing id") << "haloscape://game/?id=../../../../etc/passwd"
                                     << "" << 0 << ""
                                     << "" << 0 << 0;
        QTest::newRow("path host") << "haloscape://etc/passwd"
                                   << "" << 0 << ""
                                   << "" << 0 << 0;
    }
    void schemeReplies()
    {
        QFETCH(QString, url);
        QFETCH(QString, range);
        QFETCH(int, status);
        QFETCH(QString, contentRange);
        QFETCH(QString, contentType);
        QFETCH(int, firstMediaByte);
        QFETCH(int, length);

        // The script resets window.reply, sends the XHR, and stores status, Content-Range,
        // Content-Type, length and the first four body bytes as JSON. Each value goes in as a JSON
        // string literal: a one-element array serialised compactly, with its brackets cut off by
        // mid(1).chopped(1).
        const QString request =
            QStringLiteral(R"JS(
(function (url, range) {
  window.reply = null;
  var x = new XMLHttpRequest();
  x.open('GET', url);
  x.responseType = 'arraybuffer';
  if (range) x.setRequestHeader('Range', range);
  x.onload = function () {
    var b = new Uint8Array(x.response);
    window.reply = JSON.stringify({status: x.status, range: x.getResponseHeader('Content-Range') || '',
      type: x.getResponseHeader('Content-Type') || '', length: b.length, body: Array.from(b.slice(0, 4))});
  };
  x.onerror = function () { window.reply = JSON.stringify({status: 0}); };
  x.send();
})(%1, %2)
)JS")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                     QString::fromUtf8(QJsonDocument(QJsonArray{range}).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1));
        runJs(page, request);
        QString text;
        // Polls until the new reply exists. Resetting window.reply in the script keeps the
        // previous row's reply from being read.
        QTRY_VERIFY_WITH_TIMEOUT(!(text = runJs(page, "window.reply").toString()).isEmpty(), 20000);
        const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(reply.value("status").toInt(), status);
        if (status == 0)
            return;
        QCOMPARE(reply.value("range").toString(), contentRange);
        QCOMPARE(reply.value("type").toString(), contentType);
        QCOMPARE(reply.value("length").toInt(), length);
        // The served media is the file without its two hidden bytes. For the suffix row, media
        // byte 997 is file byte 999, which holds 999 % 251 = 246.
        const QByteArray media = patternBytes(1002).mid(2);
        const QJsonArray body = reply.value("body").toArray();
        for (int i = 0; i < body.size(); ++i)
            QCOMPARE(body.at(i).toInt(), int(uchar(media.at(firstMediaByte + i))));
    }

    void bridgeQueuesEarlyCallsAndIgnoresNonText()
    {
        const QString pagePath = cache + "/test/bridge.html";
        // The script publishes before the channel can be connected, mixing strings with a number
        // and an object.
        QVERIFY(writeFile(pagePath, R"(<!DOCTYPE html><html><body><script>
            window.early = typeof HaloscapeBridge.publish("early-1");
            HaloscapeBridge.publish(42);
            HaloscapeBridge.publish({type: "PLAY"});
            HaloscapeBridge.publish("early-2");
            </script></body></html>)"));
        QSignalSpy messages(page, &WallpaperPage::pageMessage);
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->load(QUrl::fromLocalFile(pagePath));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
        // Only the two strings arrive, in order. The number and the object are dropped, and
        // publish returns undefined.
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 2, 10000);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("early-1"));
        QCOMPARE(messages.at(1).at(0).toString(), QStringLiteral("early-2"));
        QCOMPARE(runJs(page, "window.early").toString(), QStringLiteral("undefined"));

        // Once the client is idle the channel's property updates are blocked
        // (the bridge has none; their timer would wake the program 20 times
        // a second). Calls go straight through after that, and the channel
        // client itself stays out of the page's globals.
        QTRY_VERIFY_WITH_TIMEOUT(page->webChannel()->blockUpdates(), 10000);
        // null is dropped just like the other non-strings, so only 'later' adds to the count.
        runJs(page, "HaloscapeBridge.publish('later'); HaloscapeBridge.publish(null);");
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 3, 10000);
        QCOMPARE(messages.at(2).at(0).toString(), QStringLiteral("later"));
        QCOMPARE(runJs(page, "typeof QWebChannel + ' ' + typeof HaloscapeBridge.publish").toString(),
                 QStringLiteral("undefined function"));
        // The short wait shows that no late message follows.
        QTest::qWait(200);
        QCOMPARE(messages.count(), 3);
    }

    void videoPlaysAndSeeksThroughScheme()
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            QSKIP("ffmpeg is not installed");
        const QString raw = cache + "/work/clip.mp4";
        QDir().mkpath(cache + "/work");
        QProcess ffmpeg;
        // A 4-second 160x90 H.264 clip with a keyframe every second. faststart puts the index
        // first so playback can begin from the start of the stream.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=15:duration=4",
                                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "15", "-movflags", "+faststart", raw});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QFile clip(raw);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        // Two prefix bytes are added, so the device serves the plain MP4. This replaces the
        // 10-byte file that schemeReplies' mp4 row measured, so this slot must stay after it.
        QVERIFY(writeFile(cache + "/game/seven.mp4", QByteArray("\x01\x02", 2) + clip.readAll()));

        loadBlankPage();
        runJs(page, R"JS(
            var v = document.createElement('video');
            v.id = 'v'; v.muted = true; v.src = 'haloscape://game/?id=7';
            document.body.appendChild(v);
            v.play();
        )JS");
        QTRY_VERIFY_WITH_TIMEOUT(runJs(page, "document.getElementById('v').currentTime").toDouble() > 0.2, 20000);
        // The full 4-second duration shows that the hidden prefix did not corrupt the stream.
        QCOMPARE(runJs(page, "document.getElementById('v').duration").toDouble(), 4.0);
        runJs(page, "window.seeked = false; var v = document.getElementById('v');"
                    "v.addEventListener('seeked', function () { window.seeked = true; }); v.currentTime = 3.0;");
        // Seeking to 3 s makes the engine ask the scheme for a later range.
        QTRY_VERIFY_WITH_TIMEOUT(runJs(page, "window.seeked").toBool(), 20000);
        QVERIFY(runJs(page, "document.getElementById('v').currentTime").toDouble() >= 3.0);
        QCOMPARE(runJs(page, "document.getElementById('v').error === null").toBool(), true);
    }

    // A renderer that dies under a wallpaper is written to the log, where
    // the soak benchmark and a bug report find it. Last: it ends the page.
    void killedRendererIsLogged()
    {
        loadBlankPage();
        const qint64 renderer = page->renderProcessPid();
        QVERIFY(renderer > 0);
        // Lets QSignalSpy record the signal's enum argument.
        qRegisterMetaType<QWebEnginePage::RenderProcessTerminationStatus>("RenderProcessTerminationStatus");
        QSignalSpy ended(page, &QWebEnginePage::renderProcessTerminated);
        // Declares the expected warning. The status may be 1 to 3, but the exit code is not
        // matched.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^page renderer ended abnormally, status [1-3] exit code"));
        // The renderer is killed from outside with SIGKILL, like a crash.
        QVERIFY(::kill(pid_t(renderer), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    }
};

HALOSCAPE_ENGINE_TEST_MAIN(BrowserTest)

#include "tst_browser.moc"
