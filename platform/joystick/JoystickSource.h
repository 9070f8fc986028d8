#pragma once
// Game controllers: which are attached, and the immediate state of each — absolute X and Y
// scaled to 0 … 65535 and 128 button bytes (0x80 pressed, 0 released), the shape the bindings
// and the live axis readout are written for.
//
// Reading is on demand, but nothing needs to poll: an opened controller says when new input is
// waiting (inputPending), so a program whose controllers lie still does no work at all.
//
// Everything runs on the thread that created the source; notifications arrive through the Qt
// event loop. Backends: evdev/ (the system's controllers), sim/ (the simulated ones),
// joystick/null/ (none); backends/PlatformServices picks one.

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

constexpr int kJoystickButtons = 128;
constexpr int32_t kJoystickAxisMax = 65535; // the axes run 0 … kJoystickAxisMax
constexpr uint8_t kJoystickPressed = 0x80;

// What an attached controller tells about itself.
struct JoystickInfo {
    // The product name, trimmed: the name the HID side shows for the same device (the USB
    // product string), so that the tracker's own controller carries the tracker's name.
    QString productName;
    // Identifies the controller while it stays plugged (its device path); a controller plugged
    // in again may get another one.
    QString instanceId;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// The immediate state of one controller.
struct JoystickState {
    int32_t x = 0; // 0 … kJoystickAxisMax; 0 when the controller has no such axis
    int32_t y = 0;
    std::array<uint8_t, kJoystickButtons> buttons{}; // kJoystickPressed or 0
};

// One opened controller.
class Joystick : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Joystick() override = default;

    // Makes the controller readable (opens its device); true when it is. Acquiring an acquired
    // controller only answers true.
    virtual bool Acquire() = 0;
    // Stops reading it (closes its device); no inputPending after this.
    virtual void Unacquire() = 0;
    virtual bool Acquired() const = 0;
    // Takes in the input that is waiting and fills `state` with the controller's state now.
    // False, with `state` untouched, when it cannot be read (not acquired, unplugged, lost).
    virtual bool ReadState(JoystickState& state) = 0;

signals:
    // New input waits to be read. Emitted once; the next one only comes after a ReadState.
    void inputPending();
};

class JoystickSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~JoystickSource() override = default;

    // The attached game controllers now, in a stable order (the same controllers give the
    // same order).
    virtual std::vector<JoystickInfo> Enumerate() = 0;
    // Opens a controller of an enumeration, not acquired yet. Null when it is gone.
    virtual std::unique_ptr<Joystick> Open(const JoystickInfo& info) = 0;
    // Short name of the backend ("evdev", "simulator", "none").
    virtual QString backendName() const = 0;

signals:
    // A game controller arrived or left (the list Enumerate gives has changed).
    void controllersChanged();
};

} // namespace platform
