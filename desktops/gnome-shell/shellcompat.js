/* exported shellMajor, spawnClient, hideFromWindowList, makeDesktop, isMaximized */
// What differs between the Shell versions this extension runs on. Each
// function tries the newer interface first, so a version that keeps an old
// one still works.
const Gio = imports.gi.Gio;
const Meta = imports.gi.Meta;
const Config = imports.misc.config;

var shellMajor = parseInt(Config.PACKAGE_VERSION.split('.')[0], 10);

// Starts argv as a Wayland client of this compositor, whose windows
// `client.owns_window()` recognises. Returns {client, process}.
var spawnClient = function (argv, environment) {
    const launcher = new Gio.SubprocessLauncher({flags: Gio.SubprocessFlags.NONE});
    for (const [name, value] of Object.entries(environment))
        launcher.setenv(name, value, true);
    // Mutter 47 and later: the client and its process in one call.
    if (Meta.WaylandClient.new_subprocess) {
        const client = Meta.WaylandClient.new_subprocess(global.context, launcher, argv);
        return {client, process: client.get_subprocess()};
    }
    // Mutter 44-46 take the context first, 43 only the launcher.
    const client = shellMajor >= 44
        ? Meta.WaylandClient.new(global.context, launcher)
        : Meta.WaylandClient.new(launcher);
    return {client, process: client.spawnv(global.display, argv)};
};

// Keeps the window out of Alt+Tab, the overview and window lists
// (they all skip windows marked skip-taskbar).
var hideFromWindowList = function (client, window) {
    if (window.hide_from_window_list)
        window.hide_from_window_list();
    else
        client.hide_from_window_list(window);
};

// The desktop layer: below every ordinary window for good. Mutter 46 added
// it; earlier versions have none, and the caller lowers the window instead.
// Returns whether the window is in the desktop layer now.
var makeDesktop = function (client, window) {
    if (window.get_window_type() === Meta.WindowType.DESKTOP)
        return true;
    if (window.get_window_type() !== Meta.WindowType.NORMAL)
        return false;
    if (window.set_type)
        window.set_type(Meta.WindowType.DESKTOP);
    else if (client.make_desktop)
        client.make_desktop(window);
    return window.get_window_type() === Meta.WindowType.DESKTOP;
};

// Maximised in both directions.
var isMaximized = function (window) {
    if (window.is_maximized)
        return window.is_maximized();
    return window.get_maximized() === Meta.MaximizeFlags.BOTH;
};
