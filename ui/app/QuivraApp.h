#pragma once
// The program's start-up and run: single instance, main window, splash, core, the switch to the
// indicator page, bindings off, hide to the tray, the bootloader check, the message loop. The
// executable's main() only builds the options; tests run the same start-up in-process.

#include "core/CoreOptions.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

class QApplication;
class TBusInterface;
class TDmTrackCpl;
class TGuiView;
class TSimPanel;
class TfmnoxQuivraCplMain;
class TfmnoxSplash;

namespace backends {
class PlatformServices;
}
namespace platform {
class GlobalHotkeys;
class SingleInstance;
class HidController;
class JoystickSource;
class WindowWatcher;
class XEmbedTrayWatcher;
class SessionEndWatcher;
} // namespace platform
namespace sim {
class SimHidController;
class SimStateKeeper;
} // namespace sim

// The id of the program's desktop entry (<id>.desktop, installed by the package): Wayland
// compositors match windows to the entry by it (the app id), and the session bus carries the same
// name.
inline constexpr char kDesktopEntryId[] = "org.example.quivra.ControlCenter";
// The class of the program's X11 windows (WM_CLASS), which the entry names in StartupWMClass.
inline constexpr char kWindowClass[] = "quivra-cc";
// For the tests of a display that goes while the program shuts down. With the simulated devices
// and this variable naming a file, the shutdown stops in the wait after its off command reached
// the tracker: it creates the file and runs the event loop until the process is ended (the
// display's end ends it). Without the variable nothing changes.
inline constexpr char kHoldShutdownVariable[] = "QUIVRA_TEST_HOLD_SHUTDOWN";

struct TStartOptions {
    QString ExecutablePath; // empty: this process's executable
    QStringList Arguments;  // after the program name
    bool Simulate = false;  // simulated devices and the simulator panel
    // With Simulate: the simulated devices' state file (quivractl's --sim-state format), loaded
    // before the first device scan and kept current while the program runs. Empty: none.
    QString SimStateFile;
    // With Simulate: how many reports the simulator's wire log keeps (SimConfig::wireLimit; 0:
    // all). The program itself reads none of them, so it keeps few; tests that read the wire
    // back lift the bound.
    std::size_t SimWireLimit = 256;
    bool SingleInstance = true;  // claim the instance name (tests switch it off)
    QString RuntimeFolder;       // where the instance lock and socket live; empty: default
    int SplashDraw = -1;         // the splash picture draw 0..99; -1 random
    bool OrientationView = true; // create the orientation view (the idle benchmark compares)
    TCoreWaits Waits;            // the core's device waits (tests shorten them)
    // The hotkey service; null: the one for this session (X11, or none).
    std::function<std::unique_ptr<platform::GlobalHotkeys>()> HotkeysFactory;
    // The watcher of other programs' windows; null: the one for this session (X11, or none).
    std::function<std::unique_ptr<platform::WindowWatcher>()> WindowWatcherFactory;
    // Publish the program on the session bus (when there is one).
    bool SessionBus = true;
    // Started by the autostart entry ("-TRAY") with no tray yet: how long the window stays
    // hidden waiting for one (the panel often starts after the program at login).
    std::chrono::milliseconds TrayWait{30000};
    // The session's environment: a Wayland session gets the notice about global keys.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // Test hook for the simulator before the core's first scan (faults, plugging).
    std::function<void(sim::SimHidController&)> PrepareSimulator;

    // Reads "--simulate" and "--sim-state FILE" out of the process's arguments, wherever they
    // stand, and gives the core a command line that names the configuration and "DEBUG" as the
    // user meant them: as typed when no option of ours is on it; otherwise CONFIG and DEBUG may
    // stand in any order around and between our options ("DEBUG" is then never a file name).
    static TStartOptions FromProcess();
    // The same for a given executable path and arguments (after the program name). A
    // "--sim-state" without a file name is reported by qWarning and ignored.
    static TStartOptions FromArguments(const QString& executablePath, const QStringList& arguments);
};

// The options of quivra-cc that end it before anything starts.
struct TOptionCheck {
    enum class Outcome {
        Start,   // nothing of the kind: go on (a command, the help or the program)
        Version, // "--version": print the version and end
        Refused, // an option beginning with "--" that the program does not know
    };
    Outcome outcome = Outcome::Start;
    QString option; // Refused: the option as typed
};
// Looks at the arguments after the program name. The program's own options are "--simulate",
// "--sim-state FILE", "--command NAME" (or "--command=NAME"), "--help" and "--version"; the
// words after "--sim-state" and "--command" are their values whatever they look like. Words with
// one dash ("-TRAY", "-h", Qt's own) and words without one (the configuration, "DEBUG") keep
// their meaning. An unknown option is refused even beside "--version".
TOptionCheck CheckProgramOptions(const QStringList& arguments);

