/*
 * Tests DlgSetting's general options and cache-folder choice, and DlgResourceMigration moving the
 * cache. init points HOME, XDG_CONFIG_HOME and QSettings' user scope at a temporary home, sets the
 * language to zh-cn, builds an old cache of five files and installs a free-space provider that
 * reports plenty; cleanup clears every provider and restores the environment. Questions never
 * block: Answers installs a DlgYesNo provider that returns queued answers and records the shown
 * texts, and folder picks come from setDirectoryProvider. cacheDirOnDisk reads the settings file
 * directly, which tells what was written apart from what is only held in memory.
 */
#include "tst_settingdialogs.h"

#include "config/registrytool.h"
#include "config/settingconfig.h"
#include "dialogshot.h"
#include "file/fileoperator.h"
#include "testenv.h"
#include "ui/dlgresourcemigration.h"
#include "ui/dlgsetting.h"
#include "ui/dlgyesno.h"
#include "ui/language.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace {

int filesUnder(const QString &path)
{
    int count = 0;
    // Only regular files are counted, through every subfolder; a missing path yields 0.
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// Answers every DlgYesNo asked through ask() or showMessage with the next
// answer of the list and records what it said.
struct Answers
{
    // Consumed from the front; once it is empty every further question gets 0, which these tests
    // use as the declining answer.
    QList<int> answers;
    QStringList texts;
    QStringList okTexts;
    void install()
    {
        // The lambda captures this, so the Answers object must outlive every question asked;
        // installing another Answers replaces this provider.
        DlgYesNo::setAnswerProvider([this](DlgYesNo &dialog) {
            texts.append(dialog.text());
            okTexts.append(dialog.okButton()->text());
            return answers.isEmpty() ? 0 : answers.takeFirst();
        });
    }
};

// 2^40 bytes, far above the test cache's size, so space checks pass unless a test installs its own
// provider.
constexpr quint64 kPlenty = quint64(1) << 40;

} // namespace

SettingDialogsTest::SettingDialogsTest() = default;
SettingDialogsTest::~SettingDialogsTest() = default;

void SettingDialogsTest::init()
{
    m_env = std::make_unique<TestEnv>();
    // The autostart entry and the device identifier go to a home of the test.
    m_home = std::make_unique<QTemporaryDir>();
    // Kept so cleanup can restore them; an unset XDG_CONFIG_HOME reads as empty and is unset again
    // rather than set to an empty value.
    m_previousHome = qgetenv("HOME");
    m_previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", m_home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toLocal8Bit());
    // Native-format settings of user scope are written under the temporary home instead of the
    // real one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home->path() + QStringLiteral("/.config"));
    SettingConfig::instance()->setValue(Settings::CurLanguage, QStringLiteral("zh-cn"));
    SettingConfig::instance()->setCacheDir(makeCache(m_env->path(QStringLiteral("old"))));
    // The provider ignores the path and always reports kPlenty.
    DlgSetting::setFreeSpaceProvider([](const QString &) { return kPlenty; });
}

