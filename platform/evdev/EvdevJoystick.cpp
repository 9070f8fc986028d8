#include "platform/evdev/EvdevJoystick.h"

#include <QFile>
#include <QSocketNotifier>

#include <libevdev/libevdev.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform::evdev {

void LibevdevFree::operator()(libevdev* device) const {
    libevdev_free(device);
}

OpenedNode::~OpenedNode() {
    m_device.reset(); // libevdev does not close the descriptor it reads
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

OpenedNode::OpenedNode(OpenedNode&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_device(std::move(other.m_device)) {}

NodeAccess SystemNodeAccess() {
    NodeAccess access;
    access.present = [](const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
    };
    access.open = [](const QString& path) -> std::optional<OpenedNode> {
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return std::nullopt;
        }
        libevdev* device = nullptr;
        if (libevdev_new_from_fd(fd, &device) < 0) {
            ::close(fd);
            return std::nullopt;
        }
        return OpenedNode(fd, LibevdevPtr(device));
    };
    access.next = [](const OpenedNode& node, unsigned flags, input_event& event) {
        return libevdev_next_event(node.device(), flags, &event);
    };
    return access;
}

EvdevJoystick::EvdevJoystick(JoystickInfo info, NodeAccess access, QObject* parent)
    : Joystick(parent), m_info(std::move(info)), m_access(std::move(access)) {}

EvdevJoystick::~EvdevJoystick() {
    Unacquire();
}

bool EvdevJoystick::Acquire() {
    if (m_node) {
        return true;
    }
    std::optional<OpenedNode> node = m_access.open(m_info.instanceId);
    if (!node) {
        return false;
    }
    const int vendor = libevdev_get_id_vendor(node->device());
    const int product = libevdev_get_id_product(node->device());
    // A node without identifiers was described by its USB device's; it cannot be compared.
    if ((vendor != 0 || product != 0) &&
        (vendor != m_info.vendorId || product != m_info.productId)) {
        return false; // the node now belongs to another device
    }
    m_mapping.emplace(node->device());
    m_presses.Clear();
    m_node.emplace(std::move(*node));
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &EvdevJoystick::onReadable);
    }
    m_notifier->setSocket(m_node->fd());
    m_notifier->setEnabled(true);
    return true;
}

void EvdevJoystick::Unacquire() {
    if (m_notifier) {
        // Disabled before the descriptor closes, so the event loop never watches a closed one.
        m_notifier->setEnabled(false);
    }
    m_node.reset();
    m_mapping.reset();
}

bool EvdevJoystick::ReadState(JoystickState& state) {
    if (!m_node) {
        return false;
    }
    const OpenedNode& node = *m_node;
    const NextEvent next = [this, &node](unsigned flags, input_event& event) {
        return m_access.next(node, flags, event);
    };
    if (!ReadControllerState(node.device(), *m_mapping, next, state, nullptr, &m_presses)) {
        Unacquire(); // unplugged or failing: the next Acquire opens it anew, if it is back
        return false;
    }
    if (m_presses.Waiting()) {
        announceWaitingPress();
        return true;
    }
    m_notifier->setEnabled(true);
    return true;
}

void EvdevJoystick::announceWaitingPress() {
    // Nothing may be left to read on the node, so its readiness would not come: the press is
    // announced from the event loop, once, as the node's readiness would be. The notifier
    // stays off until the next read, as after any announcement.
    m_notifier->setEnabled(false);
    if (m_pressAnnounceQueued) {
        return;
    }
    m_pressAnnounceQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pressAnnounceQueued = false;
            if (m_node) {
                emit inputPending();
            }
        },
        Qt::QueuedConnection);
}

void EvdevJoystick::onReadable() {
    m_notifier->setEnabled(false);
    emit inputPending();
}

} // namespace platform::evdev
