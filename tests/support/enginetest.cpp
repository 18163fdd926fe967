#include "enginetest.h"

#include "browser/enginebootstrap.h"

#include <QByteArray>

void prepareEngineForTests()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        flags += " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    EngineBootstrap::prepareBeforeApplication();
    // Several test programs may run at once: no shared debugging port.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
}
