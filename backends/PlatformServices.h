#pragma once
// Builds the platform services for the GUI, quivractl and the tests: the real backend, the
// simulated one or the null one, as the options and this build allow. This is the one place
// that knows which backends exist; the core and the pages only see the interfaces in platform/.

#include "platform/desktop/Autostart.h"
#include "platform/desktop/SingleInstance.h"
#include "sim/SimHid.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QObject;

namespace platform {
class GlobalHotkeys;
class HidController;
class JoystickSource;
class WindowWatcher;
class XEmbedTrayWatcher;
namespace x11 {
class XConnection;
}
} // namespace platform

namespace backends {

class ForwardingJoystickSource;

// What to build. The defaults are the real services of this session.
struct ServiceOptions {
    bool Simulate = false; // HID: the simulated tracker and indicator instead of the system's
    sim::SimConfig Sim;    // the simulated devices, when Simulate
    QString XDisplay;      // the X display of the hotkeys; empty: the one $DISPLAY names
    QString ConfigHome;    // where the autostart entry lives; empty: the user's config home
    // The session's environment: in a Wayland session the hotkeys go through the desktop portal
    // where it offers global shortcuts.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
};

class PlatformServices {
public:
    explicit PlatformServices(ServiceOptions options = {});
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    const ServiceOptions& options() const { return options_; }

    // ---- HID devices ----------------------------------------------------------------------------
    // A new controller, owned by the caller: the simulated devices when options().Simulate,
    // otherwise the system's (hidraw). Null, with the reason in `reason`, when this build has no
    // backend for the system's devices.
    std::unique_ptr<platform::HidController> CreateHid(QString* reason = nullptr);
    // The simulated devices made by the last CreateHid, for the simulator panel, the state file
    // and the tests; null when it made none. Owned by the controller CreateHid returned (it is
    // that controller): valid while the caller keeps it.
    sim::SimHidController* Simulator() const { return simulator_; }

    // ---- Global hotkeys -------------------------------------------------------------------------
    // The X11 service when the X display opens (on the connection the X11 services share),
    // otherwise the null service, whose lastError() says why no key can be registered. In a
    // Wayland session with a session bus, the desktop portal's service with that one behind it
    // (used until the portal answers, and when it is missing or refuses). Never null; owned by
    // the caller.
    std::unique_ptr<platform::GlobalHotkeys> CreateHotkeys(QObject* parent = nullptr);

    // ---- Autostart ------------------------------------------------------------------------------
    // The XDG autostart entry in options().ConfigHome.
    platform::Autostart CreateAutostart() const;

    // ---- Single instance ------------------------------------------------------------------------
    // The instance named after `executablePath`, with its lock and socket in `runtimeFolder`
    // (empty: the user's private runtime folder). Not yet claimed; owned by the caller.
    std::unique_ptr<platform::SingleInstance>
    CreateSingleInstance(const QString& executablePath, const QString& runtimeFolder = {}) const;

    // ---- Game controllers -----------------------------------------------------------------------
    // With options().Simulate the simulated controllers of the simulator CreateHid made last —
    // or, when there is none yet, of the one it makes next (the source lists nothing until
    // then, and reports the change when it comes). Otherwise the system's (evdev), or none when
    // this build cannot read them. Never null; owned by the caller.
    std::unique_ptr<platform::JoystickSource> CreateJoysticks(QObject* parent = nullptr);

    // ---- Top-level windows of other programs
    // ----------------------------------------------------- The X11 watcher on the connection the
    // X11 services share when the display opens, otherwise the null watcher, whose
    // unavailableReason() says why. Never null; owned by the caller.
    std::unique_ptr<platform::WindowWatcher> CreateWindowWatcher(QObject* parent = nullptr);

    // ---- XEmbed system tray ---------------------------------------------------------------------
    // The X11 watcher of the tray selection, on the connection the X11 services share, for a
    // program that shows its tray icon on this X server. Null, with the reason in `reason`, when
    // no display opens, the server cannot tell a selection's changes or the build has no X11
    // support. Owned by the caller.
    std::unique_ptr<platform::XEmbedTrayWatcher> CreateXEmbedTrayWatcher(QString* reason = nullptr,
                                                                         QObject* parent = nullptr);

private:
    // The connection the X11 services share, opened at the first request and kept; null, with
    // the reason in xReason_, when no display opens or the build has no X11 support.
    std::shared_ptr<platform::x11::XConnection> SharedXConnection();
    // X11 grabs when the display opens, otherwise the null service.
    std::unique_ptr<platform::GlobalHotkeys> CreateX11Hotkeys();

    ServiceOptions options_;
    sim::SimHidController* simulator_ = nullptr;
    QPointer<ForwardingJoystickSource> simulatedJoysticks_; // the last simulated source made
    std::shared_ptr<platform::x11::XConnection> x_;
    bool xTried_ = false;
    QString xReason_;
};

} // namespace backends
