#!/usr/bin/python3
"""The program on a real Wayland desktop: sway (headless) as the compositor and waybar as the
StatusNotifierItem host, the program native on Wayland with its simulated devices.

The program starts before any tray exists (as at login, before the panel), so its main window
stays on screen; waybar is started once the program is up. Then the program's item must register
with waybar's watcher, its menu must hold the designed items in the locale's language, the main
window must go into the tray, the item's activation must bring it back, the menu's on/off item
must switch the bindings and "exit" must end the program. Every window must carry the desktop
entry's id as its Wayland app id. Screenshots of the main window and of the orientation view are
kept in the artifact folder and must show something drawn.

Hermetic: a private session bus whose configuration offers no services of its own (the program
and waybar are all there is on it), private runtime, home and configuration folders, and every
process started here is ended before the test returns. sway refuses to run as root: run as root,
the desktop's processes run as an unprivileged user ("nobody" unless QCC_DESKTOP_USER names
another).

Exit status 0: passed; 1: failed; 77: a component is missing (the test is skipped).
"""

import argparse
import glob
import json
import os
import pwd
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
ENTRY_ID = "org.example.quivra.ControlCenter"
PROGRAM_BUS_NAME = "org.example.quivra.ControlCenter"
PROGRAM_PATH = "/org/example/quivra/ControlCenter"
PROGRAM_IFACE = "org.example.quivra.ControlCenter"
WATCHER = "org.kde.StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS = "org.freedesktop.DBus.Properties"

# The tray menu's items in order, per language of the session: the designed "settings", "on/off"
# and "exit", and with the simulated devices their panel's item just above "exit".
MENU_ORDER = ("settings", "on/off", "simulator", "exit")
MENU_LABELS = {
    "ru": ("ru_RU.UTF-8",
           {"settings": "Настройки", "on/off": "Включить / Выключить",
            "simulator": "Симулятор устройств", "exit": "Выход"}),
    "en": ("en_US.UTF-8",
           {"settings": "Settings", "on/off": "Enable / Disable",
            "simulator": "Device simulator", "exit": "Exit"}),
}

# GLib's bus client (python3-gi), once found.
GLib = Gio = None

# Only a safety net: every wait below ends as soon as what it waits for has happened.
DEADLINE = 90.0


STARTED = time.monotonic()


def note(text):
    """Progress, with the seconds since the start: where a failed run stopped."""
    print("[%5.1f s] %s" % (time.monotonic() - STARTED, text), flush=True)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, deadline=DEADLINE):
    """Waits until predicate() returns something true and returns it; fails after `deadline`."""
    end = time.monotonic() + deadline
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("gave up waiting for " + what)
        time.sleep(0.1)


def missing_components():
    missing = []
    for tool in ("sway", "swaymsg", "waybar", "grim", "dbus-daemon", "setpriv"):
        if shutil.which(tool) is None:
            missing.append(tool)
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so"):
        missing.append("Qt's Wayland platform (qt6-wayland)")
    if os.geteuid() == 0:
        try:
            pwd.getpwnam(unprivileged_user())
        except KeyError:
            missing.append("an unprivileged user to run sway as (%s)" % unprivileged_user())
    try:
        import gi

        gi.require_version("Gio", "2.0")
        global GLib, Gio
        from gi.repository import GLib, Gio
    except (ImportError, ValueError):
        missing.append("python3-gi")
    return missing


def unprivileged_user():
    return os.environ.get("QCC_DESKTOP_USER", "nobody")


