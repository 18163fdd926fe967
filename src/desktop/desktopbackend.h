#pragma once

// The window-system side of the desktop embedding. Plain C++ on purpose: the
// Win32 implementation is built and tested without Qt, and the Qt-facing
// WorkerWinManger sits on top of this interface.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

// A native window handle (an XID or an HWND) held as an integer so that this
// header needs no window-system header.
using DesktopWindow = std::uintptr_t;

// A rectangle in screen coordinates; right and bottom are exclusive, as in a
// Win32 RECT.
struct DesktopRect
{
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
};

// Writes one of the fixed refusal or failure texts (a printf format) to the
// standard error stream, followed by one more line feed. Uses only stdio, so
// it is safe from a crash handler that still has a working stderr.
inline void writeDesktopError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

class DesktopBackend
{
public:
    // What the desktop's icon layer does to a window put under it.
    enum class IconLayer {
        Absent,       // no icon manager: attached windows lie at the bottom
        ShowsThrough, // its window lets what lies under it be seen
        Opaque,       // its window paints every pixel: a window under it is never seen
    };

    enum class DetachResult {
        Failed,     // the window still sits under the worker
        Incomplete, // the window left the worker, but restoring its look failed
        Done,
    };

    virtual ~DesktopBackend() = default;

    // The window that attached windows are put under: the icon layer of the
    // desktop when there is one, else the fallback parent. 0 when none exists.
    virtual DesktopWindow findWorkerWindow() = 0;
    // Windows that must never be attached: task bars, panels, docks.
    virtual bool isRefused(DesktopWindow window) = 0;
    // Whether the window already sits under the worker.
    virtual bool isAttached(DesktopWindow worker, DesktopWindow window) = 0;
    // Puts the window under worker at the same place on the screen. On success
    // parent receives the window it now belongs to; on failure the reason has
    // been written to stderr.
    virtual bool attach(DesktopWindow window, DesktopWindow worker, DesktopWindow *parent) = 0;
    // Takes the window out again and gives it back its normal look.
    virtual DetachResult detach(DesktopWindow window, DesktopWindow worker) = 0;
    // showCommand: 0 hides, anything else shows normally (ShowWindow style).
    virtual void showWindow(DesktopWindow window, int showCommand) = 0;
    virtual bool isWindowVisible(DesktopWindow window) = 0;
    // rect in the coordinates of the window's parent.
    virtual bool moveWindow(DesktopWindow window, const DesktopRect &rect) = 0;
    // Asks the window to repaint. Light enough for a crash handler: no
    // allocation of our own, no waiting.
    virtual void updateWindow(DesktopWindow window) = 0;
    // True exactly when no pixel of area (screen coordinates; the window's own
    // rectangle when area is empty) is visible. Never fails: undecidable is
    // false.
    virtual bool isWindowCovered(DesktopWindow window, const DesktopRect &area) = 0;

    // How the icon layer that is there now treats attached windows. A
    // desktop whose icons sit on a layer of their own over the attached
    // windows (Windows) always shows them through.
    virtual IconLayer iconLayer() { return IconLayer::ShowsThrough; }
    // Puts an attached, shown window back where the icon layer wants it:
    // under the icons when they let it show through, else just above the
    // icon window; below every ordinary window either way. Icon managers and
    // window managers start, quit and restart under a running wallpaper.
    // True when the window had to be moved.
    virtual bool keepPlaced(DesktopWindow /*window*/) { return false; }

    // A descriptor that becomes readable when the desktop changed (windows
    // mapped, moved, restacked...), for a backend that remembers what it
    // worked out until then; -1 when there is none. takeChanges() reads
    // what arrived, so that it does not pile up while nobody asks.
    virtual int changeDescriptor() const { return -1; }
    virtual void takeChanges() {}
};
