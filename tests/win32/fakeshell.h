#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// The shell's windows as the desktop embedding meets them, made by the test
// process itself: "Progman" with the icon view "SHELLDLL_DefView" as its
// child, and the "WorkerW" that Progman makes behind the icons when asked with
// message 0x052C. Wine's own desktop has none of them.
class FakeShell final
{
public:
    enum class Spawn {
        OnNewMessage, // wParam 0x0D, as Windows 8 and later
        OnOldMessage, // only wParam 0, as older shells
        Never,
    };

    // workerRect: where the WorkerW goes on the screen.
    explicit FakeShell(Spawn spawn, RECT workerRect = RECT{0, 0, 1280, 720});
    ~FakeShell();
    FakeShell(const FakeShell &) = delete;
    FakeShell &operator=(const FakeShell &) = delete;

    HWND progman() const { return m_progman; }
    HWND iconView() const { return m_iconView; }
    HWND worker() const { return m_worker; }
    // Every 0x052C message Progman received, as (wParam, lParam).
    const std::vector<std::pair<WPARAM, LPARAM>> &messages() const { return m_messages; }

private:
    static LRESULT CALLBACK progmanProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void spawnWorker();
    void placeWorker();

    Spawn m_spawn;
    RECT m_workerRect;
    HWND m_progman = nullptr;
    HWND m_iconView = nullptr;
    HWND m_worker = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> m_messages;
};

// A plain top-level window of the test, destroyed with the object.
class TestWindow final
{
public:
    TestWindow(const char *className, RECT rect, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0,
               HWND owner = nullptr, const char *title = "test window");
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    HWND hwnd() const { return m_window; }
    operator HWND() const { return m_window; }

private:
    HWND m_window = nullptr;
};

// Registers a window class with the default window procedure (once per name).
void registerTestClass(const char *className);
// Handles what is waiting in this thread's message queue.
void pumpMessages();
RECT windowRect(HWND window);
bool sameRect(const RECT &a, const RECT &b);
std::string showRect(const RECT &rect);

// Takes what is written to the standard error stream (C runtime stdio and
// file descriptor 2) from construction until text().
class StderrCapture final
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Ends the capture (once) and returns what was written.
    std::string text();

private:
    int m_saved = -1;
    int m_file = -1;
    std::string m_path;
    std::string m_text;
    bool m_done = false;
};
