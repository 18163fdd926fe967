/*
 * Tests language choice: detection from a locale, explicit setLanguage with accepted and refused
 * codes, the list of selectable languages, the language-list resource, and Qt's own translation
 * following the interface language. init points Language at a temporary root. There it copies the
 * English .qm to each installed code's path, so every listed code has a loadable file whatever
 * real translations exist. Checks compare currentLanguage, the stored setting, the curLangChange
 * signals and the translator's file path, which is the root plus the same suffix the copies used.
 * cleanup restores the default root and Chinese.
 */
#include "tst_language.h"

#include "config/settingconfig.h"
#include "testenv.h"
#include "ui/dlgprogress.h"
#include "ui/dlgyesno.h"
#include "ui/language.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The codes that get a file in the temporary root. de-de and zh-cn are left out, which the
// missing-file and Chinese rows rely on.
const QStringList kInstalledCodes = {"zh-tw", "en-us", "fr-fr", "es-es", "pt-pt", "ru-ru",
                                     "ja-jp", "ko-kr", "th-th", "vi-vn", "id-id"};

QString storedLanguage()
{
    // The language code as persisted in the settings, as opposed to the one Language holds in
    // memory.
    return SettingConfig::instance()->value(Settings::CurLanguage);
}
} // namespace

LanguageTest::LanguageTest() = default;
LanguageTest::~LanguageTest() = default;

void LanguageTest::init()
{
    m_env = std::make_unique<TestEnv>();
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Every installed code gets a copy of this English file, so loading works but all texts read
    // as English.
    const QString english = binDir() + QStringLiteral("/language/i18n_en.qm");
    QVERIFY2(QFile::exists(english), qPrintable(english));
    for (const QString &code : kInstalledCodes) {
        // The expected file columns are these same suffixes, appended to the same root.
        const QString target = m_root->path() + Language::translationSuffix(code);
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        QVERIFY(QFile::copy(english, target));
    }
    Language *language = Language::instance();
    language->setTranslationRoot(m_root->path());
    // Start every case from Chinese with an empty translator.
    QVERIFY(!language->setLanguage(QStringLiteral("zh-cn")));
    QVERIFY(language->translator()->isEmpty());
}

void LanguageTest::cleanup()
{
    // An empty root makes lookups fall back to binDir, as englishTextsAfterSetLanguage's file path
    // shows.
    Language::instance()->setTranslationRoot(QString());
    Language::instance()->setLanguage(QStringLiteral("zh-cn"));
    m_root.reset();
    m_env.reset();
}

void LanguageTest::detectLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("code");
    // The translation file the translator holds afterwards; empty: none.
    QTest::addColumn<QString>("file");

    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "fr-fr"
                            << "//language/i18n_fr.qm";
    QTest::newRow("Canadian French") << QLocale(QLocale::French, QLocale::Canada) << "fr-fr"
                                     << "//language/i18n_fr.qm";
    QTest::newRow("Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << "zh-tw"
                            << "//language/i18n_zh_tw.qm";
    // Simplified Chinese is the source language; its file is not installed here.
    QTest::newRow("Hong Kong") << QLocale(QLocale::Chinese, QLocale::HongKong) << "zh-cn"
                               << "";
    QTest::newRow("China") << QLocale(QLocale::Chinese, QLocale::China) << "zh-cn"
                           << "";
    QTest::newRow("British English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "en-us"
                                     << "//language/i18n_en.qm";
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << "ja-jp"
                              << "//translations/i18n_ja.qm";
    QTest::newRow("Brazilian Portuguese") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "pt-pt"
                                          << "//language/i18n_pt.qm";
    // Detection picks these although the user cannot select them.
    QTest::newRow("Vietnamese") << QLocale(QLocale::Vietnamese, QLocale::Vietnam) << "vi-vn"
                                << "//language/i18n_vi.qm";
    QTest::newRow("Indonesian") << QLocale(QLocale::Indonesian, QLocale::Indonesia) << "id-id"
                                << "//language/i18n_id.qm";
    // German is in the table but its file is missing: English, not the
    // Chinese source texts.
    QTest::newRow("German, no file") << QLocale(QLocale::German, QLocale::Germany) << "en-us"
                                     << "//language/i18n_en.qm";
    QTest::newRow("Dutch") << QLocale(QLocale::Dutch, QLocale::Netherlands) << "zh-cn"
                           << "";
    QTest::newRow("C locale") << QLocale::c() << "zh-cn"
                              << "";
}

void LanguageTest::detectLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, code);
    QFETCH(QString, file);

    Language *language = Language::instance();
    QSignalSpy changes(language, &Language::curLangChange);
    // The return value says whether a translation file was loaded. Like setLanguage it stores the
    // code, but it emits no change signal.
    const bool installed = language->detectLanguage(locale);

    QCOMPARE(language->currentLanguage(), code);
    QCOMPARE(storedLanguage(), code);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(installed, !file.isEmpty());
    QCOMPARE(language->translator()->filePath(), file.isEmpty() ? QString() : m_root->path() + file);
}

