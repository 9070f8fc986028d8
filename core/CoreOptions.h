#pragma once
// What the core is started with. Everything has a default, so tests set only what they need.

#include "core/Configuration.h"
#include "platform/hid/HidController.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TdxInputManager;

namespace core {
class FormFactory;
}
namespace platform {
class JoystickSource;
}

// The waits of the core's device exchanges, in milliseconds. The defaults are the program's
// designed timing; tests that do not check timing shorten them.
struct TCoreWaits {
    uint32_t LedGreeting = 400; // each colour of the LED greeting after a device scan
    uint32_t Reply = 24;        // between a short command and reading its reply
    uint32_t BootStep = 10;     // between the two bootloader commands
    uint32_t ErrorBlink = 200;  // the red LED of an error
    uint32_t Histogram = 16;    // between the histogram request and its reply

    // Every wait 1 ms: for tests that only look at what goes over the wire.
    static TCoreWaits Short() { return {1, 1, 1, 1, 1}; }
    bool operator==(const TCoreWaits&) const = default;
};

struct TCoreOptions {
    // Path of the running executable: the default configuration (<exe>.ini), the "DataPathes"
    // rule and the default folders derive from it. Empty: QCoreApplication::applicationFilePath().
    QString ExecutablePath;
    // Command-line arguments after the program name.
    QStringList Arguments;
    // $XDG_CONFIG_HOME and the home folder for the installed layout. Unset: this process's.
    std::optional<core::TLayoutEnvironment> Environment;
    // Creates the HID controller (real hardware or the simulator) when the core's creation gets
    // to it; the core owns the result. Null or returning null: no HID devices at all.
    std::function<std::unique_ptr<platform::HidController>()> HidFactory;
    // The game controllers (not owned; must outlive the core). Null: none. A controller
    // arriving or leaving rebuilds the core's controller list.
    platform::JoystickSource* Joysticks = nullptr;
    // Creates the input manager (start-up and every device scan). Null: the one that reads the
    // controllers of `Joysticks`.
    std::function<std::unique_ptr<TdxInputManager>()> InputManagerFactory;
    // Creates the page forms and dialogs at start-up; not owned, must outlive the creation.
    // Null: no pages (a headless program).
    core::FormFactory* Forms = nullptr;
    // The program greets with the LEDs after every device scan, switches a newly found tracker
    // off, and at the end switches the tracker off by the off-mode and darkens the indicator.
    // The command-line tool clears this: it leaves the devices as it found them and changes
    // only what its command asks for.
    bool LeaveDevicesAsFound = false;
    TCoreWaits Waits;

    // ExecutablePath and Arguments of this process.
    static TCoreOptions FromProcess();
};
