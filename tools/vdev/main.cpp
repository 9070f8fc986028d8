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
#include "VirtualDevices.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool parseOptions(int argc, char** argv, vdev::Options& options) {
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
    vdev::Options options;
    if (!parseOptions(argc, argv, options)) {
        return 2;
    }
    vdev::VirtualDevices devices(options);
    return devices.run();
}
