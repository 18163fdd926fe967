/*
 * Checks that a player package offered by the resource catalogue replaces the installed player
 * while a wallpaper page runs. The test zips the installed player's files with a meta mark added
 * to index.html, serves the zip from a local ContentServer, and writes a sweet_conf.web_script
 * entry with the archive's MD5, the marked index's MD5 and a signature. Passing the old and new
 * catalogues to UpdateResources must reload the page into the marked player and send START again.
 * It must also leave the marked index.html on disk, remove the "_old" player directory and make
 * the new catalogue current.
 */
#include "archivewriter.h"
#include "contentserver.h"
#include "enginetest.h"
#include "fixturefiles.h"
#include "testenv.h"
#include "testkeys.h"
#include "webfixture.h"

#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "update/datacenter.h"
#include "update/updateresources.h"
#include "wallpaper/wallpapermanager.h"
#include "wallpaper/webwallpaper.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

using namespace WebFixture;

namespace {
// Returns the lowercase hex MD5 of data, the form in which the catalogue's sign and index_sign
// fields are given here.
QString md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}
} // namespace

// A new, signed player package from the catalogue reaches a running page:
// it is downloaded, verified, swapped in, and the page reloads into it.
class TestPlayerUpdate final : public QObject
{
    Q_OBJECT

private slots:
    void packageSwappedInAndPageReloads();
};

void TestPlayerUpdate::packageSwappedInAndPageReloads()
{
    TestEnv env;
    const QString cache = env.path("haloscapecache");
    DataCenter::resetForTests();
    QString error;
    // On failure the test stops with the message prepareCache wrote into error.
    QVERIFY2(prepareCache(cache, &error), qPrintable(error));
    SettingConfig *config = SettingConfig::instance();
    // Type 0 selects a theme (mode=vesk in the page address), so the page starts by playing tide.
    config->setCurRes(0, "tide");

    // The package: the installed player with a mark in its page.
    const QString dist = config->playerDistPath();
    QList<ArchiveItem> items;
    QByteArray index;
    // Walks every file under the installed player's dist directory, subdirectories included, so
    // the archive mirrors the installed player.
    QDirIterator files(dist, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QByteArray data = readFile(path);
        const QString relative = QDir(dist).relativeFilePath(path);
        // Only the top-level index.html is marked; the meta tag is inserted after each "<head>" in
        // it.
        if (relative == QLatin1String("index.html")) {
            data.replace("<head>", "<head><meta name=\"haloscape-package\" content=\"2\">");
            // Kept as the exact marked bytes, later hashed for index_sign and compared with the
            // swapped-in file on disk.
            index = data;
        }
        // Entries are stored under "dist/", so the archive holds a dist directory rather than
        // loose files.
        items.append({"dist/" + relative.toUtf8(), data});
    }
    // Fails if index.html was not found or had no <head>, since the later checks for the mark
    // would then prove nothing.
    QVERIFY(index.contains("haloscape-package"));
    QTemporaryDir root;
    const QByteArray archive = ArchiveWriter::zip(items);
    QVERIFY(writeFile(root.filePath("player-2.zip"), archive));
    ContentServer server(root.path());
    QVERIFY(server.isRunning());

    WallpaperManager manager;
    manager.setScreenMode(true, 0);
    auto *wallpaper = qobject_cast<WebWallPaper *>(manager.wallpapers().value(0));
    QVERIFY(wallpaper);
    // SCREEN_NUM_CHANGE shows the page has started; the next check confirms it still runs the
    // unmarked player.
    QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("SCREEN_NUM_CHANGE"), 60000);
    QCOMPARE(playerValue(wallpaper, "!!document.querySelector('meta[name=haloscape-package]')").toBool(), false);

    const QJsonDocument local = DataCenter::instance()->currentData();
    QJsonObject catalogue = local.object();
    // QJsonObject holds values, so each nested object is edited as a copy and put back into its
    // parent afterwards.
    QJsonObject data = catalogue.value("data").toObject();
    QJsonObject sweet = data.value("sweet_conf").toObject();
    // Signed by the key the program takes.
    config->setValue(Settings::PackagePublicKey, testPublicKey());
    // The url points at the served zip; signature is made with the test key whose public half was
    // just set in PackagePublicKey.
    sweet.insert("web_script", QJsonObject{{"url", server.url("/player-2.zip")},
                                           {"sign", md5(archive)},
                                           {"index_sign", md5(index)},
                                           {"signature", testSignature(archive)}});
    data.insert("sweet_conf", sweet);
    catalogue.insert("data", data);

    UpdateResources updater;
    // The spy exists before the update call, so a reload started during it is still counted.
    QSignalSpy loaded(wallpaper->page(), &QWebEnginePage::loadFinished);
    updater.onCheckResUpdate(local, QJsonDocument(catalogue));
    // REFRESH makes the page reload itself, now from the new player.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(
        playerValue(wallpaper, "!!document.querySelector('meta[name=haloscape-package]')").toBool(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(eventTypes(wallpaper).contains("START"), 60000);
    // The installed index.html must now be byte for byte the marked page from the package.
    QCOMPARE(readFile(dist + "/index.html"), index);
    QVERIFY(!QDir(config->playerDistPath("_old")).exists());
    QCOMPARE(DataCenter::instance()->currentData(), QJsonDocument(catalogue));
    DataCenter::resetForTests();
}

HALOSCAPE_ENGINE_TEST_MAIN(TestPlayerUpdate)
#include "tst_playerupdate.moc"
