// The command lines on standard input: one answer line each, in the order of the commands.
#include "VirtualDevices.h"

#include <libevdev/libevdev.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

namespace vdev {

// Reads at most three whitespace-separated words (the verb and two arguments) and ignores any
// further words. An empty return means no answer line yet: either the line was blank, or the
// answer is printed later, as with an awaited plug or a bench.
std::string VirtualDevices::command(const std::string& line) {
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    if (verb.empty()) {
        return {};
    }
    if (verb == "plug" || verb == "unplug") {
        std::string answer = plug(a, verb == "plug");
        // Only the four firmware devices can be awaited, so "plug gamepad" gets a null device here
        // and its answer from plug() is returned at once.
        FirmwareDevice* device = a == "tracker"     ? &m_tracker
                                 : a == "indicator" ? &m_indicator
                                 : a == "boot"      ? &m_boot
                                 : a == "unrelated" ? &m_unrelated
                                                    : nullptr;
        if (verb == "plug" && answer == "ok" && device) {
            // Awaiting with Await::Answer makes blocked() true, so runCommands holds the following
            // lines until this plug has been answered.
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
        // The empty checks are needed because strtod on an empty string leaves the end pointer on
        // its terminating '\0', so the end test alone would accept it. "head 10 x" fails because
        // endB stops on 'x'.
        if (a.empty() || b.empty() || *endA != '\0' || *endB != '\0') {
            return "error head needs YAW PITCH";
        }
        m_trackerModel.setHead(yaw, pitch);
        sendAxes(false);
        return "ok";
    }
    if (verb == "press" || verb == "release") {
        // A name libevdev does not know gives a negative code; a known button the gamepad refuses
        // is reported with the same error.
        const int code = libevdev_event_code_from_name(EV_KEY, a.c_str());
        if (code < 0 || !m_gamepad.setButton(unsigned(code), verb == "press")) {
            return "error no such button on the gamepad: " + a;
        }
        return "ok";
    }
    if (verb == "unplug-after" || verb == "unplug-after-sets") {
        FirmwareDevice* device = a == "tracker"     ? &m_tracker
                                 : a == "indicator" ? &m_indicator
                                                    : nullptr;
        // atoi returns 0 for a missing or non-numeric count, so both are rejected by the count <=
        // 0 test.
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
        FirmwareDevice* device = a == "tracker"     ? &m_tracker
                                 : a == "indicator" ? &m_indicator
                                                    : nullptr;
        char* end = nullptr;
        const long count = std::strtol(b.c_str(), &end, 10);
        // The whole argument must be a number. -1 is accepted, and the upper bound keeps the later
        // int cast in range.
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
        FirmwareDevice* device = a == "tracker"     ? &m_tracker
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
        // A second bench is refused while one is still running (m_bench holds a value).
        if (count <= 0 || code < 0 || !m_gamepad.plugged() || !m_tracker.plugged() || m_bench) {
            return "error bench needs COUNT BUTTON, the gamepad and the tracker";
        }
        m_bench = Bench{};
        m_bench->wanted = count;
        m_bench->button = unsigned(code);
        // Setting nextAt to now lets stepBench make the first press on its next step; the "ok
        // bench" or "error bench" line it prints later is this command's answer.
        m_bench->nextAt = Clock::now();
        return {}; // answered when it ends
    }
    if (verb == "quit") {
        m_quit = true;
        return "ok";
    }
    return "error unknown command " + verb;
}

// Commands wait while the start or a plug command has yet to be answered, so that answers
// keep the order of the commands.
bool VirtualDevices::blocked() const {
    // Entries of kind Back never block; any other kind holds back the commands that follow.
    return std::any_of(m_awaiting.begin(), m_awaiting.end(),
                       [](const Awaited& a) { return a.kind != Await::Back; });
}

// Makes one read of at most 4096 bytes per call. A partial line stays in m_commands until its
// newline arrives in a later read.
void VirtualDevices::readCommands() {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero means end of input. A read error is treated the same way.
    if (got <= 0) {
        m_inputOpen = false; // end of commands: keep serving the devices until killed
        return;
    }
    m_commands.append(buffer, std::size_t(got));
    // Caps unconsumed input at 65536 bytes. Past that, everything waiting is dropped, including
    // any partial line.
    if (m_commands.size() > 65536) {
        std::printf("error too many commands waiting\n");
        m_commands.clear();
    }
}

void VirtualDevices::runCommands() {
    std::size_t newline = 0;
    // The loop stops as soon as a plug starts waiting or quit is set. The lines that remain stay
    // buffered for a later call.
    while (!blocked() && !m_quit && (newline = m_commands.find('\n')) != std::string::npos) {
        // An overlong line gets an error instead of being run, but it is still erased below.
        if (newline > 4096) {
            std::printf("error command line too long\n");
        } else {
            const std::string reply = command(m_commands.substr(0, newline));
            if (!reply.empty()) {
                std::printf("%s\n", reply.c_str());
            }
        }
        // Erasing through newline + 1 removes the line together with its '\n'.
        m_commands.erase(0, newline + 1);
    }
}

} // namespace vdev
