// The Windows crash filter under Wine: a child process of this program
// installs it and faults for real; the test reads what it left behind.

#include "fakeshell.h"
#include "wintest.h"

#include "desktop/desktopembedder.h"
#include "crash/minidump.h"
#include "desktop/win32desktopbackend.h"

#include <winternl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD UnknownCode = 0xE0421234;
const std::string Rule(66, '-');

std::wstring widen(const std::string &text)
{
    std::wstring result(text.size() * 2 + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &result[0], static_cast<int>(result.size()));
    result.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return result;
}

std::string narrow(const std::wstring &text)
{
    std::string result(text.size() * 4 + 1, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &result[0], static_cast<int>(result.size()),
                                           nullptr, nullptr);
    result.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return result;
}

std::wstring ownPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

bool readFile(const std::wstring &path, std::string *content)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    content->clear();
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content->append(buffer, read);
    CloseHandle(file);
    return true;
}

void writeFile(const std::wstring &path, const std::string &content)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

std::vector<std::wstring> filesIn(const std::wstring &dir)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

void removeDir(const std::wstring &dir)
{
    for (const std::wstring &name : filesIn(dir))
        DeleteFileW((dir + L"\\" + name).c_str());
    RemoveDirectoryW(dir.c_str());
}

std::wstring makeTempDir()
{
    static int counter = 0;
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    const std::wstring dir = std::wstring(base) + L"haloscape-crash-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(++counter);
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// ---- the child that crashes, and the crash report program it starts ----

std::unique_ptr<FakeShell> g_shell;
std::unique_ptr<DesktopEmbedder> g_embedder;
std::wstring g_childDir;

void repaintDesktop()
{
    const bool found = g_embedder && reinterpret_cast<HWND>(g_embedder->refreshWorker()) == g_shell->worker();
    writeFile(g_childDir + L"\\repainted", found ? "worker" : "no worker");
}

__attribute__((noinline)) void crashByAccessViolation()
{
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

// Both read at run time: 1 / x alone compiles to compares without a division.
volatile int g_dividend = 1000;
volatile int g_zero = 0;

__attribute__((noinline)) int crashByDivision()
{
    const int divisor = g_zero;
    volatile int quotient = g_dividend / divisor;
    return quotient;
}

__attribute__((noinline)) int crashByRecursion(volatile int depth)
{
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    // The bound is never reached: the stack ends long before.
    return depth > 1000000000 ? 0 : crashByRecursion(depth + 1) + pad[0];
}

__attribute__((noinline)) int runCrashChild(const std::string &kind, const std::string &architecture,
                                            const std::wstring &dir)
{
    g_childDir = dir;
    SetCurrentDirectoryW(dir.c_str());
    if (architecture != "-")
        SetEnvironmentVariableA("PROCESSOR_ARCHITECTURE", architecture.c_str());
    g_shell = std::make_unique<FakeShell>(FakeShell::Spawn::OnNewMessage);
    g_embedder = std::make_unique<DesktopEmbedder>(std::make_unique<Win32DesktopBackend>());

    const std::string dirUtf8 = narrow(dir);
    const std::string uploader = narrow(ownPath());
    MiniDump::Settings settings;
    settings.dumpDir = dirUtf8.c_str();
    settings.deviceId = "D";
    settings.uploaderPath = uploader.c_str();
    MiniDump::setRepaintHook(&repaintDesktop);
    MiniDump::setFixedTimeForTests(2026, 12, 6, 10, 45, 3);
    if (!MiniDump::install(settings))
        return 90;
    writeFile(dir + L"\\thread", std::to_string(GetCurrentThreadId()));

    if (kind == "access")
        crashByAccessViolation();
    else if (kind == "divide")
        crashByDivision();
    else if (kind == "overflow")
        crashByRecursion(0);
    else if (kind == "unknown")
        RaiseException(UnknownCode, 0, 0, nullptr);
    return 91; // the crash did not happen
}

// Stands in for the crash report program: notes how it was started.
int runUploader()
{
    const std::wstring commandLine = GetCommandLineW();
    const std::size_t start = commandLine.find(L"--dump \"");
    if (start == std::wstring::npos)
        return 92;
    const std::wstring rest = commandLine.substr(start + 8);
    const std::wstring dump = rest.substr(0, rest.find(L'"'));
    const std::wstring dir = dump.substr(0, dump.rfind(L'\\'));
    writeFile(dir + L"\\uploader-command-line", narrow(commandLine));
    return 0;
}

int entry(int argc, char **argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--crash-child") == 0)
        return runCrashChild(argv[2], argv[3], widen(argv[4]));
    if (argc >= 2 && std::strcmp(argv[1], "--dump") == 0)
        return runUploader();
    return -1;
}

WT_ENTRY(entry);

// ---- the tests ----

DWORD runChild(const char *kind, const char *architecture, const std::wstring &dir)
{
    const std::wstring self = ownPath();
    std::wstring commandLine =
        L"\"" + self + L"\" --crash-child " + widen(kind) + L" " + widen(architecture) + L" \"" + dir + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup,
                        &process))
        wintest::fail(__FILE__, __LINE__, "could not start the crashing child");
    CloseHandle(process.hThread);
    // Loading the symbols takes dbghelp a while under Wine.
    const DWORD waited = WaitForSingleObject(process.hProcess, 150000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return exitCode;
}

// The crash report program runs on its own; wait a while for its note.
bool waitForFile(const std::wstring &path, std::string *content)
{
    for (int i = 0; i < 300; ++i) {
        if (readFile(path, content) && !content->empty())
            return true;
        Sleep(100);
    }
    return false;
}

std::uint32_t readU32(const std::string &data, std::size_t offset)
{
    if (offset + 4 > data.size())
        return 0;
    std::uint32_t value = 0;
    std::memcpy(&value, data.data() + offset, 4);
    return value;
}

// The streams of a minidump by type, with their offsets (0 when absent).
std::uint32_t streamOffset(const std::string &dump, std::uint32_t type)
{
    const std::uint32_t count = readU32(dump, 8);
    const std::uint32_t directory = readU32(dump, 12);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 12u * i;
        if (readU32(dump, entry) == type)
            return readU32(dump, entry + 8);
    }
    return 0;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            result.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        result.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return result;
}

