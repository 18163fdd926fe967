/*
 * Exercises the frameless dialogs and their helper widgets: the window's halo, mask and drag,
 * modal yes/no messages, the progress dialog, bubble tips and their saved status, the self-sizing
 * label and the language-aware text widget. Each case gets a fresh TestEnv in init. cleanup clears
 * the answer provider, switches back to zh-cn and drops the environment, so no case inherits
 * another's state. Modal dialogs are driven through whenMessageShown, which polls from the event
 * loop that keeps running while showMessage waits. Drags use sendMouse, which delivers synthetic
 * events straight to a widget.
 */
#include "tst_dialogs.h"

#include "config/settingconfig.h"
#include "dialogshot.h"
#include "testenv.h"
#include "ui/autosizelabel.h"
#include "ui/dlgbubbletip.h"
#include "ui/dlgframelesswindow.h"
#include "ui/dlgprogress.h"
#include "ui/dlgyesno.h"
#include "ui/langtextwidget.h"
#include "ui/language.h"
#include "ui/windowshape.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// The event gets a local position from mapFromGlobal and is delivered synchronously with
// sendEvent. The widget's handlers have therefore run, and the window has moved, by the time this
// returns; the pos() checks that follow each call rely on that.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &globalPos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, widget->mapFromGlobal(globalPos), globalPos, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Waits for the modal DlgYesNo that showMessage runs, then lets the action
// press one of its buttons, the way a user would.
void whenMessageShown(const std::function<void(DlgYesNo *)> &action)
{
    // The callable lives in a shared_ptr that the lambda captures, so each timer shot can post the
    // same callable again.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, poll] {
        auto *dialog = qobject_cast<DlgYesNo *>(QApplication::activeModalWidget());
        // A zero timeout only checks whether the dialog is exposed now. Until the dialog is
        // visible and exposed, the poll tries again 20 ms later.
        if (dialog && dialog->isVisible() && QTest::qWaitForWindowExposed(dialog, 0)) {
            action(dialog);
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(20, *poll);
    };
    // Zero delay puts the first check on the event loop, after the caller has gone on into
    // showMessage.
    QTimer::singleShot(0, *poll);
}

// Counts the keys under the tip-status group in the settings file itself. sync writes pending
// values first, then a separate QSettings reads the file, so the count is what a reload would see
// rather than in-memory state.
int tipStatusKeysOnDisk()
{
    SettingConfig::instance()->sync();
    QSettings file(SettingConfig::instance()->fileName(), QSettings::IniFormat);
    file.beginGroup(QString::fromLatin1(SettingGroup::TipStatus));
    return file.childKeys().size();
}

} // namespace

// Defaulted here rather than in the header because m_env is a unique_ptr to TestEnv, which the
// header only forward-declares.
DialogsTest::DialogsTest() = default;
DialogsTest::~DialogsTest() = default;

void DialogsTest::init()
{
    m_env = std::make_unique<TestEnv>();
}

void DialogsTest::cleanup()
{
    // Drops any provider a case installed, so later showMessage calls open the real dialog, and
    // restores the Chinese language that the other cases start from.
    DlgYesNo::setAnswerProvider({});
    Language::instance()->setLanguage(QStringLiteral("zh-cn"));
    m_env.reset();
}

void DialogsTest::outlineAlphas()
{
    // The halo fades outwards and holds the last positive alpha once the
    // formula goes negative.
    const QVector<int> expected = {130, 80, 59, 43, 30, 18, 7, 7, 7, 7};
    QCOMPARE(DlgFramelessWindow::outlineAlphas(), expected);
}

