#pragma once

#include <QString>

// Tells whether a process still runs, and waits for it to end.
namespace ProcessWaiter {
// True while the process runs. A process that has ended but was not yet
// collected by its parent counts as ended, and so does a process that now
// runs another executable than executablePath (its id was reused); an empty
// executablePath skips that check.
bool isRunning(qint64 pid, const QString &executablePath);
// Polls until the process has ended or timeoutMs has passed; true when it ended.
bool waitForExit(qint64 pid, const QString &executablePath, int timeoutMs, int pollMs = 100);
} // namespace ProcessWaiter