WT_TEST(crashWritesDumpAndStackText)
{
    const struct
    {
        const char *kind;
        const char *architecture; // "-": as Wine sets it
        DWORD code;
        // Wine ends a process whose thread ran out of stack with status 0
        // once the filter is done; Windows with the exception code.
        bool exitCodeIsTheException;
        const char *firstLine;
        bool walks;
        const char *function; // named in one of the frames
    } rows[] = {
        {"access", "-", EXCEPTION_ACCESS_VIOLATION, true, "Exception: EXCEPTION_ACCESS_VIOLATION", true,
         "crashByAccessViolation"},
        {"divide", "-", EXCEPTION_INT_DIVIDE_BY_ZERO, true, "Exception: EXCEPTION_INT_DIVIDE_BY_ZERO", true,
         "crashByDivision"},
        // The fault lies in the stack probe of the C runtime, which has no
        // symbols; the walk may end there.
        {"overflow", "-", EXCEPTION_STACK_OVERFLOW, false, "Exception: EXCEPTION_STACK_OVERFLOW", true, nullptr},
        {"unknown", "-", UnknownCode, true, "Unknown Exception...", true, "runCrashChild"},
        // An architecture the walker does not know: no frames, the rest as usual.
        {"access", "ARM64", EXCEPTION_ACCESS_VIOLATION, true, "Exception: EXCEPTION_ACCESS_VIOLATION", false, nullptr},
    };
    for (const auto &row : rows) {
        wintest::Row named(std::string(row.kind) + " " + row.architecture);
        const std::wstring dir = makeTempDir();
        const DWORD exitCode = runChild(row.kind, row.architecture, dir);
        WT_VERIFY(exitCode != STILL_ACTIVE);
        WT_VERIFY(exitCode != 91); // the code after the crash ran
        if (row.exitCodeIsTheException)
            WT_COMPARE(exitCode, row.code);

        const std::wstring dumpPath = dir + L"\\DumpFile-D-20261206-104503.dmp";
        std::string dump;
        WT_VERIFY(readFile(dumpPath, &dump));
        // A minidump that dbghelp wrote completely, with the exception, the
        // threads and the modules.
        WT_COMPARE(dump.substr(0, 4), std::string("MDMP"));
        const std::uint32_t exception = streamOffset(dump, 6);
        WT_VERIFY(exception != 0);
        // The faulting thread, also when another thread wrote the dump.
        std::string thread;
        WT_VERIFY(readFile(dir + L"\\thread", &thread));
        WT_COMPARE(std::to_string(readU32(dump, exception)), thread);
        WT_COMPARE(readU32(dump, exception + 8), std::uint32_t(row.code));
        WT_VERIFY(streamOffset(dump, 3) != 0);
        WT_VERIFY(streamOffset(dump, 4) != 0);

        std::string text;
        WT_VERIFY(readFile(dumpPath + L".txt", &text));
        const std::vector<std::string> textLines = lines(text);
        WT_VERIFY(textLines.size() >= 2);
        WT_COMPARE(textLines[0], std::string(row.firstLine));
        WT_COMPARE(textLines[1], Rule);
        if (row.walks) {
            WT_VERIFY(textLines.size() >= 5);
            WT_COMPARE((textLines.size() - 2) % 3, std::size_t(0));
            WT_COMPARE(textLines[2].substr(0, 11), std::string("Function : "));
            WT_COMPARE(textLines[3].substr(0, 19), std::string("    [Source File : "));
            WT_COMPARE(textLines[4].substr(0, 19), std::string("    [Source Line : "));
            WT_VERIFY(textLines.size() <= 2 + 3 * 6);
            // The build writes DWARF that dbghelp reads: names come out.
            if (row.function)
                WT_VERIFY(text.find("Function : " + std::string(row.function) + "\r\n") != std::string::npos);
        } else {
            WT_COMPARE(textLines.size(), std::size_t(2));
        }

        std::string repainted;
        WT_VERIFY(readFile(dir + L"\\repainted", &repainted));
        WT_COMPARE(repainted, std::string("worker"));

        std::string uploader;
        WT_VERIFY(waitForFile(dir + L"\\uploader-command-line", &uploader));
        WT_VERIFY(uploader.find("--dump \"" + narrow(dumpPath) + "\"") != std::string::npos);
        removeDir(dir);
    }
}

