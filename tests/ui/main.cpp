#include "tst_dialogs.h"
#include "tst_language.h"
#include "tst_translations.h"

#include <QApplication>
#include <QtTest>

// Runs every test class of the interface area in one application.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    int status = 0;
    {
        LanguageTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TranslationTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        DialogsTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}
