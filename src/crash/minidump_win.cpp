// The Windows crash filter: dbghelp writes the minidump, the stack is walked
// in the dying process, and the crash report program does the network work
// (the record, the upload) from a healthy process of its own.

#include "crash/minidump.h"

#ifdef _WIN32

#include "crash/stackwalker.h"

#include <windows.h>

#include <dbghelp.h>

namespace {

using MiniDumpWriteDumpFn = BOOL(WINAPI *)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                           PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

constexpr DWORD PathSize = 32768;

wchar_t g_dumpDir[PathSize];
char g_deviceId[256];
wchar_t g_uploaderPath[PathSize];
void (*g_repaintHook)() = nullptr;
StackWalker *g_walker = nullptr;
SYSTEMTIME g_fixedTime = {};
bool g_useFixedTime = false;

// Everything below is used by one thread only: the first one that crashes.
volatile LONG g_handling = 0;
wchar_t g_dumpPath[PathSize];
wchar_t g_textPath[PathSize];
wchar_t g_commandLine[3 * PathSize];
char g_name[512];

bool toWide(const char *utf8, wchar_t *out, int size)
{
    if (!utf8)
        return false;
    return MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out, size) > 0;
}

void copyAscii(char *out, std::size_t size, const char *text)
{
    std::size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = text[i];
    out[i] = '\0';
}

// Appends src to dst (both terminated), false when it does not fit.
bool appendWide(wchar_t *dst, std::size_t size, const wchar_t *src)
{
    std::size_t length = lstrlenW(dst);
    for (; *src; ++src) {
        if (length + 1 >= size)
            return false;
        dst[length++] = *src;
    }
    dst[length] = L'\0';
    return true;
}

bool appendAscii(wchar_t *dst, std::size_t size, const char *src)
{
    std::size_t length = lstrlenW(dst);
    for (; *src; ++src) {
        if (length + 1 >= size)
            return false;
        dst[length++] = static_cast<wchar_t>(static_cast<unsigned char>(*src));
    }
    dst[length] = L'\0';
    return true;
}

// Writes the stack text beside the dump; the crash report program sends it.
void writeStackText(const char *text)
{
    g_textPath[0] = L'\0';
    if (!appendWide(g_textPath, PathSize, g_dumpPath) || !appendWide(g_textPath, PathSize, L".txt"))
        return;
    const HANDLE file =
        CreateFileW(g_textPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text, lstrlenA(text), &written, nullptr);
    CloseHandle(file);
}

