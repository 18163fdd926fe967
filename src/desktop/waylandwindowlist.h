#pragma once

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSocketNotifier>
#include <QString>

#include <memory>

struct wl_display;
struct wl_registry;

// What a Wayland compositor tells a client about the session, read over a
// connection of our own so that it never meddles with the toolkit's: which
// protocols it offers (the layer shell that wallpapers need) and which
// toplevel windows are maximised or full screen on which output. A client
// cannot see other windows' pixels on Wayland, so a screen counts as covered
// while such a window is on it.
//
// Window lists: wlroots compositors (sway, Hyprland, river, labwc, wayfire)
// offer zwlr_foreign_toplevel_manager_v1 with each toplevel's states and the
// outputs it is on; KWin offers org_kde_plasma_window_management with states
// and geometry, to programs its desktop entry grants it.
class WaylandWindowList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaylandWindowList)
public:
    enum class Source { None, WlrForeignToplevel, PlasmaWindowManagement };

    // Connects to socketName (empty: $WAYLAND_DISPLAY) and reads the
    // compositor's globals before it returns.
    explicit WaylandWindowList(const QString &socketName = QString(), QObject *parent = nullptr);
    ~WaylandWindowList() override;

    bool isConnected() const { return m_display != nullptr; }
    bool hasGlobal(const QString &interfaceName) const { return m_globals.contains(interfaceName); }
    bool hasLayerShell() const { return hasGlobal(QStringLiteral("zwlr_layer_shell_v1")); }
    Source source() const { return m_source; }
    static QString sourceName(Source source);

    // Whether a maximised or full-screen window that is not minimised is on
    // the output, named as QScreen::name() names it (geometry in the same
    // coordinates as QScreen::geometry(), for the lists that give places).
    bool isOutputCovered(const QString &outputName, const QRect &outputGeometry) const;

    // Reads and dispatches whatever the compositor has sent (tests call it
    // to see a change at once; the socket notifier calls it otherwise).
    void dispatchPending();
    // Sends a round trip and handles every reply: afterwards the list holds
    // what the compositor knew when it was called.
    void roundTrip();

    struct Toplevel
    {
        bool maximized = false;
        bool fullscreen = false;
        bool minimized = false;
        // wlroots: the outputs (our wl_output objects); KWin: the geometry.
        QList<const void *> outputs;
        QRect geometry;
        bool mapped = true;
    };

signals:
    // A window changed state, size or output; the covered state may differ.
    void windowsChanged();

public:
    // The bound objects, for the protocol listeners.
    struct Output;
    struct Protocols;
    static void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void onGlobalRemove(void *data, wl_registry *registry, uint32_t name);
    Protocols *protocols() const { return m_protocols.get(); }
    void notifyChanged();

private:
    void bindOutput(uint32_t name, uint32_t version);
    void requestOutputName(Output *output);
    QString outputName(const void *wlOutput) const;
    void bindWindowLists();

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // interface name -> (global name, version)
    QHash<QString, QPair<uint32_t, uint32_t>> m_globals;
    std::unique_ptr<Protocols> m_protocols;
    Source m_source = Source::None;
};
