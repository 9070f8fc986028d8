// The scripted session of the wire trace and its golden file (see WireTrace.h).
#include "WireTrace.h"

#include "CoreFixture.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace wiretrace {
namespace {

using sim::WireRecord;

// Designed waits, as the program names them.
constexpr int kReplyWaitMs = 24;      // Commands.cpp kReplyWaitMs: short command -> its reply,
                                      // and the pause that closes a failed set-centre attempt
constexpr int kLongReadWaitMs = 50;   // LongTransfer.cpp: read request -> first reply report
constexpr int kTransferStepMs = 10;   // LongTransfer.cpp: before each follow-up report of a
                                      // read and before each report of a write frame
constexpr int kHistogramWaitMs = 16;  // Monitoring.cpp kHistogramWaitMs: request -> reply
constexpr int kHistogramTimerMs = 47; // tmHisto's 50 ms less the 5 % by which Qt may fire a
                                      // coarse timer early
constexpr int kGreetingStepMs = 400;  // Discovery.cpp: each colour of the LED greeting
constexpr int kErrorBlinkMs = 200;    // Commands.cpp kErrorBlinkMs: red before the ready pattern
constexpr int kReadPauseMs = 500;     // "HID_Read" "Interval" default: plain sleep after a read

constexpr int kHistogramExchanges = 3; // the histogram step records this many polls

// Report bytes that identify an exchange.
constexpr char kRequest = static_cast<char>(0xA5);
constexpr char kShort = 0x5A;
constexpr uint8_t kLed = 0x0B;
constexpr uint8_t kSetCentre = 0x1A;
constexpr uint8_t kHistogram = 0x1B;
constexpr uint8_t kWriteEeprom = 0x87;

uint8_t At(const QByteArray& b, int i) {
    return i < b.size() ? static_cast<uint8_t>(b.at(i)) : 0;
}
bool IsShort(const QByteArray& b, uint8_t code) {
    return b.size() > 3 && b.at(1) == kRequest && b.at(2) == kShort && At(b, 3) == code;
}
bool IsShortAny(const QByteArray& b) {
    return b.size() > 3 && b.at(1) == kRequest && b.at(2) == kShort;
}
bool IsLed(const QByteArray& b, uint8_t mask) {
    return IsShort(b, kLed) && At(b, 4) == mask;
}
bool IsLongRead(const QByteArray& b) {
    return b.size() > 2 && b.at(1) == kRequest && (At(b, 2) & 0xC0) == 0xC0;
}
bool IsWriteStart(const QByteArray& b) {
    return b.size() > 4 && b.at(1) == kRequest && At(b, 2) == kWriteEeprom;
}

// What a step contains besides plain commands, for the waits that only occur there.
// kComeback: the step waits for a device that restarts; its first report comes when the device
// is back, up to the restart time after the step began.
enum StepFlag { kPlain = 0, kScan = 1, kErrorBlink = 2, kComeback = 4 };

struct Step {
    QString name;
    int flags = kPlain;
    std::size_t firstRecord = 0; // index into the wire
    qint64 startMs = 0;          // on the simulator's clock
};

// The least time the program waits before `rec`, given the report before it in the same step
// (null for the step's first). `frameLeft` carries the reports of a write frame still to come.
int DesignedWait(const Step& step, const WireRecord* prev, const WireRecord& rec, int reportLength,
                 int& frameLeft) {
    const QByteArray& b = rec.bytes;
    const bool prevSameDevice = prev && prev->device == rec.device;
    if (rec.kind == WireRecord::Kind::Get) {
        if (!prevSameDevice)
            return 0;
        if (prev->kind == WireRecord::Kind::Get)
            return kTransferStepMs; // a follow-up report of a read chunk
        if (IsLongRead(prev->bytes))
            return kLongReadWaitMs;
        if (IsShort(prev->bytes, kHistogram))
            return kHistogramWaitMs;
        if (IsShortAny(prev->bytes))
            return kReplyWaitMs;
        return 0;
    }
    if (frameLeft > 0 && rec.device == QLatin1String("tracker")) {
        --frameLeft;
        return kTransferStepMs;
    }
    if (IsWriteStart(b)) {
        const int frameBytes = (At(b, 3) | (At(b, 4) << 8)) + 8;
        const int payload = reportLength - 1;
        frameLeft = (frameBytes + payload - 1) / payload - 1;
        // Right after a read, its closing sleep comes first.
        const bool afterRead = prevSameDevice && prev->kind == WireRecord::Kind::Get;
        return kTransferStepMs + (afterRead ? kReadPauseMs : 0);
    }
    if (!prev)
        return 0;
    const QByteArray& p = prev->bytes;
    const bool prevGet = prev->kind == WireRecord::Kind::Get;
    if (IsShort(b, kHistogram) && prevGet && At(p, 1) == kHistogram)
        return kHistogramTimerMs; // the next tick after the previous poll
    if (IsShort(b, kSetCentre) && prevGet && IsShort(p, kSetCentre))
        return kReplyWaitMs; // the next attempt after a refused one
    if ((step.flags & kScan) &&
        ((IsLed(b, 0x05) && IsLed(p, 0x55)) || (IsLed(b, 0x03) && IsLed(p, 0x33))))
        return kGreetingStepMs; // red, then blue of the greeting
    if ((step.flags & kErrorBlink) && IsLed(b, 0x11) && IsLed(p, 0x55))
        return kErrorBlinkMs;
    return 0;
}

// The report as a line: the random bytes masked, trailing zeros cut.
QString RenderBytes(const WireRecord& rec) {
    const QByteArray& b = rec.bytes;
    QStringList out;
    for (int i = 0; i < b.size(); ++i)
        out << QStringLiteral("%1").arg(At(b, i), 2, 16, QLatin1Char('0')).toUpper();
    const bool nonce = IsShort(b, kSetCentre) || IsShort(b, kHistogram);
    const bool tracker = rec.device == QLatin1String("tracker");
    if (tracker && nonce && rec.kind == WireRecord::Kind::Set)
        for (int i = 4; i < 8 && i < out.size(); ++i)
            out[i] = QStringLiteral("..");
    if (tracker && IsShort(b, kSetCentre) && rec.kind == WireRecord::Kind::Get)
        for (int i = 5; i < 9 && i < out.size(); ++i)
            out[i] = QStringLiteral("..");
    while (!out.isEmpty() && out.back() == QLatin1String("00"))
        out.removeLast();
    return out.join(QLatin1Char(' '));
}

QString RenderRecord(const WireRecord& rec) {
    const QString kind =
        rec.kind == WireRecord::Kind::Set ? QStringLiteral("set") : QStringLiteral("get");
    return QStringLiteral("%1%2 %3 %4: %5")
        .arg(kind, rec.ok ? QString() : QStringLiteral("-failed"), rec.device)
        .arg(rec.bytes.size())
        .arg(RenderBytes(rec));
}

QString RangeText(const Line& l) {
    return QStringLiteral("%1..%2").arg(l.lower).arg(l.upper);
}

QString GoldenText(const Line& l) {
    return l.record ? QStringLiteral("%1  %2").arg(RangeText(l), -9).arg(l.text) : l.text;
}

QString RunText(const Line& l) {
    return l.record ? QStringLiteral("%1 ms  %2").arg(l.observed, 7).arg(l.text) : l.text;
}

// The recording view; the indicator page stops showing after a set number of histogram values,
// so the histogram step holds exactly that many polls.
class TraceView : public coretest::RecordingView {
public:
    int histogramLimit = 0;
    TDmTrackCpl* core = nullptr;
    // The page comes on screen or leaves it, and tells the core so (as the program's page does).
    void ShowIndicatorPage(bool showing) {
        indicatorShowing = showing;
        core->Monitor.IndicatorPageShown(showing);
    }
    void SetLbHisto(int v) override {
        RecordingView::SetLbHisto(v);
        if (histoUpdates >= histogramLimit)
            ShowIndicatorPage(false);
    }
};

} // namespace

