/*
 * Runs the simulated devices in one thread around poll(). The loop waits on standard input and on
 * every plugged device's transport descriptors, hands each ready descriptor to its transport, then
 * does the timed work: delayed departures, the restarted tracker's return, waits for the host to
 * take devices in, queued commands and the bench. Each FirmwareDevice gets a sim firmware built at
 * plug time over the member tracker or indicator model and the shared fault settings. nextWake()
 * folds every pending deadline into poll's timeout, so new timed state must be added there or the
 * loop can sleep through it.
 */
#include "VirtualDevices.h"

#include "Descriptors.h"
#include "FfsDevice.h"
#include "UhidDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace vdev {

namespace {

using namespace std::chrono_literals;

// The gap between a device answering the request that ends its run and its leaving the bus; see
// afterRequests().
constexpr auto kLeaveDelay = 50ms;

UhidIdentity identityOf(const sim::DeviceIdentity& device) {
    // Every device identifies as bus 0x03 (USB), also when uhid carries it.
    return {device.product.toStdString(), 0x03, device.vendorId, device.productId, device.release};
}

sim::SimConfig configOf(const Options& options) {
    sim::SimConfig config;
    // A negative option keeps the configured indicator release.
    if (options.indicatorRelease >= 0) {
        config.indicator.release = uint16_t(options.indicatorRelease);
    }
    return config;
}

// The way the device `role` reaches the kernel; over USB each device has its own controller.
std::unique_ptr<HidTransport> transportFor(const Options& options, const char* role,
                                           int controller) {
    // Over USB, controllers 0 to 3 go to the four firmware devices, so dummy_hcd needs at least
    // four; the gadget is named qcc- plus the role.
    if (!options.usb) {
        return std::make_unique<UhidDevice>();
    }
    return std::make_unique<FfsDevice>(std::string("qcc-") + role,
                                       "dummy_udc." + std::to_string(controller));
}

} // namespace

// m_faults and m_config are declared before the devices, so the faults reference each device
// receives and the identities read from m_config are already built. The boot device's descriptor
// takes the tracker's report length; the unrelated device always uses 8 bytes.
VirtualDevices::VirtualDevices(const Options& options)
    : m_options(options), m_config(configOf(options)),
      m_tracker("tracker", identityOf(m_config.tracker), trackerDescriptor(options.trackerLength),
                options.trackerLength, m_faults, true, transportFor(options, "tracker", 0)),
      m_indicator("indicator", identityOf(m_config.indicator),
                  vendorDescriptor(options.indicatorLength), options.indicatorLength, m_faults,
                  true, transportFor(options, "indicator", 1)),
      m_boot("boot", identityOf(m_config.boot), vendorDescriptor(options.trackerLength),
             options.trackerLength, m_faults, false, transportFor(options, "boot", 2)),
      m_unrelated("unrelated", identityOf(m_config.unrelated), vendorDescriptor(8), 8, m_faults,
                  false, transportFor(options, "unrelated", 3)) {
    if (options.wireLog) {
        m_tracker.keepWire();
        m_indicator.keepWire();
    }
}

// Answers in text: "ok", "ok <devnode>" for a plugged gamepad, or "error" with a reason.
std::string VirtualDevices::plug(const std::string& what, bool in) {
    std::string error;
    if (what == "gamepad") {
        if (!in) {
            m_gamepad.unplug();
            return "ok";
        }
        if (!m_gamepad.plug(m_config.gamepad.product.toStdString(), m_config.gamepad.vendorId,
                            m_config.gamepad.productId, &error)) {
            return "error " + error;
        }
        return "ok " + m_gamepad.devnode();
    }
    FirmwareDevice* device = what == "tracker"     ? &m_tracker
                             : what == "indicator" ? &m_indicator
                             : what == "boot"      ? &m_boot
                             : what == "unrelated" ? &m_unrelated
                                                   : nullptr;
    if (!device) {
        return "error unknown device " + what;
    }
    // Plugging or unplugging by hand overrides a departure the firmware asked for.
    std::erase_if(m_leaving, [device](const Leaving& leaving) { return leaving.device == device; });
    if (!in) {
        device->unplug();
        if (device == &m_tracker) {
            // Unplugging the tracker by hand also drops a scheduled comeback, which would
            // otherwise plug it back in.
            m_comeback.reset();
        }
        return "ok";
    }
    std::unique_ptr<sim::Firmware> firmware;
    if (device == &m_tracker) {
        m_comeback.reset();
        m_trackerModel.powerUp();
        // The models are members that outlive each firmware built here, so state() keeps reading
        // the same model across plugs.
        firmware = std::make_unique<sim::TrackerFirmware>(m_trackerModel, m_faults);
    } else if (device == &m_indicator) {
        firmware = std::make_unique<sim::IndicatorFirmware>(m_indicatorModel);
    } else {
        firmware = std::make_unique<sim::SilentFirmware>();
    }
    if (!device->plug(std::move(firmware), &error)) {
        return "error " + error;
    }
    if (device == &m_tracker) {
        // A freshly plugged tracker sends its current axes at once, even when they match the last
        // report sent.
        sendAxes(true);
    }
    return "ok";
}

