#include "desktop/x11desktopbackend.h"

// Before Xlib: its macros (None, Status...) clash with the logging library.
#include <easylogging++.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned long AllDesktops = 0xFFFFFFFFul;
constexpr long WmStateWithdrawn = 0;
constexpr long WmStateNormal = 1;
constexpr long WmStateIconic = 3;
// How long we wait for the window manager to let a window go or to take it.
constexpr auto WindowManagerTimeout = std::chrono::milliseconds(5000);
// How long a map that someone asked for just before us may take to reach the
// window manager.
constexpr auto PendingMapTimeout = std::chrono::milliseconds(500);
// How long a restack may take to show in the stack.
constexpr auto RestackTimeout = std::chrono::milliseconds(1500);

enum AtomId {
    NetWmWindowType,
    TypeDesktop,
    TypeDock,
    NetWmState,
    StateBelow,
    StateSticky,
    StateSkipTaskbar,
    StateSkipPager,
    StateAbove,
    StateFullscreen,
    StateHidden,
    StateMaximizedVert,
    StateMaximizedHorz,
    StateShaded,
    NetWmDesktop,
    NetCurrentDesktop,
    NetSupportingWmCheck,
    NetSupported,
    NetRestackWindow,
    NetWmWindowOpacity,
    NetWmName,
    Utf8String,
    WmState,
    SavedType,
    SavedState,
    AtomCount
};

const char *atomNames[AtomCount] = {
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_STATE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_STICKY",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_SHADED",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED",
    "_NET_RESTACK_WINDOW",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "WM_STATE",
    // Our own: the window's type and state from before attaching. Their
    // presence marks a window as attached.
    "_HALOSCAPE_SAVED_TYPE",
    "_HALOSCAPE_SAVED_STATE",
};

// States an attached window gets, and states that contradict lying below
// everything at a fixed place.
const AtomId embeddedStates[] = {StateBelow, StateSticky, StateSkipTaskbar, StateSkipPager};
const AtomId strippedStates[] = {StateAbove,         StateFullscreen,    StateHidden,
                                 StateMaximizedVert, StateMaximizedHorz, StateShaded};

// Errors from our requests are expected (a window may go away at any time):
// they must neither end the process nor be printed.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

class ErrorTrap final
{
public:
    ErrorTrap()
        : m_previous(XSetErrorHandler(ignoreXError))
    {
    }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

private:
    XErrorHandler m_previous;
};

struct RegionDeleter
{
    void operator()(_XRegion *region) const { XDestroyRegion(region); }
};
using RegionPtr = std::unique_ptr<_XRegion, RegionDeleter>;

