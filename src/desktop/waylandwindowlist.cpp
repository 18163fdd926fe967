/*
 * Follows, over a Wayland connection of its own, which toplevel windows the compositor reports as
 * maximised or full-screen and on which output, so that isOutputCovered can answer for a
 * wallpaper. The registry listener records every global and binds outputs and xdg-output as they
 * appear. bindWindowLists then binds one window-list protocol, the wlroots foreign-toplevel
 * manager first and Plasma window management otherwise, and sets m_source. Per-window state lives
 * in Protocols::Window nodes whose addresses serve as the listeners' data, and every change ends
 * in notifyChanged. After the constructor's roundtrips, a socket notifier dispatches further
 * events from the event loop.
 */
#include "desktop/waylandwindowlist.h"

#include <QDebug>

#include <wayland-client.h>

#include "xdg-output-client-protocol.h"
#ifdef HALOSCAPE_WLR_FOREIGN_TOPLEVEL
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#endif
#ifdef HALOSCAPE_PLASMA_WINDOW_MANAGEMENT
#include "plasma-window-management-client-protocol.h"
#endif

#include <cstring>
#include <list>

// One bound wl_output. list lets the listeners reach the WaylandWindowList, and globalName is
// matched by onGlobalRemove.
struct WaylandWindowList::Output
{
    WaylandWindowList *list = nullptr;
    uint32_t globalName = 0;
    wl_output *output = nullptr;
    zxdg_output_v1 *xdgOutput = nullptr;
    // The wl_output name event sets this only while it is empty, and the xdg-output name event
    // always sets it, so the xdg-output name wins whichever arrives first.
    QString name;
};

// The bound objects and the windows they told us of. Lists of nodes, so that
// the addresses handed to the protocol listeners stay put.
struct WaylandWindowList::Protocols
{
    std::list<Output> outputs;
    zxdg_output_manager_v1 *xdgOutputManager = nullptr;

    struct Window
    {
        WaylandWindowList *list = nullptr;
        // The protocol object the window came with, held untyped so both protocols share this
        // list; windowFor and removeWindow match on it.
        void *handle = nullptr;
        // What isOutputCovered reads. Plasma events write it directly, and the wlroots done event
        // copies pending into it.
        Toplevel state;
        // wlroots: pending state until "done".
        Toplevel pending;
    };
    std::list<Window> windows;

#ifdef HALOSCAPE_WLR_FOREIGN_TOPLEVEL
    zwlr_foreign_toplevel_manager_v1 *foreignToplevels = nullptr;
#endif
#ifdef HALOSCAPE_PLASMA_WINDOW_MANAGEMENT
    org_kde_plasma_window_management *plasmaWindows = nullptr;
#endif

    Window *windowFor(const void *handle)
    {
        for (Window &window : windows) {
            if (window.handle == handle)
                return &window;
        }
        // Null when no window has this handle.
        return nullptr;
    }
    void removeWindow(const void *handle)
    {
        // Erases every node with this handle; the other nodes keep their addresses, as std::list
        // guarantees.
        windows.remove_if([handle](const Window &window) { return window.handle == handle; });
    }
};

