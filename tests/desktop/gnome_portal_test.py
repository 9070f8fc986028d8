#!/usr/bin/python3
"""The program's global keys through GNOME's desktop portal, in a real GNOME Shell session
(headless, see gnome_session.py; GNOME 48 or later, the first with a global shortcuts portal),
natively on Wayland, with its simulated devices:

1. the program names itself to the portal, which then asks the user to add the profile's keys
   in its "Add Keyboard Shortcuts" dialog, listing them;
2. the dialog lists the profile's keys with their descriptions; once its "Add" is pressed (through
   the accessibility bus: input from mutter's remote desktop does not reach the dialog in this
   headless session) the program says the desktop's shortcuts are in use;
3. with the bindings on (over the program's bus), F8 pressed through mutter's remote desktop
   reaches the program as the portal's activation and switches the tracker on;
4. a second run of the program finds its keys bound and shows no dialog.

The portal services (xdg-desktop-portal, its GNOME backend, the permission store and GNOME
Settings' shortcuts dialog) run on the session's private bus, started by it on demand. Screenshots
and a log of the session bus's messages stay in the artifact folder.

Exit status 0: passed; 1: failed; 77: skipped (a component is missing).
"""

import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gnome_session  # noqa: E402
from gnome_session import SKIP, check, note, wait_for  # noqa: E402

PROGRAM_BUS_NAME = "org.example.quivra.ControlCenter"
PROGRAM_PATH = "/org/example/quivra/ControlCenter"
PROGRAM_IFACE = "org.example.quivra.ControlCenter"
PORTAL = "org.freedesktop.portal.Desktop"

# The session bus starts these by name, as a desktop session's bus does.
PORTAL_SERVICES = {
    "org.freedesktop.portal.Desktop": "/usr/libexec/xdg-desktop-portal",
    "org.freedesktop.impl.portal.desktop.gnome": "/usr/libexec/xdg-desktop-portal-gnome",
    "org.freedesktop.impl.portal.PermissionStore": "/usr/libexec/xdg-permission-store",
    "org.gnome.Settings.GlobalShortcutsProvider":
        "/usr/libexec/gnome-control-center-global-shortcuts-provider",
}
PORTAL_PACKAGES = ("xdg-desktop-portal xdg-desktop-portal-gnome gnome-control-center at-spi2-core "
                   "gir1.2-atspi-2.0 dbus-bin")

# The program's log lines about its keys.
IN_USE = "global keys: the desktop portal's global shortcuts are in use"
ASKS_USER = "global keys: the desktop asks the user to confirm the shortcuts"
DIALOG_TITLE = "Add Keyboard Shortcuts"


class PortalSession(gnome_session.Session):
    """A shell session whose bus can start the desktop portal and its GNOME backend."""

    def start_buses(self):
        for service in PORTAL_SERVICES:
            shutil.copy("/usr/share/dbus-1/services/%s.service" % service,
                        self.folders["services"])
        super().start_buses()

    def start_shell(self):
        super().start_shell()
        # What a desktop session gives the services its bus starts: the portal picks its
        # backend by the desktop's name, the backend and the dialog draw on the shell's display.
        display = self.eval("GLib.getenv('DISPLAY')") or ""
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment", "(a{ss})",
                  ({"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland",
                    "XDG_SESSION_DESKTOP": "gnome", "DISPLAY": display,
                    "WAYLAND_DISPLAY": os.path.join(self.folders["runtime"],
                                                    self.wayland_display)},))
        # The accessibility bus, where the test reads the desktop's dialog.
        os.environ["AT_SPI_BUS_ADDRESS"] = self.call("org.a11y.Bus", "/org/a11y/bus",
                                                     "org.a11y.Bus", "GetAddress")[0]
        import gi

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        Atspi.init()
        # Every message on the bus, kept with the screenshots: the portal's requests, answers
        # and activations as the program got them.
        self.monitor_log = os.path.join(self.artifacts, "session-bus.txt")
        self.start("dbus-monitor", ["dbus-monitor", "--address", self.bus_address],
                   self.base_env(), stdout=open(self.monitor_log, "wb"))
        # Up before the program asks, as a desktop session starts it at login (started by the
        # program's first question it may take longer than the program waits for an answer).
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "StartServiceByName", "(su)", (PORTAL, 0), timeout_ms=120000)
        note("the desktop portal is up")