bool contains(const std::vector<unsigned long> &values, unsigned long value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool intersects(const DesktopRect &a, const DesktopRect &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

class X11DesktopBackend::Session
{
public:
    explicit Session(Display *display)
        : dpy(display)
        , root(DefaultRootWindow(display))
    {
        XInternAtoms(dpy, const_cast<char **>(atomNames), AtomCount, False, atoms);
        // A compositing manager owns this selection for the screen it draws.
        const std::string compositor = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
        compositorSelection = XInternAtom(dpy, compositor.c_str(), False);
        int eventBase = 0;
        int errorBase = 0;
        hasShape = XShapeQueryExtension(dpy, &eventBase, &errorBase);
        openWatch();
    }

    ~Session()
    {
        if (watch)
            XCloseDisplay(watch);
    }

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // ---- what changed on the desktop ----------------------------------------
    //
    // Looking at the stack costs a round trip to the X server per window and
    // property, and the coverage poll does it every few seconds, also while
    // nothing moves at all (a window over the wallpaper, the user away). A
    // connection of our own listens to the root window's children (created,
    // destroyed, mapped, unmapped, moved, restacked), to the root's
    // properties (workspace, window manager) and to every client window
    // looked at (its state, type, opacity, workspace; its going). What was
    // worked out holds until one of them changes, or until we change
    // something ourselves.

    void openWatch()
    {
        watch = XOpenDisplay(DisplayString(dpy));
        if (!watch)
            return;
        XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask | PropertyChangeMask);
        XSync(watch, False);
    }

    // Reads what the watch connection has received. With sync, asks the
    // server first, so that everything done before this moment is in.
    void takeChanges(bool sync) const
    {
        if (!watch) {
            // Nobody listens: every look is a fresh one.
            ++generation;
            return;
        }
        if (sync)
            XSync(watch, False);
        bool changed = false;
        while (XPending(watch) > 0) {
            XEvent event;
            XNextEvent(watch, &event);
            changed = true;
            if (event.type == DestroyNotify)
                watched.erase(event.xdestroywindow.window);
        }
        if (changed)
            ++generation;
    }

    // Something we did ourselves: what was worked out before no longer holds.
    void changedByUs() const { ++generation; }

    void watchProperties(Window client) const
    {
        if (!watch || client == root || !watched.insert(client).second)
            return;
        // Ids of windows that are long gone are dropped now and then rather
        // than tracked one by one.
        if (watched.size() > 4096) {
            watched.clear();
            watched.insert(client);
        }
        // Its own structure too: a client inside a window manager's frame
        // can go away before the frame does.
        XSelectInput(watch, client, PropertyChangeMask | StructureNotifyMask);
    }

    Atom atom(AtomId id) const { return atoms[id]; }

    // Reads a 32-bit property; false when the window has no such property of
    // that type.
    bool read32(Window window, AtomId property, Atom type, std::vector<unsigned long> *values = nullptr) const
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, window, atom(property), 0, 1024, False, type, &actualType, &format, &count, &after,
                               &data) != Success)
            return false;
        const bool present = actualType == type && format == 32;
        if (values) {
            values->clear();
            if (present && data) {
                // Xlib hands 32-bit items back as longs.
                const auto *items = reinterpret_cast<const unsigned long *>(data);
                values->assign(items, items + count);
            }
        }
        if (data)
            XFree(data);
        return present;
    }

    std::vector<unsigned long> atomList(Window window, AtomId property) const
    {
        std::vector<unsigned long> values;
        read32(window, property, XA_ATOM, &values);
        return values;
    }

    void writeAtoms(Window window, AtomId property, const std::vector<unsigned long> &values) const
    {
        XChangeProperty(dpy, window, atom(property), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(values.data()), static_cast<int>(values.size()));
    }

    void writeCardinal(Window window, AtomId property, unsigned long value) const
    {
        XChangeProperty(dpy, window, atom(property), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&value), 1);
    }

    bool hasType(Window window, AtomId type) const { return contains(atomList(window, NetWmWindowType), atom(type)); }

    bool hasState(Window window, AtomId state) const { return contains(atomList(window, NetWmState), atom(state)); }

    // ICCCM WM_STATE, or -1 when the window has none.
    long wmState(Window window) const
    {
        std::vector<unsigned long> values;
        if (!read32(window, WmState, atom(WmState), &values) || values.empty())
            return -1;
        return static_cast<long>(values.front());
    }

    bool isManaged(Window window) const
    {
        const long state = wmState(window);
        return state == WmStateNormal || state == WmStateIconic;
    }

    // The running window manager's check window, 0 without one. The check
    // window names itself in the same property; a window manager that was
    // killed leaves the root's property behind, naming a window that is gone.
    Window windowManagerCheck() const
    {
        std::vector<unsigned long> values;
        if (!read32(root, NetSupportingWmCheck, XA_WINDOW, &values) || values.empty() || values.front() == 0)
            return 0;
        const Window check = values.front();
        std::vector<unsigned long> own;
        if (!read32(check, NetSupportingWmCheck, XA_WINDOW, &own) || own.empty() || own.front() != check)
            return 0;
        return check;
    }

    bool windowManagerRunning() const { return windowManagerCheck() != 0; }

    bool windowManagerSupports(AtomId feature) const { return contains(atomList(root, NetSupported), atom(feature)); }

    // Marked as attached by us (any of our wallpaper windows).
    bool isOurs(Window window) const { return read32(window, SavedType, XA_ATOM); }

    // An icon manager's window lets what lies under it show through when it
    // has an alpha channel and a compositing manager blends it; without one
    // even a 32-bit window paints every pixel.
    bool showsThrough(Window client) const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(dpy, client, &attributes) && attributes.depth == 32 &&
               XGetSelectionOwner(dpy, compositorSelection) != None;
    }

    // The root's children, bottom to top.
    std::vector<Window> stack() const
    {
        std::vector<Window> windows;
        Window rootReturn = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &count) && children) {
            windows.assign(children, children + count);
            XFree(children);
        }
        return windows;
    }

    // Where one of our windows stands in the stack, and where the icon layer
    // wants it.
    struct Placement
    {
        IconLayer layer = IconLayer::Absent;
        bool placed = true;
        // Opaque icons: the icon window's top-level to lie just above; 0 for
        // the bottom of the stack.
        Window above = 0;
    };

    Placement placementOf(Window window) const
    {
        Placement placement;
        const Window own = topLevelOf(window);
        const bool managing = windowManagerRunning();
        const std::vector<Window> windows = stack();
        int ownIndex = -1;
        int lowestOrdinary = INT_MAX;
        struct Icon
        {
            int index;
            Window topLevel;
            bool opaque;
        };
        std::vector<Icon> icons;
        for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(dpy, windows[i], &attributes) || attributes.c_class == InputOnly ||
                attributes.map_state != IsViewable)
                continue;
            if (windows[i] == own) {
                ownIndex = i;
                continue;
            }
            const Window client = clientOf(windows[i]);
            if (isOurs(client))
                continue;
            if (hasType(client, TypeDesktop)) {
                icons.push_back({i, windows[i], !showsThrough(client)});
                continue;
            }
            // A window someone works with: one the window manager manages,
            // or without a window manager any that is not a menu or tip.
            const bool ordinary = managing ? wmState(client) >= 0 : !attributes.override_redirect;
            if (ordinary && lowestOrdinary == INT_MAX)
                lowestOrdinary = i;
        }
        if (icons.empty())
            placement.layer = IconLayer::Absent;
        else if (std::any_of(icons.begin(), icons.end(), [](const Icon &icon) { return icon.opaque; }))
            placement.layer = IconLayer::Opaque;
        else
            placement.layer = IconLayer::ShowsThrough;
        if (ownIndex < 0)
            return placement;

        bool placed = ownIndex < lowestOrdinary;
        if (placement.layer == IconLayer::Opaque) {
            // Just above the highest opaque icon window that is still under
            // the ordinary windows: that one would hide the wallpaper.
            for (const Icon &icon : icons) {
                if (icon.opaque && icon.index < lowestOrdinary) {
                    placement.above = icon.topLevel;
                    placed = placed && ownIndex > icon.index;
                }
            }
        } else {
            for (const Icon &icon : icons)
                placed = placed && ownIndex < icon.index;
        }
        placement.placed = placed;
        return placement;
    }

    IconLayer iconLayer() const
    {
        bool any = false;
        for (const Window window : stack()) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.c_class == InputOnly ||
                attributes.map_state != IsViewable)
                continue;
            const Window client = clientOf(window);
            if (!hasType(client, TypeDesktop) || isOurs(client))
                continue;
            if (!showsThrough(client))
                return IconLayer::Opaque;
            any = true;
        }
        return any ? IconLayer::ShowsThrough : IconLayer::Absent;
    }

    // Moves one of our shown windows where the icon layer wants it, when it
    // is not there. True when it had to be moved.
    bool place(Window window) const
    {
        const Placement placement = placementOf(window);
        if (placement.placed)
            return false;
        if (!placement.above) {
            // Through the window manager when there is one: it lowers the
            // window within the desktop layer, which is under the icons.
            XLowerWindow(dpy, window);
        } else if (!windowManagerRunning()) {
            XWindowChanges changes{};
            changes.sibling = placement.above;
            changes.stack_mode = Above;
            XConfigureWindow(dpy, topLevelOf(window), CWSibling | CWStackMode, &changes);
        } else if (windowManagerSupports(NetRestackWindow)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = atom(NetRestackWindow);
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2; // a request on the user's behalf: honoured as it is
            event.xclient.data.l[1] = static_cast<long>(clientOf(placement.above));
            event.xclient.data.l[2] = Above;
            XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            XWindowChanges changes{};
            changes.sibling = clientOf(placement.above);
            changes.stack_mode = Above;
            XReconfigureWMWindow(dpy, window, DefaultScreen(dpy), CWSibling | CWStackMode, &changes);
        }
        XSync(dpy, False);
        waitUntil([&] { return placementOf(window).placed; }, RestackTimeout);
        return true;
    }

    bool cardinal(Window window, AtomId property, unsigned long *value) const
    {
        std::vector<unsigned long> values;
        if (!read32(window, property, XA_CARDINAL, &values) || values.empty())
            return false;
        *value = values.front() & 0xFFFFFFFFul;
        return true;
    }

    Window parentOf(Window window) const
    {
        Window rootReturn = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        return parent;
    }

    // The child of the root that holds window (the window manager's frame for
    // a managed window); 0 when the window is gone.
    Window topLevelOf(Window window) const
    {
        while (window) {
            const Window parent = parentOf(window);
            if (parent == root)
                return window;
            window = parent;
        }
        return 0;
    }

    // The client window inside a frame: the first window below it that has
    // WM_STATE; the frame itself for unmanaged (override-redirect) windows.
    Window clientOf(Window frame, int depth = 0) const
    {
        if (depth == 0) {
            const Window client = clientInside(frame, 0);
            // A window manager copies some of the client's properties to its
            // frame (opacity), later than the client's own change.
            watchProperties(frame);
            watchProperties(client);
            return client;
        }
        return clientInside(frame, depth);
    }

    Window clientInside(Window frame, int depth) const
    {
        if (wmState(frame) >= 0)
            return frame;
        if (depth < 3) {
            Window rootReturn = 0;
            Window parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(dpy, frame, &rootReturn, &parent, &children, &count) && children) {
                Window found = 0;
                for (unsigned int i = 0; i < count && !found; ++i) {
                    const Window client = clientInside(children[i], depth + 1);
                    if (client != children[i] || wmState(client) >= 0)
                        found = client;
                }
                XFree(children);
                if (found)
                    return found;
            }
        }
        return frame;
    }

    bool rootRect(Window window, DesktopRect *rect) const
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, window, &attributes))
            return false;
        int x = 0;
        int y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(dpy, window, root, 0, 0, &x, &y, &child))
            return false;
        *rect = {x, y, x + attributes.width, y + attributes.height};
        return true;
    }

    // The window's rectangle on the root window with the corner a move
    // places: the outer one, border included. A window manager that is
    // taking the window just now has it in a frame that is not in place yet;
    // the rectangle is read once it is done.
    bool outerRect(Window window, XWindowAttributes *attributes, DesktopRect *rect) const
    {
        if (!window)
            return false;
        if (windowManagerRunning())
            waitUntil([&] {
                const Window parent = parentOf(window);
                return parent == 0 || parent == root || isManaged(window);
            });
        if (!XGetWindowAttributes(dpy, window, attributes) || !rootRect(window, rect))
            return false;
        rect->left -= attributes->border_width;
        rect->top -= attributes->border_width;
        rect->right -= attributes->border_width;
        rect->bottom -= attributes->border_width;
        return true;
    }

    template <typename Predicate>
    bool waitUntil(Predicate predicate, std::chrono::milliseconds timeout = WindowManagerTimeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            XSync(dpy, False);
            if (predicate())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Unmaps the window and tells the window manager to let it go (ICCCM
    // withdrawal), then waits until it has.
    void withdraw(Window window) const
    {
        XWithdrawWindow(dpy, window, DefaultScreen(dpy));
        if (!windowManagerRunning()) {
            XSync(dpy, False);
            return;
        }
        waitUntil([&] {
            const long state = wmState(window);
            return (state < 0 || state == WmStateWithdrawn) && parentOf(window) == root;
        });
    }

    void mapAndWait(Window window) const
    {
        XMapWindow(dpy, window);
        const bool managed = windowManagerRunning();
        waitUntil([&] {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(dpy, window, &attributes))
                return true; // gone: nothing to wait for
            return attributes.map_state == IsViewable && (!managed || wmState(window) == WmStateNormal);
        });
    }

    // Places an unmapped window at rect (root coordinates) and asks the window
    // manager to keep that place when it maps the window.
    void placeUnmapped(Window window, const DesktopRect &rect) const
    {
        const int width = std::max(1L, rect.right - rect.left);
        const int height = std::max(1L, rect.bottom - rect.top);
        XMoveResizeWindow(dpy, window, static_cast<int>(rect.left), static_cast<int>(rect.top),
                          static_cast<unsigned int>(width), static_cast<unsigned int>(height));
        XSizeHints hints{};
        long supplied = 0;
        if (!XGetWMNormalHints(dpy, window, &hints, &supplied))
            hints = XSizeHints{};
        hints.flags |= USPosition | USSize;
        hints.x = static_cast<int>(rect.left);
        hints.y = static_cast<int>(rect.top);
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(dpy, window, &hints);
    }

    std::vector<unsigned long> embeddedStateFrom(std::vector<unsigned long> states) const
    {
        for (AtomId stripped : strippedStates)
            states.erase(std::remove(states.begin(), states.end(), atom(stripped)), states.end());
        for (AtomId added : embeddedStates) {
            if (!contains(states, atom(added)))
                states.push_back(atom(added));
        }
        return states;
    }

    // Whether the window manager still treats the window as attached. Sticky
    // and below are left out: a window manager may drop them for desktop
    // windows (openbox does; they are on every workspace and lowest anyway).
    bool hasEmbeddedProperties(Window window) const
    {
        const std::vector<unsigned long> types = atomList(window, NetWmWindowType);
        if (types.empty() || types.front() != atom(TypeDesktop))
            return false;
        const std::vector<unsigned long> states = atomList(window, NetWmState);
        if (!contains(states, atom(StateSkipTaskbar)) || !contains(states, atom(StateSkipPager)))
            return false;
        for (AtomId stripped : strippedStates) {
            if (contains(states, atom(stripped)))
                return false;
        }
        unsigned long desktop = 0;
        return cardinal(window, NetWmDesktop, &desktop) && desktop == AllDesktops;
    }

    // Writes what makes the window manager treat the window as part of the
    // desktop. The window must be withdrawn.
    void writeEmbeddedProperties(Window window, const std::vector<unsigned long> &states) const
    {
        writeAtoms(window, NetWmWindowType, {atom(TypeDesktop)});
        writeAtoms(window, NetWmState, embeddedStateFrom(states));
        writeCardinal(window, NetWmDesktop, AllDesktops);
    }

    // Gives the window the properties of an attached window and, when it is
    // to be shown (or someone else maps it meanwhile), maps it at rect and
    // puts it where the icon layer wants it: under an icon window it shows
    // through (desktop-type windows share the lowest layer), else just above.
    //
    // A toolkit may have asked for the window to be mapped just before us,
    // with its own properties, and the window manager may read those before
    // ours. So the result is checked once the window manager has the window,
    // and the round is repeated when it took the wrong properties.
    void embed(Window window, const DesktopRect &rect, bool show) const
    {
        for (int round = 0; round < 3; ++round) {
            XWindowAttributes attributes;
            DesktopRect current;
            if (!outerRect(window, &attributes, &current))
                return;
            const bool managed = attributes.map_state != IsUnmapped || isManaged(window);
            if (managed && hasEmbeddedProperties(window)) {
                if (current.left != rect.left || current.top != rect.top || current.right != rect.right ||
                    current.bottom != rect.bottom) {
                    // Placed by the window manager's own rules after all.
                    XMoveResizeWindow(dpy, window, static_cast<int>(rect.left), static_cast<int>(rect.top),
                                      static_cast<unsigned int>(rect.right - rect.left),
                                      static_cast<unsigned int>(rect.bottom - rect.top));
                    waitUntil([&] {
                        XWindowAttributes now;
                        DesktopRect placed;
                        return !outerRect(window, &now, &placed) ||
                               (placed.left == rect.left && placed.top == rect.top);
                    });
                }
                place(window);
                XSync(dpy, False);
                return;
            }
            const std::vector<unsigned long> states = atomList(window, NetWmState);
            if (managed)
                withdraw(window);
            writeEmbeddedProperties(window, states);
            placeUnmapped(window, rect);
            if (!show && !managed) {
                XSync(dpy, False);
                return;
            }
            show = true;
            mapAndWait(window);
        }
    }

    // Waits briefly for a map that someone asked for just before us (a
    // toolkit showing the window) to reach the window manager.
    void settlePendingMap(Window window) const
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(dpy, window, &attributes) && attributes.map_state == IsUnmapped &&
            !isManaged(window) && windowManagerRunning())
            waitUntil([&] { return isManaged(window); }, PendingMapTimeout);
    }

    std::string title(Window window) const
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        std::string text;
        if (XGetWindowProperty(dpy, window, atom(NetWmName), 0, 1024, False, atom(Utf8String), &actualType, &format,
                               &count, &after, &data) == Success &&
            data && actualType == atom(Utf8String) && format == 8)
            text.assign(reinterpret_cast<const char *>(data), count);
        if (data)
            XFree(data);
        if (text.empty()) {
            char *name = nullptr;
            if (XFetchName(dpy, window, &name) && name) {
                text = name;
                XFree(name);
            }
        }
        return text;
    }

    std::string windowClass(Window window) const
    {
        XClassHint hint{};
        std::string text;
        if (XGetClassHint(dpy, window, &hint)) {
            if (hint.res_class)
                text = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return text;
    }

    // The visible outline of a root child: its bounding shape when it has
    // one, else its rectangle with the border.
    RegionPtr outline(Window window, const XWindowAttributes &attributes) const
    {
        RegionPtr region(XCreateRegion());
        if (hasShape) {
            Bool boundingShaped = False;
            Bool clipShaped = False;
            int x = 0;
            int y = 0;
            int xClip = 0;
            int yClip = 0;
            unsigned int width = 0;
            unsigned int height = 0;
            unsigned int widthClip = 0;
            unsigned int heightClip = 0;
            if (XShapeQueryExtents(dpy, window, &boundingShaped, &x, &y, &width, &height, &clipShaped, &xClip, &yClip,
                                   &widthClip, &heightClip) &&
                boundingShaped) {
                int count = 0;
                int ordering = 0;
                XRectangle *rects = XShapeGetRectangles(dpy, window, ShapeBounding, &count, &ordering);
                for (int i = 0; i < count; ++i) {
                    XRectangle r = rects[i];
                    // The shape is relative to the window's origin inside the border.
                    r.x = static_cast<short>(r.x + attributes.x + attributes.border_width);
                    r.y = static_cast<short>(r.y + attributes.y + attributes.border_width);
                    XUnionRectWithRegion(&r, region.get(), region.get());
                }
                if (rects)
                    XFree(rects);
                return region;
            }
        }
        XRectangle r;
        r.x = static_cast<short>(attributes.x);
        r.y = static_cast<short>(attributes.y);
        r.width = static_cast<unsigned short>(attributes.width + 2 * attributes.border_width);
        r.height = static_cast<unsigned short>(attributes.height + 2 * attributes.border_width);
        XUnionRectWithRegion(&r, region.get(), region.get());
        return region;
    }

    Display *dpy;
    Window root;
    Atom atoms[AtomCount] = {};
    Atom compositorSelection = None;
    bool hasShape = false;
    // The window manager seen at the last keepPlaced, to log a change.
    Window lastWindowManager = 0;
    // Per attached window, the window manager that last took it with its
    // properties checked: a new one is checked once, not at every poll.
    std::map<Window, Window> checkedUnder;

    // The listening connection (none when it could not be opened), the
    // client windows whose properties it listens to, and a count that goes
    // up with every change seen or made.
    Display *watch = nullptr;
    mutable std::set<Window> watched;
    mutable unsigned long generation = 1;

    // What was worked out at a generation, valid while it is current.
    struct Covered
    {
        Window window;
        DesktopRect area;
        bool covered;
    };
    unsigned long coveredAt = 0;
    std::vector<Covered> coveredAnswers;
    unsigned long workerAt = 0;
    Window worker = 0;
    unsigned long iconLayerAt = 0;
    IconLayer layer = IconLayer::Absent;
    std::map<Window, unsigned long> placedAt;
};

