#pragma once
// Global hotkeys over Xlib: each combination is grabbed on the root window (XGrabKey) in every
// NumLock/CapsLock variant, with the keyboard in synchronous mode so that a press can be replayed
// to the focused client afterwards (XAllowEvents with ReplayKeyboard). A combination another
// client already grabbed answers BadAccess; the registration waits for the server's answer
// under an XErrorTrap and reports it.
//
// The service reads its key presses from an XConnection it may share with other X11 services.

#include "platform/hotkeys/GlobalHotkeys.h"

#include <memory>

namespace platform::x11 {

class XConnection;

// The service on `connection` (not null), which it keeps open for as long as it lives. Its
// grabs are released when it goes.
std::unique_ptr<GlobalHotkeys> CreateX11GlobalHotkeys(std::shared_ptr<XConnection> connection,
                                                      QObject* parent = nullptr);

} // namespace platform::x11