void LanguageTest::detectFromSystemLocale()
{
    // The overload without a locale asks the default locale.
    const QLocale previous;
    // The default is restored before the checks, so a failing comparison cannot leave Russian as
    // the default for later cases.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Language::instance()->detectLanguage();
    QLocale::setDefault(previous);
    QCOMPARE(Language::instance()->currentLanguage(), QStringLiteral("ru-ru"));
}

void LanguageTest::setLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("file");

    QTest::newRow("French") << "fr-fr" << true << "fr-fr"
                            << "//language/i18n_fr.qm";
    QTest::newRow("Japanese lives in translations") << "ja-jp" << true << "ja-jp"
                                                    << "//translations/i18n_ja.qm";
    QTest::newRow("Korean") << "ko-kr" << true << "ko-kr"
                            << "//language/i18n_ko.qm";
    // de-de has no file here. setLanguage returns false, yet the current language becomes en-us
    // with the English file.
    QTest::newRow("missing file gives English") << "de-de" << false << "en-us"
                                                << "//language/i18n_en.qm";
    QTest::newRow("back to Chinese") << "zh-cn" << false << "zh-cn"
                                     << "";
    // Refused codes keep the previous language and its translation.
    QTest::newRow("Vietnamese refused") << "vi-vn" << false << "en-us"
                                        << "//language/i18n_en.qm";
    QTest::newRow("Indonesian refused") << "id-id" << false << "en-us"
                                        << "//language/i18n_en.qm";
    QTest::newRow("empty refused") << "" << false << "en-us"
                                   << "//language/i18n_en.qm";
    QTest::newRow("unknown refused") << "xx-yy" << false << "en-us"
                                     << "//language/i18n_en.qm";
    QTest::newRow("upper case refused") << "EN-US" << false << "en-us"
                                        << "//language/i18n_en.qm";
}

void LanguageTest::setLanguage()
{
    QFETCH(QString, code);
    QFETCH(bool, loaded);
    QFETCH(QString, current);
    QFETCH(QString, file);

    Language *language = Language::instance();
    // Every row starts from English, so refused codes can be seen keeping en-us.
    QVERIFY(language->setLanguage(QStringLiteral("en-us")));
    QSignalSpy changes(language, &Language::curLangChange);

    QCOMPARE(language->setLanguage(code), loaded);
    QCOMPARE(language->currentLanguage(), current);
    QCOMPARE(storedLanguage(), current);
    // Exactly one signal, even for refused codes. For xx-yy, setLanguage returns false, and the
    // signal still carries en-us.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toString(), current);
    QCOMPARE(language->translator()->filePath(), file.isEmpty() ? QString() : m_root->path() + file);
}