void SettingDialogsTest::cleanup()
{
    // Providers capture test locals by reference, so they are cleared before those locals are
    // gone.
    DlgYesNo::setAnswerProvider({});
    DlgSetting::setDirectoryProvider({});
    DlgSetting::setFreeSpaceProvider({});
    Language::instance()->setLanguage(QStringLiteral("zh-cn"));
    qputenv("HOME", m_previousHome);
    if (m_previousConfigHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
    m_home.reset();
    m_env.reset();
}

QString SettingDialogsTest::makeCache(const QString &root)
{
    const QString cache = root + QStringLiteral("/haloscapecache");
    // Files at depths from zero to three, so a migration has to recreate nested folders.
    for (const QString &file :
         {QStringLiteral("model.dd"), QStringLiteral("vesk/tide/calm.mp4"), QStringLiteral("vesk/tide/swell.mp4"),
          QStringLiteral("game/7.mp4"), QStringLiteral("player/dist/index.html")}) {
        const QString path = cache + QLatin1Char('/') + file;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        // Each file holds its own relative path repeated 1000 times; a file that fails to open is
        // skipped.
        if (out.open(QIODevice::WriteOnly))
            out.write(file.toUtf8().repeated(1000));
    }
    return cache;
}

QString SettingDialogsTest::cacheDirOnDisk() const
{
    // A fresh QSettings in ini format reads what is on disk under SETTING/cache_dir, not
    // SettingConfig's value in memory.
    QSettings file(SettingConfig::instance()->fileName(), QSettings::IniFormat);
    return file.value(QStringLiteral("SETTING/cache_dir")).toString();
}

void SettingDialogsTest::changeList_data()
{
    QTest::addColumn<bool>("autoRun");
    QTest::addColumn<QString>("language");
    // Change codes in emission order: 0 for starting with the system and 1 for the language.
    QTest::addColumn<QVector<int>>("changes");
    QTest::newRow("nothing changed") << false << "zh-cn" << QVector<int>{};
    QTest::newRow("start with the system") << true << "zh-cn" << QVector<int>{0};
    QTest::newRow("language") << false << "en-us" << QVector<int>{1};
    QTest::newRow("both, in order") << true << "fr-fr" << QVector<int>{0, 1};
}

void SettingDialogsTest::changeList()
{
    QFETCH(bool, autoRun);
    QFETCH(QString, language);
    QFETCH(QVector<int>, changes);

    DlgSetting dialog;
    dialog.show();
    // The fresh home has no autostart entry.
    QVERIFY(!dialog.autoRunButton()->isChecked());
    QCOMPARE(dialog.languageList()->currentData().toString(), QStringLiteral("zh-cn"));
    QCOMPARE(dialog.directoryEdit()->text(), SettingConfig::instance()->getCacheDir());

    if (autoRun)
        QTest::mouseClick(dialog.autoRunButton(), Qt::LeftButton, {}, QPoint(8, dialog.autoRunButton()->height() / 2));
    QCOMPARE(dialog.autoRunButton()->isChecked(), autoRun);
    // Each row's language must be in the list: findData gives -1 otherwise and the selection would
    // be cleared.
    dialog.languageList()->setCurrentIndex(dialog.languageList()->findData(language));

    QSignalSpy spy(&dialog, &DlgSetting::settingChange);
    QTest::mouseClick(dialog.button("btnOk"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QVector<int>>(), changes);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    // What the list reports is already stored.
    QCOMPARE(RegistryTool::isAutoRun(), autoRun);
    QCOMPARE(SettingConfig::instance()->value(Settings::CurLanguage), language);

    // Confirming again without a change reports an empty list.
    dialog.show();
    QTest::mouseClick(dialog.button("btnOk"), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<QVector<int>>(), QVector<int>{});
}

// Runs without the two-screen fixture, so only one screen is seen.
void SettingDialogsTest::oneScreenHidesTheScreenSection()
{
    DlgSetting dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.screenSection()->isVisible());
    // Even a choice left over from a second screen that has gone is no change.
    dialog.singleScreenButton()->setChecked(true);
    QSignalSpy spy(&dialog, &DlgSetting::settingChange);
    // The slot is called directly instead of clicking the button.
    dialog.onBtnOk();
    QCOMPARE(spy.at(0).at(0).value<QVector<int>>(), QVector<int>{});
    // 0 is the value of the fresh configuration and stays.
    QCOMPARE(SettingConfig::instance()->value(Settings::ShowScreensType), 0);
}

void SettingDialogsTest::everyShowReloads()
{
    DlgSetting dialog;
    dialog.show();
    dialog.languageList()->setCurrentIndex(dialog.languageList()->findData(QStringLiteral("ru-ru")));
    // Set without a click; cancelling discards it.
    dialog.autoRunButton()->setChecked(true);
    QTest::mouseClick(dialog.button("btnCancel"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Written elsewhere while the dialog was hidden.
    SettingConfig::instance()->setValue(Settings::CurLanguage, QStringLiteral("ja-jp"));
    dialog.show();
    QCOMPARE(dialog.languageList()->currentData().toString(), QStringLiteral("ja-jp"));
    QVERIFY(!dialog.autoRunButton()->isChecked());
    QCOMPARE(SettingConfig::instance()->value(Settings::CurLanguage), QStringLiteral("ja-jp"));
}

void SettingDialogsTest::checkUpdateThroughCode()
{
    DlgSetting dialog;
    dialog.show();
    // The button is hidden, so the slot is called directly.
    QVERIFY(!dialog.button("btnCheckUpdate")->isVisible());
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, false);
    QSignalSpy spy(&dialog, &DlgSetting::checkUpdate);
    dialog.onBtnCheckUpdate();
    QCOMPARE(spy.count(), 1);
    QVERIFY(SettingConfig::instance()->value(Settings::IsUserUpdate));
}

void SettingDialogsTest::feedbackAddress()
{
    SettingConfig::instance()->setValue(Settings::FeedbackUrl, QStringLiteral("https://example.org/fb?old=1"));
    Language::instance()->setLanguage(QStringLiteral("en-us"));
    // The configured query is dropped and exactly four items are built, in the order checked
    // below.
    const QUrl url = DlgSetting::feedbackUrl();
    QCOMPARE(url.adjusted(QUrl::RemoveQuery).toString(), QStringLiteral("https://example.org/fb"));
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0), qMakePair(QStringLiteral("appid"), SettingConfig::instance()->value(Settings::AppId)));
    QCOMPARE(items.at(1).first, QStringLiteral("operating_system"));
    // Product type and version joined by one space.
    QCOMPARE(items.at(1).second, QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion());
    QCOMPARE(items.at(2), qMakePair(QStringLiteral("device_model"), RegistryTool::deviceUuid()));
    QCOMPARE(items.at(3), qMakePair(QStringLiteral("lang"), QStringLiteral("en-us")));
}

