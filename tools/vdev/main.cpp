// qcc_vdev: the simulated tracker and indicator presented by the Linux kernel itself, on
// /dev/uhid or (--usb) as USB devices on dummy USB controllers driven by usbhid, answered by the
// simulator's firmware models, and a game controller from /dev/uinput. Commands arrive one per
// line on standard input; each gets one answer line on standard output starting with "ok" or
// "error". Needs root (or access to /dev/uhid and /dev/uinput); the tests run it inside the QEMU
// guest (scripts/guest-run.sh).
//
//   qcc_vdev [--tracker-length N] [--indicator-length N] [--restart-ms N]
//            [--no-tracker] [--no-indicator] [--gamepad] [--wire-log]
//            [--usb] [--indicator-release HEX]
//
// --usb needs configfs on /sys/kernel/config and the modules libcomposite, usb_f_fs and
// "dummy_hcd num=4": the tracker, indicator, bootloader and unrelated device each plug into
// their own controller, dummy_udc.0 to dummy_udc.3. --indicator-release sets the indicator's
// release number (its bcdDevice over USB), e.g. 0x0103.
//
// Commands:
//   plug|unplug tracker|indicator|boot|unrelated|gamepad
//   head YAW PITCH               move the tracker's simulated head (degrees)
//   press|release BUTTON         a gamepad button by its evdev name (BTN_SOUTH, BTN_TRIGGER, ...)
//   unplug-after tracker|indicator N   leave the bus right after answering N more get-feature
//                                requests (pulled out in the middle of an exchange)
//   unplug-after-sets tracker|indicator N   the same after N more set-feature requests
//   silence tracker|indicator N  leave the next N get-feature requests unanswered (-1: all;
//                                0: answer again), as firmware that hangs
//   hold tracker|indicator N     hold the answers to the next N get-feature requests (-1: all;
//                                0: answer at once again) until "answer-held", or over USB
//                                until 4.5 s have passed (usbhid gives up after 5 s)
//   answer-held tracker|indicator   send the held answer now; an error when none is held
//   fault NAME COUNT             as the simulator's faults: get-fails, set-fails, wrong-header,
//                                wrong-crc, zero-chunk, follow-up-fails, chunk-limit,
//                                hostile-length, centre-bad-status, centre-bad-echo
//                                (COUNT -1: always); "fault target tracker|indicator|both"
//   state                        one line with both models' state (and the count of requests
//                                left unanswered by "silence", whether an answer is held, and
//                                how many held answers went out by themselves)
//   wire tracker|indicator       every set-feature report the device received, in hexadecimal,
//                                oldest first (needs --wire-log)
//   bench COUNT BUTTON           presses BUTTON COUNT times, each when the set-centre report of
//                                the previous one has arrived; prints the press-to-report times.
//                                A program must centre the tracker on that press (bound, with its
//                                bindings on): when none of the first presses is answered, the
//                                bench ends with an error instead of waiting 2 s on every press.
//                                "event bench" lines tell its progress and name missed presses.
//                                The next press comes 80 ms after the program has read the
//                                reply to its set centre.
//   quit
#include "Descriptors.h"
#include "FfsDevice.h"
#include "FirmwareDevice.h"
#include "Gamepad.h"
#include "UhidDevice.h"

#include "sim/SimHid.h"

#include <libevdev/libevdev.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kLeaveDelay = 50ms;
// How long a bench press waits for its set-centre report, and how many presses in a row may go
// unanswered at the start before the bench gives up (nothing is listening to the button).
constexpr auto kBenchPressWait = 2s;
constexpr int kBenchFirstMisses = 3;
constexpr int kBenchProgressEvery = 100;
constexpr auto kBenchPause = 80ms; // after the exchange, before the next press

struct Options {
    int trackerLength = sim::SimConfig{}.reportLength;
    int indicatorLength = sim::SimConfig{}.reportLength;
    int restartMs = sim::SimConfig{}.restartAfterWriteMs;
    bool tracker = true;
    bool indicator = true;
    bool gamepad = false;
    bool wireLog = false;
    bool usb = false;
    int indicatorRelease = -1; // as configured when negative
};

vdev::UhidIdentity identityOf(const sim::DeviceIdentity& device) {
    return {device.product.toStdString(), 0x03, device.vendorId, device.productId, device.release};
}