const char* const kTraceConfig = "[Dest]\nVID=0x1209\nPID=0xA7B1\nFmwVer=01.02\nBootButton=1\n"
                                 "[Source]\nVID=0x1209\nPID=0xA7B2\nFmwVer=01.02\nBootButton=1\n";

void RunScenario(TraceDevices& devices, int reportLength, std::vector<Line>& lines,
                 int waitLimitMs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile config(dir.filePath(QStringLiteral("quivra-cc.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(kTraceConfig);
    }
    TraceView view;
    view.histogramLimit = kHistogramExchanges;
    bool started = false;

    TCoreOptions o;
    o.ExecutablePath = dir.filePath(QStringLiteral("quivra-cc"));
    o.Forms = &view;
    o.HidFactory = [&]() -> std::unique_ptr<platform::HidController> {
        started = true;
        return devices.CreateController();
    };
    auto core = std::make_unique<TDmTrackCpl>(std::move(o));
    view.Attach(*core);
    view.core = core.get();

    std::vector<Step> steps;
    const auto step = [&](const char* name, int flags, const std::function<void()>& action) {
        steps.push_back(
            Step{QString::fromUtf8(name), flags, devices.Wire().size(), devices.ElapsedMs()});
        action();
    };
    // Runs the event loop until `done` holds, at most waitLimitMs.
    const auto pumpUntil = [waitLimitMs](const std::function<bool()>& done) {
        for (int i = 0; i < waitLimitMs / 10 && !done(); ++i)
            YnqUtils::Delay(10);
        return done();
    };
    const auto trackerMissing = [&] { return core->TrackerStatusLine() == core::kDisconnected; };

    step("start-up: LED greeting, new tracker switched off", kScan,
         [&] { core->DataModuleCreate(); });
    ASSERT_TRUE(started);
    ASSERT_FALSE(trackerMissing());
    step("set centre", kPlain, [&] { core->TrackerSetCenter(); });
    step("set centre, the first echo wrong", kErrorBlink, [&] {
        devices.FailNextCentreEcho();
        core->TrackerSetCenter();
    });
    step("reset centre", kPlain, [&] { core->TrackerResetCenter(); });
    step("on", kPlain, [&] { core->TrackerOn(); });
    step("off, return to centre", kPlain, [&] { core->TrackerOffReturnCenter(); });
    step("on", kPlain, [&] { core->TrackerOn(); });
    step("off, keep current value", kPlain, [&] { core->TrackerOffCurrentValue(); });
    step("read parameters, write them back", kPlain, [&] {
        core->TrackerGetEEPROM();
        core->TrackerSetEEPROM();
    });
    EXPECT_TRUE(view.messages.empty()) << "the parameter read failed";
    // A stored write restarts the tracker: it leaves the bus and comes back.
    step("tracker restarts after the write: rescan without it", kScan,
         [&] { EXPECT_TRUE(pumpUntil(trackerMissing)); });
    step("tracker back from its restart: rescan, tracker switched off", kScan | kComeback,
         [&] { EXPECT_TRUE(pumpUntil([&] { return !trackerMissing(); })); });
    step("LED tests", kPlain, [&] {
        core->SetLedBlue(true);
        core->SetLedBlue(false);
        core->SetLedRed(true);
        core->SetLedRed(false);
        core->SetLedIr(true);
        core->SetLedIr(false);
        core->SetLedOff();
    });
    step("histogram while the indicator page shows", kPlain, [&] {
        view.ShowIndicatorPage(true);
        EXPECT_TRUE(pumpUntil([&] { return !view.indicatorShowing; }));
    });
    EXPECT_EQ(view.histoUpdates, kHistogramExchanges);
    view.appVisible = true;
    step("test mode in", kPlain, [&] { core->Monitor.RavadOroraTest.TrackerToTest(true); });
    step("test mode out", kPlain, [&] { core->Monitor.RavadOroraTest.TrackerOffTest(true); });
    view.appVisible = false;
    step("tracker unplugged: rescan", kScan, [&] {
        devices.PlugTracker(false);
        EXPECT_TRUE(pumpUntil(trackerMissing));
    });
    step("tracker plugged in: rescan, tracker switched off", kScan, [&] {
        devices.PlugTracker(true);
        EXPECT_TRUE(pumpUntil([&] { return !trackerMissing(); }));
    });
    step("shutdown: tracker off, indicator dark", kPlain, [&] { core.reset(); });

    const std::vector<WireRecord> wire = devices.Wire();
    lines.push_back({QStringLiteral("== report length %1").arg(reportLength)});
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Step& st = steps[s];
        lines.push_back({QStringLiteral("-- ") + st.name});
        const std::size_t end = s + 1 < steps.size() ? steps[s + 1].firstRecord : wire.size();
        int frameLeft = 0;
        for (std::size_t i = st.firstRecord; i < end; ++i) {
            const WireRecord& rec = wire[i];
            const WireRecord* prev = i > st.firstRecord ? &wire[i - 1] : nullptr;
            Line l{RenderRecord(rec), true};
            l.lower = DesignedWait(st, prev, rec, reportLength, frameLeft);
            l.upper = l.lower + kSlackMs;
            if ((st.flags & kComeback) && !prev)
                l.upper = kRestartMs + kSlackMs;
            l.observed = rec.atMs - (prev ? prev->atMs : st.startMs);
            lines.push_back(l);
        }
    }
}

std::vector<Line> ReadGolden(const QString& path, QString* error) {
    std::vector<Line> lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return lines;
    }
    QTextStream in(&f);
    int number = 0;
    while (!in.atEnd()) {
        const QString raw = in.readLine();
        ++number;
        const QString t = raw.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1String("==")) || t.startsWith(QLatin1String("--"))) {
            Line header{t};
            header.fileLine = number;
            lines.push_back(header);
            continue;
        }
        const qsizetype space = t.indexOf(QLatin1Char(' '));
        const QStringList range = t.left(space).split(QStringLiteral(".."));
        bool okLow = false, okHigh = false;
        Line l;
        l.record = true;
        l.fileLine = number;
        if (range.size() == 2) {
            l.lower = range[0].toInt(&okLow);
            l.upper = range[1].toInt(&okHigh);
        }
        if (space < 0 || !okLow || !okHigh || l.lower > l.upper) {
            *error = QStringLiteral("%1:%2: not a range and a report: %3")
                         .arg(path)
                         .arg(number)
                         .arg(raw);
            return {};
        }
        l.text = t.mid(space).simplified();
        lines.push_back(l);
    }
    return lines;
}

