// The Linux crash handlers. On SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// they run on an alternate stack (a stack overflow is caught too) and do only
// async-signal-safe work: write the minidump, start the crash report program,
// then let the signal's default action end the process, so that whoever
// waits for it still sees the crash.

#include "crash/minidump.h"

#ifndef _WIN32

#include "crash/minidumpwriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

extern char **environ;

namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t AltStackSize = 256 * 1024;

char g_dumpDir[PATH_MAX];
char g_deviceId[256];
char g_uploaderPath[PATH_MAX];
long g_utcOffset = 0; // seconds east of UTC when the handlers were installed
int g_fixedTime[6] = {};
bool g_useFixedTime = false;

std::atomic<pid_t> g_handlingThread{0};
char g_dumpPath[PATH_MAX];
char g_pidText[24];
char g_statusText[4096];

pid_t currentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(long long days, int &year, int &month, int &day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The local time of the crash without localtime (not signal-safe): the
// clock plus the offset known at start-up.
void crashTime(int (&t)[6])
{
    if (g_useFixedTime) {
        std::memcpy(t, g_fixedTime, sizeof t);
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + g_utcOffset;
    long long days = local / 86400;
    long long seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    civilFromDays(days, t[0], t[1], t[2]);
    t[3] = static_cast<int>(seconds / 3600);
    t[4] = static_cast<int>(seconds / 60 % 60);
    t[5] = static_cast<int>(seconds % 60);
}

bool copyText(char *out, std::size_t size, const char *text)
{
    if (!text)
        return false;
    const std::size_t length = std::strlen(text);
    if (length + 1 > size)
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

// "TracerPid:" in /proc/self/status is not 0 while a debugger is attached.
bool debuggerAttached()
{
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t length = 0;
    while (length + 1 < sizeof g_statusText) {
        const ssize_t n = read(fd, g_statusText + length, sizeof g_statusText - 1 - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += static_cast<std::size_t>(n);
    }
    close(fd);
    g_statusText[length] = '\0';
    const char *field = std::strstr(g_statusText, "TracerPid:");
    if (!field)
        return false;
    field += 10;
    while (*field == ' ' || *field == '\t')
        ++field;
    return *field >= '1' && *field <= '9';
}

void formatPid(pid_t pid)
{
    char digits[24];
    int count = 0;
    unsigned long value = static_cast<unsigned long>(pid);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && count < 20);
    int i = 0;
    while (count)
        g_pidText[i++] = digits[--count];
    g_pidText[i] = '\0';
}

bool buildDumpPath()
{
    int t[6];
    crashTime(t);
    char name[512];
    if (!MiniDump::formatDumpName(name, sizeof name, g_deviceId, t[0], t[1], t[2], t[3], t[4], t[5]))
        return false;
    const std::size_t dirLength = std::strlen(g_dumpDir);
    const std::size_t nameLength = std::strlen(name);
    if (dirLength + 1 + nameLength + 1 > sizeof g_dumpPath)
        return false;
    std::memcpy(g_dumpPath, g_dumpDir, dirLength);
    g_dumpPath[dirLength] = '/';
    std::memcpy(g_dumpPath + dirLength + 1, name, nameLength + 1);
    return true;
}

// vfork + execve: the child resets the signals, leaves our session and file
// descriptors behind and runs the crash report program. Every signal stays
// blocked from before the vfork until the child has reset its handlers, so
// no handler of ours ever runs in the child, on our memory.
void startUploader(pid_t crashedPid)
{
    if (!g_uploaderPath[0])
        return;
    formatPid(crashedPid);
    char *argv[] = {g_uploaderPath, const_cast<char *>("--dump"), g_dumpPath, const_cast<char *>("--pid"), g_pidText,
                    nullptr};
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &previous, sizeof(unsigned long) * 1);
    const pid_t child = vfork();
    if (child != 0) {
        syscall(SYS_rt_sigprocmask, SIG_SETMASK, &previous, nullptr, sizeof(unsigned long) * 1);
        return;
    }
    {
        MiniDump::resetSignalsForExec();
        setsid();
#ifdef SYS_close_range
        if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
        {
            for (int fd = 3; fd < 4096; ++fd)
                close(fd);
        }
        execve(g_uploaderPath, argv, environ);
        syscall(SYS_exit, 127);
    }
}

void restoreDefaultActions()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signo : CrashSignals)
        sigaction(signo, &action, nullptr);
}

