#include "platform/evdev/InputMonitor.h"

#include "platform/evdev/UdevControllers.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

namespace platform::evdev {

namespace {
// Events read per wake-up at most, so a flood of events cannot hold the event loop; the
// notifier fires again for whatever is left.
constexpr int kMaxEventsPerWake = 256;

QString text(const char* value) {
    return value ? QString::fromUtf8(value) : QString();
}
} // namespace

void InputMonitor::UdevRef::operator()(udev* context) const {
    udev_unref(context);
}

void InputMonitor::MonitorRef::operator()(udev_monitor* monitor) const {
    udev_monitor_unref(monitor);
}

InputMonitor::InputMonitor(std::function<void(const InputNodeEvent&)> onEvent)
    : m_onEvent(std::move(onEvent)) {
    m_udev.reset(udev_new());
    if (!m_udev) {
        m_error = QStringLiteral("udev is not available");
        return;
    }
    // "udev" events come once udev has set the node up (properties such as ID_INPUT_JOYSTICK,
    // the desktop user's access), unlike the raw "kernel" ones.
    m_monitor.reset(udev_monitor_new_from_netlink(m_udev.get(), "udev"));
    if (!m_monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), "input", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor.get()) < 0) {
        m_monitor.reset();
        m_error = QStringLiteral("the udev monitor could not be set up");
        return;
    }
    const int fd = udev_monitor_get_fd(m_monitor.get());
    if (fd < 0) {
        m_monitor.reset();
        m_error = QStringLiteral("the udev monitor has no socket");
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { drain(); });
}

InputMonitor::~InputMonitor() = default;

void InputMonitor::drain() {
    // The monitor socket does not block: receive_device returns null once it is empty.
    for (int events = 0; events < kMaxEventsPerWake; ++events) {
        udev_device* device = udev_monitor_receive_device(m_monitor.get());
        if (!device) {
            break;
        }
        if (IsEventNode(udev_device_get_sysname(device))) {
            const char* joystick = udev_device_get_property_value(device, "ID_INPUT_JOYSTICK");
            InputNodeEvent event;
            event.action = text(udev_device_get_action(device));
            event.devnode = text(udev_device_get_devnode(device));
            event.joystick = joystick && std::strcmp(joystick, "1") == 0;
            m_onEvent(event);
        }
        udev_device_unref(device);
    }
}

} // namespace platform::evdev