void startUploader()
{
    if (!g_uploaderPath[0])
        return;
    g_commandLine[0] = L'\0';
    appendWide(g_commandLine, 3 * PathSize, L"\"");
    appendWide(g_commandLine, 3 * PathSize, g_uploaderPath);
    appendWide(g_commandLine, 3 * PathSize, L"\" --dump \"");
    appendWide(g_commandLine, 3 * PathSize, g_dumpPath);
    if (!appendWide(g_commandLine, 3 * PathSize, L"\""))
        return;
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    if (CreateProcessW(g_uploaderPath, g_commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// What the filter does: the dump, the stack text and the crash report
// program. threadId names the thread that faulted (not always the one this
// runs on). Returns EXCEPTION_EXECUTE_HANDLER in every case, so the faulting
// code never resumes.
LONG writeDumpAndReport(EXCEPTION_POINTERS *exception, DWORD threadId)
{
    const HMODULE dbghelp = LoadLibraryW(L"DbgHelp.dll");
    if (!dbghelp)
        return EXCEPTION_EXECUTE_HANDLER;
    const auto writeDump =
        reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void *>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
    if (!writeDump) {
        FreeLibrary(dbghelp);
        return EXCEPTION_EXECUTE_HANDLER;
    }

    SYSTEMTIME now;
    if (g_useFixedTime)
        now = g_fixedTime;
    else
        GetLocalTime(&now);
    if (!MiniDump::formatDumpName(g_name, sizeof g_name, g_deviceId, now.wYear, now.wMonth, now.wDay, now.wHour,
                                  now.wMinute, now.wSecond)) {
        FreeLibrary(dbghelp);
        return EXCEPTION_EXECUTE_HANDLER;
    }
    g_dumpPath[0] = L'\0';
    if (!appendWide(g_dumpPath, PathSize, g_dumpDir) || !appendWide(g_dumpPath, PathSize, L"\\") ||
        !appendAscii(g_dumpPath, PathSize, g_name)) {
        FreeLibrary(dbghelp);
        return EXCEPTION_EXECUTE_HANDLER;
    }

    const HANDLE file = CreateFileW(g_dumpPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        FreeLibrary(dbghelp);
        return EXCEPTION_EXECUTE_HANDLER;
    }
    MINIDUMP_EXCEPTION_INFORMATION info;
    info.ThreadId = threadId;
    info.ExceptionPointers = exception;
    info.ClientPointers = FALSE;
    writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithDataSegs, exception ? &info : nullptr,
              nullptr, nullptr);
    CloseHandle(file);
    FreeLibrary(dbghelp);

    if (g_walker) {
        g_walker->walkStack(exception);
        writeStackText(g_walker->stackText());
    }
    startUploader();
    return EXCEPTION_EXECUTE_HANDLER;
}

// The filter's work: repaint the desktop, leave the exception to a debugger,
// else the dump and the report (once per process: a second crash, on another
// thread or in this work itself, just ends the process).
LONG handleCrash(EXCEPTION_POINTERS *exception, DWORD threadId)
{
    if (g_repaintHook)
        g_repaintHook();
    if (IsDebuggerPresent())
        return EXCEPTION_CONTINUE_SEARCH;
    if (InterlockedCompareExchange(&g_handling, 1, 0) != 0)
        return EXCEPTION_EXECUTE_HANDLER;
    return writeDumpAndReport(exception, threadId);
}

// A thread that out-of-stack crashes hand all of that work to. It is made at
// install time: a thread that ran out of stack cannot make one, nor repaint
// the desktop or load dbghelp (under Wine the process then dies without a
// dump), but it can still signal an event and wait.
struct OverflowWork
{
    EXCEPTION_POINTERS *exception;
    DWORD threadId;
    LONG result;
};
OverflowWork g_overflowWork;
HANDLE g_overflowStart = nullptr;
HANDLE g_overflowDone = nullptr;
volatile LONG g_overflowClaimed = 0;

DWORD WINAPI overflowWorker(LPVOID)
{
    WaitForSingleObject(g_overflowStart, INFINITE);
    g_overflowWork.result = handleCrash(g_overflowWork.exception, g_overflowWork.threadId);
    SetEvent(g_overflowDone);
    return 0;
}

void startOverflowWorker()
{
    if (g_overflowStart)
        return;
    g_overflowStart = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_overflowDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE worker = (g_overflowStart && g_overflowDone)
                              ? CreateThread(nullptr, 1024 * 1024, overflowWorker, nullptr, 0, nullptr)
                              : nullptr;
    if (worker) {
        CloseHandle(worker);
        return;
    }
    if (g_overflowStart)
        CloseHandle(g_overflowStart);
    if (g_overflowDone)
        CloseHandle(g_overflowDone);
    g_overflowStart = g_overflowDone = nullptr;
}

LONG WINAPI crashFilter(EXCEPTION_POINTERS *exception)
{
    const bool stackOverflow = exception && exception->ExceptionRecord &&
                               exception->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW;
    if (!stackOverflow)
        return handleCrash(exception, GetCurrentThreadId());
    // The faulting thread has almost no stack left: the waiting worker does
    // everything, and the dump still names the faulting thread.
    if (!g_overflowStart || InterlockedCompareExchange(&g_overflowClaimed, 1, 0) != 0)
        return EXCEPTION_EXECUTE_HANDLER;
    g_overflowWork.exception = exception;
    g_overflowWork.threadId = GetCurrentThreadId();
    g_overflowWork.result = EXCEPTION_EXECUTE_HANDLER;
    SetEvent(g_overflowStart);
    WaitForSingleObject(g_overflowDone, INFINITE);
    return g_overflowWork.result;
}

} // namespace

namespace MiniDump {

bool install(const Settings &settings)
{
    if (!toWide(settings.dumpDir, g_dumpDir, PathSize))
        return false;
    copyAscii(g_deviceId, sizeof g_deviceId, settings.deviceId);
    if (!toWide(settings.uploaderPath, g_uploaderPath, PathSize))
        g_uploaderPath[0] = L'\0';
    static StackWalker walker;
    g_walker = &walker;
    startOverflowWorker();
    SetUnhandledExceptionFilter(crashFilter);
    return true;
}

void setRepaintHook(void (*hook)())
{
    g_repaintHook = hook;
}

void setFixedTimeForTests(int year, int month, int day, int hour, int minute, int second)
{
    g_useFixedTime = year != 0;
    g_fixedTime.wYear = static_cast<WORD>(year);
    g_fixedTime.wMonth = static_cast<WORD>(month);
    g_fixedTime.wDay = static_cast<WORD>(day);
    g_fixedTime.wHour = static_cast<WORD>(hour);
    g_fixedTime.wMinute = static_cast<WORD>(minute);
    g_fixedTime.wSecond = static_cast<WORD>(second);
}

} // namespace MiniDump

#endif
