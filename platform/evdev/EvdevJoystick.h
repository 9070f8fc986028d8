#pragma once
// One game controller read through its evdev node. Internal to the evdev backend.

#include "platform/evdev/ControllerState.h"
#include "platform/evdev/EventDrain.h"
#include "platform/evdev/PressMemory.h"
#include "platform/joystick/JoystickSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
struct libevdev;

namespace platform::evdev {

struct LibevdevFree {
    void operator()(libevdev* device) const;
};
using LibevdevPtr = std::unique_ptr<libevdev, LibevdevFree>;

// An event node opened for reading: the descriptor (owned, closed with the object) and the
// libevdev object that reads it.
class OpenedNode {
public:
    OpenedNode(int fd, LibevdevPtr device) : m_fd(fd), m_device(std::move(device)) {}
    ~OpenedNode();
    OpenedNode(OpenedNode&& other) noexcept;
    OpenedNode& operator=(OpenedNode&&) = delete;
    OpenedNode(const OpenedNode&) = delete;
    OpenedNode& operator=(const OpenedNode&) = delete;

    int fd() const { return m_fd; }
    libevdev* device() const { return m_device.get(); }

private:
    int m_fd;
    LibevdevPtr m_device;
};

// How the joystick reaches its node; the system's way by default (SystemNodeAccess), a test's
// own to feed it through a pipe.
struct NodeAccess {
    // Whether a node is at `path` now (a character device).
    std::function<bool(const QString& path)> present;
    // Opens the node at `path` without blocking; nullopt when it cannot be opened (gone, no
    // rights, not an evdev node).
    std::function<std::optional<OpenedNode>(const QString& path)> open;
    // Reads the next event of an opened node (libevdev_next_event).
    std::function<int(const OpenedNode& node, unsigned flags, input_event& event)> next;
};

// present is stat(2); open is open(2) with O_RDONLY | O_NONBLOCK | O_CLOEXEC, then
// libevdev_new_from_fd; next is libevdev_next_event. The node is never grabbed: games go on
// receiving its input.
NodeAccess SystemNodeAccess();

class EvdevJoystick final : public platform::Joystick {
    Q_OBJECT
public:
    // A joystick for the controller `info` describes (its instanceId is the node's path), not
    // acquired yet.
    EvdevJoystick(JoystickInfo info, NodeAccess access, QObject* parent = nullptr);
    ~EvdevJoystick() override;

    // Opens the node. False when it cannot be opened or now holds another device (its input
    // identifiers, when it has any, differ from the vendor and product `info` names, as when
    // the node's number went to another device after an unplug).
    bool Acquire() override;
    void Unacquire() override;
    bool Acquired() const override { return m_node.has_value(); }
    // Takes in the waiting events. An unplugged or failing node is released (false, `state`
    // untouched); Acquire may open it again once it is back. Every press among the events
    // shows once, also one released again before this read; a press that must wait behind the
    // release it follows is announced again (inputPending) without new input.
    bool ReadState(JoystickState& state) override;

private:
    void onReadable();
    void announceWaitingPress();

    JoystickInfo m_info;
    NodeAccess m_access;
    std::optional<OpenedNode> m_node;
    std::optional<ControllerState> m_mapping;
    PressMemory m_presses;
    bool m_pressAnnounceQueued = false;
    // Watches the open node; disabled from the first readiness until the next ReadState, so
    // that waiting input is announced once and nothing runs while the controller lies still.
    QSocketNotifier* m_notifier = nullptr; // child of this object
};

} // namespace platform::evdev
