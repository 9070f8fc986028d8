#pragma once
// The evdev JoystickSource itself, with its enumeration and node access replaceable for tests.
// Internal to the evdev backend; the program creates it through CreateEvdevJoystickSource.

#include "platform/evdev/EvdevJoystick.h"
#include "platform/evdev/InputMonitor.h"
#include "platform/joystick/JoystickSource.h"

#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace platform::evdev {

// Whether a udev event about an event node changes the list of controllers: a joystick node
// added or removed, or the removal of a node the last enumeration listed (in case the removal
// comes without the node's properties).
bool ChangesControllerList(const InputNodeEvent& event, const QSet<QString>& listed);

class EvdevSource final : public JoystickSource {
    Q_OBJECT
public:
    using Scan = std::function<std::vector<JoystickInfo>()>;

    // `scan` lists the controllers (ScanControllers for the system), `access` reaches their
    // nodes. Follows udev when `monitor` is true.
    EvdevSource(Scan scan, NodeAccess access, bool monitor, QObject* parent = nullptr);
    ~EvdevSource() override;

    std::vector<JoystickInfo> Enumerate() override;
    // Null when no node is at the controller's path any more.
    std::unique_ptr<Joystick> Open(const JoystickInfo& info) override;
    QString backendName() const override { return QStringLiteral("evdev"); }

    // Takes note of a udev event; a change of the list is announced once per burst, from the
    // event loop.
    void noteNodeEvent(const InputNodeEvent& event);

private:
    Scan m_scan;
    NodeAccess m_access;
    QSet<QString> m_listed; // the paths the last Enumerate gave
    QTimer m_announce;      // 0 ms, single shot: collects a burst of udev events into one signal
    std::unique_ptr<InputMonitor> m_monitor;
};

} // namespace platform::evdev