namespace {
const wl_registry_listener registryListener = {
    &WaylandWindowList::onGlobal,
    &WaylandWindowList::onGlobalRemove,
};

// wl_output: only the name (version 4) is read here; xdg-output names the
// outputs of older compositors.
const wl_output_listener outputListener = {
    [](void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *, int32_t) {},
    [](void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {},
    [](void *, wl_output *) {},
    [](void *, wl_output *, int32_t) {},
    [](void *data, wl_output *, const char *name) {
        auto *output = static_cast<WaylandWindowList::Output *>(data);
        if (output->name.isEmpty())
            output->name = QString::fromUtf8(name);
    },
    [](void *, wl_output *, const char *) {},
};

const zxdg_output_v1_listener xdgOutputListener = {
    [](void *, zxdg_output_v1 *, int32_t, int32_t) {},
    [](void *, zxdg_output_v1 *, int32_t, int32_t) {},
    [](void *, zxdg_output_v1 *) {},
    [](void *data, zxdg_output_v1 *, const char *name) {
        static_cast<WaylandWindowList::Output *>(data)->name = QString::fromUtf8(name);
    },
    [](void *, zxdg_output_v1 *, const char *) {},
};
} // namespace

#ifdef HALOSCAPE_WLR_FOREIGN_TOPLEVEL
namespace {
using Window = WaylandWindowList::Protocols::Window;

const zwlr_foreign_toplevel_handle_v1_listener toplevelListener = {
    [](void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {},
    [](void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {},
    [](void *data, zwlr_foreign_toplevel_handle_v1 *, wl_output *output) {
        auto *window = static_cast<Window *>(data);
        // An output that is entered twice is kept once.
        if (!window->pending.outputs.contains(output))
            window->pending.outputs.append(output);
    },
    [](void *data, zwlr_foreign_toplevel_handle_v1 *, wl_output *output) {
        static_cast<Window *>(data)->pending.outputs.removeAll(output);
    },
    [](void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states) {
        auto *window = static_cast<Window *>(data);
        // The states array lists only the states that hold, so all three flags are reset first,
        // and a state not listed counts as off.
        window->pending.maximized = false;
        window->pending.minimized = false;
        window->pending.fullscreen = false;
        const auto *state = static_cast<const uint32_t *>(states->data);
        // states->size is in bytes and each entry is a uint32_t, so 12 bytes give 3 states.
        const size_t count = states->size / sizeof(uint32_t);
        for (size_t i = 0; i < count; ++i) {
            switch (state[i]) {
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED:
                window->pending.maximized = true;
                break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED:
                window->pending.minimized = true;
                break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN:
                window->pending.fullscreen = true;
                break;
            default:
                break;
            }
        }
    },
    [](void *data, zwlr_foreign_toplevel_handle_v1 *) {
        // Every change of a toplevel ends with "done": apply it at once.
        auto *window = static_cast<Window *>(data);
        // The whole state is copied, outputs included.
        window->state = window->pending;
        window->list->notifyChanged();
    },
    [](void *data, zwlr_foreign_toplevel_handle_v1 *handle) {
        auto *window = static_cast<Window *>(data);
        // The list pointer is read before removeWindow frees the node that data points to; nothing
        // touches window after that.
        WaylandWindowList *list = window->list;
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        list->protocols()->removeWindow(handle);
        list->notifyChanged();
    },
    [](void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {},
};

const zwlr_foreign_toplevel_manager_v1_listener toplevelManagerListener = {
    [](void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle) {
        auto *list = static_cast<WaylandWindowList *>(data);
        // A new window starts with empty state and pending until its first done.
        list->protocols()->windows.push_back(Window{list, handle, {}, {}});
        // The listener's data is the address of the node just appended, which stays valid because
        // windows is a std::list.
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, &list->protocols()->windows.back());
    },
    [](void *data, zwlr_foreign_toplevel_manager_v1 *manager) {
        auto *list = static_cast<WaylandWindowList *>(data);
        // The manager object is destroyed and forgotten; windows already known stay in the list.
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        list->protocols()->foreignToplevels = nullptr;
    },
};
} // namespace
#endif

#ifdef HALOSCAPE_PLASMA_WINDOW_MANAGEMENT
namespace {
using Window = WaylandWindowList::Protocols::Window;
// Windows are announced with a uuid from version 13 on; 16 is the newest
// this program knows the events of.
constexpr uint32_t PlasmaWindowManagementVersion = 16;
constexpr uint32_t PlasmaWindowManagementMinVersion = 13;

const org_kde_plasma_window_listener plasmaWindowListener = {
    [](void *, org_kde_plasma_window *, const char *) {},
    [](void *, org_kde_plasma_window *, const char *) {},
    [](void *data, org_kde_plasma_window *, uint32_t flags) {
        auto *window = static_cast<Window *>(data);
        // Each flags event carries the whole state, so every flag is overwritten.
        window->state.minimized = flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED;
        window->state.maximized = flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MAXIMIZED;
        window->state.fullscreen = flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_FULLSCREEN;
        window->list->notifyChanged();
    },
    [](void *, org_kde_plasma_window *, int32_t) {},
    [](void *, org_kde_plasma_window *, const char *) {},
    [](void *data, org_kde_plasma_window *handle) {
        auto *window = static_cast<Window *>(data);
        // Same order as in the wlroots closed handler: take the list pointer, destroy the handle,
        // then drop the node.
        WaylandWindowList *list = window->list;
        org_kde_plasma_window_destroy(handle);
        list->protocols()->removeWindow(handle);
        list->notifyChanged();
    },
    [](void *, org_kde_plasma_window *) {},
    [](void *, org_kde_plasma_window *, org_kde_plasma_window *) {},
    [](void *data, org_kde_plasma_window *, int32_t x, int32_t y, uint32_t width, uint32_t height) {
        auto *window = static_cast<Window *>(data);
        // isOutputCovered matches the centre of this rectangle against an output's geometry.
        window->state.geometry = QRect(x, y, int(width), int(height));
        window->list->notifyChanged();
    },
    [](void *, org_kde_plasma_window *) {},
    [](void *, org_kde_plasma_window *, uint32_t) {},
    [](void *, org_kde_plasma_window *, const char *) {},
    [](void *, org_kde_plasma_window *, const char *) {},
    [](void *, org_kde_plasma_window *, const char *, const char *) {},
    [](void *, org_kde_plasma_window *, const char *) {},
    [](void *, org_kde_plasma_window *, const char *) {},
    [](void *, org_kde_plasma_window *, const char *) {},
};

const org_kde_plasma_window_management_listener plasmaManagementListener = {
    [](void *, org_kde_plasma_window_management *, uint32_t) {},
    // The numeric announcement of older versions; windows come with their uuid.
    [](void *, org_kde_plasma_window_management *, uint32_t) {},
    [](void *, org_kde_plasma_window_management *, wl_array *) {},
    [](void *, org_kde_plasma_window_management *, const char *) {},
    [](void *data, org_kde_plasma_window_management *manager, uint32_t, const char *uuid) {
        auto *list = static_cast<WaylandWindowList *>(data);
        // Each window announced by uuid is requested by that uuid and gets its node and listener
        // at once.
        org_kde_plasma_window *handle = org_kde_plasma_window_management_get_window_by_uuid(manager, uuid);
        list->protocols()->windows.push_back(Window{list, handle, {}, {}});
        org_kde_plasma_window_add_listener(handle, &plasmaWindowListener, &list->protocols()->windows.back());
    },
};
} // namespace
#endif

WaylandWindowList::WaylandWindowList(const QString &socketName, QObject *parent)
    : QObject(parent)
    , m_protocols(std::make_unique<Protocols>())
{
    const QByteArray name = socketName.toLocal8Bit();
    // A null name connects to the display named by WAYLAND_DISPLAY.
    m_display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!m_display) {
        qWarning().noquote() << "Wayland: cannot connect to the compositor"
                             << (socketName.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY") : socketName);
        // m_display stays null, so the destructor, dispatchPending and roundTrip do nothing, and
        // no notifier is made.
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // The globals, then the outputs' names and the window lists' first state.
    wl_display_roundtrip(m_display);
    // Bound after the first roundtrip, when every global is in m_globals, so the choice between
    // the two window lists sees both.
    bindWindowLists();
    // Objects created while the events of one roundtrip are handled send their own events only in
    // the next, hence two more.
    wl_display_roundtrip(m_display);
    wl_display_roundtrip(m_display);

    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (wl_display_dispatch(m_display) < 0) {
            qWarning() << "Wayland: the compositor closed our connection";
            // A negative result means the connection is lost; the notifier is turned off so the
            // dead descriptor stops firing.
            m_notifier->setEnabled(false);
        }
        // Requests made by the handlers are sent now rather than at the next dispatch.
        wl_display_flush(m_display);
    });
}

WaylandWindowList::~WaylandWindowList()
{
    if (!m_display)
        return;
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    // The connection goes with every object on it.
    wl_display_disconnect(m_display);
}

QString WaylandWindowList::sourceName(Source source)
{
    // The interface name of the bound window-list protocol, and "none" for Source::None.
    switch (source) {
    case Source::WlrForeignToplevel:
        return QStringLiteral("zwlr_foreign_toplevel_manager_v1");
    case Source::PlasmaWindowManagement:
        return QStringLiteral("org_kde_plasma_window_management");
    case Source::None:
        break;
    }
    return QStringLiteral("none");
}

void WaylandWindowList::onGlobal(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version)
{
    auto *list = static_cast<WaylandWindowList *>(data);
    // Every global is remembered by interface name with its registry name and version; a later
    // global of the same interface replaces the earlier one here.
    list->m_globals.insert(QString::fromUtf8(interface), qMakePair(name, version));
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        list->bindOutput(name, version);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               !list->protocols()->xdgOutputManager) {
        list->protocols()->xdgOutputManager = static_cast<zxdg_output_manager_v1 *>(
            wl_registry_bind(list->m_registry, name, &zxdg_output_manager_v1_interface, qMin(version, 2u)));
        // Outputs bound before the manager get their xdg-output now; requestOutputName skips those
        // that already have one.
        for (Output &output : list->protocols()->outputs)
            list->requestOutputName(&output);
    }
}

void WaylandWindowList::onGlobalRemove(void *data, wl_registry *, uint32_t name)
{
    auto *list = static_cast<WaylandWindowList *>(data);
    // Erases the first global with this registry name.
    for (auto it = list->m_globals.begin(); it != list->m_globals.end(); ++it) {
        if (it.value().first == name) {
            list->m_globals.erase(it);
            break;
        }
    }
    auto &outputs = list->protocols()->outputs;
    // Only an output global releases objects here; removing any other global only touches
    // m_globals.
    for (auto it = outputs.begin(); it != outputs.end(); ++it) {
        if (it->globalName != name)
            continue;
        // Windows forget the output: its name may come back on another one.
        for (Protocols::Window &window : list->protocols()->windows) {
            window.state.outputs.removeAll(it->output);
            // Both state and pending lose the output, so a later done cannot copy it back.
            window.pending.outputs.removeAll(it->output);
        }
        if (it->xdgOutput)
            zxdg_output_v1_destroy(it->xdgOutput);
        // The xdg-output is destroyed before the wl_output it was made for.
        wl_output_destroy(it->output);
        outputs.erase(it);
        list->notifyChanged();
        break;
    }
}

void WaylandWindowList::bindOutput(uint32_t name, uint32_t version)
{
    // The node is appended first so that the listener's data is its final address.
    m_protocols->outputs.push_back(Output{this, name, nullptr, nullptr, QString()});
    Output &output = m_protocols->outputs.back();
    output.output =
        static_cast<wl_output *>(wl_registry_bind(m_registry, name, &wl_output_interface, qMin(version, 4u)));
    wl_output_add_listener(output.output, &outputListener, &output);
    requestOutputName(&output);
}

void WaylandWindowList::requestOutputName(Output *output)
{
    // Nothing to do without a manager, since onGlobal calls again once one appears, or when the
    // output already has an xdg-output.
    if (!m_protocols->xdgOutputManager || output->xdgOutput)
        return;
    output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_protocols->xdgOutputManager, output->output);
    zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output);
}