// True when `environment` names a display the window can open: DISPLAY or WAYLAND_DISPLAY, or a
// Qt platform (QT_QPA_PLATFORM) other than xcb and wayland, which needs neither.
bool HaveGraphicalSession(const QProcessEnvironment& environment);

class TQuivraApp {
public:
    explicit TQuivraApp(TStartOptions options);
    ~TQuivraApp();

    enum class StartResult {
        Running,        // the window lives in the tray; run the message loop
        SecondInstance, // another instance was asked to come forward; end with status 0
        EndNow,         // a device in bootloader mode: the message was shown; end
    };
    // Start-up steps up to the message loop.
    StartResult Start();
    // The message loop, unless the main window was already closed; the process's exit status.
    int Exec();

    TfmnoxQuivraCplMain* MainWindow() const { return main_.get(); }
    TGuiView* View() const { return view_.get(); }
    TDmTrackCpl* Core() const { return core_.get(); }
    TfmnoxSplash* Splash() const { return splash_.get(); }
    TSimPanel* SimPanel() const { return simPanel_.get(); }
    // The program's interface on the session bus; null when it is not published.
    TBusInterface* Bus() const { return bus_.get(); }
    sim::SimHidController* Simulator() const { return sim_; }
    // The keeper of the state file; null without Simulate or SimStateFile.
    sim::SimStateKeeper* SimState() const { return simState_.get(); }

    // What a Wayland session is told once (log and notice line) about the global keys.
    static QString WaylandNotice();
    // Said instead where the desktop refused the keys because it could not tell which program
    // asked.
    static QString UnidentifiedNotice();

    // The end of a process that never returns from its event loop: the toolkit ends it with
    // exit() when the display connection breaks (the X server or the Wayland compositor went
    // away). Runs the core's shutdown without the event loop, so the devices are left as a
    // normal exit leaves them, and writes the simulator's state file once more. Called by the
    // process's exit handlers for the started program that has not ended yet; does nothing once
    // it ran or when the program was not started.
    void EndWithoutEventLoop();

private:
    std::unique_ptr<platform::HidController> CreateHid();
    // The watcher of an X11 tray where the icon would be shown in one (the xcb platform); null
    // elsewhere, and with a warning where the display cannot tell.
    std::unique_ptr<platform::XEmbedTrayWatcher> CreateXEmbedTrayWatcher();
    void ConnectNotices();
    // The log line about the way the global keys go, and in a Wayland session without the
    // desktop's shortcuts the notice that the keys reach X11 windows only.
    void TellHotkeyRoute();
    // The interface on the session bus, once everything it drives exists.
    void PublishOnBus();
    // The simulator's panel beside the main window, with its tray menu item.
    void ShowSimPanel();
    // The hold of kHoldShutdownVariable, when it is set.
    void HoldShutdownForTests();

    TStartOptions options_;
    std::unique_ptr<backends::PlatformServices> services_; // builds HID, hotkeys, autostart
    std::unique_ptr<platform::SingleInstance> instance_;
    // What the window's notice says about the start (the instance check, the bus).
    QStringList startNotices_;
    std::unique_ptr<TfmnoxQuivraCplMain> main_;
    std::unique_ptr<platform::SessionEndWatcher> sessionEnd_;
    std::unique_ptr<TfmnoxSplash> splash_;
    // Read by the profiles page, which the view owns: made before the view, gone after it.
    std::unique_ptr<platform::WindowWatcher> windows_;
    std::unique_ptr<TGuiView> view_;
    // Declared before the core: it writes the simulator's last state while the core shuts down.
    std::unique_ptr<sim::SimStateKeeper> simState_;
    // Made before the core, which reads its controllers for its whole life.
    std::unique_ptr<platform::JoystickSource> joysticks_;
    std::unique_ptr<TDmTrackCpl> core_;
    std::unique_ptr<TSimPanel> simPanel_;
    std::unique_ptr<TBusInterface> bus_;
    sim::SimHidController* sim_ = nullptr; // owned by the core
};
