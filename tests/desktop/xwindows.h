#pragma once

#include <string>
#include <vector>

// Plain X windows and X queries for the desktop tests, on the application's
// own X connection. Kept apart from the test code because Xlib's macros clash
// with Qt's names.
namespace XWindows {

using Xid = unsigned long;

struct Spec
{
    int x = 0;
    int y = 0;
    int width = 100;
    int height = 100;
    // Unmanaged: no frame, exactly this rectangle, above managed windows.
    bool overrideRedirect = false;
    // Window type, e.g. "_NET_WM_WINDOW_TYPE_DESKTOP"; empty leaves it unset.
    std::string type;
    bool maximised = false;
    bool undecorated = false;
    // _NET_WM_WINDOW_OPACITY; negative leaves it unset.
    long opacity = -1;
    // Starts minimised (ICCCM initial state iconic).
    bool iconic = false;
    // _NET_WM_DESKTOP asked for before mapping; negative leaves it unset.
    long workspace = -1;
    bool map = true;
    // A 32-bit visual with an alpha channel, as icon managers use for a
    // desktop that a compositing manager blends.
    bool argb = false;
    // 0xRRGGBB the X server fills the window with.
    unsigned long background = 0x3060a0;
};

// Creates the window and, when mapped, waits until the window manager shows it.
Xid create(const Spec &spec);
void destroy(Xid window);

// Names of the atoms in an ATOM-list property.
std::vector<std::string> atoms(Xid window, const char *property);
bool hasAtom(Xid window, const char *property, const char *atom);
// A CARDINAL property, or fallback when it is missing.
long cardinal(Xid window, const char *property, long fallback = -1);
bool hasProperty(Xid window, const char *property);
// Writes or removes a property on the X server at once.
void setCardinal(Xid window, const char *property, long value);
void removeProperty(Xid window, const char *property);

// Position of the window's top-left pixel on the root window.
bool rootPosition(Xid window, int *x, int *y);
bool isViewable(Xid window);
// ICCCM WM_STATE (1 normal, 3 iconic), -1 when unmanaged.
long wmState(Xid window);
// The window's ancestor among the root's children: the window manager's
// frame of a managed window (a new one each time the window is managed).
Xid topLevel(Xid window);
// Index of the window's top-level ancestor among the root's children, from
// the bottom; -1 when it is not there.
int stackIndex(Xid window);
Xid rootWindow();
// Waits (up to a few seconds) until the window manager has taken the window.
bool waitManaged(Xid window);

// 0xRRGGBB of what the X server shows at that root position (no compositor
// here, so the root window holds what is on screen); -1 when unreadable.
long rootPixel(int x, int y);
// Takes ownership of a selection (e.g. _NET_WM_CM_S0, as a compositing
// manager does) with a window of its own; destroying it lets go.
Xid ownSelection(const char *selection);
// The running window manager's check window, 0 when none runs (a killed one
// leaves the root's property naming a window that is gone).
Xid windowManagerCheck();
// The mapped client windows of that WM_CLASS class with that window type.
std::vector<Xid> clients(const char *windowClass, const char *type);

} // namespace XWindows
