// How long a game-controller button press takes to become the set-centre report on the wire,
// along the road a real controller's press takes: a file descriptor turns readable, its
// QSocketNotifier wakes the event loop, the core's controller poll reads the controller, finds
// the press, and the bound slot runs set centre against the simulated tracker. A second thread
// presses (writes a byte into a pipe) at random moments and waits until the report went out.
//
// Then a flood: 7,000 presses of the bound key arrive as a desktop's shortcut service delivers
// them, each one an event of its own that may come in while the tracker answers an earlier one.
// Right after the last press a status request asks the tracker; the time from that press to the
// tracker's answer shows that the flood left no queue behind.
//
//   qcc_bench_controller_latency [presses] [flood presses]     (default 2000 and 7000)
//
// Prints the median, the 90th and 99th percentile and the worst case, in milliseconds, then the
// flood's figures.

#include "core/CplData.h"
#include "core/ExchangeGuard.h"
#include "platform/joystick/JoystickSource.h"
#include "sim/SimHid.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr char kPress = 'P';
constexpr char kRelease = 'R';
constexpr int kButton = 1;
const QString kPadName = QStringLiteral("Bench Pad");

// A controller whose input arrives through a pipe: a byte per button change.
class PipeJoystick final : public platform::Joystick {
public:
    explicit PipeJoystick(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Read) {
        notifier_.setEnabled(false);
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            notifier_.setEnabled(false); // once, until the input is read
            emit inputPending();
        });
    }
    bool Acquire() override {
        acquired_ = true;
        notifier_.setEnabled(true);
        return true;
    }
    void Unacquire() override {
        acquired_ = false;
        notifier_.setEnabled(false);
    }
    bool Acquired() const override { return acquired_; }
    bool ReadState(platform::JoystickState& state) override {
        if (!acquired_)
            return false;
        char bytes[64];
        ssize_t n = 0;
        while ((n = ::read(fd_, bytes, sizeof bytes)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                state_.buttons[kButton] = bytes[i] == kPress ? platform::kJoystickPressed : 0;
        notifier_.setEnabled(true);
        state = state_;
        return true;
    }

private:
    int fd_;
    QSocketNotifier notifier_;
    platform::JoystickState state_{32767, 32767, {}};
    bool acquired_ = false;
};

class PipeSource final : public platform::JoystickSource {
public:
    explicit PipeSource(int fd) : fd_(fd) {}
    std::vector<platform::JoystickInfo> Enumerate() override {
        return {{kPadName, QStringLiteral("pipe"), 0, 0}};
    }
    std::unique_ptr<platform::Joystick> Open(const platform::JoystickInfo&) override {
        return std::make_unique<PipeJoystick>(fd_);
    }
    QString backendName() const override { return QStringLiteral("pipe"); }

private:
    int fd_;
};

// The value below which a share `p` of the sorted samples lies (nearest rank).
double Percentile(const std::vector<double>& sorted, double p) {
    const double last = static_cast<double>(sorted.size() - 1);
    return sorted[static_cast<size_t>(p * last)];
}

struct FloodFigures {
    long centres = 0;       // set-centre commands the tracker received during the flood
    double answerMs = -1.0; // from the last press to the status request's answer
};

// `count` presses of slot 1's key posted from another thread, each its own event, as a signal
// from a desktop service arrives; they are handled whenever the event loop runs, also inside the
// reply waits of the set centres they start. The last one asks for the tracker's status.
FloodFigures RunFlood(QCoreApplication& app, TDmTrackCpl& core, sim::SimHidController& sim,
                      long count) {
    FloodFigures figures;
    const int centresBefore = sim.tracker().centreCount;
    std::atomic<qint64> lastPressNs{0};
    QObject receiver;
    const auto press = [&core] {
        core.Bindings.RequestSlotAction(1, [&core] { core.TrackerSetCenter(); });
    };
    const auto lastPress = [&] {
        press();
        core.Exchanges().RunOrDefer(core::Channel::Tracker, [&] {
            int value = 0;
            core.TrackerReadHistogram(value);
            figures.answerMs = double(sim.elapsedNs() - lastPressNs.load()) / 1e6;
            figures.centres = sim.tracker().centreCount - centresBefore;
            app.quit();
        });
    };
    std::thread presser([&] {
        std::mt19937 random(54321);
        std::uniform_int_distribution<int> gapUs(0, 200);
        for (long i = 0; i + 1 < count; ++i) {
            QMetaObject::invokeMethod(&receiver, press, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        }
        lastPressNs.store(sim.elapsedNs());
        QMetaObject::invokeMethod(&receiver, lastPress, Qt::QueuedConnection);
    });
    app.exec();
    presser.join();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long presses = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    const long floodPresses = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 7000;
    if (presses < 1 || floodPresses < 1) {
        std::fprintf(stderr, "qcc_bench_controller_latency: presses must be a positive number\n");
        return 2;
    }

    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return 1;
    }
    PipeSource source(fds[0]);

    // A folder with a configuration whose identifiers are the simulated devices'.
    QTemporaryDir dir;
    {
        QFile config(dir.filePath(QStringLiteral("quivra-cc.ini")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write("[Dest]\nVID=$1209\nPID=$A7B1\n[Source]\nVID=$1209\nPID=$A7B2\n");
    }
    sim::SimHidController* sim = nullptr;
    TCoreOptions options;
    options.ExecutablePath = dir.filePath(QStringLiteral("quivra-cc"));
    options.Joysticks = &source;
    options.Waits = TCoreWaits::Short();
    options.HidFactory = [&sim]() -> std::unique_ptr<platform::HidController> {
        auto controller = std::make_unique<sim::SimHidController>();
        sim = controller.get();
        return controller;
    };
    auto corePtr = std::make_unique<TDmTrackCpl>(options);
    TDmTrackCpl& core = *corePtr;
    core.DataModuleCreate();
    if (!sim || !core.Devices.TrackerPresent()) {
        std::fprintf(stderr, "the simulated tracker was not found\n");
        return 1;
    }

    // Slot 1 (set centre) on the pipe controller's button, the bindings on.
    std::atomic<qint64> pressedAtNs{0};
    std::atomic<long> done{0};
    std::vector<double> latenciesMs;
    latenciesMs.reserve(static_cast<size_t>(presses));
    HotKeyRec& slot = core.Bindings.HotKeys[0];
    slot.InputType = kPadName;
    slot.Key = kButton;
    slot.Active = false;
    core.SetHotkeyActive(slot);
    core.SetActiveButtons(true);
    slot.Action = [&] {
        const size_t from = sim->wire().size();
        core.TrackerSetCenter();
        for (size_t i = from; i < sim->wire().size(); ++i) {
            const sim::WireRecord& r = sim->wire()[i];
            if (r.kind == sim::WireRecord::Kind::Set && r.device == QLatin1String("tracker") &&
                r.bytes.size() > 3 && static_cast<uint8_t>(r.bytes[3]) == 0x1A) {
                latenciesMs.push_back(double(r.atNs - pressedAtNs.load()) / 1e6);
                break;
            }
        }
        sim->clearWire();
        done.fetch_add(1);
    };

    std::thread presser([&] {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> gapUs(1000, 4000);
        for (long i = 0; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
            pressedAtNs.store(sim->elapsedNs());
            if (::write(fds[1], &kPress, 1) != 1)
                break;
            while (done.load() <= i)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            if (::write(fds[1], &kRelease, 1) != 1)
                break;
            // The release must be read before the next press, or the poll would see the button
            // held throughout (as it would with a real controller pressed twice that fast).
            int unread = 1;
            while (::ioctl(fds[0], FIONREAD, &unread) == 0 && unread > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    presser.join();

    if (latenciesMs.empty()) {
        std::fprintf(stderr, "no press reached the wire\n");
        return 1;
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    std::printf("controller press -> set-centre report, %zu presses (pipe + QSocketNotifier):\n",
                latenciesMs.size());
    std::printf("  median %.3f ms   p90 %.3f ms   p99 %.3f ms   max %.3f ms\n",
                Percentile(latenciesMs, 0.5), Percentile(latenciesMs, 0.9),
                Percentile(latenciesMs, 0.99), latenciesMs.back());

    // One set centre from start to end, for scale: the flood's answer waits for the exchange
    // under way and the one request its later presses joined.
    std::vector<double> exchangeMs;
    for (int i = 0; i < 50; ++i) {
        const qint64 start = sim->elapsedNs();
        core.TrackerSetCenter();
        exchangeMs.push_back(double(sim->elapsedNs() - start) / 1e6);
    }
    std::sort(exchangeMs.begin(), exchangeMs.end());
    const FloodFigures flood = RunFlood(app, core, *sim, floodPresses);
    std::printf("flood of %ld key presses (%ld set-centre exchanges ran for them; one takes "
                "%.3f ms at the median):\n",
                floodPresses, flood.centres, Percentile(exchangeMs, 0.5));
    std::printf("  last press -> tracker's answer to a status request  %.3f ms\n", flood.answerMs);
    corePtr.reset(); // its controllers watch the pipe
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}
