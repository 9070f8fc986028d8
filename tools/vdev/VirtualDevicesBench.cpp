// The "bench" command: presses a gamepad button again and again, each time once the program's
// set-centre report for the press before has arrived, and prints the press-to-report times.
#include "VirtualDevices.h"

#include <algorithm>
#include <cstdio>

namespace vdev {

namespace {

using namespace std::chrono_literals;

// How long a bench press waits for its set-centre report, and how many presses in a row may go
// unanswered at the start before the bench gives up (nothing is listening to the button).
constexpr auto kBenchPressWait = 2s;
constexpr int kBenchFirstMisses = 3;
constexpr int kBenchProgressEvery = 100;
constexpr auto kBenchPause = 80ms; // after the exchange, before the next press

} // namespace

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

} // namespace vdev
