#pragma once
// The window watcher where no window system can be watched (no X display, e.g. a native Wayland
// session; a build without X11): it never watches, never reports and lists no window, and
// unavailableReason() says why, so the profiles page can tell the user once.

#include "platform/windows/WindowWatcher.h"

#include <memory>

namespace platform {

// `reason` is what unavailableReason() answers; empty gives a general text. SetWatching(true)
// leaves Watching() false: nothing is watched.
std::unique_ptr<WindowWatcher> CreateNullWindowWatcher(const QString& reason = {},
                                                       QObject* parent = nullptr);

} // namespace platform