class Run:
    def __init__(self, session, args):
        self.session = session
        self.args = args
        self.program = os.path.join(session.program_folder, os.path.basename(args.program))
        self.runs = 0
        self.process = None

    def program_env(self):
        s = self.session
        env = s.base_env()
        env.update({"XDG_RUNTIME_DIR": s.folders["program-runtime"],
                    "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
                    "WAYLAND_DISPLAY": os.path.join(s.folders["runtime"], s.wayland_display),
                    "QT_QPA_PLATFORM": "wayland",
                    # What the program asks the portal and what comes back, in its log.
                    "QT_LOGGING_RULES": "quivra.hotkeys.portal.debug=true"})
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        return env

    def start_program(self):
        self.runs += 1
        self.name = "quivra-cc-%d" % self.runs
        state = os.path.join(self.session.folders["home"], "sim-state.json")
        self.process = self.session.start(self.name, [self.program, "--simulate", "--sim-state",
                                                      state], self.program_env())
        process = self.process
        wait_for("the program on the bus", lambda: self.session.owner(PROGRAM_BUS_NAME) or
                 check(process.poll() is None, "the program ended at start"))
        note("run %d of the program is on the bus" % self.runs)

    def stop_program(self):
        self.process.terminate()  # as the session's end does: the program closes normally
        status = self.process.wait(timeout=gnome_session.DEADLINE)
        check(status == 0, "the program ended with status %d" % status)
        wait_for("the program's name gone", lambda: not self.session.owner(PROGRAM_BUS_NAME))

    def log(self):
        return self.session.log_of(self.name)

    def property(self, name):
        return self.session.get(PROGRAM_BUS_NAME, PROGRAM_PATH, PROGRAM_IFACE, name)

    def activations(self):
        """How many times the portal told the program a shortcut of its was activated."""
        with open(self.session.monitor_log, errors="replace") as f:
            return f.read().count("interface=org.freedesktop.portal.GlobalShortcuts; "
                                  "member=Activated")

    def dialogs(self):
        """Windows of another process than the program's: the desktop's dialog."""
        return [w for w in self.session.windows() if w["pid"] != self.process.pid]

    def shoot(self, name):
        note("screenshot %s" % self.session.screenshot("portal-" + name))

    def first_run(self):
        self.start_program()
        seen = []

        def dialog_shown():
            # The dialog, once it has its size; or the keys bound without it.
            seen[:] = self.dialogs()
            shown = [w for w in seen if w["rect"][2] > 0 and w["rect"][3] > 0]
            return (shown or [None])[0] or (IN_USE in self.log() and "bound")

        dialog = wait_for("the portal's dialog", dialog_shown)
        if dialog == "bound":
            self.shoot("bound-without-dialog")
            raise gnome_session.Failure("the desktop bound the keys without asking; windows: %s"
                                        % seen)
        note("dialog: %s" % dialog)
        check(dialog["title"] == DIALOG_TITLE, "the dialog is %r" % dialog["title"])
        # The program keeps its keys where they work meanwhile and waits for the answer.
        wait_for("the program waiting for the user", lambda: ASKS_USER in self.log())
        self.shoot("dialog")
        # What the dialog lists and its "Add" button, as the accessibility bus shows them (input
        # through the remote desktop does not reach the dialog in this headless session).
        names, add = wait_for("the dialog's texts", lambda: (lambda found: found if found[1]
                                                             else None)(dialog_contents()))
        note("the dialog shows: %s" % names)
        for description in ("On / Off", "F8", "Set centre", "F9"):
            check(description in names, "the dialog does not list %r: %s" % (description, names))
        check(add.get_action_iface().do_action(0), "the dialog's Add button did not act")
        wait_for("the dialog gone", lambda: not self.dialogs())
        wait_for("the program's keys at the desktop", lambda: IN_USE in self.log())
        note("the desktop holds the program's keys")

        self.session.call(PROGRAM_BUS_NAME, PROGRAM_PATH, PROGRAM_IFACE, "SetBindingsActive",
                          "(b)", (True,))
        wait_for("the bindings on", lambda: self.property("BindingsActive"))
        check(not self.property("TrackerOn"), "the tracker is on before its key")
        self.session.keys("F8")
        wait_for("the tracker on from F8", lambda: self.property("TrackerOn"))
        check(self.activations() >= 1, "the tracker went on without the portal's Activated")
        note("F8 through the desktop switched the tracker on")
        self.shoot("after-f8")

    def second_run(self):
        self.stop_program()
        self.start_program()
        wait_for("the program's keys at the desktop again", lambda: IN_USE in self.log())
        check(ASKS_USER not in self.log(), "the second run asked the user again")
        check(not self.dialogs(), "the second run shows a dialog: %s" % self.dialogs())
        self.shoot("second-run")
        self.session.call(PROGRAM_BUS_NAME, PROGRAM_PATH, PROGRAM_IFACE, "SetBindingsActive",
                          "(b)", (True,))
        wait_for("the bindings on", lambda: self.property("BindingsActive"))
        before = self.property("TrackerOn")
        self.session.keys("F8")
        wait_for("the tracker switched by F8", lambda: self.property("TrackerOn") != before)
        note("F8 works in the second run without a dialog")
        self.stop_program()


