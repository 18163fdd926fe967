#include "tst_translations.h"

#include "testenv.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message
{
    QString context;
    QString source;
    bool finished = false;
};

// Reads the messages of a Qt Linguist file. A message counts as finished
// when its translation is neither unfinished, obsolete nor empty.
QVector<Message> readTs(const QString &path, QString *error)
{
    QVector<Message> messages;
    QFile file(path);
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
                context.clear();
            } else if (name == QLatin1String("name") && !inMessage) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                inMessage = true;
                message = Message{context, QString(), false};
            } else if (name == QLatin1String("source") && inMessage) {
                message.source = xml.readElementText();
            } else if (name == QLatin1String("translation") && inMessage) {
                const QStringRef type = xml.attributes().value(QLatin1String("type"));
                const bool marked = type == QLatin1String("unfinished") || type == QLatin1String("obsolete") ||
                                    type == QLatin1String("vanished");
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                message.finished = !marked && !text.trimmed().isEmpty();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            inMessage = false;
            messages.append(message);
        }
    }
    if (xml.hasError())
        *error = QStringLiteral("%1: %2").arg(path, xml.errorString());
    return messages;
}

QString key(const Message &message)
{
    return message.context + QChar(0) + message.source;
}

} // namespace

void TranslationTest::everySourceTextHasAnEnglishTranslation()
{
    // Extract the texts of the sources as they are now, so a text added
    // without running scripts/update-translations.sh is caught too.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString extracted = dir.filePath(QStringLiteral("extracted.ts"));
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(HALOSCAPE_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-source-language"), QStringLiteral("zh_CN"), sourceDir() + QStringLiteral("/src"),
                   QStringLiteral("-ts"), extracted});
    QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, lupdate.readAll().constData());

    QString error;
    const QVector<Message> sources = readTs(extracted, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!sources.isEmpty(), "lupdate found no texts under src/");
    const QVector<Message> english = readTs(sourceDir() + QStringLiteral("/translations/i18n_en.ts"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QHash<QString, bool> translated;
    for (const Message &message : english)
        translated.insert(key(message), message.finished);

    QStringList missing;
    for (const Message &message : sources) {
        if (!translated.value(key(message), false))
            missing.append(QStringLiteral("  %1: \"%2\"").arg(message.context, message.source));
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 text(s) have no finished English translation in translations/i18n_en.ts; "
                                       "run scripts/update-translations.sh and translate them:\n%2")
                            .arg(missing.size())
                            .arg(missing.join(QLatin1Char('\n')))));
}