std::string VirtualDevices::fault(const std::string& name, const std::string& value) {
    if (name == "target") {
        if (value == "tracker") {
            m_faults.target = sim::FaultTarget::Tracker;
        } else if (value == "indicator") {
            m_faults.target = sim::FaultTarget::Indicator;
        } else if (value == "both") {
            m_faults.target = sim::FaultTarget::Both;
        } else {
            return "error unknown target " + value;
        }
        return "ok";
    }
    // Each fault name maps to one counter in m_faults; target is handled apart because it takes a
    // word, not a number.
    const std::map<std::string, int*> counters = {
        {"get-fails", &m_faults.getFails},
        {"set-fails", &m_faults.setFails},
        {"wrong-header", &m_faults.wrongHeader},
        {"wrong-crc", &m_faults.wrongCrc},
        {"zero-chunk", &m_faults.zeroChunk},
        {"follow-up-fails", &m_faults.followUpFails},
        {"chunk-limit", &m_faults.chunkLimit},
        {"hostile-length", &m_faults.hostileLength},
        {"centre-bad-status", &m_faults.centerBadStatus},
        {"centre-bad-echo", &m_faults.centerBadEcho},
    };
    const auto counter = counters.find(name);
    char* end = nullptr;
    const long count = std::strtol(value.c_str(), &end, 10);
    // Accepts a whole decimal number from -1 to 1000000: strtol must consume every character, so
    // "3x" or an empty value is refused, while "get-fails 2" sets getFails to 2.
    if (counter == counters.end() || value.empty() || *end != '\0' || count < -1 ||
        count > 1000000) {
        return "error bad fault " + name + " " + value;
    }
    *counter->second = int(count);
    return "ok";
}

std::string VirtualDevices::state() const {
    const sim::TrackerModel& t = m_trackerModel;
    const sim::IndicatorModel& i = m_indicatorModel;
    // snprintf cuts the line at the buffer's size rather than overrun it.
    char line[640];
    std::snprintf(line, sizeof line,
                  "ok tracker=%d on=%d centres=%d resets=%d restarts=%d reads=%d writes=%d "
                  "rejected=%d histograms=%d cleared=%d boot=%d x=%u y=%u indicator=%d mask=%02x "
                  "ir=%d:%u blue=%d:%u red=%d:%u leds=%d bootdevice=%d gamepad=%s unanswered=%ld "
                  "held=%d heldtimeouts=%ld",
                  int(m_tracker.plugged()), int(t.on), t.centreCount, t.resetCentreCount,
                  t.restarts, t.longReads, t.acceptedWrites, t.rejectedWrites, t.histogramRequests,
                  t.clearedParams, t.bootEntries, unsigned(t.axisX), unsigned(t.axisY),
                  int(m_indicator.plugged()), unsigned(i.mask), int(i.irOn), unsigned(i.irLevel),
                  int(i.blueOn), unsigned(i.blueLevel), int(i.redOn), unsigned(i.redLevel),
                  i.ledCommands, int(m_boot.plugged()),
                  m_gamepad.plugged() ? m_gamepad.devnode().c_str() : "-",
                  m_tracker.unanswered() + m_indicator.unanswered(),
                  int(m_tracker.holding() || m_indicator.holding()),
                  m_tracker.heldAnswersTimedOut() + m_indicator.heldAnswersTimedOut());
    return line;
}

std::string VirtualDevices::wire(const std::string& role) const {
    const FirmwareDevice* device = role == "tracker"     ? &m_tracker
                                   : role == "indicator" ? &m_indicator
                                                         : nullptr;
    if (!device || !m_options.wireLog) {
        return "error wire needs tracker|indicator and --wire-log";
    }
    // Each report becomes two lowercase hex digits per byte, reports separated by spaces: reports
    // {0x01,0xAB} and {0x02} give "ok 01ab 02".
    static const char kHex[] = "0123456789abcdef";
    std::string line = "ok";
    for (const std::vector<uint8_t>& report : device->wire()) {
        line += ' ';
        for (const uint8_t byte : report) {
            line += kHex[byte >> 4];
            line += kHex[byte & 0x0F];
        }
    }
    return line;
}