X11DesktopBackend::X11DesktopBackend(_XDisplay *display)
    : m_session(std::make_unique<Session>(display))
{
}

X11DesktopBackend::~X11DesktopBackend() = default;

DesktopWindow X11DesktopBackend::findWorkerWindow()
{
    Session &s = *m_session;
    ErrorTrap trap;
    s.takeChanges(true);
    if (s.workerAt == s.generation)
        return s.worker;
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Bottom to top: the lowest icon window that is not one of ours.
    if (XQueryTree(s.dpy, s.root, &rootReturn, &parent, &children, &count) && children) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(s.dpy, children[i], &attributes) || attributes.c_class == InputOnly ||
                attributes.map_state != IsViewable)
                continue;
            const Window client = s.clientOf(children[i]);
            if (s.hasType(client, TypeDesktop) && !s.read32(client, SavedType, XA_ATOM))
                found = client;
        }
        XFree(children);
    }
    s.worker = found ? found : s.root;
    s.workerAt = s.generation;
    return s.worker;
}

bool X11DesktopBackend::isRefused(DesktopWindow window)
{
    const Session &s = *m_session;
    ErrorTrap trap;
    // Panels and docks, and the desktop itself: the root and any icon
    // manager's window (not only the worker we know of, which may be older
    // than a newly started icon manager).
    return window == s.root || s.hasType(window, TypeDock) ||
           (s.hasType(window, TypeDesktop) && !s.read32(window, SavedType, XA_ATOM));
}

