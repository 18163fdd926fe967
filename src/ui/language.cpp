#include "language.h"

#include "config/settingconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QMutexLocker>
#include <QSettings>

#include <atomic>

namespace {

struct LanguageEntry
{
    const char *code;
    const char *fileSuffix;
    // The system language that detection maps to this code.
    QLocale::Language detectedFrom;
    bool selectable;
};

// Note that Japanese lives in the translations folder, every other language
// in the language folder. Chinese is told apart by country: Taiwan gets the
// traditional texts, every other Chinese locale the simplified ones.
const LanguageEntry kLanguages[] = {
    {"zh-cn", "//language/i18n_zh_cn.qm", QLocale::Chinese, true},
    {"zh-tw", "//language/i18n_zh_tw.qm", QLocale::Chinese, true},
    {"en-us", "//language/i18n_en.qm", QLocale::English, true},
    {"fr-fr", "//language/i18n_fr.qm", QLocale::French, true},
    {"de-de", "//language/i18n_de.qm", QLocale::German, true},
    {"es-es", "//language/i18n_es.qm", QLocale::Spanish, true},
    {"pt-pt", "//language/i18n_pt.qm", QLocale::Portuguese, true},
    {"ru-ru", "//language/i18n_ru.qm", QLocale::Russian, true},
    {"ja-jp", "//translations/i18n_ja.qm", QLocale::Japanese, true},
    {"ko-kr", "//language/i18n_ko.qm", QLocale::Korean, true},
    {"th-th", "//language/i18n_th.qm", QLocale::Thai, true},
    {"vi-vn", "//language/i18n_vi.qm", QLocale::Vietnamese, false},
    {"id-id", "//language/i18n_id.qm", QLocale::Indonesian, false},
};

const LanguageEntry *findEntry(const QString &code)
{
    for (const LanguageEntry &entry : kLanguages) {
        if (code == QLatin1String(entry.code))
            return &entry;
    }
    return nullptr;
}

std::atomic<Language *> s_instance{nullptr};
QMutex s_creationMutex;

} // namespace

Language *Language::instance()
{
    Language *language = s_instance.load();
    if (!language) {
        QMutexLocker locker(&s_creationMutex);
        language = s_instance.load();
        if (!language) {
            language = new Language;
            s_instance.store(language);
        }
    }
    return language;
}

Language::Language() = default;

QString Language::currentLanguage() const
{
    QMutexLocker locker(&m_mutex);
    qDebug() << "current language" << m_curLanguage;
    return m_curLanguage;
}

QString Language::codeForLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::Chinese)
        return locale.country() == QLocale::Taiwan ? QStringLiteral("zh-tw") : QStringLiteral("zh-cn");
    for (const LanguageEntry &entry : kLanguages) {
        if (entry.detectedFrom == locale.language())
            return QString::fromLatin1(entry.code);
    }
    return QString();
}

QString Language::translationSuffix(const QString &code)
{
    const LanguageEntry *entry = findEntry(code);
    return entry ? QString::fromLatin1(entry->fileSuffix) : QString();
}

bool Language::isSelectable(const QString &code)
{
    const LanguageEntry *entry = findEntry(code);
    return entry && entry->selectable;
}

QString Language::translationRoot() const
{
    QMutexLocker locker(&m_mutex);
    return m_translationRoot.isEmpty() ? QCoreApplication::applicationDirPath() : m_translationRoot;
}

void Language::setTranslationRoot(const QString &dir)
{
    QMutexLocker locker(&m_mutex);
    m_translationRoot = dir;
}

QString Language::translationFile(const QString &code) const
{
    const QString suffix = translationSuffix(code);
    return suffix.isEmpty() ? QString() : translationRoot() + suffix;
}

QString Language::loadTranslation(const QString &code, bool *loaded)
{
    // A failed load also empties the translator, so the texts never keep
    // the previous language.
    *loaded = m_translator.load(translationFile(code));
    QString applied = code;
    if (!*loaded && code != QLatin1String(SourceLanguage)) {
        // Without its translation a language would show the Chinese source
        // texts; English is understood by far more of its speakers.
        qWarning().noquote() << "no translation for" << code << "at" << translationFile(code) << "- using English";
        if (m_translator.load(translationFile(QString::fromLatin1(FallbackLanguage))))
            applied = QString::fromLatin1(FallbackLanguage);
    }
    loadQtTranslation(applied);
    return applied;
}

QStringList Language::qtTranslationLocales(const QString &code)
{
    // Qt ships Portuguese as spoken in Brazil only; it is still closer for
    // a Portuguese reader than English.
    if (code == QLatin1String("pt-pt"))
        return {QStringLiteral("pt_PT"), QStringLiteral("pt"), QStringLiteral("pt_BR")};
    const QStringList parts = code.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return {};
    // Chinese needs its script's country; every other language has one file.
    if (parts.at(0) == QLatin1String("zh"))
        return {parts.at(0) + QLatin1Char('_') + parts.at(1).toUpper()};
    return {parts.at(0)};
}

bool Language::loadQtTranslation(const QString &code)
{
    // A copy beside the program (a portable or Windows build) comes first.
    const QStringList folders = {translationRoot() + QStringLiteral("/translations"),
                                 QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
    for (const QString &locale : qtTranslationLocales(code)) {
        for (const QString &folder : folders) {
            if (m_qtTranslator.load(QStringLiteral("qtbase_") + locale, folder))
                return true;
        }
    }
    // Nothing loaded: the failed loads left the translator empty, so Qt's
    // texts show in English rather than in the previous language.
    return false;
}

bool Language::installTranslator()
{
    // Installing again would stack the same translator once per change.
    QCoreApplication::removeTranslator(&m_qtTranslator);
    QCoreApplication::removeTranslator(&m_translator);
    if (!m_qtTranslator.isEmpty())
        QCoreApplication::installTranslator(&m_qtTranslator);
    return QCoreApplication::installTranslator(&m_translator);
}

void Language::storeCurrentLanguage()
{
    SettingConfig::instance()->setValue(Settings::CurLanguage, currentLanguage());
}

bool Language::detectLanguage()
{
    return detectLanguage(QLocale());
}

bool Language::detectLanguage(const QLocale &locale)
{
    const QString code = codeForLocale(locale);
    if (!code.isEmpty()) {
        bool loaded = false;
        const QString applied = loadTranslation(code, &loaded);
        QMutexLocker locker(&m_mutex);
        m_curLanguage = applied;
    }
    storeCurrentLanguage();
    return installTranslator();
}

bool Language::setLanguage(const QString &code)
{
    bool loaded = false;
    if (isSelectable(code)) {
        const QString applied = loadTranslation(code, &loaded);
        installTranslator();
        QMutexLocker locker(&m_mutex);
        m_curLanguage = applied;
    }
    storeCurrentLanguage();
    emit curLangChange(currentLanguage());
    return loaded;
}

QVector<QPair<QString, QString>> Language::availableLanguages()
{
    QSettings list(QStringLiteral(":/txt/langue.ini"), QSettings::IniFormat);
    list.setIniCodec("utf-8");
    QVector<QPair<QString, QString>> languages;
    const QStringList codes = list.allKeys();
    for (const QString &code : codes)
        languages.append({code, list.value(code).toString()});
    return languages;
}