void DialogsTest::cardGeometry()
{
    DlgFramelessWindow window;
    window.resize(500, 250);
    // grab renders the widget without showing it. ARGB32 keeps the alpha channel, so the halo's
    // translucency can be read pixel by pixel.
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(500, 250));

    // Centre of the 500x250 window, used as the row and column along which the halo is sampled.
    const int midY = 125;
    const int midX = 250;
    // The white card spans (10, 10) to (490, 240).
    for (const QPoint &inside : {QPoint(midX, midY), QPoint(12, midY), QPoint(487, midY), QPoint(midX, 12),
                                 QPoint(midX, 237), QPoint(15, 15), QPoint(484, 234)}) {
        QCOMPARE(image.pixelColor(inside), QColor(Qt::white));
    }
    // Outside it, the halo: translucent grey that fades towards the edge and
    // never reaches the window's corners.
    for (const QPoint &edge : {QPoint(0, 0), QPoint(499, 0), QPoint(0, 249), QPoint(499, 249)})
        QCOMPARE(image.pixelColor(edge).alpha(), 0);
    int previousAlpha = 0;
    // Walks x = 1..8 along the middle row. Alpha must be partial, must never drop while moving
    // inward toward the card, and must match the pixel at 499 - x on the right within 2.
    for (int x = 1; x <= 8; ++x) {
        const QColor halo = image.pixelColor(x, midY);
        QVERIFY2(halo.alpha() > 0 && halo.alpha() < 255, qPrintable(QString::number(x)));
        QVERIFY2(halo.alpha() >= previousAlpha, qPrintable(QString::number(x)));
        previousAlpha = halo.alpha();
        // Symmetric up to antialiasing round-off.
        const QColor mirrored = image.pixelColor(499 - x, midY);
        QVERIFY2(qAbs(mirrored.alpha() - halo.alpha()) <= 2, qPrintable(QString::number(x)));
    }
    // x = 9 is the last column before the card begins at 10, and it is still not fully opaque.
    QVERIFY(image.pixelColor(9, midY).alpha() < 255);

    // Without a compositing manager the halo would show as a black frame, so
    // the shown window is clipped to the card instead.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The mask is only applied when translucency is unavailable; with it, the halo is drawn and
    // nothing is clipped.
    if (WindowShape::translucencyAvailable()) {
        QVERIFY(window.mask().isEmpty());
    } else {
        const QRegion mask = window.mask();
        QVERIFY(mask.contains(QPoint(midX, midY)));
        QVERIFY(mask.contains(QPoint(11, 11)));
        QVERIFY(mask.contains(QPoint(488, 238)));
        QVERIFY(!mask.contains(QPoint(5, midY)));
        QVERIFY(!mask.contains(QPoint(midX, 245)));
        // The exact corner pixel (10, 10) falls outside the mask, although (11, 11) just inside it
        // is kept.
        QVERIFY(!mask.contains(QPoint(10, 10)));
        // Widened by one pixel on each side, the mask's bounding box must cover the whole 480x230
        // card, so its extent matches the card to within a pixel.
        QVERIFY(mask.boundingRect().adjusted(-1, -1, 1, 1).contains(QRect(10, 10, 480, 230)));
    }
}

void DialogsTest::dragOnlyWithLeftButton()
{
    DlgFramelessWindow window;
    window.resize(300, 200);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits until the requested position is in effect, so later drag results can be measured from
    // a known 100,100.
    QTRY_COMPARE(window.pos(), QPoint(100, 100));
    // The grip is 50,30 inside the window, in global coordinates; sendMouse maps it back to local
    // for each event.
    const QPoint grip = window.mapToGlobal(QPoint(50, 30));

    // A right press never starts a drag, even if the left button is held
    // during the move that follows.
    sendMouse(&window, QEvent::MouseButtonPress, grip, Qt::RightButton, Qt::RightButton);
    // The button state claims Left is held, but the press was Right, so no drag may start.
    sendMouse(&window, QEvent::MouseMove, grip + QPoint(40, 25), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    sendMouse(&window, QEvent::MouseButtonRelease, grip + QPoint(40, 25), Qt::RightButton, Qt::NoButton);
    QCOMPARE(window.pos(), QPoint(100, 100));

    // A left press and a move drag by exactly the cursor's movement.
    sendMouse(&window, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&window, QEvent::MouseMove, grip + QPoint(40, 25), Qt::NoButton, Qt::LeftButton);
    // 100 + 40, 100 + 25: the window moves by exactly the cursor's offset from the press point.
    QCOMPARE(window.pos(), QPoint(140, 125));
    sendMouse(&window, QEvent::MouseMove, grip + QPoint(-30, 10), Qt::NoButton, Qt::LeftButton);
    // The offset (-30, 10) gives 70,110, which is start plus total offset, not 140,125 plus the
    // step. Each move is measured from the original press.
    QCOMPARE(window.pos(), QPoint(70, 110));

    // After the release, moving does nothing.
    sendMouse(&window, QEvent::MouseButtonRelease, grip + QPoint(-30, 10), Qt::LeftButton, Qt::NoButton);
    sendMouse(&window, QEvent::MouseMove, grip + QPoint(80, 80), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), QPoint(70, 110));
    QTRY_COMPARE(window.geometry().topLeft(), QPoint(70, 110));
}

