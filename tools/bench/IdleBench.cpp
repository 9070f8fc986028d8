// What the program costs while it sits in the tray and nothing happens: the whole program
// (simulated devices, simulator panel) started in this process as `quivra-cc --simulate` starts,
// then — as a user who binds a gamepad would leave it — the bindings switched on and the
// simulated gamepad plugged in and left still. After a settling time it measures CPU time (% of
// one core), wake-ups per second (voluntary context switches of every thread) and resident
// memory. It prints figures; it judges nothing.
//
//   xvfb-run -a sh -c 'trayer & sleep 1; build-rel/bin/qcc_bench_idle [--view=WHAT] [seconds]
//                     [settle]'
//
// (defaults 60 and 10). The orientation view: "--view=shown" leaves it on screen as the start
// shows it (the default), "--view=closed" closes it with its close box as a user would,
// "--view=absent" starts the program without it. The head: "--head=still" (the default) leaves
// the simulated head where it is; "--head=moving" switches the tracker on and turns the head
// every 10 ms (twice the view's designed frame rate; the bench's own timer adds its 100
// wake-ups a second), so the view's frame rate under a moving head shows. It reads the sample
// configuration beside it (bin/quivra-cc.ini), so run it from the build tree. Without a tray host
// the main window stays on screen, which the output says.

#include "core/CplData.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/QuivraApp.h"
#include "view3d/OrientationView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

double CpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(ru.ru_utime) + s(ru.ru_stime);
}

// A field of /proc/self/status-like files, summed over every thread alive now.
long WakeUps() {
    long sum = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                sum += line.mid(24).trimmed().toLong();
    }
    return sum;
}

// CPU clock ticks (user + system) of every thread alive now, by thread id, with its name.
std::map<QString, std::pair<QString, long>> ThreadTicks() {
    std::map<QString, std::pair<QString, long>> ticks;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        ticks[task] = {QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                       fields[11].toLong() + fields[12].toLong()};
    }
    return ticks;
}

QByteArray StatusField(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed();
    return "?";
}

int Seconds(const QStringList& args, qsizetype i, int fallback) {
    if (args.size() <= i)
        return fallback;
    const int v = args[i].toInt();
    if (v <= 0) {
        std::fprintf(stderr, "qcc_bench_idle: not a positive number of seconds: %s\n",
                     qPrintable(args[i]));
        std::exit(2);
    }
    return v;
}

enum class ViewMode { Shown, Closed, Absent };

// Takes "--view=..." out of `args`.
ViewMode TakeViewMode(QStringList& args) {
    ViewMode mode = ViewMode::Shown;
    for (qsizetype i = args.size() - 1; i >= 0; --i) {
        if (!args[i].startsWith(QStringLiteral("--view=")))
            continue;
        const QString what = args.takeAt(i).mid(7);
        if (what == QStringLiteral("shown"))
            mode = ViewMode::Shown;
        else if (what == QStringLiteral("closed"))
            mode = ViewMode::Closed;
        else if (what == QStringLiteral("absent"))
            mode = ViewMode::Absent;
        else {
            std::fprintf(stderr, "qcc_bench_idle: --view is shown, closed or absent, not %s\n",
                         qPrintable(what));
            std::exit(2);
        }
    }
    return mode;
}

// Takes "--head=still" or "--head=moving" out of `args`; true for moving.
bool TakeHeadMoving(QStringList& args) {
    bool moving = false;
    for (qsizetype i = args.size() - 1; i >= 0; --i) {
        if (!args[i].startsWith(QStringLiteral("--head=")))
            continue;
        const QString what = args.takeAt(i).mid(7);
        if (what == QStringLiteral("moving") || what == QStringLiteral("still")) {
            moving = what == QStringLiteral("moving");
        } else {
            std::fprintf(stderr, "qcc_bench_idle: --head is still or moving, not %s\n",
                         qPrintable(what));
            std::exit(2);
        }
    }
    return moving;
}

