/* exported WindowKeeper, TITLE_PREFIX */
// Places the wallpaper host's windows: each fills its monitor, below every
// other window and above the Shell's background, on every workspace, out of
// the window lists, and never keeps the focus. A window counts as a
// wallpaper only when the host process this extension started made it;
// its title ("haloscape-wallpaper:<connector>") then says which monitor.
const GLib = imports.gi.GLib;
const Meta = imports.gi.Meta;
const Main = imports.ui.main;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {hideFromWindowList, makeDesktop} = Me.imports.shellcompat;

var TITLE_PREFIX = 'haloscape-wallpaper:';

const sameRect = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

// Another program that also keeps its windows at the bottom would have the
// two lower each other for ever; past this many lowerings in a second the
// keeper gives in until the next window appears.
const MAX_LOWERINGS_PER_SECOND = 10;

var WindowKeeper = class {
    // onChanged() runs when wallpaper windows come, go or move.
    constructor(onChanged) {
        this._onChanged = onChanged;
        this._client = null;
        // window -> {signal ids, desktop layer}
        this._windows = new Map();
        this._lowerings = 0;
        this._loweringsSince = 0;
        this._gaveIn = false;
        this._tendId = 0;
        this._monitorManager = global.backend.get_monitor_manager();
        const tend = () => this._scheduleTend();
        this._displaySignals = [
            global.display.connect('window-created', (display, window) => {
                this._gaveIn = false;
                this._adopt(window);
            }),
            global.display.connect('restacked', tend),
            global.display.connect('notify::focus-window', tend),
        ];
        this._monitorsSignal = Main.layoutManager.connect('monitors-changed', tend);
        this._hideFromLists();
    }

    destroy() {
        if (this._tendId)
            GLib.source_remove(this._tendId);
        for (const id of this._displaySignals)
            global.display.disconnect(id);
        Main.layoutManager.disconnect(this._monitorsSignal);
        for (const [object, name, original] of this._replaced)
            object[name] = original;
        this._forgetAll();
    }

    // Alt+Tab and the overview leave out skip-taskbar windows by themselves;
    // window lists of other extensions ask the display's tab list or the
    // workspace's windows, which still name them.
    _hideFromLists() {
        const keeper = this;
        const filter = (object, name) => {
            const original = object[name];
            object[name] = function (...args) {
                return original.apply(this, args).filter(window => !keeper.isWallpaper(window));
            };
            this._replaced.push([object, name, original]);
        };
        this._replaced = [];
        filter(Meta.Display.prototype, 'get_tab_list');
        filter(Meta.Workspace.prototype, 'list_windows');
    }

    // The client whose windows are wallpapers; null while no host runs.
    setClient(client) {
        this._forgetAll();
        this._client = client;
        if (client) {
            for (const window of global.display.list_all_windows())
                this._adopt(window, true);
        }
    }

    isWallpaper(window) {
        return this._windows.has(window);
    }

    get windows() {
        return [...this._windows.keys()];
    }

    // The monitor index a wallpaper window belongs on, -1 when its title
    // names no monitor there is (the program closes such a window soon).
    monitorOf(window) {
        const title = window.get_title() || '';
        if (!title.startsWith(TITLE_PREFIX))
            return -1;
        return this._monitorManager.get_monitor_for_connector(title.slice(TITLE_PREFIX.length));
    }

    // mapped: the window is on screen already. A new one is placed once it
    // is shown: Mutter 43 crashes when a window is moved before that.
    _adopt(window, mapped = false) {
        if (!this._client || this._windows.has(window) || !this._client.owns_window(window))
            return;
        const entry = {signals: [], desktopLayer: false, mapped, orphan: false};
        this._windows.set(window, entry);
        // Before it is shown, so that no list ever names it.
        hideFromWindowList(this._client, window);
        entry.desktopLayer = makeDesktop(this._client, window);
        window.stick();
        const tend = () => this._scheduleTend();
        entry.signals = [
            window.connect('notify::title', tend),
            window.connect('position-changed', tend),
            window.connect('size-changed', tend),
            window.connect('shown', () => {
                entry.mapped = true;
                tend();
            }),
            window.connect('unmanaged', () => this._forget(window)),
        ];
        this._scheduleTend();
        this._onChanged();
    }

    // Moving, lowering and refocusing wait for the main loop: done from
    // within Mutter's own signals (a restack, a change of monitors) they
    // meet half-updated state, and one move would undo another.
    _scheduleTend() {
        if (this._tendId || this._windows.size === 0)
            return;
        this._tendId = GLib.idle_add(GLib.PRIORITY_DEFAULT_IDLE, () => {
            this._tendId = 0;
            for (const window of [...this._windows.keys()])
                this._place(window);
            this._keepAtBottom();
            this._giveFocusAway();
            return GLib.SOURCE_REMOVE;
        });
    }

    _forget(window) {
        const entry = this._windows.get(window);
        if (!entry)
            return;
        for (const id of entry.signals)
            window.disconnect(id);
        this._windows.delete(window);
        this._onChanged();
    }

    _forgetAll() {
        for (const window of [...this._windows.keys()])
            this._forget(window);
    }

    _place(window) {
        const entry = this._windows.get(window);
        if (!entry || !entry.mapped)
            return;
        // The window of a monitor that went away lands on another one (the
        // Shell does not minimise windows kept out of the task bar): it goes
        // below that monitor's wallpaper until its monitor comes back or
        // the program closes it.
        const index = this.monitorOf(window);
        const monitor = Main.layoutManager.monitors[index];
        entry.orphan = !monitor;
        if (!monitor)
            return;
        const frame = window.get_frame_rect();
        if (sameRect(frame, monitor))
            return;
        // Before Mutter 46 an ordinary window stays out of the top bar's
        // strip: the monitor's work area is as far as it goes.
        if (!entry.desktopLayer && sameRect(frame, window.get_work_area_for_monitor(index)))
            return;
        window.move_resize_frame(false, monitor.x, monitor.y, monitor.width, monitor.height);
        this._onChanged();
    }

    // Lowers each wallpaper window that has another window of its layer
    // under it (windows in the desktop layer stay below the others by
    // themselves), and puts the windows of monitors that went away below
    // every other wallpaper.
    _keepAtBottom() {
        if (this._windows.size === 0 || this._gaveIn)
            return;
        const now = GLib.get_monotonic_time();
        if (now - this._loweringsSince > 1000000) {
            this._loweringsSince = now;
            this._lowerings = 0;
        }
        const others = new Set();
        const wallpapers = new Set();
        // Mutter's own order, bottom first, which a lowering changes at once
        // (the actors follow later); windows not shown do not count.
        const workspace = global.workspace_manager.get_active_workspace();
        const shown = global.display.list_all_windows().filter(window =>
            this._windows.has(window) || (window.showing_on_its_workspace() && window.located_on_workspace(workspace)));
        for (const window of global.display.sort_windows_by_stacking(shown)) {
            const entry = this._windows.get(window);
            const layer = window.get_layer();
            if (!entry) {
                others.add(layer);
                continue;
            }
            const below = entry.orphan ? others.has(layer) || wallpapers.has(layer)
                : !entry.desktopLayer && others.has(layer);
            wallpapers.add(layer);
            if (!entry.mapped || !below)
                continue;
            if (this._lowerings >= MAX_LOWERINGS_PER_SECOND) {
                log('Haloscape: another program keeps lowering its windows below the wallpaper; giving in');
                this._gaveIn = true;
                return;
            }
            this._lowerings++;
            window.lower();
        }
    }

    // A wallpaper window takes the focus when it maps (or is clicked); the
    // window the user worked in before gets it back.
    _giveFocusAway() {
        const focused = global.display.focus_window;
        if (!focused || !this._windows.has(focused))
            return;
        const time = global.get_current_time();
        const workspace = global.workspace_manager.get_active_workspace();
        const next = global.display.get_tab_list(Meta.TabList.NORMAL, workspace)
            .find(window => !this._windows.has(window) && !window.minimized);
        if (next)
            next.activate(time);
        else
            global.display.unset_input_focus(time);
    }
};
