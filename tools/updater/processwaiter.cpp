/*
 * Decides whether a process id still names the running program, and polls until it does not. On
 * Windows an open handle is waited on with no timeout; elsewhere a null signal rules out an id
 * that is gone, and where /proc exists, the process state and the executable behind the id count
 * zombies and reused ids as ended. waitForExit repeats isRunning until it reports false or the
 * time is spent.
 */
#include "processwaiter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace ProcessWaiter {

#ifdef Q_OS_WIN
bool isRunning(qint64 pid, const QString &)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    // A process that exists but refuses even this access counts as running; any other failure to
    // open, such as an unknown id, counts as ended.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}
#else
namespace {
// The state letter of /proc/<pid>/stat: 'Z' for an ended, uncollected process.
char procState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold anything, even ")".
    const int close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size())
        return 0;
    return text.at(close + 2);
}

// False only when the process provably runs another executable.
bool runsExecutable(qint64 pid, const QString &executablePath)
{
    if (executablePath.isEmpty())
        return true;
    QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (running.isEmpty())
        return true; // not ours to read: cannot tell
    // /proc marks a replaced or removed executable with this suffix, so stripping it still matches
    // an installation whose program file was swapped.
    running.remove(QStringLiteral(" (deleted)"));
    const QString expected = QFileInfo(executablePath).canonicalFilePath();
    return running == (expected.isEmpty() ? executablePath : expected);
}
} // namespace

bool isRunning(qint64 pid, const QString &executablePath)
{
    if (pid <= 0)
        return false;
    // Signal 0 only checks the id; EPERM means it exists under another user, so only ESRCH proves
    // it gone.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    if (QFileInfo::exists(QStringLiteral("/proc/self/stat"))) {
        if (procState(pid) == 'Z')
            return false;
        return runsExecutable(pid, executablePath);
    }
    return true;
}
#endif

bool waitForExit(qint64 pid, const QString &executablePath, int timeoutMs, int pollMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        if (!isRunning(pid, executablePath))
            return true;
        if (elapsed.elapsed() >= timeoutMs)
            return false;
        // Each sleep is pollMs, cut to what is left of the timeout and never below 1 ms: with
        // timeoutMs 250, pollMs 100 and 230 ms elapsed, it sleeps 20 ms.
        QThread::msleep(ulong(qBound<qint64>(1, pollMs, qMax<qint64>(1, timeoutMs - elapsed.elapsed()))));
    }
}

} // namespace ProcessWaiter
