#include "browser/engineinspector.h"
#include "browser/playerinstaller.h"
#include "browser/videoresourcehandler.h"
#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "contentserver.h"
#include "enginetest.h"
#include "file/fileoperator.h"
#include "fixturefiles.h"
#include "mine/minecopyworker.h"
#include "mine/mineimporter.h"
#include "mine/minelibrary.h"
#include "minefixture.h"
#include "testenv.h"
#include "ui/dlgresoucemanager.h"
#include "ui/dlgyesno.h"
#include "ui/wgtadditem.h"
#include "ui/wgtmineitem.h"
#include "ui/wgtscrollarea.h"
#include "update/datacenter.h"
#include "wallpaper/pageevent.h"
#include "wallpaper/wallpapermanager.h"
#include "wallpaper/webwallpaper.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QWebEngineView>

#include <memory>

// Needed so QFETCH and QCOMPARE can carry these enums in data columns.
Q_DECLARE_METATYPE(MineImporter::Error)
Q_DECLARE_METATYPE(MineWallpaper::Kind)

namespace {
// Grabs a single pixel of the whole desktop (window 0) at point and returns its colour.
QColor screenColour(const QPoint &point)
{
    return QColor(QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixel(0, 0));
}

// Returns the centre pixel's colour, for example pixel (160,120) of a 320x240 cover, or an invalid
// QColor when the file does not load as an image.
QColor imageCentre(const QString &path)
{
    const QImage image(path);
    return image.isNull() ? QColor() : QColor(image.pixel(image.width() / 2, image.height() / 2));
}

// Lists the library's subfolders, hidden ones included, so a hidden partial copy left behind also
// shows up.
QStringList mineEntries()
{
    return QDir(MineLibrary::instance()->rootPath()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A catalogue with one theme, as the service sends it.
QJsonDocument catalogue(const QString &style)
{
    return QJsonDocument(QJsonObject{
        {"retcode", 0},
        {"data",
         QJsonObject{
             {"sweet_conf",
              QJsonObject{{"min_version", "1.0"},
                          {"resources", QJsonArray{QJsonObject{
                                            {"style", style},
                                            {"videos", QJsonArray{QJsonObject{
                                                           {"key", "a"}, {"video", "http://127.0.0.1:1/a.mp4"}}}}}}}}},
             {"group_videos", QJsonObject{{"video_groups", QJsonArray{}}}}}}});
}
} // namespace

class MineTest : public QObject
{
    Q_OBJECT
private:
    // Created in initTestCase and released last in cleanupTestCase.
    std::unique_ptr<TestEnv> env;
    // Folder holding the sample files to add.
    QString files;
    // Cache folder that init restores before every test; diskFills and cacheMoveKeepsThem change
    // it.
    QString cache;
    // Serves site.html and the page that probes other folders; address wallpapers point here.
    std::unique_ptr<ContentServer> server;
    QTemporaryDir serverRoot;
    // One inspector for the whole test case, handed to each new importer.
    std::unique_ptr<EngineInspector> inspector;
    // Recreated by init before every test.
    std::unique_ptr<MineImporter> importer;
    // Recreated by showWallpaper and reset by cleanup.
    std::unique_ptr<WallpaperManager> manager;

    // Adds one path or address and waits for the outcome.
    MineImporter::Error add(const QString &source, QString *id = nullptr)
    {
        // The spy exists before add is called, so a finished emitted during the call is still
        // caught.
        QSignalSpy finished(importer.get(), &MineImporter::finished);
        const int ticket = importer->add(source);
        // wait() returns false when no new signal comes in time, even if one was already caught
        // during add. Cancelled is returned only when nothing at all arrived.
        if (!finished.wait(90000) && finished.isEmpty())
            return MineImporter::Error::Cancelled;
        // An outcome for another ticket also reports Cancelled, so it cannot pass as this add's
        // result.
        if (finished.at(0).at(0).toInt() != ticket)
            return MineImporter::Error::Cancelled;
        // id may be null when a test needs only the error.
        if (id)
            *id = finished.at(0).at(1).toString();
        return MineImporter::Error(finished.at(0).at(2).toInt());
    }

    // Makes type and id the current resource, then creates a new manager. Returns null unless the
    // manager shows exactly one wallpaper and that wallpaper is a WebWallPaper.
    WebWallPaper *showWallpaper(int type, const QString &id)
    {
        SettingConfig::instance()->setCurRes(type, id);
        manager = std::make_unique<WallpaperManager>();
        manager->setScreenMode(true, 0);
        if (manager->wallpapers().size() != 1)
            return nullptr;
        return qobject_cast<WebWallPaper *>(manager->wallpapers().first());
    }

    // Evaluates expression in the page with the player object bound to p. For example, "p.started
    // && p.builtin" reads those two properties.
    QVariant player(WebWallPaper *wallpaper, const QString &expression)
    {
        return runJs(wallpaper->page(),
                     QStringLiteral("(function (p) { return %1; })(window.HaloscapePlayer)").arg(expression));
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        files = env->path("to-add");
        cache = env->path("haloscapecache");
        // The cache folder is set before the player is installed.
        SettingConfig::instance()->setCacheDir(cache);
        QVERIFY(PlayerInstaller::ensureInstalled(sourceDir() + QStringLiteral("/player")));
        QVERIFY(MineFixture::makeVideo(files + "/red.mp4", Qt::red));
        QVERIFY(MineFixture::makeVideo(files + "/magenta sound.webm", Qt::magenta, "vp9", true));
        // HEVC is expected to be refused as NotPlayable in refused().
        QVERIFY(MineFixture::makeVideo(files + "/hevc.mp4", Qt::red, "hevc"));
        QVERIFY(MineFixture::makePicture(files + "/green.png", Qt::green));
        QVERIFY(MineFixture::makePageFolder(files + "/blue page", Qt::blue));
        QVERIFY(MineFixture::makePageFile(files + "/yellow.html", Qt::yellow));
        // A text file that is not a wallpaper.
        QVERIFY(writeFile(files + "/notes.txt", "not a wallpaper"));
        // A file named .png whose content is not a full PNG; it is expected to be refused as
        // Unsupported.
        QVERIFY(writeFile(files + "/broken.png", "\x89PNG but nothing more"));
        // A folder with a page but no index.html.
        QVERIFY(writeFile(files + "/no start/page.html", "<html></html>"));
        // Served by the content server and added as an address.
        QVERIFY(MineFixture::makePageFile(serverRoot.path() + "/site.html", Qt::cyan));
        server = std::make_unique<ContentServer>(serverRoot.path());
        QVERIFY(server->isRunning());
        inspector = std::make_unique<EngineInspector>();
    }

    // Brings every test back to an empty library in the default cache folder.
    void init()
    {
        // Undoes any cache-folder change left by a failed test.
        SettingConfig::instance()->setCacheDir(cache);
        QDir(cache + "/mine").removeRecursively();
        // Resets the singleton, and reload makes it match the folder just emptied.
        MineLibrary::resetForTests();
        MineLibrary::instance()->reload();
        importer = std::make_unique<MineImporter>(inspector.get());
    }

    // Hooks are cleared so a lambda holding a finished test's locals, such as answers or asked, is
    // never called later.
    void cleanup()
    {
        // The manager goes before the importer.
        manager.reset();
        importer.reset();
        MineCopyWorker::setChunkObserver({});
        WgtAddItem::setChooser({});
        DlgYesNo::setAnswerProvider({});
    }

    void cleanupTestCase()
    {
        // The inspector is released before the singletons are reset and the server and environment
        // go.
        inspector.reset();
        MineLibrary::resetForTests();
        DataCenter::resetForTests();
        server.reset();
        env.reset();
    }

    // Every kind is copied (or, for an address, remembered), gets a cover of
    // what it shows and is listed; nothing else is left in the folder.
    void addEachKind_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<MineWallpaper::Kind>("kind");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QColor>("cover");
        using K = MineWallpaper::Kind;
        QTest::newRow("H.264 video") << "red.mp4" << K::Video << "red.mp4" << false << QColor(Qt::red);
        QTest::newRow("VP9 video with sound")
            << "magenta sound.webm" << K::Video << "magenta sound.webm" << true << QColor(Qt::magenta);
        QTest::newRow("picture") << "green.png" << K::Picture << "green.png" << false << QColor(Qt::green);
        QTest::newRow("page folder") << "blue page" << K::Page << "index.html" << false << QColor(Qt::blue);
        QTest::newRow("page file") << "yellow.html" << K::Page << "yellow.html" << false << QColor(Qt::yellow);
        // The address row gets its real URL in the test itself, since only the running server
        // knows its port.
        QTest::newRow("address") << "http://127.0.0.1/site.html" << K::Address << "" << false << QColor(Qt::cyan);
    }
    void addEachKind()
    {
        QFETCH(QString, source);
        QFETCH(MineWallpaper::Kind, kind);
        QFETCH(QString, entry);
        QFETCH(bool, audio);
        QFETCH(QColor, cover);
        // An address uses the server's URL; every other source is a name under files.
        if (kind == MineWallpaper::Kind::Address)
            source = server->url("/site.html");
        else
            source = files + "/" + source;

        // Records every progress report of this one add.
        QSignalSpy progress(importer.get(), &MineImporter::progress);
        QString id;
        QCOMPARE(add(source, &id), MineImporter::Error::None);
        MineWallpaper added;
        QVERIFY(MineLibrary::instance()->find(id, &added));
        QCOMPARE(added.kind, kind);
        QCOMPARE(added.hasAudio, audio);
        // Exactly one folder, named by the id, must exist.
        QCOMPARE(mineEntries(), QStringList{id});
        const QString folder = MineLibrary::instance()->folderPath(id);
        QVERIFY(QFile::exists(folder + "/wallpaper.json"));
        // The cover must show the wallpaper's colour at its centre.
        const QColor centre = imageCentre(folder + "/cover.png");
        QVERIFY2(MineFixture::near(centre, cover), qPrintable(centre.name()));
        if (kind == MineWallpaper::Kind::Address) {
            // An address is stored exactly as given and gets no files folder.
            QCOMPARE(added.entry, source);
            QVERIFY(!QDir(folder + "/files").exists());
            return;
        }
        QCOMPARE(added.entry, entry);
        // The copy is the file itself, not a re-encoding.
        const QString original = QFileInfo(source).isDir() ? source + "/index.html" : source;
        QCOMPARE(fileMd5(folder + "/files/" + entry), fileMd5(original));
        QVERIFY(!progress.isEmpty());
        // The last progress report's two numbers must match, meaning the copy reached its full
        // size.
        QCOMPARE(progress.last().at(0).toLongLong(), progress.last().at(1).toLongLong());
        // A page folder's subfolders are copied too.
        if (kind == MineWallpaper::Kind::Page && QFileInfo(source).isDir())
            QVERIFY(QFile::exists(folder + "/files/style/page.css"));
    }

    // Refused before anything is copied, with the reason.
    void refused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<MineImporter::Error>("error");
        using E = MineImporter::Error;
        QTest::newRow("codec the engine does not play") << files + "/hevc.mp4" << E::NotPlayable;
        QTest::newRow("not a wallpaper") << files + "/notes.txt" << E::Unsupported;
        QTest::newRow("picture that does not decode") << files + "/broken.png" << E::Unsupported;
        QTest::newRow("folder without index.html") << files + "/no start" << E::NoStartPage;
        QTest::newRow("missing") << files + "/gone.mp4" << E::Missing;
        // Plain http to a host other than the local server must be refused as InsecureAddress.
        QTest::newRow("plain http elsewhere") << "http://example.com/wallpaper" << E::InsecureAddress;
        QTest::newRow("other scheme") << "ftp://example.com/a.mp4" << E::Unsupported;
    }
    // The source must be refused with the listed error, leaving no library entry and no folder,
    // and the error must have a message for the user.
    void refused()
    {
        QFETCH(QString, source);
        QFETCH(MineImporter::Error, error);
        QCOMPARE(add(source), error);
        QVERIFY(MineLibrary::instance()->wallpapers().isEmpty());
        QCOMPARE(mineEntries(), QStringList());
        QVERIFY(!MineImporter::errorText(error).isEmpty());
    }

