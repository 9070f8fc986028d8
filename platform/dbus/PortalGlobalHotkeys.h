#pragma once
// Global keys through the desktop portal (org.freedesktop.portal.GlobalShortcuts), where a
// Wayland desktop owns the keyboard: a portal session, one shortcut per registered id with its
// description and the key as the preferred trigger, re-bound when a key changes; an activation
// from the desktop fires activated(id). Until the session is up, and for good when the portal
// is missing or refuses, every call goes to the fallback service (X11 grabs or none), which
// then stays in use. The keys are not handed on to the focused window on this path: the
// desktop delivers none to pass on.

#include "platform/hotkeys/GlobalHotkeys.h"

#include <QDBusConnection>

#include <memory>

namespace platform::portal {

// `fallback` is used until the portal's session is up and whenever the portal is missing or
// refuses; never null. `bus` is the session bus the portal is asked on. The service logs (qInfo)
// which way the keys go once it knows, and emits routeDecided() then.
std::unique_ptr<GlobalHotkeys> CreatePortalGlobalHotkeys(std::unique_ptr<GlobalHotkeys> fallback,
                                                         QDBusConnection bus,
                                                         QObject* parent = nullptr);

// The portal's text for a 16-bit shortcut value: modifiers "CTRL", "SHIFT", "ALT" and the key's
// name joined by "+" ("CTRL+a", "SHIFT+F12"); empty when the key has no name.
QString PreferredTrigger(uint16_t shortcut);

} // namespace platform::portal