class Desktop:
    """The processes and folders of one run; end() stops and removes all of them."""

    def __init__(self, program, artifacts, lang):
        self.program = program
        self.artifacts = artifacts
        self.locale, self.labels = MENU_LABELS[lang]
        self.processes = []
        self.group = 0  # the process group of all started here, once one is
        self.log_files = []
        self.events = queue.Queue()
        self.bus = None
        self.root = tempfile.mkdtemp(prefix="qcc-desktop-")
        self.as_user = []
        uid, gid = os.getuid(), os.getgid()
        if os.geteuid() == 0:
            entry = pwd.getpwnam(unprivileged_user())
            uid, gid = entry.pw_uid, entry.pw_gid
            self.as_user = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups",
                            "--"]
        os.chmod(self.root, 0o755)
        self.folders = {}
        for name in ("compositor-runtime", "program-runtime", "bus", "home", "config", "shots"):
            path = os.path.join(self.root, name)
            os.mkdir(path, 0o700)
            os.chown(path, uid, gid)
            self.folders[name] = path

    # ---- processes -----------------------------------------------------------------------

    def start(self, name, command, env, stdout=None):
        log = open(os.path.join(self.root, name + ".log"), "wb")
        self.log_files.append((name, log))
        process = subprocess.Popen(self.as_user + command, env=env, cwd=self.root,
                                   stdin=subprocess.DEVNULL,
                                   stdout=stdout if stdout is not None else log, stderr=log,
                                   process_group=self.group)
        self.group = self.group or process.pid
        self.processes.append((name, process))
        return process

    def run(self, command, env, timeout=DEADLINE):
        result = subprocess.run(self.as_user + command, env=env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        if result.returncode != 0:
            raise Failure("%s failed (%d): %s" % (command[0], result.returncode,
                                                  result.stderr.decode(errors="replace")))
        return result.stdout

    def base_env(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": self.folders["home"],
               "XDG_CONFIG_HOME": self.folders["config"],
               "XDG_DATA_HOME": os.path.join(self.folders["home"], "data"),
               "XDG_CACHE_HOME": os.path.join(self.folders["home"], "cache"),
               "LANG": self.locale, "LC_CTYPE": "C.UTF-8"}
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def end(self):
        """Stops every process started here (politely first) and removes the folders."""
        if self.bus is not None:
            self.bus.close_sync(None)
            self.bus = None
        for _, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for name, process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                print("%s did not end on SIGTERM; killed" % name)
                process.kill()
                process.wait()
        # Anything they left in their process group (none is expected).
        if self.group:
            try:
                os.killpg(self.group, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for _, log in self.log_files:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def show_logs(self):
        for name, log in self.log_files:
            log.flush()
            with open(log.name, "rb") as f:
                text = f.read().decode(errors="replace").strip()
            if text:
                print("---- %s ----\n%s" % (name, text[-6000:]))

    # ---- the session bus -----------------------------------------------------------------

    def start_bus(self):
        config = os.path.join(self.root, "bus.conf")
        with open(config, "w") as f:
            f.write("""<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s/socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""" % self.folders["bus"])
        os.chmod(config, 0o644)
        daemon = self.start("dbus-daemon", ["dbus-daemon", "--config-file=" + config, "--nofork",
                                            "--print-address=1"],
                            self.base_env(), stdout=subprocess.PIPE)
        self.bus_address = daemon.stdout.readline().decode().strip()
        check(self.bus_address.startswith("unix:"), "the private bus did not start")
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, service, path, interface, method, signature=None, args=None):
        parameters = GLib.Variant(signature, args) if signature else None
        reply = self.bus.call_sync(service, path, interface, method, parameters, None,
                                   Gio.DBusCallFlags.NO_AUTO_START, 30000, None)
        return reply.unpack() if reply is not None else None

    def get(self, service, path, interface, name):
        return self.call(service, path, PROPS, "Get", "(ss)", (interface, name))[0]

    def get_if_there(self, service, path, interface, name):
        """As get(), None while the service or its object is not (yet) there."""
        try:
            return self.get(service, path, interface, name)
        except GLib.Error:
            return None

    def owner(self, name):
        try:
            return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetNameOwner", "(s)", (name,))[0]
        except GLib.Error:
            return None

    def pid_of(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", "(s)", (name,))[0]

    # ---- the compositor ------------------------------------------------------------------

    def start_sway(self):
        config = os.path.join(self.root, "sway.conf")
        with open(config, "w") as f:
            # No X server: the program must be native. Fixed-size windows float by themselves.
            f.write("xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n")
        os.chmod(config, 0o644)
        runtime = self.folders["compositor-runtime"]
        env = self.base_env()
        env.update({"XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
                    "WLR_LIBINPUT_NO_DEVICES": "1"})
        self.sway = self.start("sway", ["sway", "--config", config], env)

        def sockets():
            check(self.sway.poll() is None, "sway ended at start")
            ipc = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            wayland = [p for p in glob.glob(os.path.join(runtime, "wayland-*"))
                       if not p.endswith(".lock")]
            return (ipc[0], wayland[0]) if ipc and wayland else None

        self.swaysock, self.wayland_display = wait_for("sway's sockets", sockets)
        self.sway_env = dict(env, SWAYSOCK=self.swaysock, WAYLAND_DISPLAY=self.wayland_display)
        wait_for("sway's answer", lambda: self.swaymsg("get_version"))
        # Window events as they happen, in the order sway sends them.
        subscriber = self.start("window-events", ["swaymsg", "-r", "-t", "subscribe", "-m",
                                                  '["window"]'], self.sway_env,
                                stdout=subprocess.PIPE)

        def read_events():
            for line in subscriber.stdout:
                try:
                    self.events.put(json.loads(line))
                except ValueError:
                    pass

        threading.Thread(target=read_events, daemon=True).start()

    def swaymsg(self, kind):
        try:
            return json.loads(self.run(["swaymsg", "-r", "-t", kind], self.sway_env, timeout=30))
        except (Failure, ValueError):
            return None

    def program_windows(self):
        """sway's views of the program's process: (app_id, title, rect) each."""
        found = []

        def walk(node):
            if node.get("pid") == self.program_process.pid:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        tree = self.swaymsg("get_tree")
        check(tree is not None, "swaymsg get_tree failed")
        walk(tree)
        return found

    def wait_window_event(self, change, predicate, what):
        end = time.monotonic() + DEADLINE
        while True:
            try:
                event = self.events.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                raise Failure("gave up waiting for " + what)
            container = event.get("container", {})
            if event.get("change") == change and container.get("pid") == \
                    self.program_process.pid and predicate(container):
                return container

    def screenshot(self, name, rect):
        """The rectangle of the screen (all of it: None) as `name`.png in the artifacts; returns
        its distinct colours' count."""
        region = ["-g", "%d,%d %dx%d" % (rect["x"], rect["y"], rect["width"], rect["height"])] \
            if rect else []
        ppm = self.run(["grim", "-t", "ppm"] + region + ["-"], self.sway_env)
        png = os.path.join(self.folders["shots"], name + ".png")
        self.run(["grim"] + region + [png], self.sway_env)
        os.makedirs(self.artifacts, exist_ok=True)
        shutil.copyfile(png, os.path.join(self.artifacts, name + ".png"))
        return distinct_colours(ppm)

    def shoot_window(self, name, window_id, least_colours):
        """A screenshot of the window's content once it shows more than `least_colours`
        colours (it draws its first frames on its own clock), taken while the window stayed in
        place; returns the colours' count."""
        def attempt():
            before = self.window(window_id)
            colours = self.screenshot(name, content(before)) if before else 0
            after = self.window(window_id)
            placed = after is not None and content(after) == content(before)
            return colours if placed and colours > least_colours else None

        return wait_for("%s drawn" % name, attempt)

    def window(self, window_id):
        return next((w for w in self.program_windows() if w["id"] == window_id), None)

    def screenshot_on_failure(self):
        if getattr(self, "sway_env", None) and self.sway.poll() is None:
            try:
                self.screenshot("screen-at-failure", None)
            except (Failure, subprocess.TimeoutExpired) as failure:
                print("no screenshot: %s" % failure)

    # ---- the program and the tray --------------------------------------------------------

    def start_program(self):
        env = self.base_env()
        env.update({"XDG_RUNTIME_DIR": self.folders["program-runtime"],
                    "WAYLAND_DISPLAY": self.wayland_display, "QT_QPA_PLATFORM": "wayland",
                    "DBUS_SESSION_BUS_ADDRESS": self.bus_address})
        # The Wayland client library and Qt's bus tray leave a few allocations at exit whose
        # stacks hold no frame of the program: a leak check would only list them.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        state = os.path.join(self.folders["home"], "sim-state.json")
        self.program_process = self.start("quivra-cc", [self.program, "--simulate",
                                                        "--sim-state", state], env)

    def start_waybar(self):
        config = os.path.join(self.root, "waybar.json")
        style = os.path.join(self.root, "waybar.css")
        with open(config, "w") as f:
            json.dump({"layer": "top", "position": "top", "height": 30,
                       "modules-right": ["tray"], "tray": {"spacing": 4}}, f)
        with open(style, "w") as f:
            f.write("* { font-family: sans-serif; font-size: 12px; }\n")
        for path in (config, style):
            os.chmod(path, 0o644)
        env = dict(self.sway_env, DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        self.start("waybar", ["waybar", "--config", config, "--style", style], env)


def distinct_colours(ppm):
    """The number of distinct colours of a binary (P6, 8-bit) PPM picture."""
    fields = []
    position = 0
    while len(fields) < 4:
        while ppm[position:position + 1].isspace():
            position += 1
        if ppm[position:position + 1] == b"#":
            position = ppm.index(b"\n", position)
            continue
        end = position
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[position:end])
        position = end
    check(fields[0] == b"P6" and fields[3] == b"255", "grim wrote no 8-bit PPM picture")
    pixels = ppm[position + 1:]
    return len({pixels[i:i + 3] for i in range(0, len(pixels) - 2, 3)})


def menu_items(layout):
    """The visible entries of a dbusmenu layout's top level: (id, properties) each."""
    _, (_, _, children) = layout
    items = []
    for child in children:
        item_id, properties, _ = child
        if properties.get("visible", True) and properties.get("type") != "separator":
            items.append((item_id, properties))
    return items


def content(window):
    """The window's content (no frame) on the screen."""
    rect, inner = window["rect"], window["window_rect"]
    return {"x": rect["x"] + inner["x"], "y": rect["y"] + inner["y"],
            "width": inner["width"], "height": inner["height"]}


def is_view(window):
    # The orientation view is the program's square window.
    return window["window_rect"]["width"] == window["window_rect"]["height"]


def is_main(window):
    return window["name"] == "Quivra Control Center" and not is_view(window)


def describe(windows):
    return [(w.get("app_id"), w.get("name"), w.get("shell"), content(w)) for w in windows]


def label(properties):
    # Access keys are marked with "_"; "__" is a literal one.
    return properties.get("label", "").replace("__", "\0").replace("_", "").replace("\0", "_")


def start_without_tray(desktop):
    """The compositor and the program, which finds no tray: returns its main window and its
    orientation view."""
    if desktop.as_user:
        check(subprocess.run(desktop.as_user + ["test", "-x", desktop.program]).returncode == 0,
              "%s cannot run %s (a folder on its way is closed to it): build where it can, or "
              "name another user in QCC_DESKTOP_USER" % (unprivileged_user(), desktop.program))
    desktop.start_bus()
    desktop.start_sway()
    note("sway is up")
    desktop.start_program()

    # Up: its interface on the bus (published at the end of its start-up).
    wait_for("the program on the bus", lambda: desktop.owner(PROGRAM_BUS_NAME) or
             check(desktop.program_process.poll() is None, "the program ended at start"))
    check(desktop.owner(WATCHER) is None, "a tray host is on the bus before waybar started")
    note("the program is on the bus")

    # With no tray the main window stays on screen, beside the orientation view and the
    # simulator's panel; all of them native, with the desktop entry's id.
    seen = []

    def both_windows():
        seen[:] = desktop.program_windows()
        if any(is_view(w) for w in seen) and any(is_main(w) for w in seen):
            return list(seen)
        return None

    try:
        windows = wait_for("the main window and the orientation view", both_windows)
    except Failure as failure:
        raise Failure("%s; the program's windows: %s" % (failure, describe(seen)))
    note("windows before the tray: %s" % describe(windows))
    for window in windows:
        check(window.get("app_id") == ENTRY_ID,
              "window %r has the app id %r, not the desktop entry's %r"
              % (window["name"], window.get("app_id"), ENTRY_ID))
        check(window.get("shell") == "xdg_shell", "window %r is not native Wayland (%s)"
              % (window["name"], window.get("shell")))
    return next(w for w in windows if is_main(w)), next(w for w in windows if is_view(w))


def scenario(desktop):
    main, view = start_without_tray(desktop)

    # The panel comes after the program: its item registers and the window goes into it (and
    # the box that said why it stayed goes with it).
    desktop.start_waybar()
    note("waybar started")
    items = wait_for("the program's item at the watcher", lambda: desktop.get_if_there(
        WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems"))
    note("registered items: %s" % items)
    check(len(items) == 1, "one item expected at the watcher: %s" % items)
    service, _, path = items[0].partition("/")
    path = "/" + path if path else "/StatusNotifierItem"
    check(desktop.pid_of(service) == desktop.program_process.pid,
          "the registered item is not the program's")
    check(desktop.get(WATCHER, "/StatusNotifierWatcher", WATCHER,
                      "IsStatusNotifierHostRegistered"), "waybar registered no host")
    # Shown in the bar: active, with an icon.
    status = desktop.get(service, path, ITEM_IFACE, "Status")
    pixmaps = desktop.get(service, path, ITEM_IFACE, "IconPixmap")
    icon_name = desktop.get(service, path, ITEM_IFACE, "IconName")
    note("item: status %s, icon %r, %d pixmaps" % (status, icon_name, len(pixmaps)))
    check(status == "Active", "the item's status is %r" % status)
    check(icon_name or any(w > 0 and h > 0 and len(data) == 4 * w * h for w, h, data in pixmaps),
          "the item has no icon")
    desktop.wait_window_event("close", lambda c: c["id"] == main["id"],
                              "the main window to go into the tray")
    note("the main window went into the tray")
    left = desktop.program_windows()
    check(all(w["id"] != main["id"] for w in left),
          "the main window is still on screen with the tray there")
    check(len(left) == 2 and any(w["id"] == view["id"] for w in left) and
          any(w["name"] != main["name"] for w in left),
          "with the tray there, only the orientation view and the simulator's panel should be "
          "left: %s" % describe(left))

    # The orientation view, now that nothing covers it, drawn natively: more than its frame
    # and a black panel. Once the bar has taken its room at the top of the screen (sway moves
    # the floating windows down for it).
    wait_for("waybar's bar on the screen", lambda: any(
        ws["rect"]["y"] > 0 for ws in desktop.swaymsg("get_workspaces") or []))
    view_colours = desktop.shoot_window("orientation-view", view["id"], 16)

    # The menu: the items in order, in the session's language; on/off an unchecked mark.
    labels = desktop.labels
    menu_path = desktop.get(service, path, ITEM_IFACE, "Menu")

    def menu():
        return menu_items(desktop.call(service, menu_path, MENU_IFACE, "GetLayout", "(iias)",
                                       (0, -1, [])))

    entries = menu()
    note("menu: %s" % [(label(p), p.get("toggle-type"), p.get("toggle-state"))
                        for _, p in entries])
    check([label(p) for _, p in entries] == [labels[k] for k in MENU_ORDER],
          "the tray menu holds %s, not %s" % ([label(p) for _, p in entries],
                                              [labels[k] for k in MENU_ORDER]))
    ids = {key: entries[MENU_ORDER.index(key)][0] for key in MENU_ORDER}
    on_off = dict(entries)[ids["on/off"]]
    check(on_off.get("toggle-type") == "checkmark" and on_off.get("toggle-state") == 0,
          "the on/off item is not an unchecked check mark: %s" % on_off)

    # The menu's on/off switches the bindings on, and its mark follows.
    def click(key):
        desktop.call(service, menu_path, MENU_IFACE, "Event", "(isvu)",
                     (ids[key], "clicked", GLib.Variant("i", 0), 0))

    click("on/off")
    wait_for("the bindings on", lambda: desktop.get(PROGRAM_BUS_NAME, PROGRAM_PATH,
                                                    PROGRAM_IFACE, "BindingsActive"))
    note("bindings on from the tray menu")
    wait_for("the on/off item checked with the bindings on",
             lambda: dict(menu())[ids["on/off"]].get("toggle-state") == 1)

    # A click on the item (Activate) brings the window back; drawn natively.
    desktop.call(service, path, ITEM_IFACE, "Activate", "(ii)", (0, 0))
    # (Its title and size come after sway's "new" event: the tree has them.)
    main = wait_for("the main window back from the tray", lambda: next(
        (w for w in desktop.program_windows() if is_main(w)), None))
    check(main.get("app_id") == ENTRY_ID, "the shown window's app id is %r" % main.get("app_id"))
    main_colours = desktop.shoot_window("main-window", main["id"], 64)
    note("screenshots: main window %d colours, orientation view %d colours, in %s"
          % (main_colours, view_colours, desktop.artifacts))

    # "Exit" ends the program.
    click("exit")
    note("exit chosen in the tray menu")
    try:
        status = desktop.program_process.wait(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after the tray menu's exit")
    check(status == 0, "the program ended with status %d after the tray menu's exit" % status)


WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


class LateHostWatcher:
    """A StatusNotifier watcher whose host registers only after someone has asked whether one is
    there, as a panel's own watcher does a moment after taking the watcher's name: a tray that
    is not ready at the instant its name appears. Serves calls from a thread of its own."""

    def __init__(self, address):
        self.items = []
        self.host = False
        self.serving = False
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)
        ready = threading.Event()

        def serve():
            self.context.push_thread_default()
            try:
                self.start_serving(address)
            finally:
                ready.set()
            self.loop.run()
            self.connection.close_sync(None)
            self.context.pop_thread_default()

        self.thread = threading.Thread(target=serve, daemon=True)
        self.thread.start()
        check(ready.wait(DEADLINE) and self.serving, "the stand-in watcher did not start")

    def start_serving(self, address):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.connection.register_object(
            "/StatusNotifierWatcher", interface, self.method, self.property, None)
        self.connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "RequestName",
                                  GLib.Variant("(su)", (WATCHER, 4)), None,
                                  Gio.DBusCallFlags.NONE, 30000, None)
        self.serving = True

    def method(self, connection, sender, path, interface, name, parameters, invocation):
        if name == "RegisterStatusNotifierItem":
            item = parameters.unpack()[0]
            self.items.append(sender + item if item.startswith("/") else item)
            connection.emit_signal(None, path, WATCHER, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (item,)))
        invocation.return_value(None)

    def property(self, connection, sender, path, interface, name):
        if name == "IsStatusNotifierHostRegistered":
            answer = self.host
            if not self.host:
                # After this answer has gone out.
                source = GLib.idle_source_new()
                source.set_callback(self.host_registers)
                source.attach(self.context)
            return GLib.Variant("b", answer)
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        return GLib.Variant("i", 0)

    def host_registers(self, *_):
        self.host = True
        self.connection.emit_signal(None, "/StatusNotifierWatcher", WATCHER,
                                    "StatusNotifierHostRegistered", None)
        return False

    def stop(self):
        self.loop.quit()
        self.thread.join(DEADLINE)


def late_host_scenario(desktop):
    main, _ = start_without_tray(desktop)
    watcher = LateHostWatcher(desktop.bus_address)
    try:
        note("the watcher is on the bus, its host not yet")
        items = wait_for("the program's item at the watcher", lambda: list(watcher.items))
        note("registered items: %s (the host registered: %s)" % (items, watcher.host))
        check(watcher.host, "the item registered before any host was there")
        check(desktop.pid_of(items[0].partition("/")[0]) == desktop.program_process.pid,
              "the registered item is not the program's")
        desktop.wait_window_event("close", lambda c: c["id"] == main["id"],
                                  "the main window to go into the tray")
        note("the main window went into the tray")
    finally:
        watcher.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the quivra-cc executable")
    parser.add_argument("--artifacts", required=True, help="where the screenshots are kept")
    parser.add_argument("--lang", choices=sorted(MENU_LABELS), default="ru")
    parser.add_argument("--tray", choices=("waybar", "late-host"), default="waybar",
                        help="the tray that comes after the program: waybar, or a watcher whose "
                        "host registers a moment after its name appears")
    args = parser.parse_args()

    missing = missing_components()
    if missing:
        print("SKIPPED: not installed: %s (scripts/install-deps.sh installs them)"
              % ", ".join(missing))
        return SKIP

    desktop = Desktop(os.path.abspath(args.program), os.path.abspath(args.artifacts), args.lang)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    try:
        (scenario if args.tray == "waybar" else late_host_scenario)(desktop)
        print("PASSED")
        return 0
    except (Failure, GLib.Error) as failure:
        note("FAILED: %s" % failure)
        desktop.screenshot_on_failure()
        desktop.show_logs()
        return 1
    finally:
        desktop.end()


if __name__ == "__main__":
    sys.exit(main())
