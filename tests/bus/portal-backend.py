#!/usr/bin/python3
"""A desktop's side of global shortcuts for the tests: implements
org.freedesktop.impl.portal.GlobalShortcuts for xdg-desktop-portal on the test's private session
bus under the name given as the first argument. Every bound shortcut gets the trigger
"Desktop+<preferred trigger>". It behaves as one of these desktops (SetBehaviour):
  standard  BindShortcuts binds the shortcuts it is given, for the session; ListShortcuts lists them
  kde       as Plasma 5.27's portal: only the shortcuts given in CreateSession's options are
            registered; BindShortcuts registers nothing, answers an empty list and "opens the
            system settings" (counted)
  refuse    BindShortcuts is refused (response 2, the user cancelled)
The test drives it through org.example.quivra.TestDesktop on the same object: EmitActivated(id)
sends Activated for that shortcut of the last session, Bound() lists the shortcuts bound last as
"id=description=preferred trigger" lines, Calls() the methods called, SettingsOpened() how often
the settings would have opened, SessionShortcuts() the shortcut ids the portal passed on with the
last CreateSession (some portal versions pass none)."""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
SESSION = "org.freedesktop.impl.portal.Session"
CONTROL = "org.example.quivra.TestDesktop"
PATH = "/org/freedesktop/portal/desktop"


class Session(dbus.service.Object):
    def __init__(self, bus, path, owner):
        super().__init__(bus, path)
        self.owner = owner
        self.shortcuts = []  # bound: (id, description, preferred trigger)

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.owner.sessions.pop(str(self.__dbus_object_path__), None)
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="")
    def Closed(self):
        pass


class Desktop(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = {}
        self.last = None
        self.bound = []
        self.behaviour = "standard"
        self.calls = []
        self.settings_opened = 0
        self.session_shortcuts = []

    def _register(self, session, shortcuts):
        session.shortcuts = []
        self.bound = []
        for shortcut_id, props in shortcuts:
            entry = (str(shortcut_id), str(props.get("description", "")),
                     str(props.get("preferred_trigger", "")))
            session.shortcuts.append(entry)
            self.bound.append("%s=%s=%s" % entry)

    @staticmethod
    def _described(session):
        return dbus.Array([dbus.Struct((i, dbus.Dictionary({
            "description": description,
            "trigger_description": "Desktop+" + trigger,
        }, signature="sv"))) for i, description, trigger in session.shortcuts],
            signature="(sa{sv})")

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.calls.append("CreateSession")
        session = Session(self.bus, session_handle, self)
        self.sessions[str(session_handle)] = session
        self.last = str(session_handle)
        self.session_shortcuts = [str(i) for i, _ in options.get("shortcuts", [])]
        if self.behaviour == "kde" and "shortcuts" in options:
            self._register(session, options["shortcuts"])
        return dbus.UInt32(0), dbus.Dictionary({"session_handle": session_handle}, signature="sv")

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        self.calls.append("BindShortcuts")
        session = self.sessions.get(str(session_handle))
        if session is None or self.behaviour == "refuse":
            return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")
        if self.behaviour == "kde":
            self.settings_opened += 1
            return dbus.UInt32(0), dbus.Dictionary(
                {"shortcuts": dbus.Array([], signature="(sa{sv})")}, signature="sv")
        self._register(session, shortcuts)
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self._described(session)},
                                               signature="sv")

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        self.calls.append("ListShortcuts")
        session = self.sessions.get(str(session_handle))
        if session is None:
            return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self._described(session)},
                                               signature="sv")

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def EmitActivated(self, shortcut_id):
        if self.last is None:
            raise dbus.exceptions.DBusException("no session yet",
                                                name="org.example.quivra.TestDesktop.NoSession")
        self.Activated(dbus.ObjectPath(self.last), shortcut_id, dbus.UInt64(0),
                       dbus.Dictionary({}, signature="sv"))
        self.Deactivated(dbus.ObjectPath(self.last), shortcut_id, dbus.UInt64(1),
                         dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Bound(self):
        return dbus.Array(self.bound, signature="s")

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def SetBehaviour(self, behaviour):
        self.behaviour = str(behaviour)

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Calls(self):
        return dbus.Array(self.calls, signature="s")

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def SessionShortcuts(self):
        return dbus.Array(self.session_shortcuts, signature="s")

    @dbus.service.method(CONTROL, in_signature="", out_signature="u")
    def SettingsOpened(self):
        return dbus.UInt32(self.settings_opened)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(sys.argv[1], bus)
    Desktop(bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