sim::SimConfig configOf(const Options& options) {
    sim::SimConfig config;
    if (options.indicatorRelease >= 0) {
        config.indicator.release = uint16_t(options.indicatorRelease);
    }
    return config;
}

// The way the device `role` reaches the kernel; over USB each device has its own controller.
std::unique_ptr<vdev::HidTransport> transportFor(const Options& options, const char* role,
                                                 int controller) {
    if (!options.usb) {
        return std::make_unique<vdev::UhidDevice>();
    }
    return std::make_unique<vdev::FfsDevice>(std::string("qcc-") + role,
                                             "dummy_udc." + std::to_string(controller));
}

// A run of presses measured by the "bench" command.
struct Bench {
    int wanted = 0;
    unsigned button = 0;
    std::vector<double> latenciesMs;
    int missed = 0;
    bool pressed = false;
    bool awaitingReply = false; // the program has yet to read the reply to its set centre
    Clock::time_point pressedAt{};
    int centresBefore = 0;
    Clock::time_point nextAt{};
};

class VirtualDevices {
public:
    explicit VirtualDevices(const Options& options)
        : m_options(options), m_config(configOf(options)),
          m_tracker("tracker", identityOf(m_config.tracker),
                    vdev::trackerDescriptor(options.trackerLength), options.trackerLength, m_faults,
                    true, transportFor(options, "tracker", 0)),
          m_indicator("indicator", identityOf(m_config.indicator),
                      vdev::vendorDescriptor(options.indicatorLength), options.indicatorLength,
                      m_faults, true, transportFor(options, "indicator", 1)),
          m_boot("boot", identityOf(m_config.boot), vdev::vendorDescriptor(options.trackerLength),
                 options.trackerLength, m_faults, false, transportFor(options, "boot", 2)),
          m_unrelated("unrelated", identityOf(m_config.unrelated), vdev::vendorDescriptor(8), 8,
                      m_faults, false, transportFor(options, "unrelated", 3)) {
        if (options.wireLog) {
            m_tracker.keepWire();
            m_indicator.keepWire();
        }
    }

    int run();

private:
    // Devices plugged in whose host has yet to take them in (USB enumeration): the start's
    // "ready", the plug command's answer or the restarted tracker's event waits for them.
    enum class Await { Start, Answer, Back };
    struct Awaited {
        vdev::FirmwareDevice* device;
        Await kind;
    };
    std::string command(const std::string& line);
    std::string plug(const std::string& what, bool in);
    std::string fault(const std::string& name, const std::string& value);
    std::string state() const;
    std::string wire(const std::string& role) const;
    void afterRequests();
    void leave(vdev::FirmwareDevice& device, sim::Outcome outcome);
    void sendAxes(bool always);
    void stepBench();
    std::optional<Clock::time_point> nextWake() const;
    void awaitPresence(vdev::FirmwareDevice& device, Await kind);
    void checkPresence();
    bool blocked() const;
    void readCommands();
    void runCommands();

