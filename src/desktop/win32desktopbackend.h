#pragma once

#include "desktop/desktopbackend.h"

#include <cstdint>

// Desktop embedding on Windows with user32, gdi32 and dwmapi only (no Qt, so
// it can be built and tested on its own).
//
// The shell's program manager ("Progman") is asked to create a "WorkerW"
// window between the icon layer and the background; windows re-parented into
// it are drawn behind the icons. Before Windows 8, or when no such window
// appears, "Progman" itself is the parent.
class Win32DesktopBackend final : public DesktopBackend
{
public:
    // Asks the window manager whether window is cloaked (kept off the screen
    // although visible, e.g. on another virtual desktop). False when it cannot
    // tell; then the window counts as not cloaked.
    using CloakedQuery = bool (*)(DesktopWindow window, bool *cloaked);

    // The default asks DWM (DWMWA_CLOAKED).
    explicit Win32DesktopBackend(CloakedQuery cloakedQuery = nullptr);

    DesktopWindow findWorkerWindow() override;
    bool isRefused(DesktopWindow window) override;
    bool isAttached(DesktopWindow worker, DesktopWindow window) override;
    bool attach(DesktopWindow window, DesktopWindow worker, DesktopWindow *parent) override;
    DetachResult detach(DesktopWindow window, DesktopWindow worker) override;
    void showWindow(DesktopWindow window, int showCommand) override;
    bool isWindowVisible(DesktopWindow window) override;
    bool moveWindow(DesktopWindow window, const DesktopRect &rect) override;
    void updateWindow(DesktopWindow window) override;
    bool isWindowCovered(DesktopWindow window, const DesktopRect &area) override;

    // Rewrites the window's styles: style = (style & styleAnd) | styleOr |
    // exStyleOr and extended style &= exStyleAnd (exStyleOr lands in the
    // plain style). 0 on success, 1 on failure (reported on stderr).
    int updateStyles(DesktopWindow window, std::uint32_t styleAnd, std::uint32_t exStyleAnd, std::uint32_t styleOr,
                     std::uint32_t exStyleOr);

private:
    CloakedQuery m_cloakedQuery;
};
