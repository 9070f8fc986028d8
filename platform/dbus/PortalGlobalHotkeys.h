#pragma once
// Global keys through the desktop portal (org.freedesktop.portal.GlobalShortcuts), where a
// Wayland desktop owns the keyboard: a portal session that is given our shortcuts when it is
// created (some desktops register them only then), one shortcut per id with its description and
// the key as the preferred trigger, bound again only when there is something new for the desktop
// (an id it does not list, a changed key); an activation from the desktop fires activated(id)
// for the ids it confirmed. Until the desktop has confirmed the ids, and for good when the portal
// is missing, refuses, answers oddly or not in time, every call goes to the fallback service
// (X11 grabs or none), which then stays in use. The keys are not handed on to the focused window
// on this path: the desktop delivers none to pass on.

#include "platform/dbus/PortalRemembered.h"
#include "platform/dbus/PortalShortcuts.h"
#include "platform/hotkeys/GlobalHotkeys.h"

#include <QDBusConnection>

#include <memory>

namespace platform::portal {

struct PortalOptions {
    // How long each request may wait for the portal's answer; then the fallback keeps the keys.
    int answerTimeoutMs = 5000;
    // Where the shortcuts given to the desktop are remembered between runs, so that a start with
    // nothing new asks the desktop to bind nothing; empty: DefaultPortalStatePath().
    QString statePath;
};

// `fallback` is used until the portal's session is up and whenever the portal is missing or
// refuses; never null. `bus` is the session bus the portal is asked on. The service logs (qInfo)
// which way the keys go once it knows, and emits routeDecided() then.
std::unique_ptr<GlobalHotkeys> CreatePortalGlobalHotkeys(std::unique_ptr<GlobalHotkeys> fallback,
                                                         QDBusConnection bus,
                                                         QObject* parent = nullptr,
                                                         PortalOptions options = {});

} // namespace platform::portal
