// The test probe for shells that load extensions as modules (45 on): evaluates the test's
// JavaScript in the shell and returns the result as JSON, on the test's private session bus.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const PROBE_XML = `<node><interface name="org.example.quivra.tests.ShellProbe">
  <method name="Eval"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
</interface></node>`;

function evaluate(code) {
    // Indirect eval: the test's code sees the shell's globals (global, Main, GLib, Meta, Shell).
    Object.assign(globalThis, {Main, GLib, Meta, Shell});
    try {
        return JSON.stringify({ok: true, value: (0, eval)(code)});
    } catch (e) {
        return JSON.stringify({ok: false, error: `${e}\n${e.stack}`});
    }
}

export default class Probe extends Extension {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(PROBE_XML, {Eval: evaluate});
        this._object.export(Gio.DBus.session, '/org/example/quivra/tests/ShellProbe');
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session,
            'org.example.quivra.tests.ShellProbe', Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._name);
        this._object.unexport();
    }
}