bool X11DesktopBackend::isAttached(DesktopWindow, DesktopWindow window)
{
    ErrorTrap trap;
    return window && m_session->read32(window, SavedType, XA_ATOM);
}

bool X11DesktopBackend::attach(DesktopWindow window, DesktopWindow /*worker*/, DesktopWindow *parent)
{
    const Session &s = *m_session;
    ErrorTrap trap;
    XWindowAttributes attributes;
    DesktopRect rect;
    if (window)
        s.settlePendingMap(window);
    // Read once the window manager has placed the window: a window shown full
    // screen just now keeps the full screen.
    if (!s.outerRect(window, &attributes, &rect)) {
        writeDesktopError("XGetWindowAttributes failed, XID=%08lx\n", static_cast<unsigned long>(window));
        return false;
    }
    const bool shown = attributes.map_state != IsUnmapped || s.wmState(window) == WmStateIconic;
    s.writeAtoms(window, SavedType, s.atomList(window, NetWmWindowType));
    s.writeAtoms(window, SavedState, s.atomList(window, NetWmState));
    s.embed(window, rect, shown);
    s.changedByUs();
    // Lowered to the bottom, the window is under whatever icon window is
    // there now, which may be newer than the worker we were given.
    *parent = findWorkerWindow();
    return true;
}