void WriteGolden(const QString& path, const std::vector<Line>& lines) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        << path.toStdString() << ": " << f.errorString().toStdString();
    QTextStream out(&f);
    out << "# Wire trace of the scripted session in WireTraceTest.cpp (simulated devices).\n"
           "# <lower>..<upper> ms since the previous report of the step (or the step's "
           "start),\n"
           "# set/get, device, report length: bytes in hex, trailing zeros cut, random bytes "
           "\"..\".\n"
           "# Lower bound: the designed wait before the report; upper: lower + "
        << kSlackMs
        << " ms\n"
           "# (the first report after the tracker's restart: up to the restart time "
        << kRestartMs << " ms + " << kSlackMs
        << ").\n"
           "# Regenerate with QCC_GOLDEN_UPDATE=1 and check the diff by eye.\n";
    for (const Line& l : lines)
        out << (l.record || !l.text.startsWith(QLatin1String("==")) ? "" : "\n") << GoldenText(l)
            << '\n';
}

// The first difference between the golden lines and the run, with its neighbours.
namespace {

// Whether golden line `i` is the first report of its step.
bool FirstOfStep(const std::vector<Line>& golden, std::size_t i) {
    return i > 0 && !golden[i - 1].record;
}

int ExtraFor(const std::vector<Line>& golden, std::size_t i, Widening widening) {
    return FirstOfStep(golden, i) ? widening.firstMs : widening.otherMs;
}

} // namespace

