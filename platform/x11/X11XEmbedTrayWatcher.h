#pragma once
// The XEmbed tray watcher over Xlib and the XFixes extension. The server reports every change
// of the tray selection's owner on the root window (a new owner, the owner's window destroyed,
// its client gone), so the watcher sleeps until the X connection has such an event: nothing is
// polled. The selection is the one of the connection's default screen (the screen $DISPLAY
// names, where the program's windows and its tray icon are).

#include "platform/tray/XEmbedTrayWatcher.h"

#include <QString>

#include <memory>

namespace platform::x11 {

class XConnection;

// The watcher on `connection` (not null), which it keeps open for as long as it lives. Null,
// with the reason in `reason`, when the server lacks the XFixes extension.
std::unique_ptr<XEmbedTrayWatcher>
CreateX11XEmbedTrayWatcher(std::shared_ptr<XConnection> connection, QString* reason = nullptr,
                           QObject* parent = nullptr);

} // namespace platform::x11
