/*
 * Tests the command-line catalogue tool from end to end. Fixtures are made in a temporary
 * environment, the tool is run from the build tree as a child process, and the JSON and files it
 * writes are read back. The id rule is checked directly through CatalogBuilder::idFor. Refusals
 * are checked through exit codes and the text on standard error. The last case serves a generated
 * root through a private nginx and drives the real main window against it, so fetching, download,
 * applying and playback are checked together. initTestCase must run first, because every case
 * reads the input folder it fills.
 */
#include "app/mainwindow.h"
#include "browser/playerinstaller.h"
#include "browser/wallpaperpage.h"
#include "catalogbuilder.h"
#include "config/settingconfig.h"
#include "enginetest.h"
#include "fixturefiles.h"
#include "minefixture.h"
#include "testenv.h"
#include "ui/dlgresoucemanager.h"
#include "ui/wgtresitem.h"
#include "ui/wgtscrollarea.h"
#include "update/datacenter.h"
#include "wallpaper/wallpaper.h"
#include "wallpaper/wallpapermanager.h"
#include "wallpaper/webwallpaper.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {
QJsonObject readJson(const QString &path)
{
    // JSON that cannot be parsed, or that is not an object, gives an empty object. Later lookups
    // then read defaults and fail as plain mismatches.
    return QJsonDocument::fromJson(readFile(path)).object();
}

QJsonArray catalogueVideos(const QJsonObject &catalogue)
{
    // Only the first group's videos are read. A missing step on the way gives an empty array
    // rather than an error.
    return catalogue["data"]["group_videos"]["video_groups"][0]["videos"].toArray();
}

