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

    // The current language code, such as "zh-cn" or "en-us".
    QString currentLanguage() const;

    // Chooses the language from the system locale. A locale whose language
    // has no translation keeps the current code. Returns whether a
    // translation was installed. Does not emit curLangChange.
    bool detectLanguage();
    // The same decision for a given locale, so it can be tested without
    // touching the machine's locale.
    bool detectLanguage(const QLocale &locale);

    // Applies one of the selectable codes; returns whether its translation
    // loaded. Other codes leave the language as it is. Always stores the
    // resulting code and emits curLangChange with it.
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

    // The folder the translation paths start from; the application folder
    // unless a test points it elsewhere.
    QString translationRoot() const;
    void setTranslationRoot(const QString &dir);

signals:
    void curLangChange(QString strLangue);

private:
    Language();

    bool loadTranslation(const QString &code);
    bool installTranslator();
    void storeCurrentLanguage();

    mutable QMutex m_mutex;
    QString m_curLanguage = QStringLiteral("zh-cn");
    QString m_translationRoot;
    QTranslator m_translator;
};
