#pragma once
// One owner per device: an advisory exclusive lock (flock) on the hidraw node, held through a
// descriptor of its own for as long as the device is checked out. Every program of this project
// takes it before it talks to a device, so two programs (of any user) never interleave their
// exchanges on one device; a program that finds the lock taken leaves the device alone.
// Internal to the hidraw backend.

#include <QString>

namespace platform::hidraw {

class NodeLock {
public:
    NodeLock() = default;
    ~NodeLock();
    NodeLock(NodeLock&& other) noexcept;
    NodeLock& operator=(NodeLock&& other) noexcept;
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;

    // Opens `path` and takes the lock without waiting. On failure the result holds nothing and
    // `error` is EBUSY when another open descriptor (in any process, this one included) holds
    // the lock, else the errno of the open or of flock.
    static NodeLock acquire(const QString& path, int* error);

    bool held() const { return m_fd >= 0; }

private:
    explicit NodeLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace platform::hidraw
