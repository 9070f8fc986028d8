// What a message-pumping wait costs the machine: wake-ups (voluntary context switches) and CPU
// time for a run of Delay calls, the way the indicator page's histogram poll waits.
//
//   qcc_bench_delay [calls] [milliseconds]     (defaults: 100 calls of 16 ms)

#include "devicelink/Utils.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Usage {
    long voluntarySwitches = 0;
    double cpuMs = 0;
};

Usage Now() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return {ru.ru_nvcsw, ms(ru.ru_utime) + ms(ru.ru_stime)};
}

unsigned long Arg(int argc, char** argv, int i, unsigned long fallback) {
    if (argc <= i)
        return fallback;
    char* end = nullptr;
    const unsigned long v = std::strtoul(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0') {
        std::fprintf(stderr, "qcc_bench_delay: not a number: %s\n", argv[i]);
        std::exit(2);
    }
    return v;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const unsigned long calls = Arg(argc, argv, 1, 100);
    const auto ms = static_cast<uint32_t>(Arg(argc, argv, 2, 16));

    YnqUtils::Delay(1); // let the event loop settle before measuring

    QElapsedTimer wall;
    const Usage before = Now();
    wall.start();
    for (unsigned long i = 0; i < calls; ++i)
        YnqUtils::Delay(ms);
    const qint64 wallMs = wall.elapsed();
    const Usage after = Now();

    const long wakeUps = after.voluntarySwitches - before.voluntarySwitches;
    const double cpuMs = after.cpuMs - before.cpuMs;
    const double seconds = static_cast<double>(wallMs) / 1000.0;
    std::printf("Delay(%u) x %lu\n", ms, calls);
    std::printf("  wall time        %lld ms (asked %lu ms)\n", static_cast<long long>(wallMs),
                calls * ms);
    std::printf("  wake-ups         %ld (%.1f per second)\n", wakeUps,
                seconds > 0 ? static_cast<double>(wakeUps) / seconds : 0.0);
    std::printf("  CPU time         %.1f ms (%.2f %% of one core)\n", cpuMs,
                wallMs > 0 ? 100.0 * cpuMs / static_cast<double>(wallMs) : 0.0);
    return 0;
}
