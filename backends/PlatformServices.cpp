// Every choice between optional backends is made in this file, and only here.
#include "PlatformServices.h"

#include "ForwardingJoystickSource.h"

#include <QDebug>

#include "platform/desktop/SessionKind.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"
#include "platform/joystick/null/NullJoystickSource.h"
#include "platform/tray/XEmbedTrayWatcher.h"
#include "platform/windows/null/NullWindowWatcher.h"
#include "sim/SimJoysticks.h"

#if defined(QCC_HAVE_HID_LINUX)
#include "platform/hid/linux/LinuxHid.h"
#endif
#if defined(QCC_HAVE_EVDEV)
#include "platform/evdev/EvdevJoystickSource.h"
#endif
#if defined(QCC_HAVE_DBUS)
#include "platform/dbus/PortalGlobalHotkeys.h"
#include "platform/dbus/ProgramBus.h"
#endif
#if defined(QCC_HAVE_X11)
#include "platform/x11/X11GlobalHotkeys.h"
#include "platform/x11/X11WindowWatcher.h"
#include "platform/x11/X11XEmbedTrayWatcher.h"
#include "platform/x11/XConnection.h"
#endif

namespace backends {

PlatformServices::PlatformServices(ServiceOptions options) : options_(std::move(options)) {}

PlatformServices::~PlatformServices() = default;

// ---- HID devices --------------------------------------------------------------------------------

std::unique_ptr<platform::HidController>
PlatformServices::CreateHid([[maybe_unused]] QString* reason) {
    // Cleared first, so Simulator() is null after a call that makes no simulator rather than
    // pointing into a controller from an earlier call.
    simulator_ = nullptr;
    if (options_.Simulate) {
        auto simulator = std::make_unique<sim::SimHidController>(options_.Sim);
        simulator_ = simulator.get();
        // The QPointer is null once the last forwarding source has been destroyed, so only a live
        // source is retargeted. That source starts listing this new simulator's controllers and
        // signals the change.
        if (simulatedJoysticks_)
            simulatedJoysticks_->SetTarget(sim::CreateSimJoystickSource(*simulator_));
        // The simulator converts to the HidController pointer the caller owns; simulator_ stays a
        // raw pointer into it.
        return simulator;
    }
#if defined(QCC_HAVE_HID_LINUX)
    return createLinuxHidController();
#else
    // `reason` is optional; only this branch writes it.
    if (reason) {
        *reason = QStringLiteral("this build has no HID backend");
    }
    return nullptr;
#endif
}

// ---- Global hotkeys -----------------------------------------------------------------------------

std::unique_ptr<platform::GlobalHotkeys> PlatformServices::CreateHotkeys(QObject* parent) {
    // Built before the Wayland check because the portal service takes it as its fallback. Building
    // it also opens the shared X connection.
    std::unique_ptr<platform::GlobalHotkeys> keys = CreateX11Hotkeys();
#if defined(QCC_HAVE_DBUS)
    if (platform::IsWaylandSession(options_.Environment)) {
        // Only the desktop can give a Wayland session global keys; X11 grabs stay behind it.
        const QDBusConnection bus = platform::bus::SessionBus();
        // Without a connected session bus, the X11 or null service is used alone.
        if (bus.isConnected())
            return platform::portal::CreatePortalGlobalHotkeys(std::move(keys), bus, parent);
    }
#endif
    keys->setParent(parent);
    // Only services not wrapped by the portal are logged here.
    qInfo().noquote() << QStringLiteral("global keys: %1").arg(platform::HotkeyRoute(*keys));
    return keys;
}

std::unique_ptr<platform::GlobalHotkeys> PlatformServices::CreateX11Hotkeys() {
#if defined(QCC_HAVE_X11)
    // A null connection falls through to the null service, which carries xReason_.
    if (auto x = SharedXConnection()) {
        return platform::x11::CreateX11GlobalHotkeys(std::move(x));
    }
#else
    // Called in a build without X11 only to fill xReason_ with the build's reason, which the null
    // service then reports.
    SharedXConnection();
#endif
    return platform::CreateNullGlobalHotkeys(xReason_);
}

std::shared_ptr<platform::x11::XConnection> PlatformServices::SharedXConnection() {
    // The open is attempted once. A failed open is not retried: every later caller gets the same
    // null connection and the same reason.
    if (!xTried_) {
        xTried_ = true;
#if defined(QCC_HAVE_X11)
        x_ = platform::x11::XConnection::Open(options_.XDisplay, &xReason_);
#else
        xReason_ = QStringLiteral("this build has no X11 hotkey support");
#endif
    }
    return x_;
}

// ---- Game controllers ---------------------------------------------------------------------------

std::unique_ptr<platform::JoystickSource> PlatformServices::CreateJoysticks(QObject* parent) {
    // CreateHid and CreateJoysticks may run in either order: the simulator's joystick source is
    // attached here or in CreateHid, whichever runs second.
    if (options_.Simulate) {
        // The simulator's controllers: now when it exists, else once CreateHid makes it.
        auto source = std::make_unique<ForwardingJoystickSource>(parent);
        if (simulator_)
            source->SetTarget(sim::CreateSimJoystickSource(*simulator_));
        // Only the last source made is tracked; an earlier one keeps its target but is never
        // retargeted by a later CreateHid.
        simulatedJoysticks_ = source.get();
        return source;
    }
#if defined(QCC_HAVE_EVDEV)
    return platform::evdev::CreateEvdevJoystickSource(parent);
#else
    return platform::CreateNullJoystickSource(parent);
#endif
}

// ---- Top-level windows of other programs
// ---------------------------------------------------------

std::unique_ptr<platform::WindowWatcher> PlatformServices::CreateWindowWatcher(QObject* parent) {
#if defined(QCC_HAVE_X11)
    if (auto x = SharedXConnection()) {
        return platform::x11::CreateX11WindowWatcher(std::move(x), parent);
    }
#else
    SharedXConnection();
#endif
    // The null watcher reports xReason_ from the shared connection's failed open, or the build's
    // missing X11 support.
    return platform::CreateNullWindowWatcher(xReason_, parent);
}

// ---- XEmbed system tray -------------------------------------------------------------------------

std::unique_ptr<platform::XEmbedTrayWatcher>
PlatformServices::CreateXEmbedTrayWatcher(QString* reason, [[maybe_unused]] QObject* parent) {
#if defined(QCC_HAVE_X11)
    if (auto x = SharedXConnection()) {
        // On this path the X11 factory fills `reason` itself when it returns null.
        return platform::x11::CreateX11XEmbedTrayWatcher(std::move(x), reason, parent);
    }
#else
    SharedXConnection();
#endif
    // Reached only without a connection, so the X connection's reason is passed on.
    if (reason) {
        *reason = xReason_;
    }
    return nullptr;
}

// ---- Autostart ----------------------------------------------------------------------------------

platform::Autostart PlatformServices::CreateAutostart() const {
    return platform::Autostart(options_.ConfigHome);
}

std::unique_ptr<platform::SingleInstance>
PlatformServices::CreateSingleInstance(const QString& executablePath,
                                       const QString& runtimeFolder) const {
    return std::make_unique<platform::SingleInstance>(
        platform::SingleInstance::InstanceNameFor(executablePath), runtimeFolder);
}

} // namespace backends