void LanguageTest::languageListResource()
{
    QFile list(QStringLiteral(":/txt/langue.ini"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // UTF-8 without a byte-order mark, CRLF line ends, no section.
    const QByteArray content = list.readAll();
    QVERIFY(!content.startsWith("\xef\xbb\xbf"));
    QVERIFY(!content.contains('['));
    const QList<QByteArray> lines = content.split('\n');
    // Splitting on newline leaves an empty last piece only when the file ends with a line break.
    QCOMPARE(lines.last(), QByteArray());
    // Every line before that last piece must end in exactly one carriage return.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        QVERIFY2(lines.at(i).endsWith('\r'), lines.at(i).constData());
        QVERIFY2(lines.at(i).count('\r') == 1, lines.at(i).constData());
    }
    QVERIFY(content.contains("zh-cn=\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87\r\n"));
    QVERIFY(content.contains("en-us=English\r\n"));
}

void LanguageTest::availableLanguagesInSettingsOrder()
{
    // Every language setLanguage accepts, each named in its own language,
    // in the order of their codes.
    const QVector<QPair<QString, QString>> expected = {{"de-de", "Deutsch"},
                                                       {"en-us", "English"},
                                                       {"es-es", QString::fromUtf8("Español")},
                                                       {"fr-fr", QString::fromUtf8("Français")},
                                                       {"ja-jp", QString::fromUtf8("日本語")},
                                                       {"ko-kr", QString::fromUtf8("한국어")},
                                                       {"pt-pt", QString::fromUtf8("Português")},
                                                       {"ru-ru", QString::fromUtf8("Русский")},
                                                       {"th-th", QString::fromUtf8("ไทย")},
                                                       {"zh-cn", QString::fromUtf8("简体中文")},
                                                       {"zh-tw", QString::fromUtf8("繁體中文")}};
    // de-de is listed although it has no file in the test root; vi-vn and id-id, which detection
    // can pick, are not listed.
    QCOMPARE(Language::availableLanguages(), expected);
    for (const auto &language : expected)
        QVERIFY2(Language::isSelectable(language.first), qPrintable(language.first));
}

// Qt's standard dialogs and context menus follow the interface language
// through Qt's own translation (qtbase_*.qm).
void LanguageTest::qtTranslationFollowsLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German") << "de-de" << QStringLiteral("Abbrechen");
    QTest::newRow("traditional Chinese") << "zh-tw" << QString::fromUtf8("取消");
    QTest::newRow("simplified Chinese") << "zh-cn" << QString::fromUtf8("取消");
    QTest::newRow("Portuguese, from the Brazilian file") << "pt-pt" << QStringLiteral("Cancelar");
    QTest::newRow("Russian") << "ru-ru" << QString::fromUtf8("Отмена");
    // Qt has no Thai: its texts stay English, not in the previous language.
    QTest::newRow("Thai") << "th-th" << QStringLiteral("Cancel");
}

void LanguageTest::qtTranslationFollowsLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, cancel);
    Language *language = Language::instance();
    language->setTranslationRoot(QString());
    // German is set first, so a German Qt translation left over from it would show in the Thai
    // row.
    language->setLanguage(QStringLiteral("de-de"));
    language->setLanguage(code);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // Only Thai leaves Qt's translator empty.
    QCOMPARE(language->qtTranslator()->isEmpty(), code == QLatin1String("th-th"));
}

void LanguageTest::englishTextsAfterSetLanguage()
{
    Language *language = Language::instance();
    language->setTranslationRoot(QString());
    QVERIFY(language->setLanguage(QStringLiteral("en-us")));
    // With the default root, the file comes from the folder next to the binary.
    QCOMPARE(language->translator()->filePath(), binDir() + QStringLiteral("//language/i18n_en.qm"));
    {
        DlgYesNo dialog;
        QCOMPARE(dialog.title(), QStringLiteral("Notice"));
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        DlgProgress progress;
        QCOMPARE(progress.windowTitle(), QStringLiteral("Program update"));
    }
    // Applying a language twice keeps one translator installed, and going
    // back to Chinese takes the English wording away again.
    QVERIFY(language->setLanguage(QStringLiteral("en-us")));
    QVERIFY(language->setLanguage(QStringLiteral("zh-cn")));
    // After zh-cn, translating the Chinese source gives it back unchanged, so no English
    // translator is still installed.
    QCOMPARE(QCoreApplication::translate("CDlgYesNo", "确定"), QString::fromUtf8("确定"));
    DlgYesNo dialog;
    QCOMPARE(dialog.okButton()->text(), QString::fromUtf8("确定"));
}