    Options m_options;
    sim::SimConfig m_config;
    sim::Faults m_faults;
    sim::TrackerModel m_trackerModel;
    sim::IndicatorModel m_indicatorModel;
    vdev::FirmwareDevice m_tracker;
    vdev::FirmwareDevice m_indicator;
    vdev::FirmwareDevice m_boot;
    vdev::FirmwareDevice m_unrelated; // a HID device of no interest to the program
    vdev::Gamepad m_gamepad;
    std::optional<Clock::time_point> m_comeback; // a restarting tracker plugs in again then
    uint16_t m_sentX = 0, m_sentY = 0;
    bool m_sentAny = false;
    std::optional<Bench> m_bench;
    struct Leaving {
        vdev::FirmwareDevice* device;
        sim::Outcome outcome;
        Clock::time_point at;
    };
    std::vector<Leaving> m_leaving; // devices that answered their last request and go
    std::vector<Awaited> m_awaiting;
    std::string m_commands; // command lines not yet run
    bool m_inputOpen = true;
    bool m_quit = false;
};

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
    vdev::FirmwareDevice* device = what == "tracker"     ? &m_tracker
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
            m_comeback.reset();
        }
        return "ok";
    }
    std::unique_ptr<sim::Firmware> firmware;
    if (device == &m_tracker) {
        m_comeback.reset();
        m_trackerModel.powerUp();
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
    const vdev::FirmwareDevice* device = role == "tracker"     ? &m_tracker
                                         : role == "indicator" ? &m_indicator
                                                               : nullptr;
    if (!device || !m_options.wireLog) {
        return "error wire needs tracker|indicator and --wire-log";
    }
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
    if (!m_tracker.plugged() || (!always && m_sentAny && x == m_sentX && y == m_sentY)) {
        return;
    }
    const uint8_t report[vdev::kJoystickReportSize] = {vdev::kJoystickReportId, uint8_t(x & 0xFF),
                                                       uint8_t(x >> 8), uint8_t(y & 0xFF),
                                                       uint8_t(y >> 8)};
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
    for (vdev::FirmwareDevice* device : {&m_tracker, &m_indicator}) {
        if (device->pullIfDue()) {
            std::printf("event %s pulled out\n", device->role().c_str());
        }
        const sim::Outcome outcome = device->takeOutcome();
        if (outcome != sim::Outcome::None) {
            m_leaving.push_back({device, outcome, Clock::now() + kLeaveDelay});
        }
    }
    const auto now = Clock::now();
    for (auto it = m_leaving.begin(); it != m_leaving.end();) {
        if (now < it->at) {
            ++it;
            continue;
        }
        leave(*it->device, it->outcome);
        it = m_leaving.erase(it);
    }
    sendAxes(false);
}