void VirtualDevices::sendAxes(bool always) {
    const uint16_t x = m_trackerModel.axisX;
    const uint16_t y = m_trackerModel.axisY;
    // Sends nothing while the tracker is unplugged, and unless always is set, nothing when the
    // values match those last sent; m_sentAny makes the first report go out even for 0,0.
    if (!m_tracker.plugged() || (!always && m_sentAny && x == m_sentX && y == m_sentY)) {
        return;
    }
    // Report ID, then X and Y low byte first: x = 0x1234 gives the bytes 34 12.
    const uint8_t report[kJoystickReportSize] = {
        kJoystickReportId, uint8_t(x & 0xFF), uint8_t(x >> 8), uint8_t(y & 0xFF), uint8_t(y >> 8)};
    // The last-sent values change only after a successful send, so a failed report is tried again
    // on the next call.
    if (m_tracker.transport().sendInput(report)) {
        m_sentX = x;
        m_sentY = y;
        m_sentAny = true;
    }
}

// What the requests just answered asked for: a restart, a bootloader entry, new axis values.
void VirtualDevices::afterRequests() {
    // A device answers the request first and leaves the bus a moment later, as firmware does
    // after the control transfer's status stage. Leaving at once would fail the request the
    // device has already answered: uhid reports EIO to a waiter that sees the device gone.
    for (FirmwareDevice* device : {&m_tracker, &m_indicator}) {
        if (device->pullIfDue()) {
            std::printf("event %s pulled out\n", device->role().c_str());
        }
        const sim::Outcome outcome = device->takeOutcome();
        if (outcome != sim::Outcome::None) {
            // Scheduled kLeaveDelay ahead: an outcome taken at time t leaves on the first pass at
            // or after t + 50 ms.
            m_leaving.push_back({device, outcome, Clock::now() + kLeaveDelay});
        }
    }
    const auto now = Clock::now();
    // Due departures are carried out and removed; later ones stay, and nextWake() wakes the loop
    // for them.
    for (auto it = m_leaving.begin(); it != m_leaving.end();) {
        if (now < it->at) {
            ++it;
            continue;
        }
        leave(*it->device, it->outcome);
        it = m_leaving.erase(it);
    }
    // Runs after every pass, so the host gets a report whenever a request moved the axes.
    sendAxes(false);
}

void VirtualDevices::leave(FirmwareDevice& device, sim::Outcome outcome) {
    device.unplug();
    // Only a tracker restart schedules a comeback, and only when restartMs is above 0; every other
    // outcome, the indicator's restart included, plugs the boot device in unless it is already
    // there.
    if (outcome == sim::Outcome::Restart && &device == &m_tracker) {
        ++m_trackerModel.restarts;
        if (m_options.restartMs > 0) {
            m_comeback = Clock::now() + std::chrono::milliseconds(m_options.restartMs);
        }
        std::printf("event %s restarting\n", device.role().c_str());
        return;
    }
    std::string error;
    if (!m_boot.plugged() && !m_boot.plug(std::make_unique<sim::SilentFirmware>(), &error)) {
        std::printf("event boot device failed: %s\n", error.c_str());
    }
    std::printf("event %s bootloader\n", device.role().c_str());
}

std::optional<Clock::time_point> VirtualDevices::nextWake() const {
    // The earliest of the comeback, every pending departure, a presence check 50 ms on and the
    // bench's next step; empty means poll may wait with no timeout.
    std::optional<Clock::time_point> wake = m_comeback;
    for (const Leaving& leaving : m_leaving) {
        wake = wake ? std::min(*wake, leaving.at) : leaving.at;
    }
    if (!m_awaiting.empty()) {
        // Nothing tells when udev has handled a new device: looked at every 50 ms while a USB
        // device is being enumerated (a minute at most).
        const auto soon = Clock::now() + 50ms;
        wake = wake ? std::min(*wake, soon) : soon;
    }
    if (m_bench) {
        // While a press waits for its report, look again soon; between presses, at the next.
        const auto benchAt =
            m_bench->pressed || m_bench->awaitingReply ? Clock::now() + 1ms : m_bench->nextAt;
        wake = wake ? std::min(*wake, benchAt) : benchAt;
    }
    return wake;
}

void VirtualDevices::awaitPresence(FirmwareDevice& device, Await kind) {
    m_awaiting.push_back({&device, kind});
}