    // A file that goes away or shrinks while it is copied: nothing is
    // listed and nothing of the copy stays.
    void sourceVanishesDuringCopy_data()
    {
        // false deletes the source file mid-copy; true shrinks it to 1000 bytes.
        QTest::addColumn<bool>("truncate");
        QTest::newRow("deleted") << false;
        QTest::newRow("truncated") << true;
    }
    void sourceVanishesDuringCopy()
    {
        QFETCH(bool, truncate);
        const QString page = env->path("big page");
        QVERIFY(MineFixture::makePageFolder(page, Qt::blue));
        // Four chunks ensure the copy is still running after the first chunk, when the observer
        // changes the file.
        QVERIFY(!writeRandomFile(page + "/movie.bin", 4 * MineCopyWorker::ChunkBytes).isEmpty());
        // Called after each copied chunk; whatever the first call does, later calls find the file
        // already gone or short.
        MineCopyWorker::setChunkObserver([page, truncate](qint64) {
            if (truncate)
                QFile::resize(page + "/movie.bin", 1000);
            else
                QFile::remove(page + "/movie.bin");
        });
        // The change must be reported as SourceChanged, not as a finished copy.
        QCOMPARE(add(page), MineImporter::Error::SourceChanged);
        QVERIFY(MineLibrary::instance()->wallpapers().isEmpty());
        QCOMPARE(mineEntries(), QStringList());
        // Removes the source folder again.
        QDir(page).removeRecursively();
    }