def dialog_contents():
    """The names shown in the shortcuts dialog (read through the accessibility bus) and its
    "Add" button; (names, None) while it is not there."""
    from gi.repository import Atspi

    names, add = [], None
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or "shortcut" not in (app.get_name() or "").lower():
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            name = node.get_name() or ""
            if name:
                names.append(name)
            if node.get_role() == Atspi.Role.BUTTON and name == "Add":
                add = node
            stack.extend(node.get_child_at_index(j) for j in range(node.get_child_count()))
    return names, add


# The profile's keys: F9 (0x78) sets the centre (slot 1), F8 (0x77) switches the tracker on and
# off (slot 3).
PROFILE = "[Hotkey1]\nInputType=Keyboard\nKey=120\n[Hotkey3]\nInputType=Keyboard\nKey=119\n"


def install_program(program, home):
    """The program with its data files in a folder of the session's (its profiles live beside
    it), the profile holding the keys; returns the copy's path."""
    source = os.path.dirname(os.path.abspath(program))
    folder = os.path.join(home, "program")
    os.mkdir(folder)
    for name in os.listdir(source):
        path = os.path.join(source, name)
        if os.path.isdir(path):
            shutil.copytree(path, os.path.join(folder, name))
        elif path == os.path.abspath(program) or not os.access(path, os.X_OK):
            shutil.copy2(path, folder)
    os.makedirs(os.path.join(folder, "Profiles"), exist_ok=True)
    with open(os.path.join(folder, "Profiles", "Default.ini"), "w") as f:
        f.write(PROFILE)
    return os.path.join(folder, os.path.basename(program))


def missing_components():
    missing = gnome_session.missing_components()
    for path in list(PORTAL_SERVICES.values()) + ["/usr/libexec/at-spi-bus-launcher"]:
        if not os.access(path, os.X_OK):
            missing.append(path)
    try:
        import gi

        gi.require_version("Atspi", "2.0")
    except (ImportError, ValueError):
        missing.append("gir1.2-atspi-2.0")
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the quivra-cc executable")
    parser.add_argument("--artifacts", required=True, help="where the screenshots are kept")
    parser.add_argument("--desktop-entry", required=True, help="the program's desktop entry")
    args = parser.parse_args([a for a in sys.argv[1:] if a != gnome_session.INNER])

    missing = missing_components()
    if missing:
        print("SKIPPED: not installed: %s (packages: %s)" % (", ".join(missing),
                                                             PORTAL_PACKAGES))
        return SKIP
    version = gnome_session.shell_version()
    if version < 48:
        print("SKIPPED: GNOME Shell %d has no global shortcuts portal (48 or later has)"
              % version)
        return SKIP
    gnome_session.enter_namespace()

    def scenario(session):
        run = Run(session, args)
        run.first_run()
        run.second_run()

    def make_session():
        session = PortalSession(os.path.abspath(args.artifacts), "en_US.UTF-8",
                                appindicator=False)
        session.install_desktop_entry(args.desktop_entry,
                                      install_program(args.program, session.folders["home"]))
        return session

    return gnome_session.run(scenario, make_session)


if __name__ == "__main__":
    sys.exit(main())
