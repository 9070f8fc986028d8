#include "FfsDevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <glob.h>
#include <linux/usb/functionfs.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vdev {

namespace {

// HID class requests and descriptor types (HID 1.11, sections 7.1 and 7.2).
constexpr uint8_t kGetReport = 0x01;
constexpr uint8_t kSetReport = 0x09;
constexpr uint8_t kSetIdle = 0x0A;
constexpr uint8_t kHidDescriptor = 0x21;
constexpr uint8_t kReportDescriptor = 0x22;
constexpr uint8_t kFeature = 3; // report type in the high byte of wValue
constexpr int kInPacket = 8;    // the joystick report (5 bytes) fits one packet
// usbhid gives up a control transfer after 5 s; a request left unanswered on purpose is let go
// of a little later (the host has moved on by then).
constexpr long kQuietNs = 5500L * 1000 * 1000;
// A held answer goes out by itself after this long, before the host gives the request up.
constexpr long kHoldNs = 4500L * 1000 * 1000;

void armOnce(int timer, long ns) {
    const itimerspec once{{0, 0}, {ns / 1000000000L, ns % 1000000000L}};
    ::timerfd_settime(timer, 0, &once, nullptr);
}

void put16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The HID class descriptor: HID 1.11, one report descriptor of `length` bytes.
std::vector<uint8_t> hidDescriptor(std::size_t length) {
    std::vector<uint8_t> out = {9, kHidDescriptor, 0x11, 0x01, 0, 1, kReportDescriptor};
    put16(out, unsigned(length));
    return out;
}

// Interface (HID, no boot protocol), HID descriptor and the interrupt IN endpoint, for one speed.
void addInterface(std::vector<uint8_t>& out, std::size_t reportDescriptorLength, uint8_t interval) {
    const uint8_t interface[] = {9, USB_DT_INTERFACE, 0, 0, 1, USB_CLASS_HID, 0, 0, 0};
    out.insert(out.end(), std::begin(interface), std::end(interface));
    const std::vector<uint8_t> hid = hidDescriptor(reportDescriptorLength);
    out.insert(out.end(), hid.begin(), hid.end());
    const uint8_t endpoint[] = {USB_DT_ENDPOINT_SIZE,
                                USB_DT_ENDPOINT,
                                1 | USB_DIR_IN,
                                USB_ENDPOINT_XFER_INT,
                                kInPacket,
                                0,
                                interval};
    out.insert(out.end(), std::begin(endpoint), std::end(endpoint));
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    ssize_t written = 0;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    return written == ssize_t(bytes.size());
}

} // namespace

FfsDevice::FfsDevice(std::string name, const std::string& udc)
    : m_gadget(std::move(name), udc),
      m_hostDir("/sys/devices/platform/dummy_hcd" + udc.substr(udc.find('.'))) {}

FfsDevice::~FfsDevice() {
    destroy();
}

bool FfsDevice::create(const UhidIdentity& identity, std::span<const uint8_t> descriptor,
                       Handlers handlers, std::string* error) {
    destroy();
    // The gadget keeps its identity from the first plug on; every plug is a fresh function.
    if (!m_gadget.isSetUp() && !m_gadget.setUp(identity, error)) {
        m_gadget.tearDown();
        return false;
    }
    m_descriptor.assign(descriptor.begin(), descriptor.end());
    m_handlers = std::move(handlers);
    const std::string dir = m_gadget.functionDir();
    m_ep0 = ::open((dir + "/ep0").c_str(), O_RDWR | O_CLOEXEC);
    if (m_ep0 < 0) {
        *error = "cannot open " + dir + "/ep0: " + std::strerror(errno);
        return false;
    }
    if (!writeDescriptors(error)) {
        closeAll();
        return false;
    }
    // Non-blocking: a transfer submitted before the host configured the device fails at once
    // instead of waiting inside io_submit.
    m_ep1 = ::open((dir + "/ep1").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    m_done = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_quiet = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_ep1 < 0 || m_done < 0 || m_quiet < 0 || ::syscall(SYS_io_setup, 4, &m_aio) != 0) {
        *error = "cannot set up the interrupt endpoint: " + std::string(std::strerror(errno));
        closeAll();
        return false;
    }
    char pattern[160];
    std::snprintf(pattern, sizeof pattern, "%s/usb*/*/*/0003:%04X:%04X.*/hidraw/hidraw*",
                  m_hostDir.c_str(), unsigned(identity.vendorId), unsigned(identity.productId));
    m_nodePattern = pattern;
    m_present = false;
    m_presentBy = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    if (!m_gadget.bind(error)) {
        closeAll();
        return false;
    }
    return true;
}