void SettingDialogsTest::folderSuffixRule_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("emitted");
    QTest::newRow("plain folder") << "new/wall"
                                  << "new/wall/haloscapecache";
    QTest::newRow("already the cache name") << "new/haloscapecache"
                                            << "new/haloscapecache";
    QTest::newRow("name only ends like it") << "new/myhaloscapecache"
                                            << "new/myhaloscapecache/haloscapecache";
}

void SettingDialogsTest::folderSuffixRule()
{
    QFETCH(QString, chosen);
    QFETCH(QString, emitted);
    const QString answer = m_env->path(chosen);
    QVERIFY(QDir().mkpath(answer));
    QString askedStart;
    // The provider gets the parent, a caption and the folder where the choice starts; the start is
    // recorded.
    DlgSetting::setDirectoryProvider([&](QWidget *, const QString &, const QString &start) {
        askedStart = start;
        return answer;
    });
    // 1 confirms the question about moving the cache.
    Answers answers{{1}, {}, {}};
    answers.install();

    DlgSetting dialog;
    dialog.show();
    QSignalSpy spy(&dialog, &DlgSetting::resourceDirChange);
    QTest::mouseClick(dialog.button("btnChangeDir"), Qt::LeftButton);
    QCOMPARE(askedStart, SettingConfig::instance()->getCacheDir());
    QCOMPARE(answers.texts,
             QStringList{QString::fromUtf8("更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。")});
    QCOMPARE(answers.okTexts, QStringList{QString::fromUtf8("确认更改")});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), m_env->path(emitted));
    // The dialog closes once the new folder is reported.
    QVERIFY(!dialog.isVisible());
    // Only reported: the main window moves the cache.
    QCOMPARE(cacheDirOnDisk(), m_env->path(QStringLiteral("old/haloscapecache")));

    // Declining the confirmation changes nothing.
    answers.answers = {0};
    dialog.show();
    QTest::mouseClick(dialog.button("btnChangeDir"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(dialog.isVisible());
}

void SettingDialogsTest::invalidFolderRefused_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("the cache itself") << "old/haloscapecache";
    QTest::newRow("inside the cache") << "old/haloscapecache/vesk";
    // Doubled slashes must be collapsed before the path is compared with the cache.
    QTest::newRow("doubled slashes inside") << "old//haloscapecache//game";
    // Becomes the cache once the cache folder name is appended.
    QTest::newRow("folder holding the cache") << "old";
    QTest::newRow("folder holding it, trailing slash") << "old/";
}