void DialogsTest::comboPopupStyle()
{
    // Null is passed first; the case only goes on if that call returns normally.
    DlgFramelessWindow::setComboPopupStyle(nullptr);
    QComboBox combo;
    combo.addItems({QStringLiteral("English"), QString::fromUtf8("简体中文")});
    DlgFramelessWindow::setComboPopupStyle(&combo);
    // The popup is the top-level window that holds the combo's view; its flags and attribute are
    // what the styling sets.
    QWidget *popup = combo.view()->window();
    QVERIFY(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(popup->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));
    // Styling the popup must leave the items untouched.
    QCOMPARE(combo.view()->model()->rowCount(), 2);
}

void DialogsTest::showMessageButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    // Only the OK button answers 1; cancel and the title-bar close both answer 0.
    QTest::newRow("confirm") << "btnOk" << 1;
    QTest::newRow("cancel") << "btnCancel" << 0;
    QTest::newRow("close") << "btnClose" << 0;
}

void DialogsTest::showMessageButtons()
{
    QFETCH(QString, button);
    QFETCH(int, result);

    QString seenTitle;
    bool clicked = false;
    // Scheduled before showMessage blocks. The captured references stay valid because the poll
    // runs inside showMessage's wait, before this function goes on.
    whenMessageShown([&](DlgYesNo *dialog) {
        seenTitle = dialog->title();
        auto *target = dialog->findChild<QPushButton *>(button);
        // A failed QVERIFY here only returns from the lambda. clicked then stays false, and the
        // check after showMessage fails.
        QVERIFY(target && target->isVisible());
        QTest::mouseClick(target, Qt::LeftButton);
        clicked = true;
    });
    // The third argument shows the cancel button, which the "cancel" row needs to be visible.
    const int answer =
        DlgYesNo::showMessage(QString::fromUtf8("提示"), QString::fromUtf8("确定要退出吗？"), true, DlgYesNo::IconInfo);
    QVERIFY(clicked);
    QCOMPARE(answer, result);
    QCOMPARE(seenTitle, QString::fromUtf8("提示"));
}

void DialogsTest::showMessageThroughSeam_data()
{
    QTest::addColumn<bool>("showCancel");
    QTest::addColumn<QRect>("placement");
    QTest::addColumn<int>("answer");
    QTest::newRow("accepted, centred") << true << QRect(100, 50, 1000, 600) << 1;
    QTest::newRow("rejected, no cancel") << false << QRect(0, 0, 800, 400) << 0;
}

void DialogsTest::showMessageThroughSeam()
{
    QFETCH(bool, showCancel);
    QFETCH(QRect, placement);
    QFETCH(int, answer);

    int calls = 0;
    // With a provider set, showMessage hands it the fully configured dialog and returns the
    // provider's value instead of running the dialog.
    DlgYesNo::setAnswerProvider([&](DlgYesNo &dialog) {
        ++calls;
        // The immediately invoked lambda lets a failed QCOMPARE or QVERIFY return early, while the
        // provider still returns answer.
        [&] {
            QCOMPARE(dialog.title(), QStringLiteral("Title"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Title"));
            // text() is the plain text: the <b> markup passed to showMessage is not part of it.
            QCOMPARE(dialog.text(), QStringLiteral("bold and plain"));
            QCOMPARE(dialog.cancelButton()->isHidden(), !showCancel);
            QVERIFY(dialog.isModal());
            QVERIFY(!dialog.textBox()->isEnabled());
            // Centred on the rectangle with the form's fixed width.
            QCOMPARE(dialog.pos(), QPoint(placement.x() + (placement.width() - 500) / 2,
                                          placement.y() + (placement.height() - dialog.height()) / 2));
        }();
        return answer;
    });
    QCOMPARE(DlgYesNo::showMessage(QStringLiteral("Title"), QStringLiteral("<b>bold</b> and plain"), showCancel,
                                   DlgYesNo::IconSuccess, nullptr, placement),
             answer);
    // The provider runs exactly once per showMessage.
    QCOMPARE(calls, 1);

    // Without a provider the real dialog runs again.
    DlgYesNo::setAnswerProvider({});
    whenMessageShown([](DlgYesNo *dialog) { QTest::mouseClick(dialog->okButton(), Qt::LeftButton); });
    // Icon type 0, which iconTypes shows to be the info icon.
    QCOMPARE(DlgYesNo::showMessage(QStringLiteral("Title"), QStringLiteral("text"), showCancel, 0), 1);
}

void DialogsTest::iconTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("icon");
    QTest::newRow("info") << 0 << ":/pic/icon/info.png";
    QTest::newRow("success") << 1 << ":/pic/icon/success.png";
    QTest::newRow("unzip") << 2 << ":/pic/icon/unzip.png";
    QTest::newRow("migration") << 3 << ":/pic/icon/migration.png";
    QTest::newRow("unknown keeps the form's icon") << 7 << ":/pic/icon/info.png";
    QTest::newRow("negative keeps the form's icon") << -1 << ":/pic/icon/info.png";
}

void DialogsTest::iconTypes()
{
    QFETCH(int, type);
    QFETCH(QString, icon);
    // Both sides are converted to premultiplied ARGB32, so QCOMPARE compares pixels rather than
    // storage formats.
    const QImage expected = QImage(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!expected.isNull());
    DlgYesNo dialog;
    dialog.setIconType(type);
    const QImage shown =
        dialog.iconLabel()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown, expected);
}

