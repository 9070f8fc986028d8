#!/usr/bin/python3
"""The program in a real GNOME Shell session (headless, see gnome_session.py), with its simulated
devices, natively on Wayland or through XWayland. One case per run:

no-tray      The shell without the AppIndicator extension: the designed box says why the main
             window stays, the notice line explains the global keys, every window carries the
             desktop entry's id (the shell files them under that application), a second start
             with the shell's activation token (as the dash starts the program) brings the
             minimised window back, and closing the window ends the program.
show-command As no-tray, but with `quivra-cc --command show`: from a terminal (no token) its
             answer says only that the desktop was asked (on X11 the window is back); with the
             shell's token the minimised window comes back.
appindicator With the extension: the program's item shows in the top bar, a click opens its
             menu with the designed items in the session's language, the menu's on/off switches
             the bindings, its settings item shows the window and its exit ends the program.
tray-goes    With the extension: the window hidden in the tray, then the extension is turned
             off: the window comes back on screen, and closing it ends the program.

Every time a case sees the main window on screen it also sees it drawn: the surface the shell
shows covers the window's frame (a window the shell lists as shown may still show nothing).

Screenshots of each case stay in the artifact folder. A check that depends on a change the
program does not have yet is listed in WAITING: while listed, its failure skips the case (status
77) with the reason; once it passes, the case fails until the entry is taken off the list.

Exit status 0: passed; 1: failed; 77: skipped (a component is missing, or a listed wait).
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gnome_session  # noqa: E402
from gnome_session import (SKIP, DEADLINE, Failure, check, note, wait_for)  # noqa: E402

ENTRY_ID = "org.example.quivra.ControlCenter"
X11_CLASS = "quivra-cc"  # the desktop entry's StartupWMClass
PROGRAM_BUS_NAME = "org.example.quivra.ControlCenter"
PROGRAM_PATH = "/org/example/quivra/ControlCenter"
PROGRAM_IFACE = "org.example.quivra.ControlCenter"
WATCHER = "org.kde.StatusNotifierWatcher"
TITLE = "Quivra Control Center"

LOCALES = {"ru": "ru_RU.UTF-8", "en": "en_US.UTF-8"}
# The tray menu's items in order: "settings", "on/off", the simulator's panel, "exit".
MENU_LABELS = {
    "ru": ("Настройки", "Включить / Выключить", "Симулятор устройств", "Выход"),
    "en": ("Settings", "Enable / Disable", "Device simulator", "Exit"),
}
# What the program says (its log) when it keeps the window for want of a tray, and the start of
# the notice about global keys in a Wayland session.
NO_TRAY_LOG = "no system tray: the main window stays on screen"
TRAY_GONE_LOG = "the system tray went away: the main window is shown"
WAYLAND_NOTICE = {"ru": "Это сеанс Wayland: глобальные клавиши работают только в окнах X11.",
                  "en": "This is a Wayland session"}

# What `--command show` answers: on X11, and on Wayland with and without an activation token.
SHOWN = "Window shown."
ASKED_WITH_TOKEN = "Asked the desktop to show the window, with the activation token."
ASKED_WITHOUT_TOKEN = "Asked the desktop to show the window; without an activation token"

# Checks that wait for a change of the program: (case, platform, check) -> the change.
WAITING = {}

# The desktop's own fault, seen with GNOME Shell 48.7 through XWayland (not with 43, nor with
# native Wayland windows): GNOME 44 and later draw an X11 window's title bar in a client of their
# own, and now and then the frame of a window mapped well after the program started keeps the
# size that client gave it first (29x69) — the shell shows nothing where the window is, though
# the X server holds the window as the program drew it. Where it happens, the program's part is
# still checked: its window's contents on the X server.
FRAME_STUCK = ("GNOME's frame of the X11 window stayed at its first size: the shell shows "
               "nothing there (a fault of the desktop; the window itself is drawn)")


class Waiting(Exception):
    pass


class Run:
    def __init__(self, session, args):
        self.session = session
        self.args = args
        self.program = os.path.abspath(args.program)
        self.processes = []
        self.waits = []

    def check_waiting(self, name, condition, message):
        """A check that depends on a change listed in WAITING."""
        reason = WAITING.get((self.args.case, self.args.platform, name))
        if condition:
            if reason:
                raise Failure("'%s' passes now: take it off the waiting list (%s)"
                              % (name, reason))
            return
        if not reason:
            raise Failure(message)
        # The rest of the case still runs.
        note("waits for %s: %s" % (reason, message))
        self.waits.append("%s: %s" % (reason, message))

    # ---- the program -----------------------------------------------------------------------

    def program_env(self):
        s = self.session
        env = s.base_env()
        env.update({"XDG_RUNTIME_DIR": s.folders["program-runtime"],
                    "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
                    "WAYLAND_DISPLAY": os.path.join(s.folders["runtime"], s.wayland_display),
                    "QT_QPA_PLATFORM": self.args.platform})
        if self.args.platform == "xcb":
            env["DISPLAY"] = s.eval("GLib.getenv('DISPLAY')")
            xauthority = s.eval("GLib.getenv('XAUTHORITY')")
            if xauthority:
                env["XAUTHORITY"] = xauthority
        # The Wayland client library and Qt's bus tray leave a few allocations at exit whose
        # stacks hold no frame of the program: a leak check would only list them.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        return env

    def start_program(self, *extra, token=None):
        state = os.path.join(self.session.folders["home"], "sim-state.json")
        name = "quivra-cc" if not self.processes else "quivra-cc-%d" % len(self.processes)
        env = self.program_env()
        if token:
            env["XDG_ACTIVATION_TOKEN"] = token
        # A command for the running program takes no other arguments.
        arguments = list(extra) if "--command" in extra else [
            "--simulate", "--sim-state", state] + list(extra)
        process = self.session.start(name, [self.program] + arguments, env)
        self.processes.append(process)
        if len(self.processes) == 1:
            self.main_process = process
            wait_for("the program on the bus", lambda: self.session.owner(PROGRAM_BUS_NAME) or
                     check(process.poll() is None, "the program ended at start"))
            note("the program is on the bus")
        return process

    def run_program(self, *arguments, token=None):
        """Another start of the program that hands its request to the running one and ends;
        returns what it printed."""
        process = self.start_program(*arguments, token=token)
        try:
            status = process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("quivra-cc %s did not end" % " ".join(arguments))
        check(status == 0, "quivra-cc %s ended with status %d" % (" ".join(arguments), status))
        return self.session.log_of("quivra-cc-%d" % (len(self.processes) - 1))

    def launcher_token(self):
        """An activation token as the shell gives to a program it launches from the desktop
        entry (the dash, the application grid): the startup id of a launch of that entry."""
        token = self.session.eval("""(() => {
            const app = Shell.AppSystem.get_default().lookup_app(%s);
            const context = global.create_app_launch_context(
                global.display.get_current_time_roundtrip(), -1);
            return context.get_startup_notify_id(app.get_app_info(), []);
        })()""" % json_string(ENTRY_ID + ".desktop"))
        check(token, "the shell gave no launch token")
        return token

    def log(self):
        return self.session.log_of("quivra-cc")

    def windows(self):
        return [w for w in self.session.windows() if w["pid"] == self.main_process.pid]

    def main_window(self, windows=None):
        # The main window: the program's titled window that belongs to no other and is wider
        # than high (the orientation view is square, its title bar on top).
        for w in windows if windows is not None else self.windows():
            if w["title"] == TITLE and not w["transient"] and w["rect"][2] > w["rect"][3]:
                return w
        return None

    def check_drawn(self, window, what):
        """The shell shows the window's contents: its surface covers the window's frame."""
        shown = []

        def drawn():
            shown[:] = [self.session.shown_surface(window["id"])]
            surface = shown[0] and shown[0]["surface"]
            return surface and surface[0] >= window["rect"][2] and surface[1] >= window["rect"][3]

        try:
            wait_for("%s drawn on screen" % what, drawn, deadline=10)
            return
        except Failure:
            pass
        self.shoot("not-drawn")
        check(shown[0] is not None, "%s has no window actor in the shell" % what)
        message = ("%s is not drawn: the shell shows a surface of %s for a window of %s"
                   % (what, shown[0]["surface"], window["rect"][2:]))
        if not (window["x11"] and self.session.version >= 44):
            raise Failure(message)
        colours = self.session.x11_window_colours(shown[0]["x11_id"])
        check(colours > 16, "%s; the X server holds it empty too (%d colours)" % (message,
                                                                                colours))
        note("%s: %s; the X server holds it drawn (%d colours)" % (what, FRAME_STUCK, colours))

    def check_app_ids(self, windows):
        """Each window carries the desktop entry's id (Wayland app id, or the X11 class the
        entry names), so that the shell files it under the entry: its name and icon."""
        expected = X11_CLASS if self.args.platform == "xcb" else ENTRY_ID
        for w in windows:
            check(w["x11"] == (self.args.platform == "xcb"),
                  "window %r is %s" % (w["title"], "X11" if w["x11"] else "native Wayland"))
            check(w["wm_class"] == expected, "window %r has the id %r, not %r"
                  % (w["title"], w["wm_class"], expected))
            check(w["app"] == ENTRY_ID + ".desktop",
                  "the shell files window %r under %r, not the desktop entry" % (w["title"],
                                                                                 w["app"]))

    def wait_end(self, what):
        try:
            status = self.main_process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after %s" % what)
        check(status == 0, "the program ended with status %d after %s" % (status, what))
        note("the program ended after %s" % what)

    def shoot(self, name):
        path = self.session.screenshot("%s-%s" % (self.args.case, name))
        note("screenshot %s" % path)

    # ---- steps -----------------------------------------------------------------------------

    def start_without_tray(self):
        """The program in a shell with no tray: the designed box and the notice."""
        check(self.session.owner(WATCHER) is None, "a tray watcher is on the bus")
        self.start_program()
        seen = []

        def box_and_main():
            seen[:] = self.windows()
            box = [w for w in seen if w["transient"] and w["title"] == TITLE]
            return (self.main_window(seen), box[0]) if box and self.main_window(seen) else None

        try:
            main, box = wait_for("the main window and the box about the tray", box_and_main)
        except Failure as failure:
            raise Failure("%s; the program's windows: %s" % (failure, seen))
        note("windows: %s" % [(w["title"], w["wm_class"], w["app"], w["transient"]) for w in seen])
        self.check_drawn(main, "the main window")
        check(NO_TRAY_LOG in self.log(), "the program did not say why the window stays")
        self.check_app_ids(seen)
        notice = WAYLAND_NOTICE[self.args.lang]
        if self.args.platform == "wayland":
            # No global shortcuts portal on this desktop: the notice tells the workaround.
            wait_for("the notice about global keys", lambda: notice in self.log())
        self.shoot("box")
        # The box answered from the keyboard: Return presses its "OK".
        self.focus(box)
        self.session.keys("Return")
        wait_for("the box gone", lambda: not any(w["id"] == box["id"] for w in self.windows()))
        return main

    def focus(self, window):
        """Focuses the window as the shell's window switcher does (its title bar may lie under
        another of the program's windows)."""
        self.session.eval("""global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_id() === %d)
            .forEach(w => w.activate(global.get_current_time())); true""" % window["id"])
        wait_for("window %r focused" % window["title"], lambda: any(
            w["id"] == window["id"] and w["focus"] for w in self.windows()))

    def minimise(self, main):
        self.focus(main)
        self.session.keys("Super", "h")  # the shell's "hide window" key
        wait_for("the main window minimised", lambda: self.main_window()["minimized"])
        note("the main window is minimised")

    def shown_within_deadline(self, name):
        try:
            shown = wait_for(name, lambda: (lambda w: w if w and not w["minimized"] else None)(
                self.main_window()))
        except Failure:
            return None
        self.check_drawn(shown, "the main window")
        return shown

    def unminimise(self):
        """Brings the window back as the dash's icon does, where the case's way did not."""
        self.session.eval("""global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_pid() === %d && w.minimized).forEach(w => w.unminimize()); true"""
                          % self.main_process.pid)
        wait_for("the window back from the dash", lambda: not self.main_window()["minimized"])

    def close_quits(self):
        main = self.main_window()
        check(main is not None, "no main window to close")
        self.focus(main)
        self.session.keys("Alt", "F4")
        self.wait_end("its window's close")

    # ---- the cases -------------------------------------------------------------------------

    def case_no_tray(self):
        main = self.start_without_tray()
        if not self.main_window()["minimized"]:
            self.minimise(main)
        self.shoot("minimised")
        # Started again as the dash starts it: with the shell's activation token.
        self.run_program(token=self.launcher_token())
        shown = self.shown_within_deadline("the window back after a second start")
        self.shoot("second-start")
        self.check_waiting("second start shows", shown,
                           "a second start left the window minimised")
        if not shown:
            self.unminimise()
        self.close_quits()

    def case_show_command(self):
        main = self.start_without_tray()
        if not self.main_window()["minimized"]:
            self.minimise(main)
        # From a terminal (no token) the program can only ask; it must not claim more.
        answer = self.run_program("--command", "show")
        if self.args.platform == "wayland":
            check(ASKED_WITHOUT_TOKEN in answer, "--command show without a token answered %r"
                  % answer)
        else:
            check(SHOWN in answer, "--command show answered %r" % answer)
            wait_for("the window back after --command show", lambda: not self.main_window()[
                "minimized"])
            self.minimise(main)
        # As a launcher runs it (a desktop shortcut, the dash): with the shell's token.
        answer = self.run_program("--command", "show", token=self.launcher_token())
        check((ASKED_WITH_TOKEN if self.args.platform == "wayland" else SHOWN) in answer,
              "--command show with a token answered %r" % answer)
        shown = self.shown_within_deadline("the window back after --command show")
        self.shoot("shown")
        self.check_waiting("command shows", shown, "--command show left the window minimised")
        if not shown:
            self.unminimise()
        self.close_quits()

    def indicator(self):
        """The program's button in the top bar: its place and whether its menu is open."""
        return self.session.eval("""(() => {
            const key = Object.keys(Main.panel.statusArea).find(k =>
                k.startsWith('appindicator-') && Main.panel.statusArea[k] &&
                Main.panel.statusArea[k].visible);
            if (!key) return null;
            const b = Main.panel.statusArea[key];
            const [x, y] = b.get_transformed_position();
            const [w, h] = b.get_transformed_size();
            return {key, rect: [x, y, w, h], open: b.menu.isOpen};
        })()""")

    def menu_items(self, key):
        return self.session.eval("""Main.panel.statusArea[%s].menu._getMenuItems()
            .filter(i => i.visible && i.label && i.label.text).map(i => {
                const [x, y] = i.get_transformed_position();
                const [w, h] = i.get_transformed_size();
                return {label: i.label.text, rect: [x, y, w, h]};
            })""" % json_string(key))

    def open_menu(self):
        button = self.indicator()
        check(button is not None, "the program's item is not in the top bar")
        x, y, w, h = button["rect"]
        # A click while the last menu is still on screen (closing after a choice) would not
        # open it again.
        self.session.click(x + w / 2, y + h / 2, ready=lambda: self.session.eval(
            """(b => !b.menu.isOpen && !b.menu.actor.visible &&
                     Main.actionMode === Shell.ActionMode.NORMAL)(Main.panel.statusArea[%s])"""
            % json_string(button["key"])))
        wait_for("the item's menu open", lambda: (self.indicator() or {}).get("open"))
        return button["key"]

    def choose(self, label):
        key = self.open_menu()
        items = wait_for("the menu's items", lambda: self.menu_items(key))
        item = next((i for i in items if i["label"] == label), None)
        check(item is not None, "the menu has no %r: %s" % (label, [i["label"] for i in items]))
        x, y, w, h = item["rect"]
        # The item takes a click once it is highlighted under the pointer; a press that comes
        # sooner, while the menu just opened, leaves it unchosen. A chosen item closes the menu;
        # a menu still open shows that the click never reached it (seen now and then through
        # XWayland on GNOME 48), and it is clicked again: nothing was chosen yet.
        for _ in range(3):
            self.session.click(x + w / 2, y + h / 2, ready=lambda: self.session.eval(
                """Main.panel.statusArea[%s].menu._getMenuItems()
                    .some(i => i.label && i.label.text === %s && i.active)"""
                % (json_string(key), json_string(label))))
            try:
                wait_for("the menu closed by the choice",
                         lambda: not (self.indicator() or {}).get("open"), deadline=5)
                return
            except Failure:
                note("the menu is still open after the click on %r: clicking again" % label)
        raise Failure("the menu's %r took no click" % label)

    def start_in_tray(self):
        wait_for("the extension's tray watcher", lambda: self.session.owner(WATCHER))
        self.start_program()
        items = wait_for("the program's item at the watcher", lambda: self.session.get_if_there(
            WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems"))
        check(len(items) == 1, "one item expected at the watcher: %s" % items)
        # The extension lists an item as "<bus name>@<path>", others as "<bus name><path>".
        service = items[0].split("@")[0].split("/")[0]
        check(self.session.pid_of(service) == self.main_process.pid,
              "the registered item is not the program's")
        wait_for("the program's item in the top bar", self.indicator)
        # With a tray there, the main window goes into it.
        wait_for("the main window in the tray", lambda: self.main_window() is None)
        self.check_app_ids(self.windows())
        note("the item is in the top bar; the main window is in the tray")

    def case_appindicator(self):
        self.start_in_tray()
        self.shoot("item")
        key = self.open_menu()
        expected = list(MENU_LABELS[self.args.lang])
        labels = []

        def menu_complete():
            # The program adds the simulator's item once its panel exists: the menu follows.
            labels[:] = [i["label"] for i in self.menu_items(key)]
            return labels == expected

        try:
            wait_for("the menu's items", menu_complete)
        except Failure:
            raise Failure("the menu holds %s, not %s" % (labels, expected))
        note("the item's menu: %s" % labels)
        self.shoot("menu")
        self.session.keys("Escape")
        wait_for("the menu closed", lambda: not self.indicator()["open"])

        settings, on_off, _, leave = MENU_LABELS[self.args.lang]
        check(not self.session.get(PROGRAM_BUS_NAME, PROGRAM_PATH, PROGRAM_IFACE,
                                   "BindingsActive"), "the bindings are on at start")
        self.choose(on_off)
        wait_for("the bindings on from the menu", lambda: self.session.get(
            PROGRAM_BUS_NAME, PROGRAM_PATH, PROGRAM_IFACE, "BindingsActive"))
        note("the menu's on/off switched the bindings on")
        self.choose(settings)
        main = wait_for("the main window shown from the menu", self.main_window)
        check(not main["minimized"], "the main window came back minimised")
        self.check_drawn(main, "the main window shown from the menu")
        self.check_app_ids(self.windows())
        self.shoot("settings")
        self.choose(leave)
        self.wait_end("the menu's exit")

    def case_tray_goes(self):
        self.start_in_tray()
        self.session.eval("Main.extensionManager.disableExtension(%s); true"
                          % json_string(gnome_session.APPINDICATOR_UUID))
        wait_for("the tray watcher gone", lambda: self.session.owner(WATCHER) is None)
        note("the extension is off")
        shown = self.shown_within_deadline("the window back once the tray went")
        self.shoot("tray-gone")
        self.check_waiting("window back when the tray goes", shown,
                           "the window stayed hidden after the tray went away")
        if shown:
            check(TRAY_GONE_LOG in self.log(), "the program did not say why the window is back")
            self.close_quits()


def json_string(text):
    import json

    return json.dumps(text)


CASES = {"no-tray": (Run.case_no_tray, False), "show-command": (Run.case_show_command, False),
         "appindicator": (Run.case_appindicator, True), "tray-goes": (Run.case_tray_goes, True)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the quivra-cc executable")
    parser.add_argument("--artifacts", required=True, help="where the screenshots are kept")
    parser.add_argument("--desktop-entry", required=True, help="the program's desktop entry")
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    parser.add_argument("--platform", choices=("wayland", "xcb"), default="wayland",
                        help="native Wayland or XWayland")
    parser.add_argument("--lang", choices=sorted(LOCALES), default="ru")
    args = parser.parse_args([a for a in sys.argv[1:] if a != gnome_session.INNER])

    if not (os.path.isfile(args.program) and os.access(args.program, os.X_OK)):
        print("FAILED: no program to run at %s (build the target quivra-cc first)" % args.program)
        return 1
    if not os.path.isfile(args.desktop_entry):
        print("FAILED: no desktop entry at %s" % args.desktop_entry)
        return 1
    missing = gnome_session.missing_components()
    if missing:
        print("SKIPPED: not installed: %s (scripts/install-deps.sh installs them)"
              % ", ".join(missing))
        return SKIP
    gnome_session.enter_namespace()

    scenario, appindicator = CASES[args.case]

    def run_case(session):
        run = Run(session, args)
        scenario(run)
        if run.waits:
            raise Waiting("; ".join(run.waits))

    def make_session():
        session = gnome_session.Session(os.path.join(os.path.abspath(args.artifacts),
                                                     args.platform + "-" + args.lang),
                                        LOCALES[args.lang], appindicator)
        session.install_desktop_entry(args.desktop_entry, args.program)
        return session

    try:
        return gnome_session.run(run_case, make_session)
    except Waiting as waiting:
        print("SKIPPED: waits for %s" % waiting)
        return SKIP


if __name__ == "__main__":
    sys.exit(main())