void SettingDialogsTest::invalidFolderRefused()
{
    QFETCH(QString, chosen);
    const QString invalid = m_env->configDir() + QLatin1Char('/') + chosen;
    const QString valid = m_env->path(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(valid));
    QStringList starts;
    // The first pick is refused and the second is accepted.
    QStringList replies{invalid, valid};
    DlgSetting::setDirectoryProvider([&](QWidget *, const QString &, const QString &start) {
        starts.append(start);
        return replies.isEmpty() ? QString() : replies.takeFirst();
    });
    const QString refusal = QString::fromUtf8("路径无效，要不要换一个呢");

    DlgSetting dialog;
    // Giving up at the message ends the choice.
    Answers giveUp{{0}, {}, {}};
    giveUp.install();
    QString path;
    QVERIFY(!dialog.chooseDirectory(path));
    QCOMPARE(giveUp.texts, QStringList{refusal});

    // Asking again starts at the refused folder and takes the next one.
    replies = QStringList{invalid, valid};
    starts.clear();
    Answers again{{1}, {}, {}};
    again.install();
    QVERIFY(dialog.chooseDirectory(path));
    QCOMPARE(path, valid);
    QCOMPARE(again.texts, QStringList{refusal});
    // The first pick starts at the cache folder and the next one at the folder just refused.
    QCOMPARE(starts, (QStringList{SettingConfig::instance()->getCacheDir(), invalid}));
}

void SettingDialogsTest::notEnoughSpaceAsksAgain()
{
    const QString first = m_env->path(QStringLiteral("small"));
    const QString second = m_env->path(QStringLiteral("large"));
    QDir().mkpath(first);
    QDir().mkpath(second);
    QStringList replies{first, second};
    DlgSetting::setDirectoryProvider([&](QWidget *, const QString &, const QString &) {
        return replies.isEmpty() ? QString() : replies.takeFirst();
    });
    // Exactly the size of the cache is not enough; one byte more is.
    const quint64 needed = quint64(FileOperator::dirSize(SettingConfig::instance()->getCacheDir()));
    QVERIFY(needed > 0);
    DlgSetting::setFreeSpaceProvider([&](const QString &path) { return path == first ? needed : needed + 1; });

    DlgSetting dialog;
    Answers answers{{1}, {}, {}};
    answers.install();
    QString path;
    QVERIFY(dialog.chooseDirectory(path));
    QCOMPARE(path, second);
    // The shortage message comes once, and answering 1 asks for another folder.
    QCOMPARE(answers.texts, QStringList{QString::fromUtf8("安装空间不足，请腾出磁盘空间或更改文件储存目录。")});
    QCOMPARE(answers.okTexts, QStringList{QString::fromUtf8("更改目录")});

    replies = QStringList{first, second};
    Answers decline{{0}, {}, {}};
    decline.install();
    // Declining ends the choice before the second folder is taken, so it stays in replies.
    QVERIFY(!dialog.chooseDirectory(path));
    QCOMPARE(replies, QStringList{second});
}

void SettingDialogsTest::migrationSucceeds()
{
    const QString source = SettingConfig::instance()->getCacheDir();
    const QString target = m_env->path(QStringLiteral("new/haloscapecache"));
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("new"))));
    const int files = filesUnder(source);

    DlgResourceMigration dialog;
    // Paths are set before start, and exec runs the dialog until the move ends.
    dialog.setPaths(source, target);
    // What config.ini holds when the worker deletes its first old file.
    QString storedAtFirstDelete;
    // A direct connection runs the lambda in the emitting thread at the moment of emission, so the
    // file is read as it stands at that delete.
    connect(
        dialog.worker(), &FileOperator::delProgress, dialog.worker(),
        [&](int finished, int) {
            // finished counts deleted files, so 1 is the first.
            if (finished == 1)
                storedAtFirstDelete = cacheDirOnDisk();
        },
        Qt::DirectConnection);
    QSignalSpy copied(dialog.worker(), &FileOperator::copyProgress);
    QVERIFY(dialog.start());
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    // Reported at a pace a bar can follow, the last report with every file.
    QVERIFY(copied.count() >= 1 && copied.count() <= files);
    QCOMPARE(copied.last().at(0).toInt(), files);
    QCOMPARE(copied.last().at(1).toInt(), files);
    // The target is stored before any source file is deleted.
    QCOMPARE(storedAtFirstDelete, target);
    QCOMPARE(cacheDirOnDisk(), target);
    QCOMPARE(filesUnder(target), files);
    // The source folder itself is removed, not only its files.
    QVERIFY(!QFileInfo::exists(source));
    QCOMPARE(dialog.tipLabel()->text(), QString::fromUtf8("删除源目录文件，当前进度为"));
    QCOMPARE(dialog.fileNumLabel()->text(), QStringLiteral("%1/%1").arg(files));
    QCOMPARE(dialog.progressBar()->value(), 100);
}

