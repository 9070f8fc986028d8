/*
 * Helpers for GUI tests that need a live X server. Each one-off query opens and closes its own
 * Xlib connection. FocusedClient keeps one connection for its lifetime: it owns a window, takes
 * the focus, and records KeyPress keycodes as its queue is drained. TrayHost runs trayer as a
 * child process, counts the tray as present only once the server reports an owner of the tray
 * selection, and when it ends waits for that owner to vanish. IconCentre reads xwininfo's window
 * tree through RunTool, which bounds each external command by a timeout.
 */
#include "X11Support.h"

#include "GuiTestSupport.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace guitest {

void PrepareRealProgram(QProcess& program, const QString& runtimeFolder,
                        const QString& configFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
}

bool XEmbedTrayOwned() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        return false;
    }
    // On screen 0 this builds "_NET_SYSTEM_TRAY_S0", the selection a tray host claims for that
    // screen.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(d));
    // Passing False to XInternAtom creates the atom if it is missing, so the lookup itself cannot
    // fail; an owner of None means no tray.
    const bool owned = XGetSelectionOwner(d, XInternAtom(d, name.constData(), False)) != None;
    XCloseDisplay(d);
    return owned;
}

bool HaveXDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return false;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        return false;
    }
    XCloseDisplay(d);
    return true;
}

bool RunTool(const QString& program, const QStringList& args, QString* output, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    // Each wait may take the full timeoutMs, so the worst case is about twice that. A timed-out
    // process is killed and reaped so the QProcess is not destroyed while it still runs.
    if (!p.waitForStarted(timeoutMs) || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output) {
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    // A crash fails the run even if its exit code reads 0.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

FocusedClient::FocusedClient() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        return;
    }
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 900, 600, 200, 120, 0, 0,
                                  WhitePixel(display_, screen));
    // Key events queue on this connection until Drain reads them.
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XStoreName(display_, window_, "focused test client");
    XMapRaised(display_, window_);
    XSync(display_, False);
    // Wait until it is mapped, then take the focus.
    for (int i = 0; i < 200; ++i) {
        XWindowAttributes attrs;
        XGetWindowAttributes(display_, window_, &attrs);
        if (attrs.map_state == IsViewable) {
            break;
        }
        // Up to 200 rounds with Pump(10) between them; Focus is tried even if the window never
        // became viewable.
        Pump(10);
    }
    Focus();
}

FocusedClient::~FocusedClient() {
    if (display_) {
        // window_ exists only when the display opened, so both calls share this guard.
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
}

void FocusedClient::Focus() {
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void FocusedClient::Drain() {
    // presses_ only grows, so PressesOf counts every press since construction, not since the last
    // call; events other than KeyPress are discarded.
    while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == KeyPress) {
            presses_.push_back(e.xkey.keycode);
        }
    }
}

int FocusedClient::PressesOf(unsigned long keysym) {
    Drain();
    // X keycodes start at 8, so a keysym with no key maps to 0, matches no recorded press, and
    // gives 0.
    const unsigned int code = XKeysymToKeycode(display_, keysym);
    int n = 0;
    for (unsigned int c : presses_) {
        n += c == code ? 1 : 0;
    }
    return n;
}

bool FocusedClient::GrabOnRoot(unsigned long keysym, unsigned int modifiers) {
    XGrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers, DefaultRootWindow(display_),
             False, GrabModeAsync, GrabModeAsync);
    // XSync makes the grab reach the server before the caller presses keys.
    XSync(display_, False);
    return true;
}

TrayHost::TrayHost() {
    process_.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                    QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                    QStringLiteral("32")});
    // The server's word, not Qt's (Qt may still know the tray of an earlier test): the tray is
    // there once trayer owns the selection.
    ok_ = process_.waitForStarted(5000) && WaitFor([] { return XEmbedTrayOwned(); }, 30000);
}

// A tray that ended is gone once the server has freed its selection (the process may end a
// moment before the server closes its connection): a tray started next must find it free.
static void WaitUntilTheSelectionIsFree() {
    WaitFor([] { return !XEmbedTrayOwned(); }, 10000);
}

TrayHost::~TrayHost() {
    // SIGTERM first, then SIGKILL if trayer has not ended within 3 s.
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    // The process can end before the server frees its selection, so this waits for that too.
    WaitUntilTheSelectionIsFree();
}

void TrayHost::Crash() {
    process_.kill();
    process_.waitForFinished(3000);
    WaitUntilTheSelectionIsFree();
}

QPoint TrayHost::IconCentre() const {
    QString tree;
    if (!RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
                 &tree)) {
        return {-1, -1};
    }
    // The docked icon is a child of trayer's "panel" window: "... 22x30+0+0  +1257+1".
    static const QRegularExpression geometry(
        QStringLiteral("(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    // xwininfo nests children by indentation, so a line's leading spaces give its depth in the
    // tree.
    auto indent = [](const QString& line) {
        int n = 0;
        while (n < line.size() && line[n] == u' ') {
            ++n;
        }
        return n;
    };
    int panelIndent = -1;
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("\"panel\""))) {
            panelIndent = indent(line);
            continue;
        }
        if (panelIndent < 0) {
            continue;
        }
        // A window at the panel's depth or shallower lies outside its subtree, so the search stops
        // until another panel line appears.
        if (geometry.match(line).hasMatch() && indent(line) <= panelIndent) {
            panelIndent = -1; // left the panel's subtree
            continue;
        }
        if (geometry.match(line).hasMatch()) {
            const auto m = geometry.match(line);
            if (m.captured(1).toInt() > 1 && m.captured(2).toInt() > 1) { // not a helper window
                // For "22x30+0+0  +1257+1" the centre is (1257 + 11, 1 + 15) = (1268, 16), from
                // the absolute origin plus half the size.
                return {m.captured(3).toInt() + m.captured(1).toInt() / 2,
                        m.captured(4).toInt() + m.captured(2).toInt() / 2};
            }
        }
    }
    return {-1, -1};
}

} // namespace guitest
