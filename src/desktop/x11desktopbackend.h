#pragma once

#include "desktop/desktopbackend.h"

#include <memory>

struct _XDisplay;

// Desktop embedding on X11 with an EWMH window manager.
//
// The worker is the icon manager's window of type _NET_WM_WINDOW_TYPE_DESKTOP
// (pcmanfm, xfdesktop, nemo, caja...) when one is mapped, else the root
// window. An attached window becomes a desktop-type window that the window
// manager keeps below everything else, on every workspace and out of task bar
// and pager. It lies under the icon window when that window lets it show
// through (an alpha channel under a compositing manager); most icon managers
// paint an opaque window, and then it lies just above it, hiding the icons
// rather than being hidden by them. Without a window manager it is restacked
// by hand, below every ordinary window. Window managers read the
// window type only when a window is mapped, so a mapped window is withdrawn,
// given its new properties and mapped again. The original type and state are
// kept in properties on the window itself, which also mark it as attached.
class X11DesktopBackend final : public DesktopBackend
{
public:
    // The display is not owned and must outlive the backend.
    explicit X11DesktopBackend(_XDisplay *display);
    ~X11DesktopBackend() override;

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
    IconLayer iconLayer() override;
    bool keepPlaced(DesktopWindow window) override;

    // The connection that listens for changes on the desktop; -1 without one.
    // Readable when something changed: takeChanges() reads it.
    int changeDescriptor() const override;
    void takeChanges() override;

private:
    enum class Placing { InPlace, Moved, Undecided };
    bool computeCovered(DesktopWindow window, const DesktopRect &area);
    // keepPlaced without the look at what changed. Undecided: a window
    // manager is taking the window just now.
    Placing placeAgain(DesktopWindow window);

    class Session;
    std::unique_ptr<Session> m_session;
};
