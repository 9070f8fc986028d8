#pragma once
// Which process created a window on the X server, and that process's executable. The X-Resource
// extension (1.2 and later) names the process of the client that owns a window's id; the kernel
// names its executable (/proc/PID/exe). _NET_WM_PID would need the client's cooperation and is
// not set yet when a window has just been created.

#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform::x11 {

class XConnection;

// Empty when the server answers client-id queries; otherwise why it cannot (no X-Resource
// extension, or one older than 1.2).
QString ClientIdsUnavailableReason(XConnection& connection);

struct WindowOrigin {
    pid_t pid = 0;                 // the creating process; 0 when the server cannot tell
    bool overrideRedirect = false; // a menu, tooltip or other popup outside the window manager
};

// The origin of `window` (an id of any client). Null when the window no longer exists: then
// the id's owner may already be gone, and a client that took its place must not be named.
// Protocol errors are caught here (an XErrorTrap of its own).
std::optional<WindowOrigin> QueryWindowOrigin(XConnection& connection, unsigned long window);

// The absolute path of the executable that process `pid` runs, as the kernel shows it in
// /proc/PID/exe (" (deleted)" taken off when the file has been replaced since). Empty when the
// process has ended or its link cannot be read (another user's process).
QString ProcessExecutable(pid_t pid);

} // namespace platform::x11