void SettingDialogsTest::migrationCopyFails()
{
    const QString source = SettingConfig::instance()->getCacheDir();
    // Only the last folder is created: a missing parent fails the copy.
    const QString target = m_env->path(QStringLiteral("missing/parent/haloscapecache"));
    const int files = filesUnder(source);

    DlgResourceMigration dialog;
    dialog.setPaths(source, target);
    QVERIFY(dialog.start());
    // A failed copy ends as Rejected and leaves the stored folder and the source files as they
    // were.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(cacheDirOnDisk(), source);
    QCOMPARE(SettingConfig::instance()->getCacheDir(), source);
    QCOMPARE(filesUnder(source), files);
}

void SettingDialogsTest::migrationCancelled()
{
    const QString source = SettingConfig::instance()->getCacheDir();
    const QString target = m_env->path(QStringLiteral("new/haloscapecache"));
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("new"))));
    const int files = filesUnder(source);

    {
        DlgResourceMigration dialog;
        dialog.setPaths(source, target);
        // Held before the first file, so the cancel meets the copy half-way.
        dialog.pause();
        Answers answers{{1}, {}, {}};
        answers.install();
        QVERIFY(dialog.start());
        // Queued so the click happens inside the exec loop below.
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // Exactly one question; answering 1 confirms the cancel.
        QCOMPARE(answers.texts, QStringList{QString::fromUtf8("是否取消更改目录")});
        QCOMPARE(cacheDirOnDisk(), source);
    }
    // Closing ended the worker before it copied anything more, and nothing
    // was stored or deleted.
    QCOMPARE(filesUnder(target), 0);
    QCOMPARE(cacheDirOnDisk(), source);
    QCOMPARE(filesUnder(source), files);
}

void SettingDialogsTest::migrationCancelDeclined()
{
    const QString source = SettingConfig::instance()->getCacheDir();
    const QString target = m_env->path(QStringLiteral("new/haloscapecache"));
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("new"))));

    DlgResourceMigration dialog;
    dialog.setPaths(source, target);
    // 0 declines the cancel, and the move goes on.
    Answers answers{{0}, {}, {}};
    answers.install();
    QVERIFY(dialog.start());
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton); });
    // Going on after the question finishes the move.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(answers.texts.size(), 1);
    // Declining does not leave the migration paused.
    QVERIFY(!dialog.isPaused());
    QCOMPARE(cacheDirOnDisk(), target);
}

// Saves pictures of the settings and migration dialogs when
// HALOSCAPE_UI_SHOTS names a folder (tests/ui/screenshots.sh).
void SettingDialogsTest::screenshots()
{
    const QString folder = qEnvironmentVariable("HALOSCAPE_UI_SHOTS");
    if (folder.isEmpty())
        QSKIP("set HALOSCAPE_UI_SHOTS to a folder to save pictures of the dialogs");
    QVERIFY(QDir().mkpath(folder));
    const auto save = [&folder](QWidget *widget, const QString &name) {
        QVERIFY(saveDialogShot(widget, folder, name));
    };
    // Autostart is on, so the option shows as checked in the pictures.
    RegistryTool::setAutoRun(true);
    for (const QString &code : {QStringLiteral("zh-cn"), QStringLiteral("en-us"), QStringLiteral("de-de"),
                                QStringLiteral("ru-ru"), QStringLiteral("th-th")}) {
        Language::instance()->setLanguage(code);
        {
            DlgSetting dialog;
            save(&dialog, QStringLiteral("dlgsetting_onescreen_%1").arg(code));
        }
        {
            DlgResourceMigration dialog;
            // Fills the copy display with 37 of 120 files without running a worker.
            dialog.onCopyprogress(37, 120);
            save(&dialog, QStringLiteral("dlgresourcemigration_%1").arg(code));
        }
    }
}