DesktopBackend::DetachResult X11DesktopBackend::detach(DesktopWindow window, DesktopWindow)
{
    Session &s = *m_session;
    ErrorTrap trap;
    s.checkedUnder.erase(window);
    s.placedAt.erase(window);
    s.changedByUs();
    XWindowAttributes attributes;
    DesktopRect rect;
    if (!s.outerRect(window, &attributes, &rect)) {
        writeDesktopError("XGetWindowAttributes failed, XID=%08lx\n", static_cast<unsigned long>(window));
        return DetachResult::Failed;
    }

    const bool shown = attributes.map_state != IsUnmapped || s.wmState(window) == WmStateIconic;
    if (shown || s.isManaged(window))
        s.withdraw(window);

    std::vector<unsigned long> types;
    std::vector<unsigned long> states;
    s.read32(window, SavedType, XA_ATOM, &types);
    s.read32(window, SavedState, XA_ATOM, &states);
    states.erase(std::remove(states.begin(), states.end(), s.atom(StateHidden)), states.end());
    if (types.empty())
        XDeleteProperty(s.dpy, window, s.atom(NetWmWindowType));
    else
        s.writeAtoms(window, NetWmWindowType, types);
    s.writeAtoms(window, NetWmState, states);
    unsigned long desktop = 0;
    if (s.cardinal(s.root, NetCurrentDesktop, &desktop))
        s.writeCardinal(window, NetWmDesktop, desktop);
    else
        XDeleteProperty(s.dpy, window, s.atom(NetWmDesktop));
    XDeleteProperty(s.dpy, window, s.atom(SavedType));
    XDeleteProperty(s.dpy, window, s.atom(SavedState));
    s.placeUnmapped(window, rect);
    if (shown)
        s.mapAndWait(window);
    else
        XSync(s.dpy, False);
    s.changedByUs();
    return DetachResult::Done;
}