// Runs the catalogue tool of the build tree.
int runTool(const QStringList &arguments, QString *err = nullptr)
{
    QProcess tool;
    tool.start(binDir() + "/haloscape-catalog", arguments);
    // A tool that never started, or that has not ended within 60 seconds, gives -1 without its
    // errors being read.
    if (!tool.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromUtf8(tool.readAllStandardError());
    // A crash also maps to -1, so it cannot be mistaken for one of the exit codes the tests
    // compare against.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

quint16 freePort()
{
    QTcpServer probe;
    // Listening on port 0 makes the system choose an unused port. Its number is read before the
    // probe closes at the end of the function.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// Holds one environment for the whole run and the path of the input folder that every case reads.
class CatalogTest : public QObject
{
    Q_OBJECT
private:
    // Created in initTestCase and reset in cleanupTestCase, so all cases share one environment and
    // its paths.
    std::unique_ptr<TestEnv> env;
    QString input;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        input = env->path("videos");
        QVERIFY(MineFixture::makeVideo(input + "/Red Sunset.mp4", Qt::red));
        // The two videos differ in codec and in the last flag. writesTheRoot expects this one as
        // VideoTypeVoiced and the mp4 as VideoTypeSilent.
        QVERIFY(MineFixture::makeVideo(input + "/waves.webm", Qt::blue, "vp9", true));
        // A picture with the same base name as a video becomes that video's cover. The mp4 has no
        // such picture, so its cover stays empty.
        QVERIFY(MineFixture::makePicture(input + "/waves.jpg", Qt::blue));
        // This file is not a video, and the tool must not copy it into files/.
        QVERIFY(writeFile(input + "/notes.txt", "not a video"));
        // The manifest sets the minimum version and the group's names per language. It gives an id
        // and names for waves.webm only, and its language keys are written in mixed case.
        QVERIFY(writeFile(input + "/catalog.json", R"({"min_version": "2.1",
            "group": {"zh-CN": "我的合集", "en-us": "My collection"},
            "videos": {"waves.webm": {"id": "sea", "names": {"zh-cn": "海浪", "en-us": "Waves"}}}})"));
    }
    void cleanupTestCase() { env.reset(); }

    void ids_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("id");
        QTest::newRow("plain") << "ocean.mp4"
                               << "ocean";
        // The extension is dropped, the letters are lowered and the space becomes a dash.
        QTest::newRow("spaces and case") << "Red Sunset.mp4"
                                         << "red-sunset";
        // Underscores and repeated spaces collapse into one dash and are trimmed at both ends, so
        // "__a  b__" becomes "a-b".
        QTest::newRow("runs of others") << "__a  b__.webm"
                                        << "a-b";
        // A name with no usable characters gives an empty id, not a fallback.
        QTest::newRow("nothing usable") << "海.mp4"
                                        << "";
    }
    void ids()
    {
        QFETCH(QString, file);
        QFETCH(QString, id);
        // idFor is called statically, so these rows need neither a tool run nor fixtures.
        QCOMPARE(CatalogBuilder::idFor(file), id);
    }

    // The catalogue names every video with its stored size and MD5 (two
    // leading bytes included, as the program checks the download), its
    // sound, its names and its cover; other files are left out.
    void writesTheRoot()
    {
        const QString root = env->path("root");
        QString err;
        // The base URL here ends in a slash, yet the addresses below hold one slash before files/.
        // offersARelease passes a base without a slash and also gets exactly one.
        QCOMPARE(runTool({"--input", input, "--output", root, "--base-url", "https://cdn.example.com/hs/"}, &err), 0);
        const QJsonObject catalogue = readJson(root + "/api/getResource.json");
        // toInt(-1) makes a missing retcode fail the check instead of reading as 0.
        QCOMPARE(catalogue["retcode"].toInt(-1), 0);
        QCOMPARE(catalogue["data"]["group_videos"]["min_version"].toString(), QStringLiteral("2.1"));
        // Index 1 of the group's names holds the name given under zh-CN.
        QCOMPARE(catalogue["data"]["group_videos"]["video_groups"][0]["lang_name"][1]["name"].toString(),
                 QStringLiteral("我的合集"));
        const QJsonArray videos = catalogueVideos(catalogue);
        // Only the two videos are listed, Red Sunset first. The picture and notes.txt are not
        // counted.
        QCOMPARE(videos.size(), 2);

        const QJsonObject red = videos[0].toObject();
        QCOMPARE(red["vid"].toString(), QStringLiteral("red-sunset"));
        QCOMPARE(red["type"].toString(), QStringLiteral("VideoTypeSilent"));
        // The space in the file name is percent-encoded in the address but kept as a space on
        // disk.
        QCOMPARE(red["video"].toString(), QStringLiteral("https://cdn.example.com/hs/files/Red%20Sunset.mp4"));
        QCOMPARE(red["cover"].toString(), QString());
        // With no entry in catalog.json, the id comes from idFor and the name from the file's base
        // name.
        QCOMPARE(red["lang_name"][1]["name"].toString(), QStringLiteral("Red Sunset"));
        const QByteArray stored = readFile(root + "/files/Red Sunset.mp4");
        // mid(2) drops the two leading bytes, and the rest must equal the input byte for byte. The
        // size is therefore two more than the input's.
        QCOMPARE(stored.mid(2), readFile(input + "/Red Sunset.mp4"));
        QCOMPARE(red["size"].toString(), QString::number(stored.size()));
        QCOMPARE(red["sign"].toString(), fileMd5(root + "/files/Red Sunset.mp4"));

        const QJsonObject sea = videos[1].toObject();
        // The id and names given in catalog.json replace the ones that would otherwise be derived.
        QCOMPARE(sea["vid"].toString(), QStringLiteral("sea"));
        QCOMPARE(sea["type"].toString(), QStringLiteral("VideoTypeVoiced"));
        QCOMPARE(sea["lang_name"][0]["name"].toString(), QStringLiteral("Waves"));
        QCOMPARE(sea["cover"].toString(), QStringLiteral("https://cdn.example.com/hs/files/waves.jpg"));
        // The cover is copied unchanged, without the leading bytes that videos get.
        QCOMPARE(readFile(root + "/files/waves.jpg"), readFile(input + "/waves.jpg"));
        QVERIFY(!QFile::exists(root + "/files/notes.txt"));

        // Without release options the tool still writes the release file, stating that there is no
        // update.
        QCOMPARE(readJson(root + "/api/getLatestRelease.json"), (QJsonObject{{"has_update", false}}));
    }

    // A release to offer, with room for more of its members (a signature).
    void offersARelease()
    {
        const QString root = env->path("release-root");
        QVERIFY(writeFile(env->path("Haloscape-2.0.zip"), "package bytes"));
        // The test reads --release-mandatory back as update_type 2. --release-field adds the named
        // member with its value exactly as given.
        QCOMPARE(runTool({"--input", input, "--output", root, "--base-url", "https://h.example/x", "--release-version",
                          "2.0", "--release-package", env->path("Haloscape-2.0.zip"), "--release-mandatory",
                          "--release-field", "signature=c2lnbmVk"}),
                 0);
        const QJsonObject release = readJson(root + "/api/getLatestRelease.json");
        QCOMPARE(release["has_update"].toBool(), true);
        QCOMPARE(release["update_type"].toInt(), 2);
        QCOMPARE(release["package_version"].toString(), QStringLiteral("2.0"));
        QCOMPARE(release["package_url"].toString(), QStringLiteral("https://h.example/x/files/Haloscape-2.0.zip"));
        // Unlike videos, the package is copied without extra bytes, so its MD5 matches that of the
        // source file.
        QCOMPARE(release["package_md5"].toString(), fileMd5(env->path("Haloscape-2.0.zip")));
        QCOMPARE(readFile(root + "/files/Haloscape-2.0.zip"), QByteArray("package bytes"));
        QCOMPARE(release["signature"].toString(), QStringLiteral("c2lnbmVk"));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        // Each row must fail before anything is written, and refusals checks that this path was
        // never created.
        const QString out = "/tmp/never-written-by-tst_catalog";
        // Missing or incomplete arguments exit with 2, and values or inputs the tool rejects exit
        // with 1. The last column is text expected on standard error.
        QTest::newRow("no base") << QStringList{"--input", "IN", "--output", out} << 2 << "--base-url";
        QTest::newRow("base not http") << QStringList{"--input", "IN", "--output", out, "--base-url", "ftp://h/x"} << 1
                                       << "--base-url";
        QTest::newRow("no videos") << QStringList{"--input", "EMPTY", "--output", out, "--base-url", "https://h/x"} << 1
                                   << "no videos";
        // The release options must come together, so a version without a package is refused.
        QTest::newRow("release half given")
            << QStringList{"--input", "IN", "--output", out, "--base-url", "https://h/x", "--release-version", "2"} << 2
            << "go together";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        // The folder is made for every row, so the no videos row points at a folder that exists
        // but holds nothing.
        QDir().mkpath(env->path("empty"));
        // Only whole arguments equal to IN or EMPTY are replaced with the run-time paths. The
        // anchors leave any argument that merely contains these letters unchanged.
        arguments.replaceInStrings(QRegularExpression("^IN$"), input);
        arguments.replaceInStrings(QRegularExpression("^EMPTY$"), env->path("empty"));
        QString err;
        QCOMPARE(runTool(arguments, &err), exitCode);
        // On failure, the whole of standard error is printed to show what the tool said instead.
        QVERIFY2(err.contains(reason), qPrintable(err));
        QVERIFY(!QFile::exists("/tmp/never-written-by-tst_catalog"));
    }

    // A root made by the tool, served as it is by nginx, with the program's
    // own addresses (query strings included): the program adopts the
    // catalogue, downloads a video and plays it.
    void servedByNginxAdoptedAndPlayed()
    {
        // Only these folders are searched, not PATH.
        const QString nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/local/sbin", "/usr/bin"});
        QVERIFY2(!nginx.isEmpty(), "nginx is installed by scripts/install-deps.sh");
        const quint16 port = freePort();
        // The base carries a path prefix, so the tool writes into that subfolder of site and nginx
        // serves site itself as its root.
        const QString base = QStringLiteral("http://127.0.0.1:%1/haloscape").arg(port);
        const QString site = env->path("site");
        QCOMPARE(runTool({"--input", input, "--output", site + "/haloscape", "--base-url", base}), 0);

        // An nginx of the test's own: one process, files and logs in the
        // test's folder, the root served as static files.
        const QString conf = env->path("nginx.conf");
        // %1 is the test's config folder, used for the pid, logs and temp paths. %2 is the chosen
        // port and %3 the site root. daemon and master_process off keep nginx as one child process
        // that QProcess can stop.
        QVERIFY(writeFile(conf, QStringLiteral(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log warn;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  access_log %1/access.log;
  client_body_temp_path %1/body;
  proxy_temp_path %1/proxy;
  fastcgi_temp_path %1/fastcgi;
  uwsgi_temp_path %1/uwsgi;
  scgi_temp_path %1/scgi;
  server {
    listen 127.0.0.1:%2;
    root %3;
  }
}
)")
                                    .arg(env->configDir())
                                    .arg(port)
                                    .arg(site)
                                    .toUtf8()));
        QProcess server;
        // nginx output goes straight to the test's own channels, so nothing piles up unread in the
        // pipes.
        server.setProcessChannelMode(QProcess::ForwardedChannels);
        // -e sends the startup error log into the test's folder before the config's error_log
        // applies.
        server.start(nginx, {"-e", env->path("error.log"), "-c", conf});
        QVERIFY(server.waitForStarted());
        // The guard stops nginx on every exit from this function, including an early return from a
        // failed check. It kills nginx if it has not ended after ten seconds.
        const auto stop = qScopeGuard([&server] {
            server.terminate();
            if (!server.waitForFinished(10000))
                server.kill();
        });
        // Polls until a connection is accepted, waiting at most 200 ms per try and up to 20
        // seconds in all.
        QTRY_VERIFY_WITH_TIMEOUT(
            [port] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(200);
            }(),
            20000);

        SettingConfig *config = SettingConfig::instance();
        // The cache folder and both API addresses are pointed at this test's own files and server
        // before the window is built.
        config->setCacheDir(env->path("haloscapecache"));
        QVERIFY(PlayerInstaller::ensureInstalled(sourceDir() + "/player"));
        config->setValue(Settings::ReleaseUrl, base + "/api/getLatestRelease.json");
        config->setValue(Settings::ResourceUrl, base + "/api/getResource.json");
        // No log service here: nothing is sent without an address.
        config->setValue(Settings::LogUrl, QString());
        config->setValue(Settings::CurLanguage, QStringLiteral("zh-cn"));
        DataCenter::resetForTests();
        // The tray probe reports true during this case and is set back to empty on the last line.
        MainWindow::setTrayProbe([] { return true; });
        MainWindow window;
        DlgResouceManager *dialog = window.resourceManager();
        // Waits up to 60 seconds for the fetched catalogue to be judged valid.
        QTRY_VERIFY_WITH_TIMEOUT(DataCenter::instance()->isLocalDataValid(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->pages().size(), 2, 10000);
        WgtResItem *red = dialog->pages().at(0)->items().at(0);
        QCOMPARE(red->id(), QStringLiteral("red-sunset"));
        // The download is started by hand. The saved file must then equal the stored copy, leading
        // bytes included.
        red->startDownload();
        QTRY_COMPARE_WITH_TIMEOUT(red->status(), int(DownloadStatus::Complete), 60000);
        QCOMPARE(readFile(config->gamePath() + "/Red Sunset.mp4"), readFile(site + "/haloscape/files/Red Sunset.mp4"));

        // The manager may not exist yet when the window is built, so the test waits both for it
        // and for its wallpapers.
        QTRY_VERIFY_WITH_TIMEOUT(window.wallpaperManager() && !window.wallpaperManager()->wallpapers().isEmpty(),
                                 60000);
        // The wallpaper plays (the built-in one) before the user applies another.
        auto *web = qobject_cast<WebWallPaper *>(window.wallpaperManager()->wallpapers().first());
        QVERIFY(web);
        // !! turns the script's result into a boolean, which stays false until the player object
        // exists and reports that it has started.
        QTRY_VERIFY_WITH_TIMEOUT(runJs(web->page(), "!!(window.HaloscapePlayer && HaloscapePlayer.started)").toBool(),
                                 60000);
        // The tile as the dialog holds it now (a later catalogue check may
        // have rebuilt the page).
        red = dialog->pages().at(0)->items().at(0);
        QCOMPARE(red->status(), int(DownloadStatus::Complete));
        // invokeMethod on an object in the same thread calls the slot directly, so the signal
        // count can be checked at once.
        QSignalSpy applied(dialog, &DlgResouceManager::curSelResItemChanged);
        QVERIFY(QMetaObject::invokeMethod(red, "onSetCurToWin"));
        QCOMPARE(applied.count(), 1);
        // The centre pixel of the first wallpaper's area is grabbed from the screen and must come
        // near red, not match it exactly.
        const QRect area = window.wallpaperManager()->wallpapers().first()->geometry();
        const auto shown = [area] {
            const QColor seen(QGuiApplication::primaryScreen()
                                  ->grabWindow(0, area.center().x(), area.center().y(), 1, 1)
                                  .toImage()
                                  .pixel(0, 0));
            return MineFixture::near(seen, Qt::red);
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 60000);

        // The static server saw the program's own requests, query and all.
        const QString log = QString::fromUtf8(readFile(env->path("access.log")));
        // nginx serves a static file whatever its query, so the same root answers the program's
        // requests even with app_id appended.
        QVERIFY2(log.contains("GET /haloscape/api/getResource.json?app_id="), qPrintable(log));
        QVERIFY(log.contains("GET /haloscape/api/getLatestRelease.json?app_id="));
        // The download request is logged with its space still percent-encoded.
        QVERIFY(log.contains("/haloscape/files/Red%20Sunset.mp4"));
        MainWindow::setTrayProbe({});
    }
};

HALOSCAPE_ENGINE_TEST_MAIN(CatalogTest)

#include "tst_catalog.moc"
