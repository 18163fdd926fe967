/*
 * Runs the main window's cache-folder move end to end and checks which folder the wallpaper plays
 * from afterwards. init puts a prepared cache under "old", stores it as the cache folder, selects
 * the "still" theme and waits until the only web wallpaper plays it from there. Each test then
 * calls onMigrationResource and checks the stored setting, file counts under both folders, and the
 * folder the page plays from. Static hooks on MainWindow and DlgYesNo let a test act on the
 * migration dialog and answer its question. cleanup clears those hooks before the window goes,
 * because their lambdas capture the test's locals by reference.
 */
#include "enginetest.h"
#include "testenv.h"
#include "webfixture.h"

#include "app/mainwindow.h"
#include "app/systemtray.h"
#include "config/settingconfig.h"
#include "file/fileoperator.h"
#include "ui/dlgresourcemigration.h"
#include "ui/dlgsetting.h"
#include "ui/dlgyesno.h"
#include "update/datacenter.h"
#include "wallpaper/wallpapermanager.h"
#include "wallpaper/webwallpaper.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// The cache moving from the settings dialog through the main window, with
// the real worker and the real player page: after a move the wallpaper
// plays from the new place; a failed or cancelled move keeps the old one.
class TestMainWindowMigration final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingsEntryOpensTheDialog();
    void migrationSucceeds();
    void migrationCopyFails();
    void migrationCancelled();

private:
    // Opens its own QSettings on SettingConfig's file, so the check does not depend on
    // SettingConfig's own getters.
    QString cacheDirOnDisk() const
    {
        QSettings file(SettingConfig::instance()->fileName(), QSettings::IniFormat);
        return file.value(QStringLiteral("SETTING/cache_dir")).toString();
    }
    // Counts regular files recursively. A folder that does not exist gives 0, which
    // migrationCancelled relies on for the target.
    static int filesUnder(const QString &path)
    {
        int count = 0;
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }
    WebWallPaper *wallpaper() const
    {
        // Takes the wallpaper under key 0. It is null if that key is missing or the wallpaper is
        // not a WebWallPaper.
        return qobject_cast<WebWallPaper *>(m_window->wallpaperManager()->wallpapers().value(0));
    }
    // True once the only wallpaper plays the theme from a page under cache.
    bool playsFrom(const QString &cache) const
    {
        WebWallPaper *page = wallpaper();
        if (!page || !page->view() || !page->isVisible())
            return false;
        // The trailing '/' stops a sibling folder whose name merely starts with the same text from
        // counting as a match.
        if (!page->view()->url().toLocalFile().startsWith(cache + QLatin1Char('/')))
            return false;
        // "theme=still" ties back to setCurRes(0, "still") in init. Passing 0.3 s unpaused means
        // frames really advanced.
        return WebFixture::playerValue(page, QStringLiteral("!video.paused && video.currentTime > 0.3 && "
                                                            "video.getAttribute('src').indexOf('theme=still') >= 0"))
            .toBool();
    }

    // Torn down last in cleanup, after the window and DataCenter that still use its files.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<MainWindow> m_window;
    QString m_oldCache;
};

void TestMainWindowMigration::init()
{
    m_env = std::make_unique<TestEnv>();
    DataCenter::resetForTests();
    m_oldCache = m_env->path(QStringLiteral("old/haloscapecache"));
    QString error;
    QVERIFY2(WebFixture::prepareCache(m_oldCache, &error), qPrintable(error));
    SettingConfig::instance()->setCacheDir(m_oldCache);
    // Picks the theme that playsFrom looks for in the video's src.
    SettingConfig::instance()->setCurRes(0, QStringLiteral("still"));
    // No service answers (nothing listens on port 1); the wallpaper in the
    // cache needs none and starts at once.
    for (const auto *key : {&Settings::ReleaseUrl, &Settings::ResourceUrl, &Settings::LogUrl})
        SettingConfig::instance()->setValue(*key, QStringLiteral("http://127.0.0.1:1/none"));
    m_window = std::make_unique<MainWindow>();
    // Every test starts only once the old cache is really playing, so later checks compare against
    // a known good start.
    QTRY_VERIFY_WITH_TIMEOUT(playsFrom(m_oldCache), 60000);
}

