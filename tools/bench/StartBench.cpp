// How long the program takes from its start to its icon in the tray, beside the LED greeting of
// the first device scan in the same run (the scan runs inside the start, so the greeting's
// designed pauses are part of it). Each run is a fresh process that starts the whole program as
// `quivra-cc --simulate` starts it; the time counts from just before that process is launched
// to the moment the tray host has embedded the icon. It prints figures; it judges nothing.
//
//   xvfb-run -a sh -c 'trayer & sleep 1; build-rel/bin/qcc_bench_start [RUNS]'   (default 10)
//
// Every run gets the same private HOME and XDG folders (one run before them, not counted, makes
// the first-start configuration), so nothing collides with a running program. Per run and as
// medians it prints, in ms since the launch: main(), the application object made, the splash
// shown (the main window made before it), the first device scan begun (the core's configuration,
// language, profile, pages and dialogs made before it), the greeting (the indicator's first to last
// report in the scan) and where it began, the start's return, and the tray icon.

#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/QuivraApp.h"
#include "ui/app/Splash.h"

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

qint64 NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// One run's milestones in ms since the launch.
struct Run {
    double main = 0, app = 0, splash = 0, scan = 0, greetingFrom = 0, greetingTo = 0, started = 0,
           tray = 0;
    int greetingReports = 0;
    double greeting() const { return greetingTo - greetingFrom; }
};

// Notes when the splash is first shown.
class SplashShown final : public QObject {
public:
    explicit SplashShown(std::function<void()> note) : m_note(std::move(note)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_note && event->type() == QEvent::Show && qobject_cast<TfmnoxSplash*>(watched))
            std::exchange(m_note, nullptr)();
        return false;
    }

private:
    std::function<void()> m_note;
};

// The child: the program itself, timed against the launch time its parent passed.
int RunOnce(int argc, char** argv, qint64 launchedNs) {
    const auto since = [launchedNs](qint64 ns) { return double(ns - launchedNs) / 1e6; };
    Run run;
    run.main = since(NowNs());
    QApplication app(argc, argv);
    run.app = since(NowNs());
    SplashShown splashShown([&run, &since] { run.splash = since(NowNs()); });
    app.installEventFilter(&splashShown);
    TStartOptions options;
    options.ExecutablePath = QCoreApplication::applicationDirPath() + QStringLiteral("/quivra-cc");
    options.Simulate = true;
    options.SingleInstance = false; // beside a running program, if any
    // Called when the core has made the simulator, just before its first device scan.
    options.PrepareSimulator = [&run, &since](sim::SimHidController&) {
        run.scan = since(NowNs());
    };
    TQuivraApp program(std::move(options));
    if (program.Start() != TQuivraApp::StartResult::Running) {
        std::fprintf(stderr, "qcc_bench_start: the program did not start\n");
        return 1;
    }
    run.started = since(NowNs());
    // The simulator's clock is the monotonic one of steady_clock, counted from its creation.
    sim::SimHidController* sim = program.Simulator();
    const qint64 simBaseNs = NowNs() - sim->elapsedNs();
    for (const sim::WireRecord& record : sim->wire()) {
        if (record.device != QLatin1String("indicator") ||
            record.kind != sim::WireRecord::Kind::Set)
            continue;
        const double at = since(simBaseNs + record.atNs);
        if (run.greetingReports++ == 0)
            run.greetingFrom = at;
        run.greetingTo = at;
    }
    // The icon is in the tray once the tray host has embedded it and given it a place.
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    int status = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QSystemTrayIcon* icon = program.MainWindow()->JvTrayIcon1;
        if (icon && icon->isVisible() && icon->geometry().isValid()) {
            run.tray = since(NowNs());
        } else if (since(NowNs()) < 30000) {
            return;
        } else {
            std::fprintf(stderr, "qcc_bench_start: no tray icon after 30 s (is a tray host "
                                 "running?)\n");
            status = 1;
        }
        poll.stop();
        std::printf("run %.3f %.3f %.3f %.3f %.3f %.3f %d %.3f %.3f\n", run.main, run.app,
                    run.splash, run.scan, run.greetingFrom, run.greetingTo, run.greetingReports,
                    run.started, run.tray);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    poll.start();
    const int exec = program.Exec();
    return status != 0 ? status : exec;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--run")
        return RunOnce(argc, argv, std::atoll(argv[2]));

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: qcc_bench_start [RUNS]\n");
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkpath(QStringLiteral("runtime")) ||
        !QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner)) {
        std::fprintf(stderr, "qcc_bench_start: no private folder\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    std::vector<Run> done;
    std::printf("%-4s %8s %8s %8s %8s %9s %9s %8s %8s %10s\n", "run", "main", "app", "splash",
                "scan", "greet at", "greeting", "started", "tray", "tray-greet");
    for (int i = 0; i <= runs; ++i) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qint64 launched = NowNs();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--run"), QString::number(launched)});
        if (!child.waitForFinished(120000)) {
            std::fprintf(stderr, "qcc_bench_start: run %d did not end\n", i);
            child.kill();
            child.waitForFinished();
            return 1;
        }
        // A sanitizer build may end with a leak report from a graphics driver after the figures;
        // they stand, and the status is said.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            std::fprintf(stderr, "qcc_bench_start: run %d ended with status %d\n", i,
                         child.exitCode());
        Run run;
        const QByteArray out = child.readAllStandardOutput();
        const int at = out.indexOf("run ");
        if (at < 0 ||
            std::sscanf(out.constData() + at, "run %lf %lf %lf %lf %lf %lf %d %lf %lf", &run.main,
                        &run.app, &run.splash, &run.scan, &run.greetingFrom, &run.greetingTo,
                        &run.greetingReports, &run.started, &run.tray) != 9) {
            std::fprintf(stderr, "qcc_bench_start: run %d printed no figures\n", i);
            return 1;
        }
        if (i == 0)
            continue; // the first start writes the configuration
        std::printf("%-4d %8.1f %8.1f %8.1f %8.1f %9.1f %9.1f %8.1f %8.1f %10.1f\n", i, run.main,
                    run.app, run.splash, run.scan, run.greetingFrom, run.greeting(), run.started,
                    run.tray, run.tray - run.greeting());
        std::fflush(stdout);
        done.push_back(run);
    }
    const auto median = [&done](auto field) {
        std::vector<double> v;
        for (const Run& r : done)
            v.push_back(field(r));
        return Median(v);
    };
    std::printf(
        "median of %d starts (ms since the launch): main %.1f, application %.1f, splash %.1f, "
        "scan %.1f, greeting from %.1f for %.1f (%d reports), started %.1f, tray icon %.1f; "
        "tray icon - greeting %.1f\n",
        runs, median([](const Run& r) { return r.main; }),
        median([](const Run& r) { return r.app; }), median([](const Run& r) { return r.splash; }),
        median([](const Run& r) { return r.scan; }),
        median([](const Run& r) { return r.greetingFrom; }),
        median([](const Run& r) { return r.greeting(); }), done.front().greetingReports,
        median([](const Run& r) { return r.started; }), median([](const Run& r) { return r.tray; }),
        median([](const Run& r) { return r.tray - r.greeting(); }));
    return 0;
}
