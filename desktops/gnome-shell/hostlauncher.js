/* exported HostLauncher */
// Runs the program's wallpaper host as a Wayland client of the Shell, so that
// its windows can be told from every other window by the process that made
// them, and starts it again when it dies while the program still wants it.
const GLib = imports.gi.GLib;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {spawnClient} = Me.imports.shellcompat;

const FIRST_RESTART_DELAY_MS = 1000;
const MAX_RESTART_DELAY_MS = 30000;
// A host that ran this long before it ended starts again at once.
const STABLE_RUN_US = 60 * 1000 * 1000;

var HostLauncher = class {
    // onStarted(client) and onStopped() tell the window keeper which client
    // the wallpaper windows come from.
    constructor(onStarted, onStopped) {
        this._onStarted = onStarted;
        this._onStopped = onStopped;
        this._argv = null;
        this._client = null;
        this._process = null;
        this._restartId = 0;
        this._restartDelay = FIRST_RESTART_DELAY_MS;
        this._startedAt = 0;
    }

    get client() {
        return this._client;
    }

    get pid() {
        return this._process ? this._process.get_identifier() : null;
    }

    // Runs argv (again when it differs from what runs now).
    run(argv) {
        if (this._argv && this._process && argv.join('\0') === this._argv.join('\0'))
            return;
        this.stop();
        this._argv = argv;
        this._restartDelay = FIRST_RESTART_DELAY_MS;
        this._launch();
    }

    stop() {
        this._argv = null;
        if (this._restartId) {
            GLib.source_remove(this._restartId);
            this._restartId = 0;
        }
        this._drop(true);
    }

    _launch() {
        this._restartId = 0;
        if (!this._argv)
            return;
        let started;
        try {
            started = spawnClient(this._argv, {});
        } catch (e) {
            logError(e, `Haloscape: cannot start ${this._argv[0]}`);
            this._scheduleRestart(false);
            return;
        }
        this._client = started.client;
        this._process = started.process;
        this._startedAt = GLib.get_monotonic_time();
        const process = this._process;
        process.wait_async(null, (proc, result) => {
            try {
                proc.wait_finish(result);
            } catch (e) {
                // Cancelled or failed: the status below says what happened.
            }
            if (process !== this._process)
                return;
            const how = proc.get_if_signaled()
                ? `signal ${proc.get_term_sig()}` : `status ${proc.get_exit_status()}`;
            log(`Haloscape: the wallpaper host ended with ${how}`);
            const ranLong = GLib.get_monotonic_time() - this._startedAt >= STABLE_RUN_US;
            this._drop(false);
            this._scheduleRestart(ranLong);
        });
        this._onStarted(this._client);
    }

    _scheduleRestart(ranLong) {
        if (!this._argv || this._restartId)
            return;
        const delay = ranLong ? 0 : this._restartDelay;
        this._restartDelay = ranLong ? FIRST_RESTART_DELAY_MS
            : Math.min(this._restartDelay * 2, MAX_RESTART_DELAY_MS);
        this._restartId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, delay, () => {
            this._launch();
            return GLib.SOURCE_REMOVE;
        });
    }

    _drop(terminate) {
        const process = this._process;
        const hadClient = this._client !== null;
        this._process = null;
        this._client = null;
        this._startedAt = 0;
        if (terminate && process)
            process.send_signal(15);
        if (hadClient)
            this._onStopped();
    }
};