// After the handler returns the signal is delivered again with its default
// action: a fault simply happens again, a sent signal (abort, kill) is sent
// again here.
void endWithDefaultAction(int signo)
{
    restoreDefaultActions();
    syscall(SYS_tgkill, getpid(), currentThreadId(), signo);
}

void crashSignalHandler(int signo, siginfo_t *info, void *ucontext)
{
    const int savedErrno = errno;
    const pid_t tid = currentThreadId();
    pid_t expected = 0;
    if (!g_handlingThread.compare_exchange_strong(expected, tid)) {
        if (expected == tid) {
            // Crashed inside the handler itself: give up at once.
            endWithDefaultAction(signo);
            errno = savedErrno;
            return;
        }
        // Another thread is writing the dump and will end the process.
        for (;;)
            pause();
    }

    if (!debuggerAttached() && buildDumpPath()) {
        const int fd = open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            MinidumpWriter::Crash crash;
            crash.signo = signo;
            crash.siCode = info ? info->si_code : 0;
            // si_addr means something only for a fault the kernel raised; a
            // sent signal (abort, kill) has the sender's ids there.
            const bool fault = info && info->si_code > 0 && signo != SIGABRT;
            crash.faultAddress = fault ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
            crash.pid = getpid();
            crash.tid = tid;
            crash.ucontext = ucontext;
            MinidumpWriter::write(fd, crash);
            close(fd);
            startUploader(crash.pid);
        }
    }
    endWithDefaultAction(signo);
    errno = savedErrno;
}

} // namespace

namespace MiniDump {

bool install(const Settings &settings)
{
    if (!copyText(g_dumpDir, sizeof g_dumpDir, settings.dumpDir))
        return false;
    copyText(g_deviceId, sizeof g_deviceId, settings.deviceId ? settings.deviceId : "");
    if (!copyText(g_uploaderPath, sizeof g_uploaderPath, settings.uploaderPath))
        g_uploaderPath[0] = '\0';

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        g_utcOffset = local.tm_gmtoff;

    MinidumpWriter::prepare();

    // The handlers run on a stack of their own so that a thread that ran out
    // of stack can still be reported.
    static void *altStack = nullptr;
    if (!altStack) {
        altStack = mmap(nullptr, AltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (altStack == MAP_FAILED) {
            altStack = nullptr;
            return false;
        }
    }
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = AltStackSize;
    if (sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action
    {
    };
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signo : CrashSignals)
        sigaddset(&action.sa_mask, signo);
    for (int signo : CrashSignals) {
        if (sigaction(signo, &action, nullptr) != 0)
            return false;
    }
    return true;
}

void setRepaintHook(void (*)())
{
}

void resetSignalsForExec()
{
    // As posix_spawn does: a handled signal goes back to its default action
    // (an ignored one stays ignored, as execve keeps it), and only then is
    // anything unblocked.
    for (int signo = 1; signo < NSIG; ++signo) {
        if (signo == SIGKILL || signo == SIGSTOP)
            continue;
        struct sigaction current
        {
        };
        if (sigaction(signo, nullptr, &current) != 0)
            continue;
        // sa_handler and sa_sigaction share their storage.
        if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction fallback
        {
        };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signo, &fallback, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof(unsigned long) * 1);
}

void setFixedTimeForTests(int year, int month, int day, int hour, int minute, int second)
{
    g_useFixedTime = year != 0;
    const int values[6] = {year, month, day, hour, minute, second};
    std::memcpy(g_fixedTime, values, sizeof g_fixedTime);
}

} // namespace MiniDump

#endif
