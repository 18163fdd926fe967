/*
 * Checks the translations in two ways: every text the sources hold now must have a finished
 * translation in each language's Linguist file, and each offered language must have a loadable,
 * non-empty compiled file beside the program. initTestCase runs lupdate once into a temporary
 * file. Each row of everySourceTextIsTranslated then reads that file and one language file through
 * readTs, and matches their messages by context and source text together. A translation counts
 * only when it carries no unfinished, obsolete or vanished mark and its text is not blank.
 */
#include "tst_translations.h"

#include "testenv.h"
#include "ui/language.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One message of a Linguist file; a message is identified by its context and source text together,
// as key builds them.
struct Message
{
    QString context;
    QString source;
    // Set only by a translation element, so a message without one stays unfinished.
    bool finished = false;
};

// Reads the messages of a Qt Linguist file. A message counts as finished
// when its translation is neither unfinished, obsolete nor empty.
QVector<Message> readTs(const QString &path, QString *error)
{
    QVector<Message> messages;
    QFile file(path);
    // On failure the error is set and an empty list returned, so callers check the error before
    // trusting the result.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("context")) {
                // A new context starts empty until its name element sets it, so messages never
                // carry the previous context's name.
                context.clear();
            } else if (name == QLatin1String("name") && !inMessage) {
                // Reached only outside a message, so a name element inside a message leaves the
                // context as it is.
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                inMessage = true;
                // Each message starts from the current context with no source and not finished, so
                // nothing carries over from the previous message.
                message = Message{context, QString(), false};
            } else if (name == QLatin1String("source") && inMessage) {
                message.source = xml.readElementText();
            } else if (name == QLatin1String("translation") && inMessage) {
                const QStringRef type = xml.attributes().value(QLatin1String("type"));
                const bool marked = type == QLatin1String("unfinished") || type == QLatin1String("obsolete") ||
                                    type == QLatin1String("vanished");
                // Text inside child elements is included, so a translation given in child
                // elements, as plural forms are, is judged by that text.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                message.finished = !marked && !text.trimmed().isEmpty();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // The message is stored only at its end tag, after its source and translation have
            // both been read.
            inMessage = false;
            messages.append(message);
        }
    }
    // A parse error still returns the messages read so far, with the error set.
    if (xml.hasError())
        *error = QStringLiteral("%1: %2").arg(path, xml.errorString());
    return messages;
}

QString key(const Message &message)
{
    // The NUL separator keeps apart pairs that concatenate alike: context "ab" with source "c" and
    // context "a" with source "bc" give different keys.
    return message.context + QChar(0) + message.source;
}

} // namespace

void TranslationTest::initTestCase()
{
    // Extract the texts of the sources as they are now, so a text added
    // without running scripts/update-translations.sh is caught too.
    QVERIFY(m_dir.isValid());
    // Lives in m_dir, which exists as long as the test object, so every row reads this same file.
    m_extracted = m_dir.filePath(QStringLiteral("extracted.ts"));
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // Merged channels put lupdate's error text into readAll, which becomes the failure message
    // below; locations are left out and Chinese is named as the source language.
    lupdate.start(QStringLiteral(HALOSCAPE_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-source-language"), QStringLiteral("zh_CN"), sourceDir() + QStringLiteral("/src"),
                   QStringLiteral("-ts"), m_extracted});
    // Two minutes at most; a timeout fails the whole test case.
    QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, lupdate.readAll().constData());
}

void TranslationTest::everySourceTextIsTranslated_data()
{
    // Every language the settings dialog offers, Chinese (the source) aside.
    QTest::addColumn<QString>("file");
    for (const char *file : {"i18n_en.ts", "i18n_zh_tw.ts", "i18n_fr.ts", "i18n_de.ts", "i18n_es.ts", "i18n_pt.ts",
                             "i18n_ru.ts", "i18n_ja.ts", "i18n_ko.ts", "i18n_th.ts"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TranslationTest::everySourceTextIsTranslated()
{
    QFETCH(QString, file);
    QString error;
    // Read again for each row; the file itself was written once in initTestCase.
    const QVector<Message> sources = readTs(m_extracted, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!sources.isEmpty(), "lupdate found no texts under src/");
    const QVector<Message> translations = readTs(sourceDir() + QStringLiteral("/translations/") + file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Keyed by context and source; a duplicate key in the language file keeps the state of its
    // last message.
    QHash<QString, bool> translated;
    for (const Message &message : translations)
        translated.insert(key(message), message.finished);

    QStringList missing;
    for (const Message &message : sources) {
        // A text absent from the language file counts as untranslated through the false default,
        // just like an unfinished one.
        if (!translated.value(key(message), false))
            missing.append(QStringLiteral("  %1: \"%2\"").arg(message.context, message.source));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 text(s) have no finished translation in translations/%2; "
                                                          "run scripts/update-translations.sh and translate them:\n%3")
                                               .arg(missing.size())
                                               .arg(file, missing.join(QLatin1Char('\n')))));
}

void TranslationTest::compiledTranslationsBesideTheProgram()
{
    // Every language of the list resource has its compiled translation where
    // the language holder looks for it (Japanese in its own folder).
    for (const auto &language : Language::availableLanguages()) {
        // The source language is skipped; only the other languages need a compiled file here.
        if (language.first == QLatin1String(Language::SourceLanguage))
            continue;
        const QString file = binDir() + Language::translationSuffix(language.first);
        QTranslator translator;
        // load fails when the file is missing or unreadable; isEmpty then catches a file that
        // loads but holds no messages.
        QVERIFY2(translator.load(file), qPrintable(file));
        QVERIFY2(!translator.isEmpty(), qPrintable(file));
    }
}