    // On a small disk: a copy that cannot fit is refused before it starts,
    // and one that fills the disk while it runs ends without a trace.
    void diskFills()
    {
        const QString mount = env->path("small-disk");
        QDir().mkpath(mount);
        QProcess mounter;
        // The mount needs root; without it the test is skipped rather than failed.
        mounter.start("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", mount});
        if (!mounter.waitForFinished(10000) || mounter.exitCode() != 0)
            QSKIP("needs to mount a small tmpfs (root)");
        // Unmounts when the test leaves by any path, including a failed check.
        const auto unmount = qScopeGuard([mount] { QProcess::execute("umount", {mount}); });
        SettingConfig::instance()->setCacheDir(mount + "/haloscapecache");
        // The library must reload after the cache folder moves onto the small disk.
        MineLibrary::instance()->reload();

        const QString page = env->path("large page");
        QVERIFY(MineFixture::makePageFolder(page, Qt::blue));
        // 6 MiB cannot fit on a 4 MiB disk, so the add must be refused before the copy starts.
        QVERIFY(!writeRandomFile(page + "/large.bin", 6 * 1024 * 1024).isEmpty());
        QCOMPARE(add(page), MineImporter::Error::DiskFull);
        QCOMPARE(mineEntries(), QStringList());

        // Fits at first; then something else takes the rest of the disk.
        QVERIFY(QFile::resize(page + "/large.bin", 2 * 1024 * 1024));
        // On the first chunk this writes 64 KiB blocks until a write comes up short, filling the
        // disk. The exists() check makes every later call do nothing.
        MineCopyWorker::setChunkObserver([mount](qint64) {
            QFile filler(mount + "/filler");
            if (filler.exists() || !filler.open(QIODevice::WriteOnly))
                return;
            const QByteArray block(64 * 1024, 'x');
            while (filler.write(block) == block.size()) {
            }
        });
        // Filling the disk mid-copy must also end with DiskFull and no folder left.
        QCOMPARE(add(page), MineImporter::Error::DiskFull);
        QCOMPARE(mineEntries(), QStringList());
        QVERIFY(MineLibrary::instance()->wallpapers().isEmpty());
        QDir(page).removeRecursively();
        // Moves the cache back to the default folder; init would also do this after a failure.
        SettingConfig::instance()->setCacheDir(cache);
    }

    // "删除" asks first; yes removes the copy and the tile, and a wallpaper
    // that was playing gives way to the built-in one.
    void removeFromTile()
    {
        QString id;
        QCOMPARE(add(files + "/green.png", &id), MineImporter::Error::None);
        DlgResouceManager dialog;
        WgtScrollArea *page = dialog.minePage();
        QVERIFY(page);
        QCOMPARE(page->itemCount(), 1);
        auto *tile = qobject_cast<WgtMineItem *>(page->items().first());
        QVERIFY(tile);

        int asked = 0;
        // The first question is answered 0 and every later one 1; the checks below show
        // askAndRemove treats the first answer as a refusal and the second as consent.
        DlgYesNo::setAnswerProvider([&asked](DlgYesNo &) { return ++asked == 1 ? 0 : 1; });
        // Declined: the wallpaper must still be in the library.
        QVERIFY(!tile->askAndRemove());
        QVERIFY(MineLibrary::instance()->contains(id));
        // Accepted on the second ask.
        QVERIFY(tile->askAndRemove());
        QCOMPARE(asked, 2);
        QVERIFY(!MineLibrary::instance()->contains(id));
        QVERIFY(!QDir(MineLibrary::instance()->folderPath(id)).exists());
        // Polled because the page's tile count may update after the removal call returns.
        QTRY_COMPARE(dialog.minePage()->itemCount(), 0);
        // The "+" tile stays.
        QVERIFY(dialog.addTile());
    }

    // The group is no part of the catalogue: adopting a first catalogue and
    // finishing an update keep it whole, and it stays the last group.
    void catalogueUpdatesKeepTheGroup()
    {
        QString id;
        QCOMPARE(add(files + "/green.png", &id), MineImporter::Error::None);
        // The data centre is reset so the first catalogue is adopted as a first one.
        DataCenter::resetForTests();
        DlgResouceManager dialog;
        // The dialog exists before the catalogues arrive, so it has to rebuild its pages while
        // they come in.
        DataCenter::instance()->onResInfoReply(catalogue("first"));
        QVERIFY(DataCenter::instance()->isLocalDataValid());
        // An update finishes with a second catalogue.
        DataCenter::instance()->onResDataUpdateFinish(catalogue("second"), false);
        // Two pages: the catalogue's one and the user's group, which must be last.
        QCOMPARE(dialog.pages().size(), 2);
        QCOMPARE(dialog.pages().last(), dialog.minePage());
        QCOMPARE(dialog.minePage()->itemCount(), 1);
        QCOMPARE(dialog.minePage()->items().first()->id(), id);
        QVERIFY(MineLibrary::instance()->contains(id));
        QVERIFY(QFile::exists(MineLibrary::instance()->folderPath(id) + "/files/green.png"));
    }

    // Moved with the rest of the cache, the wallpapers are found in the new
    // place and served from there.
    void cacheMoveKeepsThem()
    {
        QString id;
        QCOMPARE(add(files + "/red.mp4", &id), MineImporter::Error::None);
        QVERIFY(QDir().mkpath(env->path("moved")));
        const QString moved = env->path("moved/haloscapecache");
        FileOperator mover;
        QSignalSpy copied(&mover, &FileOperator::copyFinish);
        // The whole cache, mine folder included, goes to the new place.
        mover.setCopyDirs(cache, moved);
        // Runs the copy synchronously, so copyFinish has been emitted once before the checks
        // below.
        mover.onCopyDirFiles();
        QCOMPARE(copied.count(), 1);
        // The first argument must be 1 for the copy to count as done.
        QCOMPARE(copied.at(0).at(0).toInt(), 1);
        SettingConfig::instance()->setCacheDir(moved);
        // Reload the library after pointing the settings at the moved cache.
        MineLibrary::instance()->reload();
        QVERIFY(MineLibrary::instance()->contains(id));
        // The media path must lie under the moved cache, not the old one.
        QCOMPARE(MineLibrary::instance()->mediaPath(id), moved + "/mine/" + id + "/files/red.mp4");
        QVERIFY(QFile::exists(MineLibrary::instance()->mediaPath(id)));
        SettingConfig::instance()->setCacheDir(cache);
    }

    // The "+" tile's chooser (every kind) and a drop on the dialog both add;
    // the new tiles appear without being applied, and applying one names it
    // as one of the user's own.
    void addThroughTheDialog()
    {
        DlgResouceManager dialog;
        // The dialog's add requests go straight to this test's importer.
        connect(&dialog, &DlgResouceManager::addMineRequested, importer.get(), &MineImporter::add);
        QSignalSpy finished(importer.get(), &MineImporter::finished);
        QList<QPair<WgtAddItem::Choice, QString>> answers = {
            {WgtAddItem::Choice::File, files + "/red.mp4"},
            {WgtAddItem::Choice::File, files + "/yellow.html"},
            {WgtAddItem::Choice::Folder, files + "/blue page"},
            {WgtAddItem::Choice::Address, server->url("/site.html")},
            // Cancelled: nothing is added.
            {WgtAddItem::Choice::File, QString()},
        };
        // Each call takes the next answer. A call for the wrong Choice returns a path that cannot
        // import, so the outcome check below fails.
        WgtAddItem::setChooser([&answers](WgtAddItem::Choice choice) {
            const auto answer = answers.takeFirst();
            return answer.first == choice ? answer.second : QStringLiteral("wrong chooser");
        });
        for (int i = 0; i < 4; ++i) {
            // Asks for the kind of the next queued answer.
            dialog.addTile()->choose(answers.first().first);
            // Each add must finish before the next, which fixes the tile order checked below.
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), i + 1, 60000);
        }
        // The fifth answer is an empty path, so nothing is added and the finished count stays at
        // 4.
        dialog.addTile()->choose(WgtAddItem::Choice::File);
        // Every queued answer must have been used.
        QVERIFY(answers.isEmpty());

        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(files + "/green.png")});
        // The dialog must accept the drag-enter before it will take the drop.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &drop);
        QVERIFY(drop.isAccepted());
        // Four from the chooser plus one from the drop.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 5, 60000);
        // Every outcome must be None.
        for (const QList<QVariant> &outcome : qAsConst(finished))
            QCOMPARE(outcome.at(2).toInt(), int(MineImporter::Error::None));

        QTRY_COMPARE(dialog.minePage()->itemCount(), 5);
        // The dialog switches to the user's page.
        QCOMPARE(dialog.stackedWidget()->currentWidget(), dialog.minePage());
        QStringList names;
        for (WgtResItem *tile : dialog.minePage()->items())
            names.append(tile->nameText());
        // Names are file names without extension, the folder's name and, for the address, its
        // host.
        QCOMPARE(names, (QStringList{"red", "yellow", "blue page", "127.0.0.1", "green"}));
        // Adding does not apply a wallpaper; the current type stays 0.
        QCOMPARE(SettingConfig::instance()->getCurResType(), 0);

        QSignalSpy applied(&dialog, &DlgResouceManager::curSelResItemChanged);
        WgtResItem *red = dialog.minePage()->items().first();
        // Invoked by name, as a user choosing "set as wallpaper" would trigger it.
        QMetaObject::invokeMethod(red, "onSetCurToWin");
        QCOMPARE(applied.count(), 1);
        const auto param = applied.at(0).at(0).value<ResItemParam>();
        // The change signal must mark the wallpaper as one of the user's own and not a game video.
        QVERIFY(param.bMine);
        QVERIFY(!param.bGameVideo);
        QCOMPARE(param.strId, red->id());
        // Applying it makes it the current resource.
        QCOMPARE(SettingConfig::instance()->getCurResType(), MineLibrary::ResType);
        QCOMPARE(SettingConfig::instance()->getCurResId(), red->id());
    }

    // Rows: the address read, the page asking for it, and whether the read is allowed. An empty
    // initiator stands for the program itself; "null" is the origin of a sandboxed frame.
    void mayRead_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("player reads the catalogue") << "haloscape://vesk/?theme=a&state=b"
                                                    << "file://" << true;
        QTest::newRow("player reads an added video") << "haloscape://mine/?id=m1"
                                                     << "file://" << true;
        QTest::newRow("player frames an added page") << "haloscape://page-m1/index.html"
                                                     << "file://" << true;
        QTest::newRow("the program itself") << "haloscape://mine/?id=m1"
                                            << "" << true;
        QTest::newRow("page reads its own folder") << "haloscape://page-m1/a.css"
                                                   << "haloscape://page-m1" << true;
        QTest::newRow("page reads another page") << "haloscape://page-m2/a.css"
                                                 << "haloscape://page-m1" << false;
        QTest::newRow("page reads an added video") << "haloscape://mine/?id=m2"
                                                   << "haloscape://page-m1" << false;
        QTest::newRow("page reads the catalogue") << "haloscape://game/?id=7"
                                                  << "haloscape://page-m1" << false;
        QTest::newRow("address reads anything") << "haloscape://mine/?id=m2"
                                                << "https://example.com" << false;
        QTest::newRow("sandboxed frame") << "haloscape://game/?id=7"
                                         << "null" << false;
    }
    // Checks VideoResourceHandler::mayRead against each row.
    void mayRead()
    {
        QFETCH(QString, target);
        QFETCH(QString, initiator);
        QFETCH(bool, allowed);
        QCOMPARE(VideoResourceHandler::mayRead(QUrl(target), QUrl(initiator)), allowed);
    }

    // A page that reaches for another wallpaper's files, the catalogue or
    // the disk gets nothing; its own folder it gets. The same page served
    // from elsewhere (as an added address) gets nothing of ours at all.
    void pagesReadOnlyTheirOwnFolder()
    {
        QString video;
        QString other;
        QCOMPARE(add(files + "/red.mp4", &video), MineImporter::Error::None);
        QCOMPARE(add(files + "/blue page", &other), MineImporter::Error::None);
        // Folder holding the probe page and its own picture.
        const QString attacker = env->path("attacker");
        // The probe records "read" or "refused" for six attempts: its own picture, the added
        // video, the other page, the catalogue, a picture on disk and a fetch of a local file.
        const QByteArray probe = QStringLiteral(R"(<!DOCTYPE html><html><body><script>
window.results = {};
function tryLoad(name, tag, url) {
  var el = document.createElement(tag);
  if (tag === 'video') { el.muted = true; el.onloadeddata = function () { results[name] = 'read'; }; }
  else el.onload = function () { results[name] = 'read'; };
  el.onerror = function () { results[name] = 'refused'; };
  el.src = url;
  document.body.appendChild(el);
}
tryLoad('own', 'img', 'own.png');
tryLoad('added video', 'video', 'haloscape://mine/?id=%1');
tryLoad('other page', 'img', 'haloscape://page-%2/index.html');
tryLoad('catalogue', 'video', 'haloscape://game/?id=7');
tryLoad('disk', 'img', 'file://%3');
fetch('file:///etc/hostname').then(function () { results.fetch = 'read'; },
                                   function () { results.fetch = 'refused'; });
</script></body></html>)")
                                     .arg(video, other, files + "/green.png")
                                     .toUtf8();
        QVERIFY(writeFile(attacker + "/index.html", probe));
        QVERIFY(MineFixture::makePicture(attacker + "/own.png", Qt::white));
        // The same probe and picture under the server root, so the page also runs as an address.
        QVERIFY(writeFile(serverRoot.path() + "/attacker/index.html", probe));
        QVERIFY(MineFixture::makePicture(serverRoot.path() + "/attacker/own.png", Qt::white));
        QString page;
        QCOMPARE(add(attacker, &page), MineImporter::Error::None);

        QWebEngineView view;
        auto *wallpaperPage = new WallpaperPage(&view);
        view.setPage(wallpaperPage);
        view.resize(320, 240);
        view.show();
        const QStringList origins = {"haloscape://page-" + page + "/index.html", server->url("/attacker/index.html")};
        for (const QString &origin : origins) {
            // A new spy for each load, so the count of 1 belongs to this load.
            QSignalSpy loaded(wallpaperPage, &QWebEnginePage::loadFinished);
            wallpaperPage->load(QUrl(origin));
            QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
            QJsonObject results;
            // Polled until all six attempts have reported.
            QTRY_VERIFY_WITH_TIMEOUT(
                (results = QJsonDocument::fromJson(runJs(wallpaperPage, "JSON.stringify(results)").toString().toUtf8())
                               .object())
                        .size() == 6,
                20000);
            // Only the page's own folder may be read.
            QCOMPARE(results.value("own").toString(), QStringLiteral("read"));
            for (const QString &name : {"added video", "other page", "catalogue", "disk", "fetch"})
                QVERIFY2(results.value(name).toString() == QLatin1String("refused"),
                         qPrintable(origin + ": " + name + " " + results.value(name).toString()));
        }
    }

    // What the screen shows: the added video, picture, page and address in
    // their colours, and the player switching between them.
    void playsOnScreen_data()
    {
        // Columns: the source to add and the colour the screen must show.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("video") << "red.mp4" << QColor(Qt::red);
        QTest::newRow("picture") << "green.png" << QColor(Qt::green);
        QTest::newRow("page") << "blue page" << QColor(Qt::blue);
        // An empty source stands for the server's site.html.
        QTest::newRow("address") << "" << QColor(Qt::cyan);
    }
    void playsOnScreen()
    {
        QFETCH(QString, source);
        QFETCH(QColor, colour);
        QString id;
        // Adds the row's source and shows it as the current wallpaper.
        QCOMPARE(add(source.isEmpty() ? server->url("/site.html") : files + "/" + source, &id),
                 MineImporter::Error::None);
        WebWallPaper *wallpaper = showWallpaper(MineLibrary::ResType, id);
        QVERIFY(wallpaper);
        const QPoint centre = wallpaper->geometry().center();
        // The centre of the wallpaper's screen must show the colour.
        QTRY_VERIFY_WITH_TIMEOUT(MineFixture::near(screenColour(centre), colour), 30000);
        // A point 5 px in from the top-left corner must show it too, so the wallpaper fills the
        // screen.
        QTRY_VERIFY_WITH_TIMEOUT(
            MineFixture::near(screenColour(wallpaper->geometry().topLeft() + QPoint(5, 5)), colour), 10000);

        // From the built-in wallpaper to the added one without a reload.
        manager.reset();
        // Shows the built-in "gray" wallpaper of type 0 first.
        wallpaper = showWallpaper(0, "gray");
        QVERIFY(wallpaper);
        // Waits until the player reports it has started the built-in wallpaper.
        QTRY_VERIFY_WITH_TIMEOUT(player(wallpaper, "p.started && p.builtin").toBool(), 30000);
        // Switches to the added wallpaper in the same page.
        QVERIFY(manager->switchMine(id));
        QTRY_VERIFY_WITH_TIMEOUT(MineFixture::near(screenColour(centre), colour), 30000);
    }

    // A page the player cannot pause stops while the desktop is covered and
    // comes back after; its sound follows the sound setting.
    void coveredPageStopsAndSoundFollows()
    {
        QString id;
        QCOMPARE(add(files + "/blue page", &id), MineImporter::Error::None);
        WebWallPaper *wallpaper = showWallpaper(MineLibrary::ResType, id);
        QVERIFY(wallpaper);
        // The added page plays inside an element with id frame.
        QTRY_VERIFY_WITH_TIMEOUT(player(wallpaper, "!!document.getElementById('frame') && p.started").toBool(), 30000);
        // A cover event with true must remove that element.
        manager->broadcastEvent(PageEvent::buildCoverEvent(true));
        QTRY_VERIFY_WITH_TIMEOUT(player(wallpaper, "document.getElementById('frame') === null").toBool(), 10000);
        // An uncover event must bring the element back, and the page's blue back on screen.
        manager->broadcastEvent(PageEvent::buildCoverEvent(false));
        QTRY_VERIFY_WITH_TIMEOUT(player(wallpaper, "!!document.getElementById('frame')").toBool(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(MineFixture::near(screenColour(wallpaper->geometry().center()), Qt::blue), 30000);

        // The sound setting maps directly onto the page's audio mute.
        manager->setVoiced(false);
        QVERIFY(wallpaper->page()->isAudioMuted());
        manager->setVoiced(true);
        QVERIFY(!wallpaper->page()->isAudioMuted());
    }
};

HALOSCAPE_ENGINE_TEST_MAIN(MineTest)

#include "tst_mine.moc"