// With a debugger attached the filter repaints the desktop, writes nothing
// and lets the debugger have the exception. Windows itself calls the filter
// only without a debugger, so the test marks the process as debugged (the
// flag IsDebuggerPresent reads) and calls the installed filter itself.
WT_TEST(debuggerGetsTheException)
{
    const std::wstring dir = makeTempDir();
    g_childDir = dir;
    g_shell = std::make_unique<FakeShell>(FakeShell::Spawn::OnNewMessage);
    g_embedder = std::make_unique<DesktopEmbedder>(std::make_unique<Win32DesktopBackend>());
    const std::string dirUtf8 = narrow(dir);
    const std::string uploader = narrow(ownPath());
    MiniDump::Settings settings;
    settings.dumpDir = dirUtf8.c_str();
    settings.deviceId = "D";
    settings.uploaderPath = uploader.c_str();
    MiniDump::setRepaintHook(&repaintDesktop);
    WT_VERIFY(MiniDump::install(settings));
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    WT_VERIFY(filter != nullptr);

    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context{};
    RtlCaptureContext(&context);
    EXCEPTION_POINTERS pointers{&record, &context};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds" // the TEB is read through gs:0x30
    PEB *peb = NtCurrentTeb()->ProcessEnvironmentBlock;
#pragma GCC diagnostic pop
    const BYTE wasDebugged = peb->BeingDebugged;
    peb->BeingDebugged = TRUE;
    WT_VERIFY(IsDebuggerPresent());
    const LONG result = filter(&pointers);
    peb->BeingDebugged = wasDebugged;

    WT_COMPARE(result, LONG(EXCEPTION_CONTINUE_SEARCH));
    std::string repainted;
    WT_VERIFY(readFile(dir + L"\\repainted", &repainted));
    WT_COMPARE(repainted, std::string("worker"));
    // Nothing but the note of the repaint.
    WT_COMPARE(filesIn(dir).size(), std::size_t(1));
    g_embedder.reset();
    g_shell.reset();
    removeDir(dir);
}

} // namespace
