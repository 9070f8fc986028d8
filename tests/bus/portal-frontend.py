#!/usr/bin/python3
"""A desktop portal that answers as the test tells it, in place of xdg-desktop-portal on the
test's private session bus: org.freedesktop.portal.Desktop with org.freedesktop.portal.GlobalShortcuts
(version 1), whose requests are answered by a Response signal of any shape, or not at all.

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

The test drives it through org.example.quivra.TestDesktop on the same object: EmitActivated(id)
sends Activated for that shortcut id on the last session; Calls() lists the methods called."""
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
        GLib.idle_add(lambda: self.bus.send_message(message) and False)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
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
        Session(self.bus, session)
        self._respond("CreateSession", sender, self._request_path(sender, options),
                      {"session_handle": session}, reply, error)

    @dbus.service.method(PORTAL, in_signature="oa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def ListShortcuts(self, session, options, sender, reply, error):
        self._respond("ListShortcuts", sender, self._request_path(sender, options),
                      {"shortcuts": dbus.Array([], signature="(sa{sv})")}, reply, error)

    @dbus.service.method(PORTAL, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender", async_callbacks=("reply", "error"))
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender, reply, error):
        bound = dbus.Array([dbus.Struct((i, dbus.Dictionary(
            {"trigger_description": "Desktop+" + str(p.get("preferred_trigger", ""))},
            signature="sv"))) for i, p in shortcuts], signature="(sa{sv})")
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