void DialogsTest::progressCancel_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("cancel button") << "btnCancel";
    QTest::newRow("close button") << "btnClose";
}

void DialogsTest::progressCancel()
{
    QFETCH(QString, button);
    DlgProgress dialog;
    // The fixed size is already in effect before the first show.
    QCOMPARE(dialog.size(), QSize(500, 220));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setProgressValue(42);
    QCOMPARE(dialog.progressBar()->value(), 42);

    // Both the cancel button and the close button must emit the cancel signal once, reset the bar
    // to 0 and hide the dialog.
    QSignalSpy cancelled(&dialog, &DlgProgress::cancelProgressDlg);
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(dialog.progressBar()->value(), 0);
    QVERIFY(!dialog.isVisible());

    // It is only hidden and can be shown again for the next download.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setProgressValue(7);
    QCOMPARE(dialog.progressBar()->value(), 7);
}

void DialogsTest::bubbleTipKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    const QString shortText = QString::fromUtf8("新版本已下载完成，重启后生效");
    // As long as the desktop tips: six lines at the bubble's width.
    const QString longText =
        QString::fromUtf8("当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开"
                          "“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），"
                          "或者在登录时选择 X11 会话。");
    QTest::newRow("update tip") << "1.2.0.0" << shortText;
    // With an empty key the tip still shows, but its status is never written to the settings file.
    QTest::newRow("no key") << "" << shortText;
    QTest::newRow("long text") << "desktop" << longText;
}

void DialogsTest::bubbleTipKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    // A keyed tip must start out unrecorded.
    if (!key.isEmpty())
        QVERIFY(!DlgBubbleTip::isTipShown(key));

    // WA_DeleteOnClose makes closing delete the tip. The QPointer then turns null, which the
    // QTRY_VERIFY after the close button waits for.
    QPointer<DlgBubbleTip> tip = new DlgBubbleTip;
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setTipKey(key);
    tip->setTipText(QString::fromUtf8("更新提示"), text);
    QCOMPARE(tip->text(), text);
    tip->show();
    QVERIFY(QTest::qWaitForWindowExposed(tip));

    // The whole text shows: the box fits its text and the bubble holds the
    // box, inside the card's shadow and the bottom margin.
    const auto *box = tip->findChild<AutoSizeLabel *>(QStringLiteral("textBrowser"));
    QVERIFY(box);
    QCOMPARE(box->height(), box->fittingHeight());
    const QRect boxInTip(box->mapTo(tip.data(), QPoint(0, 0)), box->size());
    // For a 200-pixel bubble, the text box must end by row 181, because bottom + 12 <= 200 - 7.
    QVERIFY2(boxInTip.bottom() + 12 <= tip->height() - 7,
             qPrintable(QStringLiteral("text ends at %1 in a bubble of %2").arg(boxInTip.bottom()).arg(tip->height())));

    // Bottom-right corner of the primary screen's available area.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The check uses the area's width and height rather than right() and bottom(), so it matches
    // only when the available area starts at the origin.
    QCOMPARE(tip->pos(), QPoint(available.width() - tip->width(), available.height() - tip->height()));

    if (key.isEmpty()) {
        // Showing a tip without a key writes no status key.
        QCOMPARE(tipStatusKeysOnDisk(), 0);
    } else {
        // While open, the key's status is Shown; after closing it is Closed. isTipShown is true in
        // both states.
        QCOMPARE(SettingConfig::instance()->getTipStatus(key), int(TipStatus::Shown));
        QVERIFY(DlgBubbleTip::isTipShown(key));
    }

    QTest::mouseClick(tip->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(tip.isNull());
    if (key.isEmpty()) {
        QCOMPARE(tipStatusKeysOnDisk(), 0);
    } else {
        QCOMPARE(SettingConfig::instance()->getTipStatus(key), int(TipStatus::Closed));
        QVERIFY(DlgBubbleTip::isTipShown(key));
        // The value survives a restart.
        TestEnv::reloadSettings();
        QCOMPARE(SettingConfig::instance()->getTipStatus(key), int(TipStatus::Closed));
    }
}