QString FirstDifference(const std::vector<Line>& golden, const std::vector<Line>& run,
                        Widening widening) {
    const std::size_t n = std::max(golden.size(), run.size());
    for (std::size_t i = 0; i < n; ++i) {
        QString why;
        if (i >= golden.size()) {
            why = QStringLiteral("the run has more lines than the golden file");
        } else if (i >= run.size()) {
            why = QStringLiteral("the run ended before the golden file");
        } else if (golden[i].text != run[i].text || golden[i].record != run[i].record) {
            why = QStringLiteral("different report or step");
        } else if (run[i].record &&
                   (run[i].observed < golden[i].lower ||
                    run[i].observed > golden[i].upper + ExtraFor(golden, i, widening))) {
            why = QStringLiteral("came after %1 ms, outside %2 ms")
                      .arg(run[i].observed)
                      .arg(RangeText(golden[i]));
        } else {
            continue;
        }
        // Where it is: the run and step of the golden line.
        QString runName, stepName;
        for (std::size_t k = 0; k <= i && k < golden.size(); ++k)
            if (!golden[k].record)
                (golden[k].text.startsWith(QLatin1String("==")) ? runName : stepName) =
                    golden[k].text;
        const int fileLine = i < golden.size() ? golden[i].fileLine : 0;
        const std::size_t from = i >= 4 ? i - 4 : 0;
        QString text = QStringLiteral("First difference at golden line %1 (%2): %3\n")
                           .arg(fileLine)
                           .arg(runName + QStringLiteral(", ") + stepName, why);
        text += QStringLiteral("Golden (allowed ms):\n");
        for (std::size_t k = from; k < std::min(golden.size(), i + 4); ++k)
            text += (k == i ? QStringLiteral(" >> ") : QStringLiteral("    ")) +
                    GoldenText(golden[k]) + QLatin1Char('\n');
        text += QStringLiteral("This run (observed ms):\n");
        for (std::size_t k = from; k < std::min(run.size(), i + 4); ++k)
            text += (k == i ? QStringLiteral(" >> ") : QStringLiteral("    ")) + RunText(run[k]) +
                    QLatin1Char('\n');
        return text;
    }
    return {};
}

Lateness LatestBeyondUpper(const std::vector<Line>& golden, const std::vector<Line>& run) {
    Lateness latest{std::numeric_limits<qint64>::min(), 0, std::numeric_limits<qint64>::min(), 0};
    for (std::size_t i = 0; i < std::min(golden.size(), run.size()); ++i) {
        if (!run[i].record || !golden[i].record)
            continue;
        const qint64 by = run[i].observed - golden[i].upper;
        if (FirstOfStep(golden, i) && by > latest.firstByMs)
            latest.firstByMs = by, latest.firstLine = golden[i].fileLine;
        if (!FirstOfStep(golden, i) && by > latest.otherByMs)
            latest.otherByMs = by, latest.otherLine = golden[i].fileLine;
    }
    return latest;
}

} // namespace wiretrace
