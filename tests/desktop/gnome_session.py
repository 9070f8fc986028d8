"""A real GNOME Shell session for a test, hermetic: the shell runs headless as a Wayland
compositor (with its XWayland) inside a mount and PID namespace of its own, so that every process
started here ends with the test, the X11 socket folder and /tmp are private, and the system bus
is a private one with nothing on it. The session bus is a private one too: it can start only the
shell's notification service and the accessibility bus, nothing else of the machine's. Settings
live in a key file (no dconf), written before the shell starts.

The test reads the shell's state through a probe extension of its own (tests/desktop/
gnome-probe), which evaluates JavaScript in the shell; it types and clicks through mutter's
remote desktop session, as a user's devices would; screenshots come from gnome-screenshot.
"""

import glob
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
PROBE_UUID = "probe@tests.quivra.example.org"
PROBE_NAME = "org.example.quivra.tests.ShellProbe"
APPINDICATOR_UUID = "ubuntu-appindicators@ubuntu.com"
APPINDICATOR_DIR = "/usr/share/gnome-shell/extensions/" + APPINDICATOR_UUID
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
INNER = "--inside-namespace"

# Only a safety net: every wait below ends as soon as what it waits for has happened.
DEADLINE = 90.0
STARTED = time.monotonic()

GLib = Gio = None

# The evdev codes of the button and the keys the tests press (as a keyboard sends them).
BTN_LEFT = 0x110
KEYCODES = {"Shift": 42, "Alt": 56, "Super": 125, "Control": 29, "F4": 62, "Escape": 1, "Return": 28,
            "F8": 66, "F9": 67, "h": 35, "Tab": 15}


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


def xwd_colours(dump):
    """The number of distinct colours in an xwd dump of a TrueColor window (24 or 32 bits a
    pixel, as the X server stores a window of depth 24), every fourth pixel of every fourth
    row."""
    fields = struct.unpack(">25I", dump[:100])
    header_size, width, height, byte_order = fields[0], fields[4], fields[5], fields[7]
    bits_per_pixel, bytes_per_line, colours = fields[11], fields[12], fields[19]
    check(bits_per_pixel in (24, 32), "xwd wrote %d bits a pixel" % bits_per_pixel)
    size = bits_per_pixel // 8
    start = header_size + 12 * colours
    seen = set()
    for y in range(0, height, 4):
        row = start + y * bytes_per_line
        for x in range(0, width, 4):
            value = dump[row + size * x:row + size * x + size]
            seen.add(int.from_bytes(value, "little" if byte_order == 0 else "big") & 0xFFFFFF)
    return len(seen)


def shell_version():
    try:
        out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True,
                             timeout=30).stdout
        return int(out.split()[-1].split(".")[0])
    except (OSError, ValueError, IndexError, subprocess.TimeoutExpired):
        return 0


def missing_components(extra_tools=()):
    missing = []
    for tool in ("gnome-shell", "gnome-screenshot", "gjs", "dbus-daemon", "unshare",
                 "mount") + tuple(extra_tools):
        if shutil.which(tool) is None:
            missing.append(tool)
    if not os.path.isdir(APPINDICATOR_DIR):
        missing.append("the AppIndicator extension (gnome-shell-extension-appindicator)")
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so"):
        missing.append("Qt's Wayland platform (qt6-wayland)")
    if os.geteuid() != 0:
        missing.append("root (the shell's session runs in namespaces of its own)")
    try:
        import gi

        gi.require_version("Gio", "2.0")
        global GLib, Gio
        from gi.repository import GLib, Gio
    except (ImportError, ValueError):
        missing.append("python3-gi")
    return missing


