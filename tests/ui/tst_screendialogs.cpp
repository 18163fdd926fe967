/*
 * Checks the screen section of the settings dialog, the screen-choice dialog and the first start
 * of MainWindow on a server with two screens side by side. init gives each test a fresh TestEnv, a
 * cache folder inside it, service addresses that no one answers and a reset DataCenter; cleanup
 * restores the language and drops the environment. whenScreenDialogShown polls from timers for the
 * modal DlgScreenChoose, so a test can answer a dialog that a constructor opens while the test
 * body waits. Results are read back from SettingConfig's ShowScreensType and ShowScreenIndex; in
 * these tests 1 goes with a single screen and 2 with every screen.
 */
#include "dialogshot.h"
#include "enginetest.h"
#include "testenv.h"
#include "xscreens.h"

#include "app/mainwindow.h"
#include "config/settingconfig.h"
#include "ui/dlgscreenchoose.h"
#include "ui/dlgsetting.h"
#include "ui/language.h"
#include "update/applicationinfo.h"
#include "update/datacenter.h"
#include "wallpaper/wallpaper.h"
#include "wallpaper/wallpapermanager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Waits for the modal screen dialog, then lets the action use it the way a
// user would. What was on the screen when it appeared goes to wallpapers.
void whenScreenDialogShown(const std::function<void(DlgScreenChoose *)> &action, int *wallpapers = nullptr)
{
    // The function sits in a shared_ptr so the lambda can reschedule itself through a pointer it
    // captures; a lambda cannot capture a finished copy of itself.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, poll, wallpapers] {
        // activeModalWidget is only the dialog while the dialog runs modally; qobject_cast yields
        // null for any other modal widget, and polling goes on.
        auto *dialog = qobject_cast<DlgScreenChoose *>(QApplication::activeModalWidget());
        // A timeout of 0 only checks exposure now instead of waiting, so an unexposed dialog is
        // retried later and the event loop is never blocked here.
        if (dialog && dialog->isVisible() && QTest::qWaitForWindowExposed(dialog, 0)) {
            // The count is taken at the moment the dialog is ready; the first-start test expects
            // 0, showing that the question comes before any wallpaper.
            if (wallpapers) {
                *wallpapers = 0;
                for (QWidget *widget : QApplication::topLevelWidgets())
                    *wallpapers += qobject_cast<WallPaper *>(widget) && widget->isVisible() ? 1 : 0;
            }
            // The action runs inside a timer callback within the dialog's modal loop, so a click
            // that closes the dialog lets its exec return to the code that opened it.
            action(dialog);
            *poll = nullptr;
            return;
        }
        // Retried every 20 ms with no limit of its own; the caller's own timed wait bounds how
        // long a missing dialog is awaited.
        QTimer::singleShot(20, *poll);
    };
    // A zero delay defers the first check until the event loop runs, which is after the caller has
    // gone on to create the window that opens the dialog.
    QTimer::singleShot(0, *poll);
}

void click(QWidget *widget)
{
    // The press lands 10 px from the left edge at half height rather than at the centre that QTest
    // uses by default.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(10, widget->height() / 2));
}

} // namespace

// The screen section of the settings dialog, the screen dialog and the first
// wallpaper start on two real screens side by side.
class TestScreenDialogs final : public QObject
{
    Q_OBJECT

private slots:
    // Fails the whole run when the two-screen server is absent and places the second screen right
    // of the primary once, before every test.
    void initTestCase();
    void init();
    void cleanup();

    void settingsScreenSwitch();
    void screenDialogStoresTheShownChoice_data();
    void screenDialogStoresTheShownChoice();
    void firstStartAsksOnceBeforeTheWallpaper_data();
    void firstStartAsksOnceBeforeTheWallpaper();
    void screenshots();

private:
    // Recreated in init and reset in cleanup, so each test starts with its own files and settings.
    std::unique_ptr<TestEnv> m_env;
};

void TestScreenDialogs::initTestCase()
{
    QVERIFY2(XScreens::available(), "needs the two-screen server (DUAL_SCREEN fixture)");
    QVERIFY(XScreens::showSecond(XScreens::Side::RightOfPrimary));
}

void TestScreenDialogs::init()
{
    m_env = std::make_unique<TestEnv>();
    SettingConfig::instance()->setCacheDir(m_env->path(QStringLiteral("haloscapecache")));
    // No service answers (nothing listens on port 1); the built-in wallpaper
    // needs none and starts at once.
    for (const auto *key : {&Settings::ReleaseUrl, &Settings::ResourceUrl, &Settings::LogUrl})
        SettingConfig::instance()->setValue(*key, QStringLiteral("http://127.0.0.1:1/none"));
    // Reset after the addresses are set; the first-start test resets it again before its second
    // window.
    DataCenter::resetForTests();
}

void TestScreenDialogs::cleanup()
{
    // screenshots switches the language, and settingsScreenSwitch compares the zh-cn text of a
    // screen list entry.
    Language::instance()->setLanguage(QStringLiteral("zh-cn"));
    m_env.reset();
}