void X11DesktopBackend::showWindow(DesktopWindow window, int showCommand)
{
    const Session &s = *m_session;
    ErrorTrap trap;
    s.changedByUs();
    XWindowAttributes attributes;
    DesktopRect rect;
    if (!s.outerRect(window, &attributes, &rect))
        return;
    if (showCommand == 0) {
        XWithdrawWindow(s.dpy, window, DefaultScreen(s.dpy));
        XSync(s.dpy, False);
    } else if (s.read32(window, SavedType, XA_ATOM)) {
        // Whoever mapped it last (the toolkit, say) may have given it other
        // properties; then it goes through the window manager again.
        s.embed(window, rect, true);
    } else {
        XMapRaised(s.dpy, window);
        XSync(s.dpy, False);
    }
    s.changedByUs();
}

bool X11DesktopBackend::isWindowVisible(DesktopWindow window)
{
    ErrorTrap trap;
    XWindowAttributes attributes;
    return window && XGetWindowAttributes(m_session->dpy, window, &attributes) && attributes.map_state == IsViewable;
}

bool X11DesktopBackend::moveWindow(DesktopWindow window, const DesktopRect &rect)
{
    const Session &s = *m_session;
    ErrorTrap trap;
    XWindowAttributes attributes;
    if (!window || rect.isEmpty() || !XGetWindowAttributes(s.dpy, window, &attributes))
        return false;
    XMoveResizeWindow(s.dpy, window, static_cast<int>(rect.left), static_cast<int>(rect.top),
                      static_cast<unsigned int>(rect.right - rect.left),
                      static_cast<unsigned int>(rect.bottom - rect.top));
    XSync(s.dpy, False);
    s.changedByUs();
    return true;
}