QString WaylandWindowList::outputName(const void *wlOutput) const
{
    for (const Output &output : m_protocols->outputs) {
        if (output.output == wlOutput)
            return output.name;
    }
    // The wl_output is not one of the bound outputs.
    return QString();
}

void WaylandWindowList::bindWindowLists()
{
#ifdef HALOSCAPE_WLR_FOREIGN_TOPLEVEL
    const auto wlr = m_globals.value(QString::fromLatin1(zwlr_foreign_toplevel_manager_v1_interface.name));
    // A missing key yields version 0, so this holds only when the compositor announced the global.
    // wlroots wins when both protocols exist, bound at version 2 at most.
    if (wlr.second > 0) {
        // Version 2 adds the full-screen state; 3 only a parent event.
        m_protocols->foreignToplevels = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
            wl_registry_bind(m_registry, wlr.first, &zwlr_foreign_toplevel_manager_v1_interface, qMin(wlr.second, 2u)));
        zwlr_foreign_toplevel_manager_v1_add_listener(m_protocols->foreignToplevels, &toplevelManagerListener, this);
        m_source = Source::WlrForeignToplevel;
        return;
    }
#endif
#ifdef HALOSCAPE_PLASMA_WINDOW_MANAGEMENT
    const auto plasma = m_globals.value(QString::fromLatin1(org_kde_plasma_window_management_interface.name));
    // Below version 13 the Plasma list stays unbound, and m_source is left as it was.
    if (plasma.second >= PlasmaWindowManagementMinVersion) {
        m_protocols->plasmaWindows = static_cast<org_kde_plasma_window_management *>(
            wl_registry_bind(m_registry, plasma.first, &org_kde_plasma_window_management_interface,
                             qMin(plasma.second, PlasmaWindowManagementVersion)));
        org_kde_plasma_window_management_add_listener(m_protocols->plasmaWindows, &plasmaManagementListener, this);
        m_source = Source::PlasmaWindowManagement;
        return;
    }