// A keyed tip the program gives on its own comes once: not again while it
// is open, nor after the user closed it.
void DialogsTest::bubbleTipShownOnce()
{
    const QString key = QStringLiteral("once_tip");
    // showOnce returns the new tip, or null when none is made.
    QPointer<DlgBubbleTip> tip = DlgBubbleTip::showOnce(key, QStringLiteral("title"), QStringLiteral("text"));
    QVERIFY(tip);
    QVERIFY(QTest::qWaitForWindowExposed(tip));
    QCOMPARE(tip->tipKey(), key);
    QCOMPARE(tip->text(), QStringLiteral("text"));
    // A second call for the same key while the first tip is open makes no tip.
    QVERIFY(!DlgBubbleTip::showOnce(key, QStringLiteral("title"), QStringLiteral("again")));

    QTest::mouseClick(tip->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(tip.isNull());
    QVERIFY(!DlgBubbleTip::showOnce(key, QStringLiteral("title"), QStringLiteral("again")));
    // Nor is one made and kept hidden.
    const auto tips = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::count_if(windows.cbegin(), windows.cend(),
                             [](QWidget *window) { return qobject_cast<DlgBubbleTip *>(window) != nullptr; });
    };
    QTRY_COMPARE(tips(), 0);
}

void DialogsTest::autoSizeLabelGrows()
{
    QWidget holder;
    // Parented to holder, which deletes it; the label is shown only through holder.
    auto *label = new AutoSizeLabel(&holder);
    label->setFixedWidth(300);
    label->setText(QStringLiteral("one line"));
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QCOMPARE(label->height(), label->fittingHeight());
    const int oneLine = label->height();
    QVERIFY(oneLine > 0);

    // The signal name is used as declared.
    QSignalSpy heights(label, &AutoSizeLabel::hightChanged);
    label->setText(QStringLiteral("one<br>two"));
    QVERIFY(!heights.isEmpty());
    // The last emission carries the final height; earlier emissions from the same setText may be
    // intermediate.
    const int twoLines = heights.last().at(0).toInt();
    QVERIFY2(twoLines > oneLine, qPrintable(QStringLiteral("%1 <= %2").arg(twoLines).arg(oneLine)));
    QCOMPARE(label->height(), twoLines);

    // Counted before the third text, so the check after it sees only new emissions.
    const int signalsSoFar = heights.count();
    label->setText(QStringLiteral("one<br>two<br>three"));
    QVERIFY(heights.count() > signalsSoFar);
    const int threeLines = heights.last().at(0).toInt();
    QVERIFY(threeLines > twoLines);
    QCOMPARE(label->height(), threeLines);
    // Minimum and maximum equal the height: the label pins itself to its fitting height.
    QCOMPARE(label->minimumHeight(), threeLines);
    QCOMPARE(label->maximumHeight(), threeLines);

    // A narrower box wraps a long line onto more lines and grows too.
    label->setText(QStringLiteral("a long sentence that needs more than one line when the box is narrow"));
    const int wide = label->height();
    // Narrowing to 120 pixels makes the text wrap again; the QTRY waits for the new height.
    label->setFixedWidth(120);
    QTRY_VERIFY(label->height() > wide);
    QCOMPARE(label->height(), label->fittingHeight());
}

