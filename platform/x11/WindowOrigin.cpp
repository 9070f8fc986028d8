#include "WindowOrigin.h"

#include "XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <filesystem>
#include <system_error>

namespace platform::x11 {

QString ClientIdsUnavailableReason(XConnection& connection) {
    Display* display = connection.display();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase)) {
        return QStringLiteral("the X server has no X-Resource extension");
    }
    if (!XResQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 2)) {
        return QStringLiteral("the X server's X-Resource extension (%1.%2) is older than 1.2 "
                              "and cannot name the process of a window")
            .arg(major)
            .arg(minor);
    }
    return {};
}

namespace {

// The process of the client that owns `window`'s id; 0 when the server does not know it (a
// remote client, or the owner has gone). The server looks at the id's client part only: it
// does not check that the window exists.
pid_t OwnerPid(Display* display, Window window) {
    XResClientIdSpec clientId{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &clientId, &count, &values) != Success) {
        return 0;
    }
    pid_t pid = 0;
    for (long i = 0; i < count && pid <= 0; ++i) {
        pid = XResGetClientPid(&values[i]);
    }
    XResClientIdsDestroy(count, values);
    return pid > 0 ? pid : 0;
}

} // namespace

std::optional<WindowOrigin> QueryWindowOrigin(XConnection& connection, unsigned long window) {
    Display* display = connection.display();
    XErrorTrap trap(connection);
    WindowOrigin origin;
    origin.pid = OwnerPid(display, window);
    // Asked after the owner: a window that still exists now belongs to a client that was
    // connected when the owner was named.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return std::nullopt; // BadWindow: gone already
    }
    origin.overrideRedirect = attributes.override_redirect;
    return origin;
}

QString ProcessExecutable(pid_t pid) {
    if (pid <= 0) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || target.empty()) {
        return {};
    }
    QString path = QString::fromLocal8Bit(target.c_str());
    const QLatin1StringView deleted(" (deleted)");
    if (path.endsWith(deleted)) {
        path.chop(deleted.size());
    }
    return path;
}

} // namespace platform::x11
