/*
 * Manages a move-only owner of one descriptor whose exclusive flock marks a hidraw node as taken.
 * acquire opens the node and locks it without waiting, and the lock ends when the destructor or a
 * move assignment closes the descriptor.
 */
#include "platform/hid/linux/NodeLock.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::hidraw {

NodeLock::~NodeLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

NodeLock::NodeLock(NodeLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

NodeLock& NodeLock::operator=(NodeLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

NodeLock NodeLock::acquire(const QString& path, int* error) {
    // Read-only is enough for flock; O_NONBLOCK so that opening a node never waits.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return NodeLock();
    }
    int result = 0;
    // Retries only when a signal interrupts flock; a lock held elsewhere fails at once with
    // EWOULDBLOCK, which is reported as EBUSY.
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        *error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return NodeLock();
    }
    *error = 0;
    return NodeLock(fd);
}

} // namespace platform::hidraw
