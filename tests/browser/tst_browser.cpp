#include "browser/mediafiledevice.h"
#include "browser/pagebridge.h"
#include "browser/videoresourcehandler.h"
#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "enginetest.h"
#include "testenv.h"
#include "update/datacenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {
// File content whose every byte tells its position.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QVariant runJs(QWebEnginePage *page, const QString &code)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(code, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 30000)
        QTest::qWait(10);
    return result;
}
} // namespace

class BrowserTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    QString cache;
    std::unique_ptr<QWebEngineView> view;
    WallpaperPage *page = nullptr;

    // A catalogue whose files live in the test's cache folder.
    void installCatalogue()
    {
        const QJsonObject doc{
            {"retcode", 0},
            {"data",
             QJsonObject{
                 {"sweet_conf",
                  QJsonObject{{"resources",
                               QJsonArray{QJsonObject{
                                   {"style", "sea"},
                                   {"videos", QJsonArray{QJsonObject{{"key", "idle"}, {"video", "http://h/p/idle.bin"}},
                                                         QJsonObject{{"key", "gone"}, {"video", "http://h/p/gone.mp4"}}}}}}}}},
                 {"group_videos",
                  QJsonObject{{"video_groups",
                               QJsonArray{QJsonObject{{"videos", QJsonArray{QJsonObject{
                                                                     {"vid", "7"}, {"video", "http://h/g/seven.mp4?s=1"}}}}}}}}}}}};
        DataCenter::instance()->onResInfoReply(QJsonDocument(doc));
    }

    void loadBlankPage()
    {
        const QString pagePath = cache + "/test/page.html";
        QVERIFY(writeFile(pagePath, "<!DOCTYPE html><html><body>test</body></html>"));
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
        QVERIFY(writeFile(cache + "/vesk/sea/idle.bin", patternBytes(1002)));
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

    void experiment()
    {
        const QString code = R"JS(
(function(){
  window.results = null;
  function get(url, range) {
    return new Promise(function (resolve) {
      var x = new XMLHttpRequest();
      x.open('GET', url);
      x.responseType = 'arraybuffer';
      if (range) x.setRequestHeader('Range', range);
      x.onload = function () {
        var b = new Uint8Array(x.response);
        resolve({status: x.status, headers: x.getAllResponseHeaders(), length: b.length, body: Array.from(b.slice(0, 8))});
      };
      x.onerror = function (e) { resolve({error: 'error', status: x.status}); };
      x.send();
    });
  }
  var u = 'haloscape://vesk/?theme=sea&state=idle';
  var cases = [[u, ''], [u, 'bytes=0-0'], [u, 'bytes=999-'], [u, 'bytes=500-599'], ['haloscape://vesk/?theme=sea&state=nothing', ''], ['haloscape://vesk/?theme=sea&state=gone', ''], [u, 'bytes=1000-']];
  var out = [];
  function next(i) {
    if (i >= cases.length) { window.results = JSON.stringify(out); return; }
    console.log('case ' + i);
    get(cases[i][0], cases[i][1]).then(function (r) { out.push(r); console.log(JSON.stringify(r)); next(i + 1); });
  }
  next(0);
})()
)JS";
        runJs(page, code);
        QString result;
        QTRY_VERIFY_WITH_TIMEOUT(!(result = runJs(page, "window.results").toString()).isEmpty(), 20000);
        qDebug().noquote() << result;
    }
};

int main(int argc, char **argv)
{
    prepareEngineForTests();
    QApplication app(argc, argv);
    BrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser.moc"
