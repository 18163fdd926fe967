#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

// For tests that run real Qt WebEngine pages: call before the application
// object. Registers the "haloscape" scheme and the engine flags as the
// program does (sandbox off when running as root), without a remote
// debugging port, and with software rendering.
void prepareEngineForTests();

// Right after the application object: as the program does.
void afterEngineApplication();

// Runs code in the page and waits (up to 30 s) for its result; an invalid
// QVariant when none came.
QVariant runJs(QWebEnginePage *page, const QString &code);

// main() of a test program that runs real pages: the engine is prepared
// before the application object, as the program does.
#define HALOSCAPE_ENGINE_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        prepareEngineForTests();                                                                                       \
        QApplication app(argc, argv);                                                                                  \
        afterEngineApplication();                                                                                      \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