void TestScreenDialogs::settingsScreenSwitch()
{
    SettingConfig *config = SettingConfig::instance();
    // Type 2 opens the dialog with every screen chosen, so the multi-screen button is checked and
    // the list hidden.
    config->setValue(Settings::ShowScreensType, 2);
    config->setValue(Settings::ShowScreenIndex, 0);
    DlgSetting dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.screenSection()->isVisible());
    // One entry per screen; the item data is the zero-based index that gets stored.
    QCOMPARE(dialog.screenList()->count(), 2);
    QCOMPARE(dialog.screenList()->itemText(1), QString::fromUtf8("屏幕2"));
    QCOMPARE(dialog.screenList()->itemData(1).toInt(), 1);
    QVERIFY(dialog.multiScreenButton()->isChecked());
    QVERIFY(!dialog.screenList()->isVisible());

    // From every screen to the second screen only.
    click(dialog.singleScreenButton());
    QVERIFY(dialog.screenList()->isVisible());
    dialog.screenList()->setCurrentIndex(1);
    // Each confirmation emits once with the list of changed settings; 2 is the entry for the
    // screen choice.
    QSignalSpy spy(&dialog, &DlgSetting::settingChange);
    QTest::mouseClick(dialog.button("btnOk"), Qt::LeftButton);
    QCOMPARE(spy.at(0).at(0).value<QVector<int>>(), QVector<int>{2});
    QCOMPARE(config->value(Settings::ShowScreensType), 1);
    QCOMPARE(config->value(Settings::ShowScreenIndex), 1);

    // Shown again it offers what is stored; confirming changes nothing.
    dialog.show();
    QVERIFY(dialog.singleScreenButton()->isChecked());
    QCOMPARE(dialog.screenList()->currentData().toInt(), 1);
    QTest::mouseClick(dialog.button("btnOk"), Qt::LeftButton);
    // Nothing differs from what is stored, so the list is empty.
    QCOMPARE(spy.at(1).at(0).value<QVector<int>>(), QVector<int>{});

    // Another screen is a change too, and so is every screen again.
    dialog.show();
    dialog.screenList()->setCurrentIndex(0);
    QTest::mouseClick(dialog.button("btnOk"), Qt::LeftButton);
    // Changing only the screen index is reported as the same entry 2.
    QCOMPARE(spy.at(2).at(0).value<QVector<int>>(), QVector<int>{2});
    QCOMPARE(config->value(Settings::ShowScreenIndex), 0);
    dialog.show();
    click(dialog.multiScreenButton());
    QVERIFY(!dialog.screenList()->isVisible());
    QTest::mouseClick(dialog.button("btnOk"), Qt::LeftButton);
    QCOMPARE(spy.at(3).at(0).value<QVector<int>>(), QVector<int>{2});
    QCOMPARE(config->value(Settings::ShowScreensType), 2);
}

void TestScreenDialogs::screenDialogStoresTheShownChoice_data()
{
    // card is the card picture clicked (empty for none), screen the list row picked in single
    // mode, button the closing button, and type and index the values expected in SettingConfig.
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    // Closing without touching anything still stores the shown choice, single mode with the first
    // screen.
    QTest::newRow("closed unchanged") << "" << 0 << "btnClose" << 1 << 0;
    QTest::newRow("second screen") << "btnSingle" << 1 << "btnOk" << 1 << 1;
    // Index 5 stays because the every-screen mode does not write it.
    QTest::newRow("every screen") << "btnMulty" << 0 << "btnOk" << 2 << 5;
    QTest::newRow("every screen, closed") << "btnMulty" << 0 << "btnClose" << 2 << 5;
}

void TestScreenDialogs::screenDialogStoresTheShownChoice()
{
    QFETCH(QString, card);
    QFETCH(int, screen);
    QFETCH(QString, button);
    QFETCH(int, type);
    QFETCH(int, index);
    SettingConfig *config = SettingConfig::instance();
    // An index that the every-screen mode leaves alone.
    config->setValue(Settings::ShowScreenIndex, 5);

    DlgScreenChoose dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The dialog opens on the single-screen card with the list shown.
    QVERIFY(dialog.button("btnSingle")->isChecked());
    QVERIFY(dialog.screenList()->isVisible());
    QCOMPARE(dialog.screenList()->count(), 2);
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblSingleSelIco"))->isVisible());
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("lblMultyIco"))->isVisible());
    if (!card.isEmpty()) {
        // A click on the card's picture, through the window as the user's
        // click arrives, reaches the card below it.
        QPushButton *picture = dialog.button(card == QLatin1String("btnMulty") ? "btnMultyIco" : "btnSingleIco");
        // The press is sent to the window at the picture's centre mapped into dialog coordinates,
        // so Qt delivers it to whatever widget lies there instead of straight to the picture
        // button.
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, picture->mapTo(&dialog, picture->rect().center()));
    }
    const bool single = card != QLatin1String("btnMulty");
    QCOMPARE(dialog.button("btnSingle")->isChecked(), single);
    // The multi card's picture button carries the checked state of that card.
    QCOMPARE(dialog.button("btnMultyIco")->isChecked(), !single);
    QCOMPARE(dialog.screenList()->isVisible(), single);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblMultyTip"))->isEnabled(), !single);
    // The list is hidden in every-screen mode, so a row is picked only in single mode.
    if (single)
        dialog.screenList()->setCurrentIndex(screen);
    QTest::mouseClick(dialog.button(qPrintable(button)), Qt::LeftButton);
    // Both btnOk and btnClose end as Accepted in every row, so the result does not tell a close
    // from a confirmation.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(config->value(Settings::ShowScreensType), type);
    QCOMPARE(config->value(Settings::ShowScreenIndex), index);
}

