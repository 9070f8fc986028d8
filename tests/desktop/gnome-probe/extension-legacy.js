// The test probe for shells that load extensions as scripts (up to 44): evaluates the test's
// JavaScript in the shell and returns the result as JSON, on the test's private session bus.
/* exported init */
const {Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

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

class Probe {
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

function init() {
    return new Probe();
}
