// Streams one 200 MB media file into a page twice over: through the
// "haloscape" scheme (data center lookup, the device that hides the two
// leading bytes, the engine's range handling) and, as the reference, the
// same file over file://. Prints both times and their ratio.
#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "enginetest.h"
#include "update/datacenter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

namespace {
constexpr qint64 MediaBytes = 200 * 1024 * 1024;
constexpr int Rounds = 3;

// Milliseconds the page needs to receive the whole body of url, or -1.
double fetchMs(QWebEnginePage *page, const QString &url, qint64 expectedBytes)
{
    runJs(page, QStringLiteral(R"JS(
        window.done = null;
        (function () {
          var x = new XMLHttpRequest();
          var t0 = performance.now();
          x.open('GET', '%1');
          x.responseType = 'arraybuffer';
          x.onload = function () { window.done = {ms: performance.now() - t0, bytes: x.response.byteLength}; };
          x.onerror = function () { window.done = {ms: -1, bytes: 0}; };
          x.send();
        })();)JS")
                    .arg(url));
    QVariantMap done;
    while ((done = runJs(page, "window.done").toMap()).isEmpty())
        QTest::qWait(20);
    if (done.value("bytes").toLongLong() != expectedBytes)
        return -1;
    return done.value("ms").toDouble();
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("HALOSCAPE_CONFIG_DIR", dir.path().toLocal8Bit());
    prepareEngineForTests();
    QApplication app(argc, argv);
    afterEngineApplication();

    const QString cache = dir.filePath("haloscapecache");
    SettingConfig::instance()->setCacheDir(cache);
    QDir().mkpath(cache + "/game");
    const QString stored = cache + "/game/big.mp4";
    const QString plain = dir.filePath("big-plain.mp4");
    {
        // The same media bytes twice: once as stored (two leading bytes),
        // once as a plain file for the reference.
        QFile withPrefix(stored);
        QFile withoutPrefix(plain);
        if (!withPrefix.open(QIODevice::WriteOnly) || !withoutPrefix.open(QIODevice::WriteOnly))
            return 1;
        withPrefix.write("HS", 2);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 7));
        for (qint64 written = 0; written < MediaBytes; written += block.size()) {
            withPrefix.write(block);
            withoutPrefix.write(block);
        }
    }
    const QJsonObject catalogue{
        {"retcode", 0},
        {"data",
         QJsonObject{
             {"group_videos",
              QJsonObject{{"video_groups",
                           QJsonArray{QJsonObject{
                               {"videos", QJsonArray{QJsonObject{{"vid", "1"}, {"video", "http://h/big.mp4"}}}}}}}}}}}};
    DataCenter::instance()->onResInfoReply(QJsonDocument(catalogue));

    QWebEngineView view;
    auto *page = new WallpaperPage(&view);
    view.setPage(page);
    // The bench page reads both sources with XHR, which a local page may do
    // only with this grant; the player never needs it.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    view.resize(200, 100);
    view.show();
    QFile pageFile(dir.filePath("bench.html"));
    if (!pageFile.open(QIODevice::WriteOnly))
        return 1;
    pageFile.write("<!DOCTYPE html><html><body>bench</body></html>");
    pageFile.close();
    bool loaded = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    page->load(QUrl::fromLocalFile(pageFile.fileName()));
    QElapsedTimer wait;
    wait.start();
    while (!loaded && wait.elapsed() < 60000)
        QTest::qWait(20);
    if (!loaded)
        return 1;

    const QString schemeUrl = QStringLiteral("haloscape://game/?id=1");
    const QString fileUrl = QUrl::fromLocalFile(plain).toString();
    // One untimed pass each so both start from a warm page cache.
    fetchMs(page, schemeUrl, MediaBytes);
    fetchMs(page, fileUrl, MediaBytes);
    QVector<double> scheme;
    QVector<double> file;
    for (int round = 0; round < Rounds; ++round) {
        scheme << fetchMs(page, schemeUrl, MediaBytes);
        file << fetchMs(page, fileUrl, MediaBytes);
    }
    if (scheme.contains(-1) || file.contains(-1)) {
        std::printf("media scheme bench: a transfer failed\n");
        return 1;
    }
    const double mb = MediaBytes / (1024.0 * 1024.0);
    const double schemeMs = median(scheme);
    const double fileMs = median(file);
    std::printf("media scheme bench: %.0f MB, median of %d rounds\n", mb, Rounds);
    std::printf("  haloscape:// %8.1f ms  %7.1f MB/s\n", schemeMs, mb / (schemeMs / 1000));
    std::printf("  file://      %8.1f ms  %7.1f MB/s\n", fileMs, mb / (fileMs / 1000));
    std::printf("  ratio haloscape/file time: %.2f\n", schemeMs / fileMs);
    return 0;
}