void DialogsTest::langTextWidgetFollowsLanguage()
{
    Language *language = Language::instance();
    // Returns true because en-us has a translation to load.
    QVERIFY(language->setLanguage(QStringLiteral("en-us")));
    LangTextWidget widget;
    // The widget has a fixed size even before any texts are set.
    QCOMPARE(widget.size(), QSize(140, 46));
    // The catalogue's theme group has no names of its own: a translated title.
    QCOMPARE(widget.text(), QStringLiteral("Themes"));

    const QMap<QString, QString> texts = {{QStringLiteral("zh-cn"), QString::fromUtf8("星空")}};
    // The map has an entry only for zh-cn, while the current language is en-us.
    widget.setLangTexts(texts);
    // No entry for the current language: nothing is shown...
    QCOMPARE(widget.text(), QString());
    // ...until the language changes, when the missing entry shows the title.
    language->setLanguage(QStringLiteral("en-us"));
    QCOMPARE(widget.text(), QStringLiteral("Themes"));
    language->setLanguage(QStringLiteral("zh-cn"));
    QCOMPARE(widget.text(), QString::fromUtf8("星空"));
    // A refused code keeps the language, and the widget its text.
    language->setLanguage(QStringLiteral("vi-vn"));
    QCOMPARE(widget.text(), QString::fromUtf8("星空"));

    QMap<QString, QString> both = texts;
    both.insert(QStringLiteral("en-us"), QStringLiteral("Starry sky"));
    // With both entries present, the text follows whichever language is current.
    widget.setLangTexts(both);
    QCOMPARE(widget.text(), QString::fromUtf8("星空"));
    language->setLanguage(QStringLiteral("en-us"));
    QCOMPARE(widget.text(), QStringLiteral("Starry sky"));
}

// Saves pictures of the dialogs in both languages when HALOSCAPE_UI_SHOTS
// names a folder (tests/ui/screenshots.sh); the dialogs are laid on a grey
// desktop so their translucent halo and shadows show.
void DialogsTest::screenshots()
{
    const QString folder = qEnvironmentVariable("HALOSCAPE_UI_SHOTS");
    // Without the folder setting, the case is skipped rather than failed.
    if (folder.isEmpty())
        QSKIP("set HALOSCAPE_UI_SHOTS to a folder to save pictures of the dialogs");
    QVERIFY(QDir().mkpath(folder));

    // A failed QVERIFY inside this lambda only ends the lambda. The failure is recorded, but the
    // loop still saves the remaining pictures.
    const auto save = [&folder](QWidget *widget, const QString &name) {
        QVERIFY(saveDialogShot(widget, folder, name));
    };

    for (const QString &code : {QStringLiteral("zh-cn"), QStringLiteral("en-us")}) {
        Language::instance()->setLanguage(code);
        const bool english = code == QLatin1String("en-us");
        {
            DlgYesNo dialog;
            dialog.setTitleAndText(english ? QStringLiteral("Notice") : QString::fromUtf8("提示"),
                                   english ? QStringLiteral("The wallpaper files were moved to the new folder.")
                                           : QString::fromUtf8("壁纸文件已迁移到新的目录。"));
            dialog.setIconType(DlgYesNo::IconSuccess);
            save(&dialog, QStringLiteral("dlgyesno_%1").arg(code));
        }
        {
            // A long message grows the dialog instead of scrolling.
            DlgYesNo dialog;
            // Keeps the dialog's own default title and replaces only the text.
            dialog.setTitleAndText(dialog.title(), english
                                                       ? QStringLiteral("The new folder does not have enough free "
                                                                        "space for the wallpapers. Choose another "
                                                                        "folder or free some space, then try again.")
                                                       : QString::fromUtf8("新目录的剩余空间不足以存放所有壁纸。"
                                                                           "请选择其他目录，或清理出足够的空间后"
                                                                           "再试一次。<br>当前壁纸不受影响。"));
            // Hides the cancel button, so this picture shows the single-button layout.
            dialog.setCancelHidden(true);
            save(&dialog, QStringLiteral("dlgyesno_long_%1").arg(code));
        }
        {
            DlgProgress dialog;
            dialog.setProgressValue(64);
            save(&dialog, QStringLiteral("dlgprogress_%1").arg(code));
        }
        {
            DlgBubbleTip tip;
            // Keeps the tip's default title.
            tip.setTipText(tip.title(), english ? QStringLiteral("A new version is ready and starts next time.")
                                                : QString::fromUtf8("新版本已准备就绪，下次启动时生效。"));
            save(&tip, QStringLiteral("dlgbubbletip_%1").arg(code));
        }
        {
            // A tip of several lines grows to its text.
            DlgBubbleTip tip;
            tip.setTipText(tip.title(),
                           english
                               ? QStringLiteral("This desktop cannot show a live wallpaper behind its windows. On "
                                                "GNOME, turn on the Haloscape extension in the Extensions app, or "
                                                "choose the X11 session when you log in.")
                               : QString::fromUtf8("当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中"
                                                   "打开“Haloscape”扩展，或者在登录时选择 X11 会话。"));
            save(&tip, QStringLiteral("dlgbubbletip_long_%1").arg(code));
        }
    }
}