def enter_namespace():
    """Runs this script again inside a mount and PID namespace of its own (once): when the
    script ends, the kernel ends every process left in it. Returns in the inner run only."""
    if INNER in sys.argv:
        sys.argv.remove(INNER)
        # /tmp (the X11 sockets' folder and XWayland's lock files) and the system bus's socket
        # folder are the session's own.
        own_tmp = not any(os.path.abspath(p).startswith("/tmp/") for p in sys.argv[1:]
                          if os.path.exists(p))
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs",
                        "/tmp" if own_tmp else "/tmp/.X11-unix"], check=True)
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        os.chmod("/tmp/.X11-unix", 0o1777)
        os.makedirs("/run/dbus", exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run/dbus"], check=True)
        return
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    command = ["unshare", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
               "--propagation", "private", sys.executable, os.path.abspath(sys.argv[0]),
               INNER] + sys.argv[1:]
    try:
        sys.exit(subprocess.run(command).returncode)
    except KeyboardInterrupt:
        sys.exit(1)


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%(type)s</type>
  <listen>unix:path=%(socket)s</listen>
  <auth>EXTERNAL</auth>
  %(services)s
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# The session services the shell starts by name: its notification daemon (gjs) and the
# accessibility bus (through which the test reads the program's texts).
SESSION_SERVICES = ("org.gnome.Shell.Notifications", "org.a11y.Bus")


class Session:
    """The processes and folders of one shell session; end() stops and removes them."""

    def __init__(self, artifacts, locale="ru_RU.UTF-8", appindicator=True):
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)
        self.locale = locale
        self.appindicator = appindicator
        self.version = shell_version()
        self.processes = []
        self.log_files = []
        self.bus = None
        self.remote = None
        self.root = tempfile.mkdtemp(prefix="qcc-gnome-")
        self.folders = {}
        for name in ("runtime", "program-runtime", "home", "config", "data", "services",
                     "shots"):
            path = os.path.join(self.root, name)
            os.mkdir(path, 0o700)
            self.folders[name] = path

    # ---- processes -------------------------------------------------------------------------

    def start(self, name, command, env, stdout=None):
        log = open(os.path.join(self.root, name + ".log"), "wb")
        self.log_files.append((name, log))
        process = subprocess.Popen(command, env=env, cwd=self.root, stdin=subprocess.DEVNULL,
                                   stdout=stdout if stdout is not None else log, stderr=log)
        self.processes.append((name, process))
        return process

    def log_of(self, name):
        for log_name, log in self.log_files:
            if log_name == name:
                log.flush()
                with open(log.name, "rb") as f:
                    return f.read().decode(errors="replace")
        return ""

    def base_env(self):
        path = os.environ.get("PATH", "/usr/bin:/bin")
        if getattr(self, "program_folder", None):
            path = self.program_folder + ":" + path
        env = {"PATH": path,
               "HOME": self.folders["home"],
               "XDG_CONFIG_HOME": self.folders["config"],
               "XDG_DATA_HOME": self.folders["data"],
               "XDG_DATA_DIRS": "%s:/usr/local/share:/usr/share" % self.folders["data"],
               "XDG_CACHE_HOME": os.path.join(self.folders["home"], "cache"),
               "XDG_RUNTIME_DIR": self.folders["runtime"],
               "GSETTINGS_BACKEND": "keyfile",
               "LANG": self.locale, "LC_CTYPE": "C.UTF-8"}
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        if self.bus is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def end(self):
        """Stops every process started here (politely first) and removes the folders; the
        namespace's end takes anything they started in turn."""
        if self.remote is not None:
            try:
                self.call(REMOTE_DESKTOP, self.remote, REMOTE_DESKTOP + ".Session", "Stop")
            except GLib.Error:
                pass
            self.remote = None
        if self.bus is not None:
            self.bus.close_sync(None)
            self.bus = None
        for _, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for name, process in reversed(self.processes):
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                print("%s did not end on SIGTERM; killed" % name)
                process.kill()
                process.wait()
        for _, log in self.log_files:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def show_logs(self):
        for name, log in self.log_files:
            text = self.log_of(name).strip()
            if text:
                print("---- %s ----\n%s" % (name, text[-8000:]))

    # ---- buses -----------------------------------------------------------------------------

    def start_buses(self):
        system = os.path.join(self.root, "system-bus.conf")
        with open(system, "w") as f:
            f.write(BUS_CONFIG % {"type": "system", "socket": "/run/dbus/system_bus_socket",
                                  "services": ""})
        self.start("system-bus", ["dbus-daemon", "--config-file=" + system, "--nofork"],
                   self.base_env())
        wait_for("the private system bus", lambda: os.path.exists("/run/dbus/system_bus_socket"))
        for service in SESSION_SERVICES:
            source = "/usr/share/dbus-1/services/%s.service" % service
            if os.path.exists(source):
                shutil.copy(source, self.folders["services"])
        session = os.path.join(self.root, "session-bus.conf")
        with open(session, "w") as f:
            f.write(BUS_CONFIG % {"type": "session", "socket": self.root + "/session-bus",
                                  "services": "<servicedir>%s</servicedir>"
                                              % self.folders["services"]})
        daemon = self.start("session-bus", ["dbus-daemon", "--config-file=" + session,
                                            "--nofork", "--print-address=1"],
                            self.base_env(), stdout=subprocess.PIPE)
        self.bus_address = daemon.stdout.readline().decode().strip()
        check(self.bus_address.startswith("unix:"), "the private session bus did not start")
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, service, path, interface, method, signature=None, args=None,
             timeout_ms=30000):
        parameters = GLib.Variant(signature, args) if signature else None
        reply = self.bus.call_sync(service, path, interface, method, parameters, None,
                                   Gio.DBusCallFlags.NO_AUTO_START, timeout_ms, None)
        return reply.unpack() if reply is not None else None

    def get(self, service, path, interface, name):
        return self.call(service, path, "org.freedesktop.DBus.Properties", "Get", "(ss)",
                         (interface, name))[0]

    def get_if_there(self, service, path, interface, name):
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

    # ---- the shell -------------------------------------------------------------------------

    def install_extensions(self):
        target = os.path.join(self.folders["data"], "gnome-shell", "extensions", PROBE_UUID)
        os.makedirs(target)
        probe = os.path.join(HERE, "gnome-probe")
        shutil.copy(os.path.join(probe, "metadata.json"), target)
        # Shells up to 44 load an extension as a script, later ones as a module.
        shutil.copy(os.path.join(probe, "extension.js" if self.version >= 45
                                 else "extension-legacy.js"),
                    os.path.join(target, "extension.js"))
        enabled = [PROBE_UUID] + ([APPINDICATOR_UUID] if self.appindicator else [])
        settings = os.path.join(self.folders["config"], "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[org/gnome/shell]\nenabled-extensions=%s\n"
                    "welcome-dialog-last-shown-version='999'\n"
                    "[org/gnome/desktop/interface]\nenable-animations=false\n"
                    # Two clicks of a test on different things never make a double click
                    # (the tray item's double click opens the program's window).
                    "[org/gnome/desktop/peripherals/mouse]\ndouble-click=1\n"
                    % json.dumps(enabled).replace('"', "'"))

    def install_desktop_entry(self, entry, program):
        """The program's desktop entry where the shell looks for applications, and the program
        where the entry's command is looked for (an entry whose command is not found is none)."""
        self.program_folder = os.path.dirname(os.path.abspath(program))
        applications = os.path.join(self.folders["data"], "applications")
        os.makedirs(applications, exist_ok=True)
        shutil.copy(entry, applications)

    def start_shell(self):
        self.start_buses()
        self.install_extensions()
        env = self.base_env()
        self.shell = self.start("gnome-shell", ["gnome-shell", "--headless", "--wayland",
                                                "--virtual-monitor", "1280x800"], env)

        def ready():
            check(self.shell.poll() is None, "gnome-shell ended at start:\n" +
                  self.log_of("gnome-shell")[-4000:])
            if not self.owner(PROBE_NAME) or not self.owner("org.gnome.Shell"):
                return False
            return self.eval("!Main.layoutManager._startingUp")

        wait_for("gnome-shell up with the test probe", ready)
        wayland = [os.path.basename(p) for p in
                   glob.glob(os.path.join(self.folders["runtime"], "wayland-*"))
                   if not p.endswith(".lock")]
        check(wayland, "gnome-shell made no Wayland socket")
        self.wayland_display = wayland[0]
        # A session starts in the overview: the desktop is what the tests look at.
        self.eval("Main.overview.hide(); true")
        wait_for("the overview to close", lambda: not self.eval("Main.overview.visible"))
        # The remote input session from the start: the shell shows it in the top bar, which
        # moves the other items there.
        self.start_remote_input()
        note("GNOME Shell %d is up (Wayland %s)" % (self.version, self.wayland_display))

    def eval(self, code):
        answer = json.loads(self.call(PROBE_NAME, "/org/example/quivra/tests/ShellProbe",
                                      PROBE_NAME, "Eval", "(s)", (code,))[0])
        if not answer["ok"]:
            raise Failure("the shell could not evaluate %r: %s" % (code, answer["error"]))
        return answer.get("value")

    def windows(self):
        """Every ordinary window: its title, Wayland app id or X11 class, the shell's app for
        it, its process, whether minimised, focused, another window's dialog, on X11, and its
        frame."""
        return self.eval("""global.get_window_actors().map(a => a.meta_window)
            .filter(w => !w.is_override_redirect()).map(w => {
                const r = w.get_frame_rect();
                const app = Shell.WindowTracker.get_default().get_window_app(w);
                return {id: w.get_id(), title: w.get_title(), wm_class: w.get_wm_class(),
                        app: app ? app.get_id() : null, pid: w.get_pid(),
                        minimized: w.minimized, focus: w.has_focus(),
                        transient: !!w.get_transient_for(),
                        x11: w.get_client_type() === Meta.WindowClientType.X11,
                        rect: [r.x, r.y, r.width, r.height]};
            })""")

    def shown_surface(self, window_id):
        """What the shell puts on screen for the window: the size of the window's actor and of
        the surface inside it (on X11 the frame's, title bar included); None when it has no
        actor. A surface smaller than the window's frame shows stale contents, or none."""
        return self.eval("""(() => {
            const a = global.get_window_actors().find(a => a.meta_window.get_id() === %d);
            const surface = a && a.get_first_child();
            return surface ? {actor: a.get_size(), surface: surface.get_size(),
                              x11_id: a.meta_window.get_description().split(' ')[0]} : null;
        })()""" % window_id)

    def x11_window_colours(self, x11_id):
        """How many colours the X server holds in the X11 window (its contents as the program
        drew them, whatever the compositor shows): a drawn window has many, an empty one one."""
        env = dict(self.base_env(), DISPLAY=self.eval("GLib.getenv('DISPLAY')"))
        xauthority = self.eval("GLib.getenv('XAUTHORITY')")
        if xauthority:
            env["XAUTHORITY"] = xauthority
        result = subprocess.run(["xwd", "-silent", "-id", x11_id], env=env, capture_output=True,
                                timeout=DEADLINE)
        check(result.returncode == 0, "xwd failed on window %s: %s"
              % (x11_id, result.stderr.decode(errors="replace")))
        return xwd_colours(result.stdout)

    # ---- input through mutter's remote desktop ----------------------------------------------

    def start_remote_input(self):
        path = self.call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop", REMOTE_DESKTOP,
                         "CreateSession")[0]
        self.call(REMOTE_DESKTOP, path, REMOTE_DESKTOP + ".Session", "Start")
        self.remote = path
        # Mutter makes the session's virtual keyboard at its first key, and a window focused
        # then misses that key (it comes as held down when the keyboard enters): one press of
        # a key that does nothing by itself, so that every key a test sends reaches a window.
        self.keys("Shift")

    def remote_call(self, method, signature, args):
        if self.remote is None:
            self.start_remote_input()
        try:
            self.call(REMOTE_DESKTOP, self.remote, REMOTE_DESKTOP + ".Session", method,
                      signature, args)
        except GLib.Error as error:
            # Mutter sometimes ends a session by itself: once, a new one takes over.
            if "RemoteDesktop/Session" not in str(error):
                raise
            note("the remote desktop session ended (%s); a new one" % error)
            self.start_remote_input()
            self.call(REMOTE_DESKTOP, self.remote, REMOTE_DESKTOP + ".Session", method,
                      signature, args)

    def pointer(self):
        x, y, _ = self.eval("global.get_pointer()")
        return x, y

    def move_pointer(self, x, y):
        """Moves the pointer to (x, y) with relative motions (an absolute one needs a screen
        cast stream): from where it is, until it is there."""
        for _ in range(10):
            px, py = self.pointer()
            if (round(px), round(py)) == (round(x), round(y)):
                return
            self.remote_call("NotifyPointerMotionRelative", "(dd)", (x - px, y - py))
            time.sleep(0.05)
        raise Failure("the pointer did not reach (%d, %d); it is at %s" % (x, y, self.pointer()))

    def click(self, x, y, ready=None):
        """A click at (x, y); with `ready`, once the pointer is there and ready() is true (the
        thing under it has taken the pointer: a press before that goes elsewhere)."""
        self.move_pointer(x, y)
        if ready is not None:
            wait_for("(%d, %d) ready for the click" % (x, y), ready)
        note("click at (%d, %d)" % (x, y))
        for pressed in (True, False):
            self.remote_call("NotifyPointerButton", "(ib)", (BTN_LEFT, pressed))

    def keys(self, *names):
        """Presses the keys together (a chord), releasing them in reverse order."""
        for name in names:
            self.remote_call("NotifyKeyboardKeycode", "(ub)", (KEYCODES[name], True))
        for name in reversed(names):
            self.remote_call("NotifyKeyboardKeycode", "(ub)", (KEYCODES[name], False))

    # ---- screenshots -----------------------------------------------------------------------

    def screenshot(self, name):
        """The whole screen, kept in the artifact folder; returns the file's path."""
        path = os.path.join(self.artifacts, name + ".png")
        if os.path.exists(path):
            os.remove(path)
        env = dict(self.base_env(), WAYLAND_DISPLAY=self.wayland_display)
        result = subprocess.run(["gnome-screenshot", "-f", path], env=env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        check(result.returncode == 0 and os.path.exists(path),
              "gnome-screenshot failed (%d): %s" % (result.returncode,
                                                    result.stderr.decode(errors="replace")))
        return path

    def screenshot_on_failure(self):
        if getattr(self, "shell", None) is not None and self.shell.poll() is None:
            try:
                print("screen at the failure: %s" % self.screenshot("screen-at-failure"))
            except (Failure, subprocess.TimeoutExpired, GLib.Error) as failure:
                print("no screenshot: %s" % failure)


def run(scenario, make_session):
    """Runs the scenario in a new session; the exit status of the test."""
    session = make_session()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    try:
        session.start_shell()
        scenario(session)
        print("PASSED")
        return 0
    except (Failure, GLib.Error) as failure:
        note("FAILED: %s" % failure)
        session.screenshot_on_failure()
        session.show_logs()
        return 1
    finally:
        session.end()