void TestMainWindowMigration::cleanup()
{
    // Order matters: hooks first, then the window, then DataCenter, and the environment holding
    // the files last.
    MainWindow::setMigrationObserver({});
    DlgYesNo::setAnswerProvider({});
    m_window.reset();
    DataCenter::resetForTests();
    m_env.reset();
}

void TestMainWindowMigration::settingsEntryOpensTheDialog()
{
    DlgSetting *dialog = m_window->settingDialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    // The fourth tray menu action is expected to be the settings entry, whose label means
    // "Settings".
    QAction *entry = m_window->systemTray()->contextMenu()->actions().at(3);
    QCOMPARE(entry->text(), QString::fromUtf8("设置"));
    entry->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->isModal());
    // The dialog shows the current cache folder.
    QCOMPARE(dialog->directoryEdit()->text(), m_oldCache);
    dialog->hide();
}

void TestMainWindowMigration::migrationSucceeds()
{
    const QString target = m_env->path(QStringLiteral("new/haloscapecache"));
    // Only the parent is created, so the move itself must create the "haloscapecache" folder.
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("new"))));
    const int files = filesUnder(m_oldCache);
    m_window->settingDialog()->show();

    QString storedWhenDeleting;
    MainWindow::setMigrationObserver([&](DlgResourceMigration &dialog) {
        // DirectConnection runs the read inside the emit itself. The setting is therefore sampled
        // just as the first old file is reported deleted, not after the move ends.
        connect(
            dialog.worker(), &FileOperator::delProgress, dialog.worker(),
            [&](int finished, int) {
                if (finished == 1)
                    storedWhenDeleting = cacheDirOnDisk();
            },
            Qt::DirectConnection);
    });
    // The checks that follow assume this call returns only once the move is over.
    m_window->onMigrationResource(target);

    QVERIFY(!m_window->settingDialog()->isVisible());
    // The new folder was already stored before anything old was deleted.
    QCOMPARE(storedWhenDeleting, target);
    QCOMPARE(cacheDirOnDisk(), target);
    QCOMPARE(filesUnder(target), files);
    // A successful move removes the old folder entirely.
    QVERIFY(!QFileInfo::exists(m_oldCache));
    // The page and its videos now come from the new place.
    QTRY_VERIFY_WITH_TIMEOUT(playsFrom(target), 60000);
}

void TestMainWindowMigration::migrationCopyFails()
{
    // Neither "missing" nor "parent" exists, which makes the copy fail.
    const QString target = m_env->path(QStringLiteral("missing/parent/haloscapecache"));
    const int files = filesUnder(m_oldCache);
    m_window->onMigrationResource(target);
    QCOMPARE(cacheDirOnDisk(), m_oldCache);
    // A failed copy leaves the setting, the old files and the playback as they were.
    QCOMPARE(filesUnder(m_oldCache), files);
    QVERIFY(!QFileInfo::exists(target));
    QTRY_VERIFY_WITH_TIMEOUT(playsFrom(m_oldCache), 60000);
}

void TestMainWindowMigration::migrationCancelled()
{
    const QString target = m_env->path(QStringLiteral("new/haloscapecache"));
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("new"))));
    const int files = filesUnder(m_oldCache);
    QStringList asked;
    // Stands in for the yes/no dialog. It records the question and accepts it, confirming the
    // cancel.
    DlgYesNo::setAnswerProvider([&](DlgYesNo &dialog) {
        asked.append(dialog.text());
        return int(QDialog::Accepted);
    });
    MainWindow::setMigrationObserver([&](DlgResourceMigration &dialog) {
        // Held before the first file; the user cancels while it waits.
        dialog.pause();
        // A zero timer defers the click until the dialog's event loop runs, rather than clicking
        // inside the observer.
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton); });
    });
    m_window->onMigrationResource(target);

    // Exactly one question is asked, and it asks whether to cancel changing the folder.
    QCOMPARE(asked, QStringList{QString::fromUtf8("是否取消更改目录")});
    QCOMPARE(cacheDirOnDisk(), m_oldCache);
    QCOMPARE(filesUnder(m_oldCache), files);
    // Cancelled before the first file, so nothing may remain under the target.
    QCOMPARE(filesUnder(target), 0);
    QTRY_VERIFY_WITH_TIMEOUT(playsFrom(m_oldCache), 60000);
}

HALOSCAPE_ENGINE_TEST_MAIN(TestMainWindowMigration)
#include "tst_mainwindowmigration.moc"
