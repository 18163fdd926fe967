/*
 * Makes, inside the test process, the shell windows that the desktop embedding looks for, plus
 * small helpers for Win32 tests. FakeShell registers "Progman" with its own procedure, creates it
 * with an icon-view child and sends it to the bottom. Its procedure finds the FakeShell through
 * the window's user data, records each 0x052C message and, depending on the Spawn mode and wParam,
 * creates the WorkerW or restacks the existing one behind Progman. TestWindow, registerTestClass
 * and pumpMessages make and service ordinary windows. StderrCapture swaps descriptor 2 for a
 * temporary file until text() swaps it back and reads the file.
 */
#include "fakeshell.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <stdexcept>

namespace {

// The request message that progmanProc answers; every other message goes to the default procedure.
constexpr UINT SpawnWorkerMessage = 0x052C;

} // namespace

void registerTestClass(const char *className)
{
    // Names registered so far in this process; insert(...).second is false for a repeat, so
    // RegisterClassA runs at most once per name.
    static std::set<std::string> registered;
    if (!registered.insert(className).second)
        return;
    // Zero-initialised, so the class style, cursor and icon stay unset.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    // A class the fake shell registered (with its own procedure) is used as it is.
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error(std::string("RegisterClassA failed for ") + className);
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

RECT windowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool sameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string showRect(const RECT &rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom) + ")";
}

FakeShell::FakeShell(Spawn spawn, RECT workerRect)
    : m_spawn(spawn)
    , m_workerRect(workerRect)
{
    // Progman needs progmanProc, so it gets its own once-per-process flag; unlike
    // registerTestClass, any RegisterClassA failure here throws.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA progmanClass{};
        progmanClass.lpfnWndProc = &FakeShell::progmanProc;
        progmanClass.hInstance = GetModuleHandleA(nullptr);
        progmanClass.lpszClassName = "Progman";
        if (!RegisterClassA(&progmanClass))
            throw std::runtime_error("RegisterClassA failed for Progman");
        registered = true;
    }
    // Registered now, so spawnWorker can create a WorkerW later; "SHELLDLL_DefView" is used just
    // below.
    registerTestClass("SHELLDLL_DefView");
    registerTestClass("WorkerW");

    m_progman =
        CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "Progman", "Program Manager", WS_POPUP | WS_VISIBLE, 0, 0,
                        1280, 720, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!m_progman)
        throw std::runtime_error("could not create Progman");
    // Stores this object before any 0x052C can arrive; messages that come during creation find no
    // pointer and go to the default procedure.
    SetWindowLongPtrA(m_progman, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_iconView = CreateWindowExA(0, "SHELLDLL_DefView", "", WS_CHILD | WS_VISIBLE, 0, 0, 1280, 720, m_progman, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    // The desktop stays at the bottom, under every window of the test.
    SetWindowPos(m_progman, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Drains what creating and restacking queued, so the windows are settled when the constructor
    // returns.
    pumpMessages();
}

FakeShell::~FakeShell()
{
    // The worker is a top-level popup rather than a child of Progman, so it needs its own
    // DestroyWindow; the icon view is destroyed with its parent.
    if (m_worker)
        DestroyWindow(m_worker);
    DestroyWindow(m_progman);
    pumpMessages();
}

LRESULT CALLBACK FakeShell::progmanProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *shell = reinterpret_cast<FakeShell *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == SpawnWorkerMessage && shell) {
        // Every request is recorded, including in Never mode and when a worker already exists.
        shell->m_messages.emplace_back(wParam, lParam);
        // OnNewMessage spawns only on wParam 0x0D, OnOldMessage only on wParam 0, and Never on
        // neither. A request that does not spawn still restacks an existing worker.
        const bool spawns = (shell->m_spawn == Spawn::OnNewMessage && wParam == 0x0D) ||
                            (shell->m_spawn == Spawn::OnOldMessage && wParam == 0);
        if (spawns && !shell->m_worker)
            shell->spawnWorker();
        else if (shell->m_worker)
            shell->placeWorker();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void FakeShell::spawnWorker()
{
    // The RECT's right and bottom are edges, so {0,0,1280,720} gives a 1280 by 720 window.
    const RECT &r = m_workerRect;
    m_worker =
        CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "WorkerW", "", WS_POPUP | WS_VISIBLE, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Wine first handles the X server's news of the new window (which would
    // lift it to the top again), then it is placed.
    pumpMessages();
    placeWorker();
}

void FakeShell::placeWorker()
{
    // Right behind the window that holds the icons, as the shell keeps it.
    // Under Wine the X server's news about windows of this process can lift
    // the worker again later, so the shell puts it back whenever asked.
    SetWindowPos(m_worker, m_progman, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TestWindow::TestWindow(const char *className, RECT rect, DWORD style, DWORD exStyle, HWND owner, const char *title)
{
    registerTestClass(className);
    // The rect is turned into position and size: {150,120,450,320} becomes x 150, y 120, width
    // 300, height 200.
    m_window = CreateWindowExA(exStyle, className, title, style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
    // A null handle throws, so hwnd() is never null on a constructed object.
    if (!m_window)
        throw std::runtime_error(std::string("could not create a window of class ") + className);
    pumpMessages();
}

TestWindow::~TestWindow()
{
    // No pumpMessages here: callers that need the destruction processed pump themselves.
    DestroyWindow(m_window);
}

StderrCapture::StderrCapture()
{
    char folder[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    // Uses unique number 0, so the call also creates the empty file; this lets _open succeed
    // without _O_CREAT.
    GetTempFileNameA(folder, "err", 0, path);
    m_path = path;
    // Flushes stdio first, so output written earlier stays on the real stderr instead of landing
    // in the capture.
    std::fflush(stderr);
    // Keeps a copy of the original descriptor 2, which text() puts back.
    m_saved = _dup(2);
    m_file = _open(path, _O_WRONLY | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    // _dup2 returns 0 on success. Any failure throws before the object exists, so the destructor
    // never restores a half-made redirect.
    if (m_saved < 0 || m_file < 0 || _dup2(m_file, 2) != 0)
        throw std::runtime_error("could not redirect stderr");
}

StderrCapture::~StderrCapture()
{
    // Restores stderr even when the test never called text().
    text();
}

std::string StderrCapture::text()
{
    // Later calls return the stored text; restoring and closing happen only once.
    if (m_done)
        return m_text;
    m_done = true;
    // Flushes before descriptor 2 is switched back, so buffered stdio output still reaches the
    // file.
    std::fflush(stderr);
    _dup2(m_saved, 2);
    _close(m_saved);
    _close(m_file);
    if (FILE *file = std::fopen(m_path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            m_text.append(buffer, read);
        std::fclose(file);
    }
    // The temporary file is deleted whether or not reading it succeeded.
    DeleteFileA(m_path.c_str());
    return m_text;
}