HidTransport::Presence FfsDevice::presence() {
    if (m_ep0 < 0) {
        return Presence::Failed;
    }
    if (m_present) {
        return Presence::Present;
    }
    glob_t found{};
    std::string node;
    if (::glob(m_nodePattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        node = found.gl_pathv[0];
    }
    ::globfree(&found);
    if (!node.empty()) {
        // udev has handled the node once its database entry is there.
        std::ifstream devFile(node + "/dev");
        std::string dev;
        devFile >> dev;
        m_present = !dev.empty() && ::access(("/run/udev/data/c" + dev).c_str(), F_OK) == 0;
    }
    if (m_present) {
        return Presence::Present;
    }
    return std::chrono::steady_clock::now() < m_presentBy ? Presence::Waiting : Presence::Failed;
}

bool FfsDevice::writeDescriptors(std::string* error) {
    std::vector<uint8_t> descs;
    put32(descs, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    put32(descs, 0); // length, filled in below
    put32(descs, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
    put32(descs, 3);                             // descriptors at full speed
    put32(descs, 3);                             // and at high speed
    addInterface(descs, m_descriptor.size(), 1); // every 1 ms
    addInterface(descs, m_descriptor.size(), 4); // 2^(4-1) microframes: 1 ms
    const auto length = uint32_t(descs.size());
    std::memcpy(descs.data() + 4, &length, sizeof length); // little endian, as the host
    std::vector<uint8_t> strings;
    put32(strings, FUNCTIONFS_STRINGS_MAGIC);
    put32(strings, 16);
    put32(strings, 0); // no strings,
    put32(strings, 0); // no languages
    if (!writeAll(m_ep0, descs) || !writeAll(m_ep0, strings)) {
        *error = "FunctionFS refused the descriptors: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

void FfsDevice::destroy() {
    if (m_ep0 < 0) {
        return;
    }
    m_gadget.unbind(); // completes what is in flight with an error, as a cable pulled out
    closeAll();
}

void FfsDevice::closeAll() {
    if (m_aio != 0) {
        ::syscall(SYS_io_destroy, m_aio); // waits for (or cancels) the transfer in flight
        m_aio = 0;
    }
    for (int* fd : {&m_ep1, &m_ep0, &m_done, &m_quiet}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    m_enabled = false;
    m_inFlight = false;
    m_silent = false;
    m_holding = false;
    m_pending.clear();
}

std::vector<int> FfsDevice::fds() const {
    if (m_ep0 < 0) {
        return {};
    }
    // While a request is left unanswered ep0 stays readable; it is looked at again only once
    // the host has given up on that request.
    return m_silent || m_holding ? std::vector<int>{m_done, m_quiet}
                                 : std::vector<int>{m_ep0, m_done};
}

bool FfsDevice::handleEvent() {
    if (m_ep0 < 0) {
        return true;
    }
    uint64_t count = 0;
    if (::read(m_done, &count, sizeof count) == ssize_t(sizeof count) && count > 0) {
        io_event events[4];
        timespec none{};
        ::syscall(SYS_io_getevents, m_aio, 0, 4, events, &none);
        m_inFlight = false;
        submitInput();
    }
    if (m_holding) {
        if (::read(m_quiet, &count, sizeof count) != ssize_t(sizeof count)) {
            return true;
        }
        ++m_heldTimedOut;
        answerHeld();
    }
    if (m_silent) {
        if (::read(m_quiet, &count, sizeof count) != ssize_t(sizeof count)) {
            return true;
        }
        m_silent = false;
        // The host timed out. When it asked again since, this read only ends the old request
        // (EIDRM); otherwise it stalls a request nobody waits for any more.
        char ignored = 0;
        (void)!::read(m_ep0, &ignored, 0);
    }
    pollfd ready{m_ep0, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) {
        return true;
    }
    usb_functionfs_event events[4];
    const ssize_t got = ::read(m_ep0, events, sizeof events);
    if (got < 0) {
        // EIDRM: the host abandoned the request before it was answered; nothing to do.
        return errno == EIDRM || errno == EINTR || errno == EAGAIN;
    }
    for (std::size_t i = 0; i < std::size_t(got) / sizeof events[0]; ++i) {
        switch (events[i].type) {
        case FUNCTIONFS_ENABLE:
            m_enabled = true;
            submitInput();
            break;
        case FUNCTIONFS_DISABLE:
        case FUNCTIONFS_UNBIND:
            m_enabled = false;
            break;
        case FUNCTIONFS_SETUP:
            handleSetup(events[i].u.setup);
            break;
        default:
            break;
        }
    }
    return true;
}

bool FfsDevice::answerHeld() {
    if (!m_holding) {
        return false;
    }
    m_holding = false;
    armOnce(m_quiet, 0); // disarms
    uint64_t count = 0;
    (void)!::read(m_quiet, &count, sizeof count); // a expiry not yet read is void now
    answerIn(m_heldSetup, m_heldBytes);
    return true;
}

void FfsDevice::stall(const usb_ctrlrequest& setup) {
    // FunctionFS stalls a request when it is answered in the wrong direction.
    char none = 0;
    if (setup.bRequestType & USB_DIR_IN) {
        (void)!::read(m_ep0, &none, 0);
    } else {
        (void)!::write(m_ep0, &none, 0);
    }
}

void FfsDevice::answerIn(const usb_ctrlrequest& setup, const std::vector<uint8_t>& bytes) {
    const std::size_t size = std::min<std::size_t>(bytes.size(), setup.wLength);
    if (::write(m_ep0, bytes.data(), size) < 0 && errno != EIDRM) {
        std::fprintf(stderr, "vdev: answering a control request failed: %s\n",
                     std::strerror(errno));
    }
}

void FfsDevice::handleSetup(const usb_ctrlrequest& setup) {
    const unsigned value = setup.wValue;
    const auto reportId = uint8_t(value & 0xFF);
    const bool feature = (value >> 8) == kFeature;
    const uint8_t classIn = USB_DIR_IN | USB_TYPE_CLASS | USB_RECIP_INTERFACE;
    const uint8_t classOut = USB_DIR_OUT | USB_TYPE_CLASS | USB_RECIP_INTERFACE;
    if (setup.bRequestType == (USB_DIR_IN | USB_RECIP_INTERFACE) &&
        setup.bRequest == USB_REQ_GET_DESCRIPTOR) {
        if ((value >> 8) == kReportDescriptor) {
            answerIn(setup, m_descriptor);
        } else if ((value >> 8) == kHidDescriptor) {
            answerIn(setup, hidDescriptor(m_descriptor.size()));
        } else {
            stall(setup);
        }
        return;
    }
    if (setup.bRequestType == classIn && setup.bRequest == kGetReport && feature) {
        const GetAnswer answer = m_handlers.get(reportId);
        if (answer.silent) {
            m_silent = true;
            armOnce(m_quiet, kQuietNs);
        } else if (answer.held) {
            m_holding = true;
            m_heldSetup = setup;
            m_heldBytes = answer.bytes;
            armOnce(m_quiet, kHoldNs);
        } else if (answer.error != 0) {
            stall(setup);
        } else {
            answerIn(setup, answer.bytes);
        }
        return;
    }
    if (setup.bRequestType == classOut && setup.bRequest == kSetReport && feature &&
        setup.wLength > 0) {
        if (m_handlers.admit(reportId) != 0) {
            stall(setup);
            return;
        }
        std::vector<uint8_t> data(setup.wLength);
        const ssize_t got = ::read(m_ep0, data.data(), data.size());
        if (got < 0) {
            return; // the host went away in the middle of the data stage
        }
        data.resize(std::size_t(got));
        m_handlers.set(data);
        return;
    }
    if (setup.bRequestType == classOut && setup.bRequest == kSetIdle && setup.wLength == 0) {
        char none = 0;
        (void)!::read(m_ep0, &none, 0); // the status stage: accepted
        return;
    }
    stall(setup); // output reports, boot protocol and anything else: not supported
}

bool FfsDevice::sendInput(std::span<const uint8_t> report) {
    if (m_ep0 < 0 || report.size() > std::size_t(kInPacket)) {
        return false;
    }
    m_pending.assign(report.begin(), report.end());
    submitInput();
    return true;
}

void FfsDevice::submitInput() {
    if (!m_enabled || m_inFlight || m_pending.empty()) {
        return;
    }
    m_sending = std::move(m_pending);
    m_pending.clear();
    iocb request{};
    request.aio_fildes = uint32_t(m_ep1);
    request.aio_lio_opcode = IOCB_CMD_PWRITE;
    request.aio_buf = uint64_t(reinterpret_cast<uintptr_t>(m_sending.data()));
    request.aio_nbytes = m_sending.size();
    request.aio_flags = IOCB_FLAG_RESFD;
    request.aio_resfd = uint32_t(m_done);
    iocb* list[] = {&request};
    if (::syscall(SYS_io_submit, m_aio, 1, list) == 1) {
        m_inFlight = true;
    }
}

} // namespace vdev
