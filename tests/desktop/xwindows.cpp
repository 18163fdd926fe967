/*
 * Wraps raw Xlib calls on the Qt application's own display so tests can create windows with chosen
 * hints, read and write window properties, and inspect mapping, stacking and screen pixels. Each
 * query that may touch a vanished window holds an ErrorTrap for its scope, so X errors are
 * swallowed and results fall back to empty, 0, false or -1. Property reads go through read32,
 * which accepts only 32-bit-format data. create sets every hint before mapping. It then polls with
 * waitUntil, which syncs and retries every 10 ms for up to 10 s, until the window manager has
 * taken or shown the window.
 */
#include "xwindows.h"

#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace XWindows {
namespace {

Display *dpy()
{
    // Every call shares the connection Qt opened, so windows made here and the application's own
    // live on one display and one request stream.
    return QX11Info::display();
}

Atom atom(const char *name)
{
    // With only_if_exists set to False, a name the server has never seen is interned rather than
    // coming back as None.
    return XInternAtom(dpy(), name, False);
}

int ignoreErrors(Display *, XErrorEvent *)
{
    // Returning 0 drops the error; callers judge failure by the failing request's own return value
    // or by empty results.
    return 0;
}

// Scoped guard: constructing it installs ignoreErrors, and the destructor puts back whatever
// handler was active, so traps can nest. Xlib reports errors asynchronously, so only errors the
// server returns while the trap lives are covered; destroy and setCardinal XSync inside the trap
// for that reason.
struct ErrorTrap
{
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    ~ErrorTrap() { XSetErrorHandler(previous); }
};

// Reads up to 1024 items (the length counts 32-bit units) and leaves the property in place. Xlib
// hands format-32 data back as an array of unsigned long, hence the cast. Values come back only
// for format 32 and a matching type (any type for AnyPropertyType); otherwise the vector is empty.
std::vector<unsigned long> read32(Xid window, const char *property, Atom type, bool *present = nullptr)
{
    ErrorTrap trap;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(dpy(), window, atom(property), 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        (type == AnyPropertyType || actualType == type) && format == 32 && data) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values.assign(items, items + count);
    }
    // actualType stays None when the property is missing or the request failed, so present is then
    // false. It can still be true for an 8- or 16-bit property whose values were not copied, which
    // is what hasProperty relies on.
    if (present)
        *present = actualType != None && (type == AnyPropertyType || actualType == type);
    if (data)
        XFree(data);
    return values;
}

