/* exported init */
// GNOME Shell 43 and 44 load this file (the build makes an ES-module copy of
// the extension for 45 and later from extension-module.js).
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {DesktopService} = Me.imports.desktopservice;

class HaloscapeExtension {
    enable() {
        this._service = new DesktopService();
    }

    disable() {
        this._service.destroy();
        this._service = null;
    }
}

function init() {
    return new HaloscapeExtension();
}
