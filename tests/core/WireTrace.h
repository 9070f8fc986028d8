#pragma once
// The scripted session of the wire trace (start-up with both devices, centring, on and off,
// parameter read and write, LEDs, histogram, test mode, unplug and replug, shutdown) and the
// golden file it is compared with. The session drives the core only through its public commands
// (core/CplData.h) and the recording view; what stands behind the HID seam is a TraceDevices:
// the simulator (WireTraceTest.cpp) or the kernel's hidraw nodes of the virtual devices in the
// QEMU guest (tests/guest/WireTraceGuestTest.cpp). It runs with the program's own waits (the
// configuration sets no "HID_Read" values).
//
// Each record line of the golden file reads
//     <lower>..<upper>  <set|get> <device> <report length>: <bytes in hex>
// Bytes are the whole report as it crossed, byte 0 the report ID, with the trailing zeros cut and
// the random bytes of set-centre and histogram exchanges shown as "..". The range bounds the time
// in ms since the previous report of the same step (for a step's first report: since the step
// began). The lower bound is the wait the program is designed to make there (DesignedWait in
// WireTrace.cpp names each one); the upper bound adds kSlackMs, enough for a sanitizer build on a
// loaded machine. The first report after a device's restart may come up to the restart time
// later. "==" lines start a run, "--" lines a step; "#" lines are comments.

#include "sim/SimHid.h"

#include "platform/hid/HidController.h"

#include <QString>

#include <memory>
#include <vector>

namespace wiretrace {

constexpr int kSlackMs = 250; // upper bound = lower bound + this
// The tracker's restart after a stored write. Longer than the simulator's default so that the
// rescan of its departure (800 ms of LED greeting) ends before it returns, also on a slow machine.
constexpr int kRestartMs = 1500;

// What the session needs from the devices behind the seam. Records are sim::WireRecord, their
// atMs on the clock of ElapsedMs().
class TraceDevices {
public:
    virtual ~TraceDevices() = default;
    // The controller the core is given (called once, when the core starts).
    virtual std::unique_ptr<platform::HidController> CreateController() = 0;
    virtual void PlugTracker(bool plugged) = 0;
    // The tracker echoes the next set-centre request wrongly.
    virtual void FailNextCentreEcho() = 0;
    // Ms since the controller was created (0 before).
    virtual qint64 ElapsedMs() const = 0;
    // Every report so far, oldest first; it outlives the controller.
    virtual std::vector<sim::WireRecord> Wire() const = 0;
};

// One line of a trace: a run or step header, or a report with its time.
struct Line {
    QString text;
    bool record = false;
    int lower = 0, upper = 0; // the allowed range (golden) or the designed range (run)
    qint64 observed = 0;      // time since the previous report (run only)
    int fileLine = 0;         // where it stands in the golden file (golden only)
};

// The configuration the session runs with (quivra-cc.ini beside the program).
extern const char* const kTraceConfig;

// Runs the whole session against `devices`, whose reports are `reportLength` bytes long, and
// appends its lines. `waitLimitMs` bounds each wait for a device to leave or come back.
void RunScenario(TraceDevices& devices, int reportLength, std::vector<Line>& lines,
                 int waitLimitMs = 10000);

// The golden file's lines; empty with `error` set when it cannot be read or parsed.
std::vector<Line> ReadGolden(const QString& path, QString* error);
void WriteGolden(const QString& path, const std::vector<Line>& lines);

// Extra time a report may take beyond the golden upper bound, where the devices are slower than
// the simulator: `firstMs` for a step's first report (it may wait for a device to be seen
// arriving or leaving), `otherMs` for the others.
struct Widening {
    int firstMs = 0;
    int otherMs = 0;
};

// The first difference between the golden lines and the run, with its neighbours; empty when
// they agree.
QString FirstDifference(const std::vector<Line>& golden, const std::vector<Line>& run,
                        Widening widening = {});

// How far the latest report of the run came after its golden upper bound (negative: none did),
// among the steps' first reports and among the others, with their golden lines.
struct Lateness {
    qint64 firstByMs;
    int firstLine = 0;
    qint64 otherByMs;
    int otherLine = 0;
};
Lateness LatestBeyondUpper(const std::vector<Line>& golden, const std::vector<Line>& run);

} // namespace wiretrace