const char* ViewText(const TfmnoxQuivraCplOpenGL* view) {
    if (!view)
        return "absent";
    return view->isVisible() ? "on screen" : "closed";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const ViewMode viewMode = TakeViewMode(args);
    const bool headMoving = TakeHeadMoving(args);
    const int seconds = Seconds(args, 1, 60);
    const int settle = Seconds(args, 2, 10);

    TStartOptions options;
    options.ExecutablePath = QCoreApplication::applicationDirPath() + QStringLiteral("/quivra-cc");
    options.Simulate = true;
    options.SingleInstance = false; // beside a running program, if any
    options.OrientationView = viewMode != ViewMode::Absent;
    TQuivraApp program(std::move(options));
    if (program.Start() != TQuivraApp::StartResult::Running) {
        std::fprintf(stderr, "qcc_bench_idle: the program did not start\n");
        return 1;
    }
    program.Core()->SetActiveButtons(true);
    program.MainWindow()->SetTrayOnOffChecked(true);
    program.Simulator()->plugGamepad(true);
    TfmnoxQuivraCplOpenGL* view = program.View()->OpenGL();
    if (view && viewMode == ViewMode::Closed)
        view->close(); // what its close box does
    QTimer head;
    double yaw = 0;
    if (headMoving) {
        program.Core()->TrackerOn(); // the head drives the tracker's axes only while it is on
        head.setInterval(10);
        head.setTimerType(Qt::PreciseTimer);
        QObject::connect(&head, &QTimer::timeout, [&] {
            yaw = yaw >= 170 ? -170 : yaw + 0.5;
            program.Simulator()->setHead(yaw, yaw / 4);
        });
        head.start();
    }

    double cpu0 = 0;
    long wake0 = 0;
    int frames0 = 0;
    std::map<QString, std::pair<QString, long>> threads0;
    QElapsedTimer clock;
    QTimer::singleShot(settle * 1000, [&] {
        std::printf("main window: %s; bindings %s; controllers attached: %zu; orientation view: "
                    "%s; head %s\n",
                    program.MainWindow()->isVisible() ? "on screen (no tray host)"
                                                      : "hidden in the tray",
                    program.Core()->ActiveButtons() ? "on" : "off",
                    program.Core()->Bindings.AttachedJoylist.size(), ViewText(view),
                    headMoving ? "moving" : "still");
        std::printf("measuring %d s after %d s of settling\n", seconds, settle);
        std::fflush(stdout);
        cpu0 = CpuSeconds();
        wake0 = WakeUps();
        frames0 = view ? view->FramesDrawn() : 0;
        threads0 = ThreadTicks();
        clock.start();
        QTimer::singleShot(seconds * 1000, [&] {
            const double elapsed = double(clock.nsecsElapsed()) / 1e9;
            const double cpu = CpuSeconds() - cpu0;
            const long wakeups = WakeUps() - wake0;
            std::printf("CPU:      %.3f %% of one core (%.3f s in %.1f s)\n", 100.0 * cpu / elapsed,
                        cpu, elapsed);
            std::printf("wake-ups: %.2f per second (%ld voluntary context switches)\n",
                        double(wakeups) / elapsed, wakeups);
            std::printf("RSS:      %s (peak %s)\n", StatusField("VmRSS:").constData(),
                        StatusField("VmHWM:").constData());
            if (view)
                std::printf("view:     %d frames drawn in all, %d while measuring (%.2f per "
                            "second)\n",
                            view->FramesDrawn(), view->FramesDrawn() - frames0,
                            double(view->FramesDrawn() - frames0) / elapsed);
            // Which threads used the time (clock ticks of 1/100 s).
            for (const auto& [id, named] : ThreadTicks()) {
                const auto before = threads0.find(id);
                const long spent =
                    named.second - (before == threads0.end() ? 0 : before->second.second);
                if (spent > 0)
                    std::printf("  thread %s (%s): %ld ticks\n", qPrintable(id),
                                qPrintable(named.first), spent);
            }
            QCoreApplication::quit();
        });
    });
    return program.Exec();
}