template <typename Predicate>
bool waitUntil(Predicate predicate)
{
    // Polls for up to 10 seconds and returns false on timeout; create ignores the result, so a
    // window that never shows is still returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // XSync flushes this client's requests and waits until the server has handled them, so a
        // change just made, such as a map request, is visible to the predicate's query.
        XSync(dpy(), False);
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

Xid rootWindow()
{
    return DefaultRootWindow(dpy());
}

// All hints are set before XMapWindow, so the window manager sees them when it first manages the
// window. With argb and no 32-bit TrueColor visual on the server, the window keeps the parent's
// visual.
Xid create(const Spec &spec)
{
    Display *display = dpy();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = spec.overrideRedirect ? True : False;
    attributes.background_pixel = spec.background;
    unsigned long mask = CWOverrideRedirect | CWBackPixel;
    int depth = CopyFromParent;
    Visual *visual = CopyFromParent;
    XVisualInfo info{};
    if (spec.argb && XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info)) {
        // A visual other than the parent's needs its own colormap and border.
        depth = 32;
        visual = info.visual;
        attributes.colormap = XCreateColormap(display, rootWindow(), visual, AllocNone);
        attributes.border_pixel = 0;
        // In the 32-bit visual the top byte is alpha, so OR-ing in 0xff000000 makes the fill
        // opaque; a background of 0x3060a0 becomes 0xff3060a0.
        attributes.background_pixel = 0xff000000ul | spec.background;
        mask |= CWColormap | CWBorderPixel;
    }
    const Window window =
        XCreateWindow(display, rootWindow(), spec.x, spec.y, static_cast<unsigned>(spec.width),
                      static_cast<unsigned>(spec.height), 0, depth, InputOutput, visual, mask, &attributes);
    XStoreName(display, window, "desktop-test");
    XSizeHints hints{};
    // USPosition and USSize mark the geometry as given by the user, which window managers treat as
    // placement to honour.
    hints.flags = USPosition | USSize;
    hints.x = spec.x;
    hints.y = spec.y;
    hints.width = spec.width;
    hints.height = spec.height;
    XSetWMNormalHints(display, window, &hints);
    if (!spec.type.empty()) {
        const Atom type = atom(spec.type.c_str());
        XChangeProperty(display, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&type), 1);
    }
    if (spec.maximised) {
        // Written before mapping, _NET_WM_STATE asks the window manager to start the window
        // maximised on both axes.
        const Atom states[] = {atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
        XChangeProperty(display, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(states), 2);
    }
    if (spec.undecorated) {
        // Motif hints: flags = decorations, decorations = none.
        const unsigned long motif[5] = {2, 0, 0, 0, 0};
        const Atom motifAtom = atom("_MOTIF_WM_HINTS");
        XChangeProperty(display, window, motifAtom, motifAtom, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(motif), 5);
    }
    // Written as a CARDINAL exactly as the caller gives it; only zero and above are written.
    if (spec.opacity >= 0) {
        const unsigned long opacity = static_cast<unsigned long>(spec.opacity);
        XChangeProperty(display, window, atom("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&opacity), 1);
    }
    if (spec.iconic) {
        XWMHints wmHints{};
        wmHints.flags = StateHint;
        wmHints.initial_state = IconicState;
        XSetWMHints(display, window, &wmHints);
    }
    if (spec.workspace >= 0) {
        const unsigned long workspace = static_cast<unsigned long>(spec.workspace);
        XChangeProperty(display, window, atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&workspace), 1);
    }
    if (spec.map) {
        XMapWindow(display, window);
        // Override-redirect windows, and every window when no window manager runs, are mapped by
        // the server at once, so only viewability is awaited.
        if (spec.overrideRedirect || !windowManagerCheck()) {
            waitUntil([&] { return isViewable(window); });
        } else {
            waitManaged(window);
            // An iconic window, or one sent to a workspace, may stay unviewable after being
            // managed, so waiting for it would just run out the ten seconds.
            if (!spec.iconic && spec.workspace < 0)
                waitUntil([&] { return isViewable(window); });
        }
    }
    XSync(display, False);
    return window;
}

void destroy(Xid window)
{
    // The trap lets an already destroyed window cost nothing but an ignored error; the sync keeps
    // that error inside the trap's scope.
    ErrorTrap trap;
    XDestroyWindow(dpy(), window);
    XSync(dpy(), False);
}

std::vector<std::string> atoms(Xid window, const char *property)
{
    std::vector<std::string> names;
    // Each atom is turned back into its name; atoms the server cannot name are skipped.
    for (unsigned long value : read32(window, property, XA_ATOM)) {
        char *name = XGetAtomName(dpy(), value);
        if (name) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

bool hasAtom(Xid window, const char *property, const char *name)
{
    for (const std::string &value : atoms(window, property)) {
        if (value == name)
            return true;
    }
    return false;
}

long cardinal(Xid window, const char *property, long fallback)
{
    const std::vector<unsigned long> values = read32(window, property, XA_CARDINAL);
    // Format-32 items arrive in unsigned long, which may be wider than 32 bits, so only the low 32
    // bits are kept.
    return values.empty() ? fallback : static_cast<long>(values.front() & 0xFFFFFFFFul);
}

void setCardinal(Xid window, const char *property, long value)
{
    ErrorTrap trap;
    // Negative values wrap to their 32-bit two's-complement form; -1 is stored as 0xFFFFFFFF.
    const unsigned long item = static_cast<unsigned long>(value) & 0xFFFFFFFFul;
    XChangeProperty(dpy(), window, XInternAtom(dpy(), property, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&item), 1);
    XSync(dpy(), False);
}

void removeProperty(Xid window, const char *property)
{
    ErrorTrap trap;
    XDeleteProperty(dpy(), window, XInternAtom(dpy(), property, False));
    XSync(dpy(), False);
}

bool hasProperty(Xid window, const char *property)
{
    bool present = false;
    // AnyPropertyType makes presence independent of the property's type; the values read are
    // discarded.
    read32(window, property, AnyPropertyType, &present);
    return present;
}

bool rootPosition(Xid window, int *x, int *y)
{
    ErrorTrap trap;
    Window child = 0;
    // Translates the window's origin (0,0) into root coordinates; false for a window that no
    // longer exists.
    return XTranslateCoordinates(dpy(), window, rootWindow(), 0, 0, x, y, &child);
}

bool isViewable(Xid window)
{
    ErrorTrap trap;
    XWindowAttributes attributes;
    // A destroyed window makes XGetWindowAttributes return 0 under the trap, so the result is
    // false rather than an error.
    return XGetWindowAttributes(dpy(), window, &attributes) && attributes.map_state == IsViewable;
}

long wmState(Xid window)
{
    bool present = false;
    // WM_STATE is typed with its own atom; its first item is the state, and -1 stands for a
    // missing property.
    const std::vector<unsigned long> values = read32(window, "WM_STATE", atom("WM_STATE"), &present);
    return values.empty() ? -1 : static_cast<long>(values.front());
}

bool waitManaged(Xid window)
{
    // WM_STATE 1 (normal) or 3 (iconic) means the manager has taken the window.
    return waitUntil([&] { return wmState(window) == 1 || wmState(window) == 3; });
}

Xid topLevel(Xid window)
{
    // Walks parent links upward until the parent is the root. Any failed XQueryTree, such as when
    // the window is destroyed meanwhile, returns 0. The children list is fetched only because
    // XQueryTree returns it, and it is freed each round.
    ErrorTrap trap;
    Xid top = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy(), top, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return top;
        top = parent;
    }
}

int stackIndex(Xid window)
{
    ErrorTrap trap;
    const Xid top = topLevel(window);
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    int index = -1;
    // XQueryTree lists the root's children bottom to top, so the top-level ancestor's position
    // there is its stacking index; 0 is the bottommost window. When topLevel fails, the index
    // stays -1.
    if (top && XQueryTree(dpy(), rootWindow(), &root, &parent, &children, &count) && children) {
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == top)
                index = static_cast<int>(i);
        }
        XFree(children);
    }
    return index;
}

