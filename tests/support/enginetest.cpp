/*
 * Prepares Qt WebEngine for test programs and runs page scripts synchronously by polling for the
 * callback's result.
 */
#include "enginetest.h"

#include "browser/enginebootstrap.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEnginePage>

void prepareEngineForTests()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Appended only when absent, so flags set by the caller are kept and not duplicated.
    if (!flags.contains("--disable-gpu"))
        flags += " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    EngineBootstrap::prepareBeforeApplication();
    // Several test programs may run at once: no shared debugging port.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
}

void afterEngineApplication()
{
    EngineBootstrap::afterApplication();
}

QVariant runJs(QWebEnginePage *page, const QString &code)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(code, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // qWait runs the event loop, which is what lets the script's callback fire; after 30 s the
    // still-invalid result is returned.
    while (!done && timer.elapsed() < 30000)
        QTest::qWait(5);
    return result;
}
