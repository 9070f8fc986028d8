#pragma once
// Follows event nodes of the input subsystem appearing and disappearing: a udev monitor whose
// socket is watched from the Qt event loop. Internal to the evdev backend.

#include <QString>

#include <functional>
#include <memory>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace platform::evdev {

// One udev event about an "event*" node.
struct InputNodeEvent {
    QString action;        // "add", "remove", "change", …
    QString devnode;       // e.g. /dev/input/event7; may be empty
    bool joystick = false; // udev marks it ID_INPUT_JOYSTICK=1
};

class InputMonitor {
public:
    // Calls `onEvent` from the event loop for every udev event about an event node (other
    // input devices are passed over). Must be created on a thread with a Qt event loop.
    explicit InputMonitor(std::function<void(const InputNodeEvent&)> onEvent);
    ~InputMonitor();
    InputMonitor(const InputMonitor&) = delete;
    InputMonitor& operator=(const InputMonitor&) = delete;

    // False when udev could not provide a monitor; error() then tells why.
    bool isActive() const { return m_notifier != nullptr; }
    QString error() const { return m_error; }

private:
    void drain();

    struct UdevRef {
        void operator()(udev* context) const;
    };
    struct MonitorRef {
        void operator()(udev_monitor* monitor) const;
    };

    std::function<void(const InputNodeEvent&)> m_onEvent;
    std::unique_ptr<udev, UdevRef> m_udev;
    std::unique_ptr<udev_monitor, MonitorRef> m_monitor;
    std::unique_ptr<QSocketNotifier> m_notifier; // last: stops watching before the rest goes
    QString m_error;
};

} // namespace platform::evdev