void X11DesktopBackend::updateWindow(DesktopWindow window)
{
    // Only requests into the connection's existing buffer: no reply waited
    // for, nothing allocated here.
    if (!window)
        return;
    XClearArea(m_session->dpy, window, 0, 0, 0, 0, True);
    XFlush(m_session->dpy);
}

bool X11DesktopBackend::isWindowCovered(DesktopWindow window, const DesktopRect &requested)
{
    Session &s = *m_session;
    if (!window)
        return false;
    ErrorTrap trap;
    s.takeChanges(true);
    if (s.coveredAt != s.generation) {
        s.coveredAnswers.clear();
        s.coveredAt = s.generation;
    }
    const auto sameArea = [&requested](const DesktopRect &area) {
        return area.left == requested.left && area.top == requested.top && area.right == requested.right &&
               area.bottom == requested.bottom;
    };
    for (const Session::Covered &answer : s.coveredAnswers) {
        if (answer.window == window && sameArea(answer.area))
            return answer.covered;
    }
    const bool covered = computeCovered(window, requested);
    // Worked out with the stack as it was at this generation: a change seen
    // while looking makes the next call look again.
    if (s.coveredAt == s.generation)
        s.coveredAnswers.push_back({window, requested, covered});
    return covered;
}

bool X11DesktopBackend::computeCovered(DesktopWindow window, const DesktopRect &requested)
{
    const Session &s = *m_session;
    DesktopRect area = requested;
    if (area.isEmpty() && !s.rootRect(window, &area))
        return false;
    if (area.isEmpty())
        return false;
    const Window topLevel = s.topLevelOf(window);
    if (!topLevel)
        return false;

    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(s.dpy, s.root, &rootReturn, &parent, &children, &count) || !children)
        return false;
    const Window *end = children + count;
    const Window *own = std::find(static_cast<const Window *>(children), end, topLevel);
    if (own == end) {
        XFree(children);
        return false;
    }

    unsigned long currentDesktop = 0;
    const bool knowsDesktop = s.cardinal(s.root, NetCurrentDesktop, &currentDesktop);
    RegionPtr region(XCreateRegion());
    XRectangle areaRect;
    areaRect.x = static_cast<short>(area.left);
    areaRect.y = static_cast<short>(area.top);
    areaRect.width = static_cast<unsigned short>(area.right - area.left);
    areaRect.height = static_cast<unsigned short>(area.bottom - area.top);
    XUnionRectWithRegion(&areaRect, region.get(), region.get());

    // Root children are listed bottom to top: everything after ours is above.
    for (const Window *it = own + 1; it != end; ++it) {
        const Window sibling = *it;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(s.dpy, sibling, &attributes) || attributes.c_class == InputOnly ||
            attributes.map_state != IsViewable)
            continue;
        const Window client = s.clientOf(sibling);
        if (s.wmState(client) == WmStateIconic || s.hasState(client, StateHidden))
            continue;
        const DesktopRect rect{attributes.x, attributes.y,
                               attributes.x + attributes.width + 2 * attributes.border_width,
                               attributes.y + attributes.height + 2 * attributes.border_width};
        if (!intersects(rect, area))
            continue;
        unsigned long opacity = 0;
        if ((s.cardinal(client, NetWmWindowOpacity, &opacity) && opacity == 0) ||
            (s.cardinal(sibling, NetWmWindowOpacity, &opacity) && opacity == 0))
            continue;
        // Desktop-type windows are our own wallpapers or the icon manager's;
        // an icon window counts only when it paints over the wallpaper.
        if (s.hasType(client, TypeDesktop) && (s.isOurs(client) || s.showsThrough(client)))
            continue;
        unsigned long desktop = 0;
        if (knowsDesktop && s.cardinal(client, NetWmDesktop, &desktop) && desktop != AllDesktops &&
            desktop != currentDesktop)
            continue;

        char handle[32];
        std::snprintf(handle, sizeof handle, "0x%lx", static_cast<unsigned long>(client));
        LOG(INFO) << " window title: " << s.title(client) << " window class: " << s.windowClass(client)
                  << " HWND: " << handle << "rect: (" << rect.left << "," << rect.top << "," << rect.right << ","
                  << rect.bottom << ")";
        RegionPtr outline = s.outline(sibling, attributes);
        XSubtractRegion(region.get(), outline.get(), region.get());
    }
    XFree(children);

    const bool covered = XEmptyRegion(region.get());
    LOG(INFO) << " is Covered: " << (covered ? 1 : 0);
    return covered;
}

