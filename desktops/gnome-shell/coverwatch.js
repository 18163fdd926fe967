/* exported CoverWatch */
// Which monitors have their wallpaper covered: a maximised or full-screen
// window that is not minimised, on the active workspace, has it on its
// monitor; a locked screen covers every monitor. Worked out again once per
// burst of changes; the listener compares with what it told before.
const GLib = imports.gi.GLib;
const Main = imports.ui.main;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {isMaximized} = Me.imports.shellcompat;

var CoverWatch = class {
    // isWallpaper(window) leaves the wallpaper windows out; onUpdated(indexes)
    // gets the covered monitor indexes, ascending.
    constructor(isWallpaper, onUpdated) {
        this._isWallpaper = isWallpaper;
        this._onUpdated = onUpdated;
        this._covered = [];
        this._idleId = 0;
        // window -> its signal ids
        this._windows = new Map();
        const update = () => this.update();
        this._displaySignals = [
            global.display.connect('window-created', (display, window) => {
                this._watch(window);
                this.update();
            }),
            global.display.connect('restacked', update),
        ];
        this._workspaceSignal = global.workspace_manager.connect('active-workspace-changed', update);
        this._monitorsSignal = Main.layoutManager.connect('monitors-changed', update);
        this._sessionSignal = Main.sessionMode.connect('updated', update);
        for (const window of global.display.list_all_windows())
            this._watch(window);
        this._covered = this._compute();
    }

    destroy() {
        if (this._idleId)
            GLib.source_remove(this._idleId);
        for (const id of this._displaySignals)
            global.display.disconnect(id);
        global.workspace_manager.disconnect(this._workspaceSignal);
        Main.layoutManager.disconnect(this._monitorsSignal);
        Main.sessionMode.disconnect(this._sessionSignal);
        for (const [window, ids] of this._windows) {
            for (const id of ids)
                window.disconnect(id);
        }
        this._windows.clear();
    }

    get covered() {
        return this._covered;
    }

    update() {
        if (this._idleId)
            return;
        this._idleId = GLib.idle_add(GLib.PRIORITY_DEFAULT_IDLE, () => {
            this._idleId = 0;
            this._covered = this._compute();
            this._onUpdated(this._covered);
            return GLib.SOURCE_REMOVE;
        });
    }

    _watch(window) {
        if (this._windows.has(window))
            return;
        const update = () => this.update();
        this._windows.set(window, [
            window.connect('notify::minimized', update),
            window.connect('notify::maximized-horizontally', update),
            window.connect('notify::maximized-vertically', update),
            window.connect('notify::fullscreen', update),
            window.connect('workspace-changed', update),
            window.connect('position-changed', update),
            window.connect('unmanaged', () => {
                for (const id of this._windows.get(window) || [])
                    window.disconnect(id);
                this._windows.delete(window);
                this.update();
            }),
        ]);
    }

    _compute() {
        const count = Main.layoutManager.monitors.length;
        if (Main.sessionMode.isLocked)
            return [...Array(count).keys()];
        const workspace = global.workspace_manager.get_active_workspace();
        const covered = new Set();
        for (const window of this._windows.keys()) {
            if (this._isWallpaper(window) || window.minimized || !window.located_on_workspace(workspace))
                continue;
            if (!window.is_fullscreen() && !isMaximized(window))
                continue;
            const monitor = window.get_monitor();
            if (monitor >= 0 && monitor < count)
                covered.add(monitor);
        }
        return [...covered].sort((a, b) => a - b);
    }
};