long rootPixel(int x, int y)
{
    ErrorTrap trap;
    XImage *image = XGetImage(dpy(), rootWindow(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Only the low 24 bits are kept, dropping any alpha or padding above the RGB value.
    return static_cast<long>(pixel & 0xffffff);
}

Xid ownSelection(const char *selection)
{
    // A 1x1 window that is never mapped and sits off-screen; giving CurrentTime as the time takes
    // the selection unconditionally.
    const Window owner = XCreateSimpleWindow(dpy(), rootWindow(), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy(), atom(selection), owner, CurrentTime);
    XSync(dpy(), False);
    return owner;
}

Xid windowManagerCheck()
{
    // Follows the EWMH check chain: the root's _NET_SUPPORTING_WM_CHECK names a window, which must
    // name itself in the same property.
    const std::vector<unsigned long> check = read32(rootWindow(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty() || !check.front())
        return 0;
    // A window that is gone yields an empty read under read32's trap, so a stale root property
    // gives 0.
    const std::vector<unsigned long> own = read32(check.front(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !own.empty() && own.front() == check.front() ? check.front() : 0;
}

namespace {
// Depth-limited walk. A window is kept when its WM_CLASS class, window type and viewability all
// match. The walk then recurses into the children with one less depth and stops at depth 0. The
// class hint strings are freed as soon as they are compared.
void collectClients(Window window, int depth, const char *windowClass, const char *type, std::vector<Xid> *found)
{
    XClassHint hint{};
    if (XGetClassHint(dpy(), window, &hint)) {
        const bool sameClass = hint.res_class && std::string(hint.res_class) == windowClass;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (sameClass && hasAtom(window, "_NET_WM_WINDOW_TYPE", type) && isViewable(window))
            found->push_back(window);
    }
    if (depth == 0)
        return;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy(), window, &root, &parent, &children, &count) && children) {
        for (unsigned int i = 0; i < count; ++i)
            collectClients(children[i], depth - 1, windowClass, type, found);
        XFree(children);
    }
}
} // namespace

std::vector<Xid> clients(const char *windowClass, const char *type)
{
    ErrorTrap trap;
    std::vector<Xid> found;
    // Root children are frames or unmanaged windows; clients sit at most a
    // few levels inside a frame.
    collectClients(rootWindow(), 3, windowClass, type, &found);
    return found;
}

} // namespace XWindows