DesktopBackend::IconLayer X11DesktopBackend::iconLayer()
{
    Session &s = *m_session;
    ErrorTrap trap;
    s.takeChanges(true);
    if (s.iconLayerAt != s.generation) {
        s.layer = s.iconLayer();
        s.iconLayerAt = s.generation;
    }
    return s.layer;
}

bool X11DesktopBackend::keepPlaced(DesktopWindow window)
{
    Session &s = *m_session;
    ErrorTrap trap;
    s.takeChanges(true);
    // Found in place, and nothing moved since.
    const auto placed = s.placedAt.find(window);
    if (placed != s.placedAt.end() && placed->second == s.generation)
        return false;
    switch (placeAgain(window)) {
    case Placing::Moved:
        s.changedByUs();
        return true;
    case Placing::InPlace:
        s.placedAt[window] = s.generation;
        return false;
    case Placing::Undecided:
        break;
    }
    return false;
}

X11DesktopBackend::Placing X11DesktopBackend::placeAgain(DesktopWindow window)
{
    Session &s = *m_session;
    XWindowAttributes attributes;
    if (!window || !s.isOurs(window) || !XGetWindowAttributes(s.dpy, window, &attributes) ||
        attributes.map_state != IsViewable)
        return Placing::InPlace;
    const Window windowManager = s.windowManagerCheck();
    if (windowManager != s.lastWindowManager) {
        s.lastWindowManager = windowManager;
        char handle[32];
        std::snprintf(handle, sizeof handle, "0x%lx", static_cast<unsigned long>(windowManager));
        LOG(INFO) << " window manager: " << (windowManager ? handle : "none");
    }
    if (windowManager && s.checkedUnder[window] != windowManager) {
        // A window manager that is taking over windows just now gets to it
        // first; the next poll finds the result.
        if (!s.isManaged(window))
            return Placing::Undecided;
        s.checkedUnder[window] = windowManager;
        // One that took the window without what makes it part of the
        // desktop (a new one after a replace reads it afresh) gets it
        // through a new map. Once per window manager: one that rewrites a
        // property of its own accord must not make the wallpaper blink.
        if (!s.hasEmbeddedProperties(window)) {
            DesktopRect rect;
            if (!s.outerRect(window, &attributes, &rect))
                return Placing::Undecided;
            s.embed(window, rect, true);
            return Placing::Moved;
        }
    }
    return s.place(window) ? Placing::Moved : Placing::InPlace;
}

int X11DesktopBackend::changeDescriptor() const
{
    return m_session->watch ? ConnectionNumber(m_session->watch) : -1;
}

void X11DesktopBackend::takeChanges()
{
    ErrorTrap trap;
    m_session->takeChanges(false);
}
