/*
 * Keeps the controller list of a JoystickSource. Enumerate runs the scan and remembers which node
 * paths it listed. Open checks that a node is still present before wrapping it. A udev node event
 * that changes the list starts a zero-interval single-shot timer, so a burst of events yields one
 * controllersChanged once the event loop runs.
 */
#include "platform/evdev/EvdevSource.h"

#include <QDebug>

namespace platform::evdev {

bool ChangesControllerList(const InputNodeEvent& event, const QSet<QString>& listed) {
    if (event.action == QLatin1String("add")) {
        return event.joystick;
    }
    // A removal counts even when the event no longer marks the node as a joystick, as long as the
    // last Enumerate listed its path.
    if (event.action == QLatin1String("remove")) {
        return event.joystick || listed.contains(event.devnode);
    }
    return false;
}

EvdevSource::EvdevSource(Scan scan, NodeAccess access, bool monitor, QObject* parent)
    : JoystickSource(parent), m_scan(std::move(scan)), m_access(std::move(access)) {
    m_announce.setSingleShot(true);
    m_announce.setInterval(0);
    connect(&m_announce, &QTimer::timeout, this, &JoystickSource::controllersChanged);
    if (monitor) {
        m_monitor = std::make_unique<InputMonitor>(
            [this](const InputNodeEvent& event) { noteNodeEvent(event); });
        if (!m_monitor->isActive()) {
            qWarning().noquote() << "game controllers plugged in or out are not noticed:"
                                 << m_monitor->error();
        }
    }
}

EvdevSource::~EvdevSource() = default;

std::vector<JoystickInfo> EvdevSource::Enumerate() {
    std::vector<JoystickInfo> controllers = m_scan();
    // Replaced on each scan, so removals are judged against the latest list only.
    m_listed.clear();
    for (const JoystickInfo& info : controllers) {
        m_listed.insert(info.instanceId);
    }
    return controllers;
}

std::unique_ptr<Joystick> EvdevSource::Open(const JoystickInfo& info) {
    if (info.instanceId.isEmpty() || !m_access.present(info.instanceId)) {
        return nullptr;
    }
    return std::make_unique<EvdevJoystick>(info, m_access);
}

void EvdevSource::noteNodeEvent(const InputNodeEvent& event) {
    // While the timer is pending, further events join the same announcement.
    if (ChangesControllerList(event, m_listed) && !m_announce.isActive()) {
        m_announce.start();
    }
}

} // namespace platform::evdev
