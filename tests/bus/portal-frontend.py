#!/usr/bin/python3
"""A desktop portal that answers as the test tells it, in place of xdg-desktop-portal on the
test's private session bus: org.freedesktop.portal.Desktop with org.freedesktop.portal.GlobalShortcuts
(version 1), whose requests are answered by a Response signal of any shape, or not at all.

It also offers org.freedesktop.host.portal.Registry, where a program names itself:
`Registry=missing` answers as a portal without that interface, `Registry=refuse` refuses.

Arguments: one `method=answer` per method (CreateSession, ListShortcuts, BindShortcuts); a method
not named answers as a working desktop does. `Version=string`, `Version=zero` or `Version=none`
make the interface's version property a text, 0, or missing. Answers:
  ok          Response (0, results) as the interface describes
  own-path    as ok, on a request object of the portal's own naming (as older portals do)
  refuse      Response (2, {})
  error       the call itself fails with a D-Bus error
  no-reply    the call is never answered
  silent      the call returns its request handle, no Response follows
  one-arg     Response with the response code only
  sig:SIG     Response (0, ...) whose arguments have the signature SIG ("ua{ss}", "ua(ii)", "us")
  session-u   CreateSession's results hold the session handle as a number
  ids:A,B     BindShortcuts (or ListShortcuts) answers with the shortcuts A, B instead of the ones
              asked
  empty       the results' shortcut list is empty
  shortcuts-as the results' "shortcuts" entry is a list of strings
  held        (BindShortcuts) the Response waits until the test calls Release(), as a desktop
              that asks its user does
  refuse-bound (BindShortcuts) Response (2, results) that lists the shortcuts bound all the same
  refuse-listed (BindShortcuts) Response (2, {}), yet ListShortcuts lists them afterwards

The test drives it through org.example.quivra.TestDesktop on the same object: EmitActivated(id)
sends Activated for that shortcut id on the last session; Calls() lists the methods called
("Register:<app id>", "Version" for the version property, then the methods' names);
SessionShortcuts() the shortcut ids the last CreateSession was given; Release() sends a held
Response; EmitShortcutsChanged() sends ShortcutsChanged with the shortcuts last asked to bind."""
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
CONTROL = "org.example.quivra.TestDesktop"
REGISTRY = "org.freedesktop.host.portal.Registry"
PATH = "/org/freedesktop/portal/desktop"


