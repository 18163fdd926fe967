#pragma once

#include "desktop/desktopbackend.h"

#include <map>
#include <memory>

// The bookkeeping of the desktop embedding over a window-system backend:
// which windows are attached and under which worker, the refusals and their
// texts on stderr. Plain C++ so that it is built and tested with the Win32
// backend on its own; WorkerWinManger puts the Qt types around it.
class DesktopEmbedder final
{
public:
    explicit DesktopEmbedder(std::unique_ptr<DesktopBackend> backend);
    DesktopEmbedder(const DesktopEmbedder &) = delete;
    DesktopEmbedder &operator=(const DesktopEmbedder &) = delete;

    DesktopBackend &backend() { return *m_backend; }
    DesktopWindow worker() const { return m_worker; }
    // Windows attached by this object, mapped to their parent after attaching.
    const std::map<DesktopWindow, DesktopWindow> &windows() const { return m_windows; }

    DesktopWindow findWorkerWindow();
    // 0 on success, 1 when refused or failed (the reason goes to stderr). A
    // refusal leaves the record as it was.
    int addWindow(DesktopWindow window);
    int removeWindow(DesktopWindow window);
    // Detaches every recorded window that is visible.
    void removeAllWindows();
    void setWindowShown(DesktopWindow window, int showCommand);
    bool isWindowShown(DesktopWindow window);
    // Right and bottom are exclusive; coordinates of the window's parent.
    int moveWindowTo(DesktopWindow window, const DesktopRect &rect);
    // Repaints the desktop and looks for the worker again. Allocates nothing
    // of its own: a crash handler calls it.
    DesktopWindow refreshWorker();
    // area in screen coordinates with exclusive right and bottom; the
    // window's own rectangle when empty.
    bool isWindowCovered(DesktopWindow window, const DesktopRect &area);
    // Puts every attached window that is shown back where the icon layer
    // wants it (DesktopBackend::keepPlaced) and looks for the worker again.
    // Returns desktopIconsHidden().
    bool keepPlaced();
    // True when a shown attached window hides the desktop icons: the icon
    // manager paints an opaque window, so the attached window lies above it.
    bool desktopIconsHidden();

private:
    std::unique_ptr<DesktopBackend> m_backend;
    std::map<DesktopWindow, DesktopWindow> m_windows;
    DesktopWindow m_worker = 0;
};
