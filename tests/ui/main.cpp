#include "tst_dialogs.h"
#include "tst_language.h"
#include "tst_settingdialogs.h"
#include "tst_translations.h"

#include <QApplication>
#include <QMetaMethod>
#include <QSet>
#include <QtTest>

namespace {

// Test function names given on the command line (without ":row" parts).
QStringList requestedFunctions(const QStringList &args)
{
    static const QSet<QString> optionsWithValue = {
        "-o",        "-maxwarnings", "-eventdelay",   "-keydelay",     "-mousedelay", "-seed",
        "-platform", "-iterations",  "-minimumvalue", "-minimumtotal", "-median",     "-callgrindpath"};
    QStringList functions;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i).startsWith(QLatin1Char('-'))) {
            if (optionsWithValue.contains(args.at(i)))
                ++i;
            continue;
        }
        functions.append(args.at(i).section(QLatin1Char(':'), 0, 0));
    }
    return functions;
}

bool hasAnyFunction(const QObject &test, const QStringList &functions)
{
    const QMetaObject *meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (functions.contains(QString::fromLatin1(meta->method(i).name())))
            return true;
    }
    return false;
}

} // namespace

// Runs every test class of the interface area in one application. Function
// names on the command line pick the classes that have them, so
// "ui_tests screenshots" runs just that function.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList functions = requestedFunctions(app.arguments());
    int status = 0;
    const auto run = [&](QObject &test) {
        if (functions.isEmpty() || hasAnyFunction(test, functions))
            status |= QTest::qExec(&test, argc, argv);
    };
    LanguageTest language;
    run(language);
    TranslationTest translations;
    run(translations);
    DialogsTest dialogs;
    run(dialogs);
    SettingDialogsTest settingDialogs;
    run(settingDialogs);
    return status;
}
