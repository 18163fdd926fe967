/* exported DesktopService, BUS_NAME, OBJECT_PATH */
// The extension's side of the session bus. The running Haloscape attaches
// to it with the socket its wallpaper host connects to and the monitors it
// wants; the extension runs that host as its own Wayland client, places the
// host's windows as wallpapers and tells the program which of its monitors
// are covered, so that it pauses their pages.
const Gio = imports.gi.Gio;
const GLib = imports.gi.GLib;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {HostLauncher} = Me.imports.hostlauncher;
const {WindowKeeper} = Me.imports.windowkeeper;
const {CoverWatch} = Me.imports.coverwatch;

var BUS_NAME = 'com.brenlo.Haloscape.ShellExtension';
var OBJECT_PATH = '/com/brenlo/Haloscape/ShellExtension';
const ERROR_PREFIX = 'com.brenlo.Haloscape.ShellExtension.Error';
const HOST_PROGRAM = 'haloscape-wallpaper-host';
// Set in the Shell's own environment: a host program to run in place of
// the one beside the attaching program (development and tests).
const HOST_OVERRIDE_VARIABLE = 'HALOSCAPE_WALLPAPER_HOST';
const PROTOCOL_VERSION = 1;

const INTERFACE_XML = `
<node>
  <interface name="com.brenlo.Haloscape.ShellExtension">
    <!-- Runs the wallpaper host that lies beside the caller's executable,
         connected to hostSocket, and places its windows; monitors are the
         connector names (Meta-0, DP-1, ...) of the screens the caller wants.
         Calling it again with other monitors updates them. Only one program
         is attached at a time; it is detached when it leaves the bus. -->
    <method name="Attach">
      <arg type="s" name="hostSocket" direction="in"/>
      <arg type="as" name="monitors" direction="in"/>
    </method>
    <method name="Detach"/>
    <!-- The wanted monitors that are covered now. -->
    <property name="CoveredMonitors" type="as" access="read"/>
    <property name="Version" type="u" access="read"/>
    <signal name="CoveredChanged">
      <arg type="as" name="monitors"/>
    </signal>
  </interface>
</node>`;

var DesktopService = class {
    constructor() {
        this._owner = null;
        this._ownerWatch = 0;
        this._monitors = [];
        this._coveredMonitors = [];
        this._keeper = new WindowKeeper(() => this._cover.update());
        this._cover = new CoverWatch(window => this._keeper.isWallpaper(window),
            () => this._publishCovered());
        this._launcher = new HostLauncher(client => this._keeper.setClient(client),
            () => this._keeper.setClient(null));
        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null,
            () => log(`Haloscape: could not own ${BUS_NAME} on the session bus`));
    }

    destroy() {
        Gio.bus_unown_name(this._nameId);
        this._dbus.unexport();
        this._detach();
        this._launcher.stop();
        this._cover.destroy();
        this._keeper.destroy();
    }

    get CoveredMonitors() {
        return this._coveredMonitors;
    }

    get Version() {
        return PROTOCOL_VERSION;
    }

    AttachAsync([hostSocket, monitors], invocation) {
        const sender = invocation.get_sender();
        if (this._owner && this._owner !== sender) {
            invocation.return_dbus_error(`${ERROR_PREFIX}.Busy`,
                'Another program is attached to the desktop');
            return;
        }
        // The socket name becomes one argument of the host; an option would
        // change what the host does.
        if (!hostSocket || hostSocket.startsWith('-') || hostSocket.length > 4096) {
            invocation.return_dbus_error(`${ERROR_PREFIX}.InvalidArgs`, 'Not a socket name');
            return;
        }
        this._findHost(sender, (host, error) => {
            if (!host) {
                invocation.return_dbus_error(`${ERROR_PREFIX}.NoHost`, error);
                return;
            }
            if (this._owner && this._owner !== sender) {
                invocation.return_dbus_error(`${ERROR_PREFIX}.Busy`,
                    'Another program is attached to the desktop');
                return;
            }
            if (!this._owner) {
                this._owner = sender;
                this._ownerWatch = Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
                    Gio.BusNameWatcherFlags.NONE, null, () => this._detach());
            }
            this._monitors = monitors;
            this._launcher.run([host, '--placement', 'toplevel', '--connect', hostSocket]);
            this._publishCovered();
            invocation.return_value(null);
        });
    }

    DetachAsync(params, invocation) {
        if (this._owner === invocation.get_sender())
            this._detach();
        invocation.return_value(null);
    }

    _detach() {
        if (this._ownerWatch)
            Gio.bus_unwatch_name(this._ownerWatch);
        this._ownerWatch = 0;
        this._owner = null;
        this._monitors = [];
        this._launcher.stop();
        this._publishCovered();
    }

    // The host program beside the executable of the process that called:
    // the extension only ever runs the host of the program that asks.
    _findHost(sender, done) {
        const override = GLib.getenv(HOST_OVERRIDE_VARIABLE);
        if (override) {
            done(override, null);
            return;
        }
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
            Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
                let executable;
                try {
                    const [pid] = connection.call_finish(result).deepUnpack();
                    executable = GLib.file_read_link(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, '');
                } catch (e) {
                    done(null, `Cannot tell which program called: ${e.message}`);
                    return;
                }
                const host = GLib.build_filenamev([GLib.path_get_dirname(executable), HOST_PROGRAM]);
                if (!GLib.file_test(host, GLib.FileTest.IS_EXECUTABLE))
                    done(null, `No ${HOST_PROGRAM} beside ${executable}`);
                else
                    done(host, null);
            });
    }

    _publishCovered() {
        const manager = global.backend.get_monitor_manager();
        const covered = new Set(this._cover.covered);
        const names = this._monitors.filter(name => covered.has(manager.get_monitor_for_connector(name)));
        if (names.join('\n') === this._coveredMonitors.join('\n'))
            return;
        this._coveredMonitors = names;
        this._dbus.emit_property_changed('CoveredMonitors', new GLib.Variant('as', names));
        this._dbus.emit_signal('CoveredChanged', new GLib.Variant('(as)', [names]));
    }
};
