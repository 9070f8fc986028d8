#pragma once
// The hotkey service where nothing can grab keys (no X display, a build without X11): every
// Register fails and lastError() says why, so the program runs on and reports what it cannot do.

#include "platform/hotkeys/GlobalHotkeys.h"

#include <memory>

namespace platform {

// `reason` is what lastError() answers from the start and after every refused Register.
std::unique_ptr<GlobalHotkeys> CreateNullGlobalHotkeys(const QString& reason,
                                                       QObject* parent = nullptr);

} // namespace platform