// Answers what waited for devices the host has now taken in (or failed to).
void VirtualDevices::checkPresence() {
    // Start waits are counted before and after the pass, so "ready" is printed once, when the last
    // Start wait has ended without failure.
    const auto starts = [this] {
        return std::any_of(m_awaiting.begin(), m_awaiting.end(),
                           [](const Awaited& a) { return a.kind == Await::Start; });
    };
    const bool starting = starts();
    for (auto it = m_awaiting.begin(); it != m_awaiting.end();) {
        using Presence = HidTransport::Presence;
        const Presence presence = it->device->transport().presence();
        // A device still being enumerated keeps its entry for the next pass.
        if (presence == Presence::Waiting) {
            ++it;
            continue;
        }
        const std::string role = it->device->role();
        const bool there = presence == Presence::Present;
        if (!there) {
            // A device the host did not take in is unplugged; a failed Start also ends the run,
            // while Answer and Back only report.
            it->device->unplug();
        }
        if (it->kind == Await::Back) {
            std::printf("event %s back %s\n", role.c_str(),
                        there ? "ok" : "error: the host did not take it in");
        } else if (!there) {
            std::printf("error the host did not take the %s in\n", role.c_str());
            m_quit = m_quit || it->kind == Await::Start;
        } else if (it->kind == Await::Answer) {
            std::printf("ok\n");
        }
        it = m_awaiting.erase(it);
    }
    if (starting && !starts() && !m_quit) {
        std::printf("ready\n");
    }
}

int VirtualDevices::run() {
    std::string answer;
    // Each startup device must answer exactly "ok"; the gamepad answers "ok" plus its node, so
    // only that prefix is checked. The first failure ends the run with status 1.
    if (m_options.tracker && (answer = plug("tracker", true)) != "ok") {
        std::printf("%s\n", answer.c_str());
        return 1;
    }
    if (m_options.indicator && (answer = plug("indicator", true)) != "ok") {
        std::printf("%s\n", answer.c_str());
        return 1;
    }
    if (m_options.gamepad && (answer = plug("gamepad", true)).rfind("ok", 0) != 0) {
        std::printf("%s\n", answer.c_str());
        return 1;
    }
    // Only the tracker and indicator hold back "ready"; the boot and unrelated devices are not
    // plugged at start.
    for (FirmwareDevice* device : {&m_tracker, &m_indicator}) {
        if (device->plugged()) {
            awaitPresence(*device, Await::Start);
        }
    }
    // With uhid a plugged device is present at once, so checkPresence() below prints "ready" on
    // the first pass; this line covers the case with nothing to wait for.
    if (m_awaiting.empty()) {
        std::printf("ready\n");
    }
    checkPresence();
    std::fflush(stdout);
    while (!m_quit) {
        std::vector<pollfd> fds;
        std::vector<FirmwareDevice*> owners;
        // Standard input stays in the set until it closes; owners holds nullptr for it and runs
        // parallel to fds, so index i names the device behind fds[i].
        if (m_inputOpen) {
            fds.push_back({STDIN_FILENO, POLLIN, 0});
            owners.push_back(nullptr);
        }
        for (FirmwareDevice* device : {&m_tracker, &m_indicator, &m_boot, &m_unrelated}) {
            for (const int fd : device->transport().fds()) {
                fds.push_back({fd, POLLIN, 0});
                owners.push_back(device);
            }
        }
        int timeoutMs = -1;
        if (const auto wake = nextWake()) {
            // Rounded up so that a deadline 0.3 ms away waits 1 ms instead of 0, which would
            // return before the deadline and spin; a deadline already past gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now());
            timeoutMs = int(std::max<long>(0, left.count()));
        }
        if (fds.empty() && timeoutMs < 0) {
            break; // input closed and nothing left to wait for
        }
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        // On EINTR ready is -1, so the loop over descriptors is skipped but the timed work below
        // still runs.
        if (ready < 0 && errno != EINTR) {
            std::perror("vdev: poll");
            return 1;
        }
        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            if (owners[i]) {
                // Events are handled only while the device is plugged; a transport failure is
                // logged and the loop goes on.
                if (owners[i]->plugged() && !owners[i]->transport().handleEvent()) {
                    std::fprintf(stderr, "vdev: %s: the kernel's side failed\n",
                                 owners[i]->role().c_str());
                }
                continue;
            }
            readCommands();
        }
        afterRequests();
        // Once plugged, the returning tracker's event waits for the host to take it in through a
        // Back wait; a failed plug is reported at once.
        if (m_comeback && Clock::now() >= *m_comeback) {
            m_comeback.reset();
            const std::string plugged = plug("tracker", true);
            if (plugged == "ok") {
                awaitPresence(m_tracker, Await::Back);
            } else {
                std::printf("event tracker back %s\n", plugged.c_str());
            }
        }
        checkPresence();
        runCommands();
        if (m_bench) {
            stepBench();
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace vdev
