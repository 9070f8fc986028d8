/*
 * Drives one uhid device through a single non-blocking descriptor. create() writes a UHID_CREATE2
 * event carrying the identity and report descriptor. handleEvent() reads one kernel event per call
 * and answers get- and set-report requests through the stored handlers. destroy() writes
 * UHID_DESTROY and closes the descriptor. Every message in either direction is one whole
 * uhid_event structure, and create() first destroys any device already made, so calling it again
 * replaces the device.
 */
#include "UhidDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

namespace vdev {

namespace {

// Retries a write cut short by a signal; true only when the whole event went in, since uhid takes
// each event as one write of the full structure.
bool writeEvent(int fd, const uhid_event& event) {
    ssize_t written = 0;
    do {
        written = ::write(fd, &event, sizeof event);
    } while (written < 0 && errno == EINTR);
    return written == ssize_t(sizeof event);
}

} // namespace

UhidDevice::~UhidDevice() {
    destroy();
}

bool UhidDevice::create(const UhidIdentity& identity, std::span<const uint8_t> descriptor,
                        Handlers handlers, std::string* error) {
    // An existing device leaves the kernel before the new descriptor is opened, so after any
    // failure below no device exists.
    destroy();
    // rd_data is a fixed array of HID_MAX_DESCRIPTOR_SIZE bytes; a longer descriptor could not be
    // copied in, and the check also keeps rd_size within uint16_t.
    if (descriptor.size() > HID_MAX_DESCRIPTOR_SIZE) {
        *error = "report descriptor too long";
        return false;
    }
    // O_NONBLOCK lets handleEvent() read once per readiness without stalling the poll loop; a read
    // with nothing pending fails with EAGAIN instead of blocking.
    const int fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = std::string("cannot open /dev/uhid: ") + std::strerror(errno);
        return false;
    }
    uhid_event event{};
    event.type = UHID_CREATE2;
    auto& create = event.u.create2;
    std::snprintf(reinterpret_cast<char*>(create.name), sizeof create.name, "%s",
                  identity.name.c_str());
    std::snprintf(reinterpret_cast<char*>(create.phys), sizeof create.phys, "qcc-vdev");
    create.rd_size = uint16_t(descriptor.size());
    create.bus = identity.bus;
    create.vendor = identity.vendorId;
    create.product = identity.productId;
    create.version = identity.version;
    std::copy(descriptor.begin(), descriptor.end(), create.rd_data);
    if (!writeEvent(fd, event)) {
        *error = std::string("UHID_CREATE2 failed: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The descriptor, handlers and counters are kept only after the kernel accepted the device, so
    // a failed create() leaves exists() false.
    m_fd = fd;
    m_handlers = std::move(handlers);
    m_started = false;
    m_opened = 0;
    return true;
}

void UhidDevice::destroy() {
    if (m_fd < 0) {
        return;
    }
    uhid_event event{};
    event.type = UHID_DESTROY;
    writeEvent(m_fd, event);
    ::close(m_fd); // closing alone would destroy it as well
    m_fd = -1;
    m_started = false;
    m_opened = 0;
}

std::vector<int> UhidDevice::fds() const {
    return m_fd >= 0 ? std::vector<int>{m_fd} : std::vector<int>{};
}

bool UhidDevice::sendInput(std::span<const uint8_t> report) {
    // UHID_DATA_MAX bounds input2.data; a longer report is refused whole rather than cut.
    if (m_fd < 0 || report.size() > UHID_DATA_MAX) {
        return false;
    }
    uhid_event event{};
    event.type = UHID_INPUT2;
    event.u.input2.size = uint16_t(report.size());
    std::copy(report.begin(), report.end(), event.u.input2.data);
    return writeEvent(m_fd, event);
}

bool UhidDevice::handleEvent() {
    uhid_event event{};
    // One read takes one event. EAGAIN (nothing pending) and EINTR are not failures, so they
    // return true and the caller waits for the next readiness.
    const ssize_t got = ::read(m_fd, &event, sizeof event);
    if (got < 0) {
        return errno == EAGAIN || errno == EINTR;
    }
    switch (event.type) {
    case UHID_START:
        m_started = true;
        break;
    case UHID_STOP:
        m_started = false;
        break;
    case UHID_OPEN:
        ++m_opened;
        break;
    case UHID_CLOSE:
        // Clamped at zero so a close without a matching open cannot drive the count negative.
        m_opened = std::max(0, m_opened - 1);
        break;
    case UHID_GET_REPORT: {
        const auto& request = event.u.get_report;
        GetAnswer answer;
        // Only feature reports reach the get handler; any other report type is answered with EIO.
        if (request.rtype != UHID_FEATURE_REPORT) {
            answer.error = EIO;
        } else {
            answer = m_handlers.get(request.rnum);
        }
        if (answer.silent) {
            return true; // uhid ends the request itself after its own timeout
        }
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = request.id;
        reply.u.get_report_reply.err = uint16_t(answer.error);
        const std::size_t size = std::min<std::size_t>(answer.bytes.size(), UHID_DATA_MAX);
        // The error travels as a positive errno value and an erroring reply carries no data; an
        // answer longer than UHID_DATA_MAX is cut to that many bytes.
        reply.u.get_report_reply.size = answer.error != 0 ? 0 : uint16_t(size);
        std::copy_n(answer.bytes.begin(), size, reply.u.get_report_reply.data);
        return writeEvent(m_fd, reply);
    }
    case UHID_SET_REPORT: {
        const auto& request = event.u.set_report;
        int result = EIO;
        if (request.rtype == UHID_FEATURE_REPORT) {
            const std::size_t size = std::min<std::size_t>(request.size, UHID_DATA_MAX);
            // The report ID is the report's first byte, and an empty report is admitted as ID 0.
            // set() runs only when admit() returned 0, and the reply carries admit()'s result
            // either way, so the host sees a refusal as that error.
            result = m_handlers.admit(size > 0 ? request.data[0] : 0);
            if (result == 0) {
                m_handlers.set(std::span<const uint8_t>(request.data, size));
            }
        }
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = request.id;
        reply.u.set_report_reply.err = uint16_t(result);
        return writeEvent(m_fd, reply);
    }
    default:
        break; // output reports: the devices have none
    }
    return true;
}

} // namespace vdev
