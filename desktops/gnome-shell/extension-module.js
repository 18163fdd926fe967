// GNOME Shell 45 and later load this file as extension.js.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
import {DesktopService} from './desktopservice.js';

export default class HaloscapeExtension extends Extension {
    enable() {
        this._service = new DesktopService();
    }

    disable() {
        this._service.destroy();
        this._service = null;
    }
}