class Session(dbus.service.Object):
    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, answers):
        super().__init__(bus, PATH)
        self.bus = bus
        self.answers = answers
        self.session = None
        self.calls = []
        self.held = []  # replies never sent, kept so that they are not answered by collection
        self.session_shortcuts = []
        self.released = None  # a held Response, sent by Release()
        self.asked = []       # the shortcuts last asked to bind
        self.listed = []      # what ListShortcuts lists

    def _request_path(self, sender, options):
        token = str(options.get("handle_token", "t"))
        return "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)

    def _respond(self, method, sender, path, results, reply, error):
        answer = self.answers.get(method, "ok")
        self.calls.append(method)
        if answer == "error":
            error(dbus.exceptions.DBusException("refused by the test",
                                                name="org.freedesktop.DBus.Error.AccessDenied"))
            return
        if answer == "no-reply":
            self.held.append((reply, error))
            return
        if answer == "own-path":
            path += "_own"
        reply(dbus.ObjectPath(path))
        if answer == "silent":
            return
        if answer == "refuse":
            args, signature = [dbus.UInt32(2), dbus.Dictionary({}, signature="sv")], "ua{sv}"
        elif answer == "one-arg":
            args, signature = [dbus.UInt32(0)], "u"
        elif answer == "sig:ua{ss}":
            args = [dbus.UInt32(0), dbus.Dictionary({"session_handle": PATH + "/session/x"},
                                                    signature="ss")]
            signature = "ua{ss}"
        elif answer == "sig:ua(ii)":
            args = [dbus.UInt32(0), dbus.Array([dbus.Struct((1, 2), signature="ii")],
                                               signature="(ii)")]
            signature = "ua(ii)"
        elif answer == "sig:us":
            args, signature = [dbus.UInt32(0), "ok"], "us"
        elif answer == "refuse-bound":
            args = [dbus.UInt32(2), dbus.Dictionary(results, signature="sv")]
            signature = "ua{sv}"
        elif answer == "refuse-listed":
            self.listed = list(results["shortcuts"])
            args, signature = [dbus.UInt32(2), dbus.Dictionary({}, signature="sv")], "ua{sv}"
        else:
            if answer == "session-u":
                results["session_handle"] = dbus.UInt32(7)
            elif answer == "empty":
                results["shortcuts"] = dbus.Array([], signature="(sa{sv})")
            elif answer == "shortcuts-as":
                results["shortcuts"] = dbus.Array(["hotkey3"], signature="s")
            elif answer.startswith("ids:"):
                results["shortcuts"] = dbus.Array(
                    [dbus.Struct((i, dbus.Dictionary({"trigger_description": "Odd"},
                                                      signature="sv")))
                     for i in answer[4:].split(",")], signature="(sa{sv})")
            args, signature = [dbus.UInt32(0), dbus.Dictionary(results, signature="sv")], "ua{sv}"
        message = dbus.lowlevel.SignalMessage(path, REQUEST, "Response")
        message.set_destination(sender)
        message.append(*args, signature=signature)
        if answer == "held":
            self.released = message
            return
        GLib.idle_add(lambda: self.bus.send_message(message) and False)

    @dbus.service.method(REGISTRY, in_signature="sa{sv}", out_signature="")
    def Register(self, app_id, options):
        answer = self.answers.get("Registry", "ok")
        if answer == "missing":
            raise dbus.exceptions.DBusException(
                "No such interface", name="org.freedesktop.DBus.Error.UnknownMethod")
        self.calls.append("Register:" + app_id)
        if answer == "refuse":
            raise dbus.exceptions.DBusException("Could not register app ID: refused by the test",
                                                name="org.freedesktop.portal.Error.Failed")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self.calls.append("Version")
        if interface == PORTAL and name == "version":
            answer = self.answers.get("Version", "ok")
            if answer == "string":
                return dbus.String("1")
            if answer == "zero":
                return dbus.UInt32(0)
            if answer == "ok":
                return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property",
                                            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(PORTAL, in_signature="a{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def CreateSession(self, options, sender, reply, error):
        session = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"),
                                        options.get("session_handle_token", "s"))
        self.session = session
        self.session_shortcuts = [str(i) for i, _ in options.get("shortcuts", [])]
        Session(self.bus, session)
        self._respond("CreateSession", sender, self._request_path(sender, options),
                      {"session_handle": session}, reply, error)

    @dbus.service.method(PORTAL, in_signature="oa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def ListShortcuts(self, session, options, sender, reply, error):
        self._respond("ListShortcuts", sender, self._request_path(sender, options),
                      {"shortcuts": dbus.Array(self.listed, signature="(sa{sv})")}, reply, error)

    @dbus.service.method(PORTAL, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender", async_callbacks=("reply", "error"))
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender, reply, error):
        bound = dbus.Array([dbus.Struct((i, dbus.Dictionary(
            {"trigger_description": "Desktop+" + str(p.get("preferred_trigger", ""))},
            signature="sv"))) for i, p in shortcuts], signature="(sa{sv})")
        self.asked = list(bound)
        self._respond("BindShortcuts", sender, self._request_path(sender, options),
                      {"shortcuts": bound}, reply, error)

    @dbus.service.signal(PORTAL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def EmitActivated(self, shortcut_id):
        if self.session is None:
            raise dbus.exceptions.DBusException("no session yet",
                                                name="org.example.quivra.TestDesktop.NoSession")
        self.Activated(dbus.ObjectPath(self.session), shortcut_id, dbus.UInt64(0),
                       dbus.Dictionary({}, signature="sv"))

    @dbus.service.signal(PORTAL, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def EmitShortcutsChanged(self):
        self.ShortcutsChanged(dbus.ObjectPath(self.session),
                              dbus.Array(self.asked, signature="(sa{sv})"))

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def Release(self):
        if self.released is None:
            raise dbus.exceptions.DBusException("nothing held",
                                                name="org.example.quivra.TestDesktop.NothingHeld")
        self.bus.send_message(self.released)
        self.released = None

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def SessionShortcuts(self):
        return dbus.Array(self.session_shortcuts, signature="s")

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Calls(self):
        return dbus.Array(self.calls, signature="s")


def main():
    answers = dict(argument.split("=", 1) for argument in sys.argv[1:])
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
    Portal(bus, answers)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
