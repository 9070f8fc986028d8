#pragma once
// What kind of graphical session the program runs in, from its environment.

#include <QProcessEnvironment>

namespace platform {

// True for a Wayland session: XDG_SESSION_TYPE is "wayland" (any case) or WAYLAND_DISPLAY is set
// and not empty. X11 programs there (ours runs through XWayland or natively) cannot grab keys
// for the whole desktop.
bool IsWaylandSession(const QProcessEnvironment& environment);

} // namespace platform
