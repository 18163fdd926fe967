#pragma once

#include <QLocale>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTranslator>
#include <QVector>

// The process-wide holder of the interface language: picks the language from
// the system locale or from the stored setting, loads the matching compiled
// translation into the application's translator, stores the code in
// cur_language and announces every change.
class Language final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Language)
public:
    static Language *instance();

    // The language of the program's own texts, which needs no translation.
    static constexpr const char *SourceLanguage = "zh-cn";
    // What a language without its translation file shows instead.
    static constexpr const char *FallbackLanguage = "en-us";

    // The current language code, such as "zh-cn" or "en-us".
    QString currentLanguage() const;

    // Chooses the language from the system locale. A locale whose language
    // is not in the table keeps the current code; one in the table whose
    // translation file is missing gets English. Returns whether the
    // translator was installed. Does not emit curLangChange.
    bool detectLanguage();
    // The same decision for a given locale, so it can be tested without
    // touching the machine's locale.
    bool detectLanguage(const QLocale &locale);

    // Applies one of the selectable codes; returns whether its own
    // translation loaded (without it the language becomes English). Other
    // codes leave the language as it is. Always stores the resulting code
    // and emits curLangChange with it.
    bool setLanguage(const QString &code);

    // The code detection picks for a locale; empty when the language has no
    // translation.
    static QString codeForLocale(const QLocale &locale);
    // The compiled translation of a code, relative to the application folder
    // (with its leading "//"); empty for an unknown code.
    static QString translationSuffix(const QString &code);
    // Whether setLanguage accepts the code.
    static bool isSelectable(const QString &code);
    // The full path of a code's translation file under translationRoot().
    QString translationFile(const QString &code) const;

    // The languages the user can pick, as (code, display name) in the order
    // of the list resource's keys.
    static QVector<QPair<QString, QString>> availableLanguages();

    // The translator the holder installs on the application.
    const QTranslator *translator() const { return &m_translator; }
    // Qt's own texts (standard dialogs, context menus) in the same language;
    // empty when Qt has no translation for it.
    const QTranslator *qtTranslator() const { return &m_qtTranslator; }
    // The names Qt's translation of a code may have, most specific first.
    static QStringList qtTranslationLocales(const QString &code);

    // The folder the translation paths start from; the application folder
    // unless a test points it elsewhere.
    QString translationRoot() const;
    void setTranslationRoot(const QString &dir);

signals:
    void curLangChange(QString strLangue);

private:
    Language();

    // Loads the translation of code, or English when code has none; returns
    // the code of the language now in the translator (or code itself when
    // neither loaded). loaded tells whether code's own file loaded.
    QString loadTranslation(const QString &code, bool *loaded);
    // Loads qtbase_<locale>.qm for code from beside the program or from Qt's
    // own translation folder; false when neither has one.
    bool loadQtTranslation(const QString &code);
    bool installTranslator();
    void storeCurrentLanguage();

    mutable QMutex m_mutex;
    QString m_curLanguage = QStringLiteral("zh-cn");
    QString m_translationRoot;
    QTranslator m_translator;
    QTranslator m_qtTranslator;
};