#endif
}

void WaylandWindowList::notifyChanged()
{
    emit windowsChanged();
}

bool WaylandWindowList::isOutputCovered(const QString &outputName, const QRect &outputGeometry) const
{
    for (const Protocols::Window &window : m_protocols->windows) {
        const Toplevel &state = window.state;
        // A window counts only when mapped, not minimised, and maximised or full-screen.
        if (!state.mapped || state.minimized || !(state.maximized || state.fullscreen))
            continue;
        if (m_source == Source::PlasmaWindowManagement) {
            // A window belongs to the output that holds its centre.
            if (state.geometry.isValid() && outputGeometry.contains(state.geometry.center()))
                return true;
            continue;
        }
        // Outputs are compared by name, so an output bound again under a new wl_output still
        // matches.
        for (const void *output : state.outputs) {
            if (this->outputName(output) == outputName)
                return true;
        }
    }
    return false;
}

void WaylandWindowList::dispatchPending()
{
    if (!m_display)
        return;
    // Handles events already read from the socket without reading more, then sends the queued
    // requests.
    wl_display_dispatch_pending(m_display);
    wl_display_flush(m_display);
}

void WaylandWindowList::roundTrip()
{
    // Blocks until the compositor has answered every request sent so far.
    if (m_display)
        wl_display_roundtrip(m_display);
}

#include "moc_waylandwindowlist.cpp"
