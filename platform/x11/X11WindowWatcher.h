#pragma once
// The window watcher over Xlib. While it watches, the root window's SubstructureNotify events
// are selected on the shared connection and each CreateNotify of a top-level window is traced to
// its creating process through the X-Resource extension, then to that process's executable.
//
// Not reported: override-redirect windows (menus, tooltips, drag icons: they are no application
// windows, and a desktop shell does not announce them either), windows of this process, windows
// whose process or executable cannot be found (a remote client, another user's program), and
// windows that are gone before they can be asked about. The creator is looked up at once, while
// the event is read; the notification itself is queued, so a receiver that opens a modal dialog
// does not hold up the connection's other events (the hotkeys' key presses).
//
// The existing windows are the ones the window manager lists in the root's _NET_CLIENT_LIST,
// in that order: a reparenting manager (mutter, kwin, xfwm4) makes its own frames the root's
// children. Without that list they are the root's children, bottom to top, each frame of a
// manager that only marks its clients with WM_STATE replaced by the client window inside it.

#include "platform/windows/WindowWatcher.h"

#include <memory>

namespace platform::x11 {

class XConnection;

// The watcher on `connection` (not null), which it keeps open for as long as it lives; off at
// creation. A server without the X-Resource extension 1.2 leaves it unable to watch: then
// unavailableReason() says so, SetWatching(true) leaves it off and TopLevelWindows() lists the
// windows with empty paths.
std::unique_ptr<WindowWatcher> CreateX11WindowWatcher(std::shared_ptr<XConnection> connection,
                                                      QObject* parent = nullptr);

} // namespace platform::x11
