#include "platform/hid/linux/HidrawDevice.h"

#include "platform/hid/BlockingRequest.h"

#include <cerrno>
#include <mutex>

namespace platform::hidraw {

namespace {

// Runs `request` once no other request is in flight on the handle.
template <typename Request> long runInTurn(HidrawHandle& handle, Request& request) {
    std::unique_lock<std::mutex> turn(handle.requestTurn(), std::try_to_lock);
    if (!turn.owns_lock()) {
        handle.waitingForTurn();
        turn.lock();
    }
    return request(handle);
}

// A request that may wait in the kernel runs off this thread, which handles its events meanwhile;
// the handle is held until the request returns, whatever those events do. `answered` receives when
// the request returned, on the thread that ran it.
template <typename Request>
long runRequest(const std::shared_ptr<HidrawHandle>& handle, Request request,
                std::chrono::steady_clock::time_point& answered) {
    if (!handle->mayBlock()) {
        const long result = runInTurn(*handle, request);
        answered = std::chrono::steady_clock::now();
        return result;
    }
    std::shared_ptr<HidrawHandle> held = handle;
    return RunBlockingRequest([&held, &request] { return runInTurn(*held, request); }, &answered);
}

} // namespace

HidrawDevice::HidrawDevice(HidrawNode node) : m_node(std::move(node)) {}

void HidrawDevice::checkOut(std::unique_ptr<HidrawHandle> handle) {
    m_handle = std::move(handle);
    m_checkedOut = true;
}

void HidrawDevice::checkIn() {
    m_handle.reset();
    m_checkedOut = false;
}

void HidrawDevice::markUnplugged() {
    m_plugged = false;
    m_handle.reset();
}

bool HidrawDevice::ready(const void* buffer, std::size_t size) {
    m_lastAnswer.reset(); // until a request reaches the device
    if (!m_checkedOut || !m_plugged || !m_handle) {
        m_lastError = ENODEV;
        return false;
    }
    if (!buffer || size == 0) {
        m_lastError = EINVAL; // there is no report ID to send
        return false;
    }
    return true;
}

bool HidrawDevice::getFeature(uint8_t* buffer, std::size_t size) {
    if (!ready(buffer, size)) {
        return false;
    }
    std::chrono::steady_clock::time_point answered;
    const long got = runRequest(
        m_handle, [buffer, size](HidrawHandle& handle) { return handle.getFeature(buffer, size); },
        answered);
    m_lastAnswer = answered;
    if (got < 0) {
        m_lastError = int(-got);
        return false;
    }
    if (std::size_t(got) > size) {
        // Cannot happen with hidraw, which never delivers more than asked; a count beyond the
        // buffer would mean the request went wrong, so it is not taken as a success.
        m_lastError = EIO;
        return false;
    }
    m_lastError = 0;
    return true;
}

bool HidrawDevice::setFeature(const uint8_t* buffer, std::size_t size) {
    if (!ready(buffer, size)) {
        return false;
    }
    std::chrono::steady_clock::time_point answered;
    const long sent = runRequest(
        m_handle, [buffer, size](HidrawHandle& handle) { return handle.sendFeature(buffer, size); },
        answered);
    m_lastAnswer = answered;
    if (sent < 0) {
        m_lastError = int(-sent);
        return false;
    }
    if (std::size_t(sent) < size) {
        m_lastError = EIO; // short write
        return false;
    }
    m_lastError = 0;
    return true;
}

} // namespace platform::hidraw