void TestScreenDialogs::firstStartAsksOnceBeforeTheWallpaper_data()
{
    QTest::addColumn<QString>("card");
    // Keys of the wallpapers expected afterwards: screens 0 and 1 for every screen, only 0 when
    // the dialog is closed.
    QTest::addColumn<QList<int>>("windows");
    QTest::newRow("every screen") << "btnMulty" << QList<int>{0, 1};
    QTest::newRow("closed: the first screen") << "" << QList<int>{0};
}

void TestScreenDialogs::firstStartAsksOnceBeforeTheWallpaper()
{
    QFETCH(QString, card);
    QFETCH(QList<int>, windows);
    // asked counts answered dialogs; shownBefore stays -1 until the poll writes the wallpaper
    // count it saw.
    int asked = 0;
    int shownBefore = -1;
    // Set right after the window is constructed; the poll runs later from the event loop, and
    // QVERIFY inside the lambda only returns from the lambda.
    MainWindow *starting = nullptr;
    whenScreenDialogShown(
        [&](DlgScreenChoose *dialog) {
            ++asked;
            // The service's answer may come while the dialog waits for the
            // user; it must not ask a second time.
            QVERIFY(starting);
            // Emitting the query error while the dialog is up stands for a service reply arriving
            // during the question.
            emit starting->applicationInfo()->resourceInfoQueryErr();
            // A card gets its button clicked and then confirmed; an empty card closes the dialog
            // instead.
            if (!card.isEmpty()) {
                QTest::mouseClick(dialog->button(qPrintable(card)), Qt::LeftButton);
                QTest::mouseClick(dialog->button("btnOk"), Qt::LeftButton);
            } else {
                QTest::mouseClick(dialog->button("btnClose"), Qt::LeftButton);
            }
        },
        &shownBefore);
    {
        MainWindow window;
        starting = &window;
        // QTRY runs the event loop while it waits, which is where the poll and the dialog's modal
        // loop make progress.
        QTRY_VERIFY_WITH_TIMEOUT(window.wallpaperManager()->isAnyWallpaperVisible(), 30000);
        QCOMPARE(asked, 1);
        // Zero visible wallpapers when the dialog was ready shows the question came first.
        QCOMPARE(shownBefore, 0);
        QCOMPARE(window.wallpaperManager()->wallpapers().keys(), windows);
        for (int key : windows)
            QVERIFY(window.wallpaperManager()->wallpapers().value(key)->isWallpaperVisible());
    }
    // Asked once: the next start uses the stored choice.
    DataCenter::resetForTests();
    // Built after the first window is destroyed at the end of the block above; the poll has
    // already ended, so a second question would go unanswered.
    MainWindow again;
    QTRY_VERIFY_WITH_TIMEOUT(again.wallpaperManager()->isAnyWallpaperVisible(), 30000);
    QCOMPARE(again.wallpaperManager()->wallpapers().keys(), windows);
    QCOMPARE(asked, 1);
}

// Pictures of the settings dialog with two screens and of the screen dialog
// when HALOSCAPE_UI_SHOTS names a folder.
void TestScreenDialogs::screenshots()
{
    // Unset or empty skips the test.
    const QString folder = qEnvironmentVariable("HALOSCAPE_UI_SHOTS");
    if (folder.isEmpty())
        QSKIP("set HALOSCAPE_UI_SHOTS to a folder to save pictures of the dialogs");
    QVERIFY(QDir().mkpath(folder));
    const auto save = [&folder](QWidget *widget, const QString &name) {
        QVERIFY(saveDialogShot(widget, folder, name));
    };
    // Single mode with the second screen, so the settings pictures show the screen list.
    SettingConfig::instance()->setValue(Settings::ShowScreensType, 1);
    SettingConfig::instance()->setValue(Settings::ShowScreenIndex, 1);
    for (const QString &code : {QStringLiteral("zh-cn"), QStringLiteral("en-us"), QStringLiteral("de-de"),
                                QStringLiteral("ru-ru"), QStringLiteral("ja-jp")}) {
        Language::instance()->setLanguage(code);
        {
            DlgSetting dialog;
            save(&dialog, QStringLiteral("dlgsetting_twoscreens_%1").arg(code));
        }
        {
            DlgScreenChoose dialog;
            save(&dialog, QStringLiteral("dlgscreenchoose_%1").arg(code));
        }
    }
}

// The moc include is needed because the Q_OBJECT class is declared in this source file.
HALOSCAPE_ENGINE_TEST_MAIN(TestScreenDialogs)
#include "tst_screendialogs.moc"