void VirtualDevices::leave(vdev::FirmwareDevice& device, sim::Outcome outcome) {
    device.unplug();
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

void VirtualDevices::stepBench() {
    Bench& bench = *m_bench;
    const auto now = Clock::now();
    if (bench.pressed) {
        const bool arrived = m_trackerModel.centreCount > bench.centresBefore;
        if (!arrived && now - bench.pressedAt < kBenchPressWait) {
            return;
        }
        if (arrived) {
            const auto took = m_tracker.lastCentreAt() - bench.pressedAt;
            bench.latenciesMs.push_back(std::chrono::duration<double, std::milli>(took).count());
        } else {
            ++bench.missed;
        }
        m_gamepad.setButton(bench.button, false);
        bench.pressed = false;
        bench.awaitingReply = arrived;
        const int done = int(bench.latenciesMs.size()) + bench.missed;
        if (!arrived) {
            std::printf("event bench press %d missed\n", done);
        }
        if (bench.latenciesMs.empty() && bench.missed >= kBenchFirstMisses) {
            std::printf("error bench: no set-centre report arrived for the first %d presses; "
                        "run a program with the button bound to set centre and its bindings on\n",
                        bench.missed);
            m_bench.reset();
            return;
        }
        if (done % kBenchProgressEvery == 0) {
            std::printf("event bench %d of %d presses\n", done, bench.wanted);
        }
        bench.nextAt = now + kBenchPressWait; // the longest wait for the reply's reading
        return;
    }
    if (bench.awaitingReply) {
        // The next press comes once the program has ended the exchange and had time to see the
        // release: a controller is read as its state, so a release and a press that both come
        // while the program is busy would look like no change at all.
        if (!m_tracker.centreReplyRead() && now < bench.nextAt) {
            return;
        }
        bench.awaitingReply = false;
        bench.nextAt = now + kBenchPause;
        return;
    }
    if (int(bench.latenciesMs.size()) + bench.missed >= bench.wanted) {
        std::vector<double>& v = bench.latenciesMs;
        std::sort(v.begin(), v.end());
        const auto at = [&v](double q) {
            return v.empty() ? 0.0 : v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
        };
        std::printf("ok bench presses=%d arrived=%zu missed=%d median_ms=%.2f p99_ms=%.2f "
                    "min_ms=%.2f max_ms=%.2f\n",
                    bench.wanted, v.size(), bench.missed, at(0.5), at(0.99), at(0.0),
                    v.empty() ? 0.0 : v.back());
        m_bench.reset();
        return;
    }
    if (now < bench.nextAt) {
        return;
    }
    bench.centresBefore = m_trackerModel.centreCount;
    bench.pressedAt = Clock::now();
    if (!m_gamepad.setButton(bench.button, true)) {
        std::printf("error bench: the gamepad cannot press that button\n");
        m_bench.reset();
        return;
    }
    bench.pressed = true;
}

std::string VirtualDevices::command(const std::string& line) {
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    if (verb.empty()) {
        return {};
    }
    if (verb == "plug" || verb == "unplug") {
        std::string answer = plug(a, verb == "plug");
        vdev::FirmwareDevice* device = a == "tracker"     ? &m_tracker
                                       : a == "indicator" ? &m_indicator
                                       : a == "boot"      ? &m_boot
                                       : a == "unrelated" ? &m_unrelated
                                                          : nullptr;
        if (verb == "plug" && answer == "ok" && device) {
            awaitPresence(*device, Await::Answer);
            return {}; // answered once the host has the device
        }
        return answer;
    }
    if (verb == "head") {
        char* endA = nullptr;
        char* endB = nullptr;
        const double yaw = std::strtod(a.c_str(), &endA);
        const double pitch = std::strtod(b.c_str(), &endB);
        if (a.empty() || b.empty() || *endA != '\0' || *endB != '\0') {
            return "error head needs YAW PITCH";
        }
        m_trackerModel.setHead(yaw, pitch);
        sendAxes(false);
        return "ok";
    }
    if (verb == "press" || verb == "release") {
        const int code = libevdev_event_code_from_name(EV_KEY, a.c_str());
        if (code < 0 || !m_gamepad.setButton(unsigned(code), verb == "press")) {
            return "error no such button on the gamepad: " + a;
        }
        return "ok";
    }
    if (verb == "unplug-after" || verb == "unplug-after-sets") {
        vdev::FirmwareDevice* device = a == "tracker"     ? &m_tracker
                                       : a == "indicator" ? &m_indicator
                                                          : nullptr;
        const int count = std::atoi(b.c_str());
        if (!device || count <= 0) {
            return "error unplug-after needs tracker|indicator COUNT";
        }
        if (verb == "unplug-after") {
            device->unplugAfterGets(count);
        } else {
            device->unplugAfterSets(count);
        }
        return "ok";
    }
    if (verb == "silence" || verb == "hold") {
        vdev::FirmwareDevice* device = a == "tracker"     ? &m_tracker
                                       : a == "indicator" ? &m_indicator
                                                          : nullptr;
        char* end = nullptr;
        const long count = std::strtol(b.c_str(), &end, 10);
        if (!device || b.empty() || *end != '\0' || count < -1 || count > 1000000) {
            return "error " + verb + " needs tracker|indicator COUNT";
        }
        if (verb == "silence") {
            device->silenceGets(int(count));
        } else {
            device->holdGets(int(count));
        }
        return "ok";
    }
    if (verb == "answer-held") {
        vdev::FirmwareDevice* device = a == "tracker"     ? &m_tracker
                                       : a == "indicator" ? &m_indicator
                                                          : nullptr;
        if (!device) {
            return "error answer-held needs tracker|indicator";
        }
        return device->answerHeld() ? "ok" : "error no answer is held";
    }
    if (verb == "fault") {
        return fault(a, b);
    }
    if (verb == "state") {
        return state();
    }
    if (verb == "wire") {
        return wire(a);
    }
    if (verb == "bench") {
        const int count = std::atoi(a.c_str());
        const int code = libevdev_event_code_from_name(EV_KEY, b.c_str());
        if (count <= 0 || code < 0 || !m_gamepad.plugged() || !m_tracker.plugged() || m_bench) {
            return "error bench needs COUNT BUTTON, the gamepad and the tracker";
        }
        m_bench = Bench{};
        m_bench->wanted = count;
        m_bench->button = unsigned(code);
        m_bench->nextAt = Clock::now();
        return {}; // answered when it ends
    }
    if (verb == "quit") {
        m_quit = true;
        return "ok";
    }
    return "error unknown command " + verb;
}

std::optional<Clock::time_point> VirtualDevices::nextWake() const {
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

void VirtualDevices::awaitPresence(vdev::FirmwareDevice& device, Await kind) {
    m_awaiting.push_back({&device, kind});
}

// Answers what waited for devices the host has now taken in (or failed to).
void VirtualDevices::checkPresence() {
    const auto starts = [this] {
        return std::any_of(m_awaiting.begin(), m_awaiting.end(),
                           [](const Awaited& a) { return a.kind == Await::Start; });
    };
    const bool starting = starts();
    for (auto it = m_awaiting.begin(); it != m_awaiting.end();) {
        using Presence = vdev::HidTransport::Presence;
        const Presence presence = it->device->transport().presence();
        if (presence == Presence::Waiting) {
            ++it;
            continue;
        }
        const std::string role = it->device->role();
        const bool there = presence == Presence::Present;
        if (!there) {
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

// Commands wait while the start or a plug command has yet to be answered, so that answers
// keep the order of the commands.
bool VirtualDevices::blocked() const {
    return std::any_of(m_awaiting.begin(), m_awaiting.end(),
                       [](const Awaited& a) { return a.kind != Await::Back; });
}

void VirtualDevices::readCommands() {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        m_inputOpen = false; // end of commands: keep serving the devices until killed
        return;
    }
    m_commands.append(buffer, std::size_t(got));
    if (m_commands.size() > 65536) {
        std::printf("error too many commands waiting\n");
        m_commands.clear();
    }
}

void VirtualDevices::runCommands() {
    std::size_t newline = 0;
    while (!blocked() && !m_quit && (newline = m_commands.find('\n')) != std::string::npos) {
        if (newline > 4096) {
            std::printf("error command line too long\n");
        } else {
            const std::string reply = command(m_commands.substr(0, newline));
            if (!reply.empty()) {
                std::printf("%s\n", reply.c_str());
            }
        }
        m_commands.erase(0, newline + 1);
    }
}

int VirtualDevices::run() {
    std::string answer;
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
    for (vdev::FirmwareDevice* device : {&m_tracker, &m_indicator}) {
        if (device->plugged()) {
            awaitPresence(*device, Await::Start);
        }
    }
    if (m_awaiting.empty()) {
        std::printf("ready\n");
    }
    checkPresence();
    std::fflush(stdout);
    while (!m_quit) {
        std::vector<pollfd> fds;
        std::vector<vdev::FirmwareDevice*> owners;
        if (m_inputOpen) {
            fds.push_back({STDIN_FILENO, POLLIN, 0});
            owners.push_back(nullptr);
        }
        for (vdev::FirmwareDevice* device : {&m_tracker, &m_indicator, &m_boot, &m_unrelated}) {
            for (const int fd : device->transport().fds()) {
                fds.push_back({fd, POLLIN, 0});
                owners.push_back(device);
            }
        }
        int timeoutMs = -1;
        if (const auto wake = nextWake()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now());
            timeoutMs = int(std::max<long>(0, left.count()));
        }
        if (fds.empty() && timeoutMs < 0) {
            break; // input closed and nothing left to wait for
        }
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0 && errno != EINTR) {
            std::perror("vdev: poll");
            return 1;
        }
        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            if (owners[i]) {
                if (owners[i]->plugged() && !owners[i]->transport().handleEvent()) {
                    std::fprintf(stderr, "vdev: %s: the kernel's side failed\n",
                                 owners[i]->role().c_str());
                }
                continue;
            }
            readCommands();
        }
        afterRequests();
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

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number = [&](int low, int high, int& out) {
            if (i + 1 >= argc) {
                return false;
            }
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            out = int(value);
            return *end == '\0' && value >= low && value <= high;
        };
        bool ok = true;
        if (arg == "--tracker-length") {
            ok = number(2, 4096, options.trackerLength);
        } else if (arg == "--indicator-length") {
            ok = number(2, 4096, options.indicatorLength);
        } else if (arg == "--restart-ms") {
            ok = number(0, 600000, options.restartMs);
        } else if (arg == "--no-tracker") {
            options.tracker = false;
        } else if (arg == "--no-indicator") {
            options.indicator = false;
        } else if (arg == "--gamepad") {
            options.gamepad = true;
        } else if (arg == "--wire-log") {
            options.wireLog = true;
        } else if (arg == "--usb") {
            options.usb = true;
        } else if (arg == "--indicator-release" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 16);
            ok = *end == '\0' && value >= 0 && value <= 0xFFFF;
            options.indicatorRelease = int(value);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "qcc_vdev: bad argument %s (see the header of main.cpp)\n",
                         arg.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        return 2;
    }
    VirtualDevices devices(options);
    return devices.run();
}
