// Runs the whole program for a long time in one state a user leaves it in, and shows whether
// anything grows: after a warm-up it samples the resident memory (RSS), the proportional set
// size (PSS), the heap in use (malloc's own figure), the open descriptors and the live QObjects,
// and prints each one's slope per hour (least squares over every sample). It prints figures; it
// judges nothing.
//
//   build-rel/bin/qcc_bench_soak [--state=NAME,...|all] [--minutes=30] [--warmup=5]
//                                [--interval=10] [--jobs=2] [--samples]
//
// Each state runs in a child process of its own under its own Xvfb (xvfb-run), with trayer as
// the tray host (so the program hides itself as on a desktop) and private HOME, XDG folders and
// program folder (a copy of the sample configuration and profiles beside the executable), so
// runs never meet each other or a running instance. Up to --jobs states run at once; a table
// of every state comes at the end. The program is started in the child as `quivra-cc
// --simulate` starts (simulated devices and the simulator's panel); the simulated head turns
// slowly in every state. States:
//
//   tray        hidden in the tray, orientation view closed
//   view        the orientation view on screen, main window hidden
//   indicator   main window on the indicator page (histogram polls, live axes), view closed;
//               likewise parameters, bindings, service and profiles for the other pages
//   commands    set-centre and on-off in turn, 10 a second, over the command channel
//               (`quivra-cc --command`), bindings on, window hidden, view closed
//   gamepad     the simulated gamepad presses two bound buttons (set centre, on/off) 10 times a
//               second, bindings on, window hidden, view closed
//   replug      the tracker and the indicator in turn unplugged every 10 s and plugged back
//               3 s later, window hidden, view closed
//
// The child counts QObjects through QtCore's object hooks (platform/debug/LiveObjects.h),
// installed before the application object exists; the program itself never installs them.
// Minutes, warm-up and interval may be fractions (0.5 minutes).

#include "bindings/Bindings.h"
#include "core/CplData.h"
#include "platform/debug/LiveObjects.h"
#include "platform/desktop/SingleInstance.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/QuivraApp.h"
#include "view3d/OrientationView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace {

const QStringList kStates{QStringLiteral("tray"),      QStringLiteral("view"),
                          QStringLiteral("indicator"), QStringLiteral("parameters"),
                          QStringLiteral("bindings"),  QStringLiteral("service"),
                          QStringLiteral("profiles"),  QStringLiteral("commands"),
                          QStringLiteral("gamepad"),   QStringLiteral("replug")};

struct Settings {
    QStringList states;
    double minutes = 30;
    double warmup = 5;
    double interval = 10; // seconds between samples
    int jobs = 2;
    bool printSamples = false;
    bool inside = false; // this process is a child that runs one state
};

[[noreturn]] void Usage(const QString& why) {
    std::fprintf(stderr,
                 "qcc_bench_soak: %s\nusage: qcc_bench_soak [--state=NAME,...|all] "
                 "[--minutes=M] [--warmup=M] [--interval=S] [--jobs=N] [--samples]\nstates: %s\n",
                 qPrintable(why), qPrintable(kStates.join(QLatin1Char(' '))));
    std::exit(2);
}

double Positive(const QString& option, const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !(v > 0))
        Usage(QStringLiteral("%1 wants a positive number, not \"%2\"").arg(option, text));
    return v;
}

Settings ReadSettings(const QStringList& args) {
    Settings s;
    s.states = kStates;
    for (const QString& arg : args.mid(1)) {
        const QString value = arg.section(QLatin1Char('='), 1);
        if (arg.startsWith(QStringLiteral("--state="))) {
            s.states = value == QStringLiteral("all") ? kStates : value.split(QLatin1Char(','));
            for (const QString& state : s.states)
                if (!kStates.contains(state))
                    Usage(QStringLiteral("no state \"%1\"").arg(state));
        } else if (arg.startsWith(QStringLiteral("--minutes="))) {
            s.minutes = Positive(QStringLiteral("--minutes"), value);
        } else if (arg.startsWith(QStringLiteral("--warmup="))) {
            s.warmup =
                value == QStringLiteral("0") ? 0 : Positive(QStringLiteral("--warmup"), value);
        } else if (arg.startsWith(QStringLiteral("--interval="))) {
            s.interval = Positive(QStringLiteral("--interval"), value);
        } else if (arg.startsWith(QStringLiteral("--jobs="))) {
            s.jobs = int(Positive(QStringLiteral("--jobs"), value));
        } else if (arg == QStringLiteral("--samples")) {
            s.printSamples = true;
        } else if (arg == QStringLiteral("--inside")) {
            s.inside = true;
        } else {
            Usage(QStringLiteral("unknown argument \"%1\"").arg(arg));
        }
    }
    return s;
}

// ---- Figures of this process ------------------------------------------------------------------

// A "Name:   value kB" line of a /proc/self file, in kB; -1 when missing.
long KilobytesIn(const char* file, const char* name) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLong();
    return -1;
}

int OpenDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size()) -
           1; // the listing's own descriptor
}

struct Sample {
    double seconds;   // since the measurement began
    double rssKb;     // VmRSS
    double pssKb;     // Pss of smaps_rollup
    double heapBytes; // malloc: bytes in use in every arena plus mmapped blocks
    double fds;
    double qobjects;
};

Sample Take(double seconds) {
    const struct mallinfo2 heap = mallinfo2();
    return Sample{seconds,
                  double(KilobytesIn("/proc/self/status", "VmRSS:")),
                  double(KilobytesIn("/proc/self/smaps_rollup", "Pss:")),
                  double(heap.uordblks + heap.hblkhd),
                  double(OpenDescriptors()),
                  double(platform::debug::LiveObjectCount())};
}

// Least-squares slope of `value` over the samples' time, per hour.
template <typename Field> double SlopePerHour(const std::vector<Sample>& samples, Field value) {
    const double n = double(samples.size());
    if (n < 2)
        return 0;
    double st = 0, sv = 0, stt = 0, stv = 0;
    for (const Sample& s : samples) {
        const double t = s.seconds / 3600.0;
        st += t;
        sv += value(s);
        stt += t * t;
        stv += t * value(s);
    }
    const double d = n * stt - st * st;
    return d > 0 ? (n * stv - st * sv) / d : 0;
}

// ---- Commands over the channel, from a thread of plain sockets (no QObject of its own) --------

class CommandSender {
public:
    explicit CommandSender(QByteArray socketPath) : path_(std::move(socketPath)) {}
    ~CommandSender() { Stop(); }

    void Start(int perSecond) {
        thread_ = std::thread([this, perSecond] { Run(perSecond); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    long done() const { return done_; }
    long refused() const { return refused_; }
    long lost() const { return lost_; }

private:
    void Run(int perSecond) {
        const auto gap = std::chrono::microseconds(1000000 / perSecond);
        auto next = std::chrono::steady_clock::now();
        for (long i = 0; !stop_; ++i) {
            Send(i % 2 == 0 ? QByteArrayLiteral("set-centre") : QByteArrayLiteral("on-off"));
            next += gap;
            std::this_thread::sleep_until(next);
        }
    }

    // One command as `quivra-cc --command NAME` sends it: dwData 2, cbData, the name; the
    // instance answers with version, status, text length and text, then closes.
    void Send(const QByteArray& name) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            ++lost_;
            return;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.constData(), sizeof(address.sun_path) - 1);
        QByteArray message(8, '\0');
        const quint32 header[2] = {2, quint32(name.size())}; // little-endian machine
        std::memcpy(message.data(), header, sizeof(header));
        message += name;
        QByteArray reply;
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                  ::write(fd, message.constData(), size_t(message.size())) == message.size();
        while (ok) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                break;
            char buffer[512];
            const ssize_t got = ::read(fd, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            reply.append(buffer, got);
        }
        ::close(fd);
        if (reply.size() < 4)
            ++lost_;
        else if (reply[1] == 0)
            ++done_;
        else
            ++refused_;
    }

    QByteArray path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> done_{0}, refused_{0}, lost_{0};
};

// ---- One state, inside its own Xvfb -------------------------------------------------------------

// A private program folder: the sample configuration and profiles copied, pictures and textures
// linked, so that profile writes stay in it.
bool MakeProgramFolder(const QString& folder) {
    const QDir from(QCoreApplication::applicationDirPath());
    const QDir to(folder);
    if (!QFile::copy(from.filePath(QStringLiteral("quivra-cc.ini")),
                     to.filePath(QStringLiteral("quivra-cc.ini"))))
        return false;
    to.mkdir(QStringLiteral("Profiles"));
    const QDir profiles(from.filePath(QStringLiteral("Profiles")));
    for (const QString& name : profiles.entryList({QStringLiteral("*.ini")}, QDir::Files))
        QFile::copy(profiles.filePath(name), to.filePath(QStringLiteral("Profiles/") + name));
    QFile::link(from.filePath(QStringLiteral("Images")), to.filePath(QStringLiteral("Images")));
    for (const QString& name : from.entryList({QStringLiteral("Textures_*.tga")}, QDir::Files))
        QFile::link(from.filePath(name), to.filePath(name));
    return true;
}

bool PadAttached(const TDmTrackCpl& core, const QString& pad) {
    for (const TJoyStatus& joy : core.Bindings.AttachedJoylist)
        if (joy.JoyName == pad)
            return true;
    return false;
}

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int RunState(const Settings& s) {
    const QString state = s.states.value(0);
    std::printf("state %s: warm-up %.1f min, then %.1f min sampled every %.0f s\n",
                qPrintable(state), s.warmup, s.minutes, s.interval);

    QProcess tray;
    tray.start(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                QStringLiteral("--height"), QStringLiteral("24")});
    if (!tray.waitForStarted(5000))
        std::printf("no tray host (trayer): the main window stays on screen\n");
    Wait(1000);

    QTemporaryDir folder;
    if (!folder.isValid() || !MakeProgramFolder(folder.path())) {
        std::fprintf(stderr, "qcc_bench_soak: cannot make the program folder (run it from the "
                             "build tree's bin/, beside quivra-cc.ini)\n");
        return 1;
    }
    TStartOptions options;
    options.ExecutablePath = folder.filePath(QStringLiteral("quivra-cc"));
    options.Simulate = true;
    options.SingleInstance = state == QStringLiteral("commands");
    TQuivraApp program(std::move(options));
    if (program.Start() != TQuivraApp::StartResult::Running) {
        std::fprintf(stderr, "qcc_bench_soak: the program did not start\n");
        return 1;
    }
    TDmTrackCpl& core = *program.Core();
    TfmnoxQuivraCplMain& main = *program.MainWindow();
    sim::SimHidController& sim = *program.Simulator();
    TfmnoxQuivraCplOpenGL* view = program.View()->OpenGL();

    // The user's head turns slowly, whatever the state (the axes follow while the tracker is on).
    QElapsedTimer headClock;
    headClock.start();
    QTimer head;
    QObject::connect(&head, &QTimer::timeout, [&] {
        const double t = double(headClock.elapsed()) / 1000.0;
        sim.setHead(40.0 * std::sin(t / 3.0), 20.0 * std::sin(t / 5.0));
    });
    head.start(50);

    if (view && state != QStringLiteral("view"))
        view->close(); // what its close box does
    if (state == QStringLiteral("view"))
        core.TrackerOn(); // the view follows the tracker's axes
    const std::pair<const char*, void (TfmnoxQuivraCplMain::*)()> pages[] = {
        {"indicator", &TfmnoxQuivraCplMain::JvImageTrackClick},
        {"parameters", &TfmnoxQuivraCplMain::JvImageSetsClick},
        {"bindings", &TfmnoxQuivraCplMain::JvImageHotkeyClick},
        {"service", &TfmnoxQuivraCplMain::JvImageAboutClick},
        {"profiles", &TfmnoxQuivraCplMain::JvImageProfilesClick}};
    for (const auto& [name, click] : pages)
        if (state == QLatin1String(name)) {
            main.ShowApplication();
            (main.*click)();
        }

    std::unique_ptr<CommandSender> sender;
    if (state == QStringLiteral("commands")) {
        main.TrayOnOffExecute(); // bindings on, as the tray item does
        const QString socket = QDir(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")))
                                   .filePath(platform::SingleInstance::InstanceNameFor(
                                       folder.filePath(QStringLiteral("quivra-cc"))));
        sender = std::make_unique<CommandSender>(QFile::encodeName(socket));
        sender->Start(10);
    }
    QTimer presses;
    int pressCount = 0;
    if (state == QStringLiteral("gamepad")) {
        sim.plugGamepad(true);
        const QString pad = sim.config().gamepad.product;
        // The controller list takes the gamepad in on the event loop.
        for (int i = 0; i < 50 && !PadAttached(core, pad); ++i)
            Wait(100);
        // Slot 1 (set centre) on button 0, slot 3 (on/off) on button 1.
        for (const auto& [slot, button] : {std::pair{0, 0}, std::pair{2, 1}}) {
            HotKeyRec& rec = core.Bindings.HotKeys[size_t(slot)];
            rec.InputType = pad;
            rec.Key = button;
            core.SetHotkeyActive(rec);
            if (!rec.Active) {
                std::fprintf(stderr, "qcc_bench_soak: the simulated gamepad was not attached\n");
                return 1;
            }
        }
        main.TrayOnOffExecute();
        // Every 50 ms a press or a release: 10 presses a second, the two buttons in turn.
        QObject::connect(&presses, &QTimer::timeout, [&] {
            const int button = (pressCount / 2) % 2;
            sim.pressGamepadButton(button, pressCount % 2 == 0);
            ++pressCount;
        });
        presses.start(50);
    }
    QTimer replug;
    int replugs = 0;
    if (state == QStringLiteral("replug")) {
        QObject::connect(&replug, &QTimer::timeout, [&] {
            const bool tracker = replugs % 2 == 0;
            ++replugs;
            tracker ? sim.plugTracker(false) : sim.plugIndicator(false);
            QTimer::singleShot(3000, &replug, [&sim, tracker] {
                tracker ? sim.plugTracker(true) : sim.plugIndicator(true);
            });
        });
        replug.start(10000);
    }

    std::printf("main window: %s; orientation view: %s; bindings %s\n",
                main.isVisible() ? "on screen" : "hidden in the tray",
                view && view->isVisible() ? "on screen" : "closed",
                core.ActiveButtons() ? "on" : "off");
    std::fflush(stdout);

    // Warm-up, then samples; the program runs in the one event loop throughout.
    std::vector<Sample> samples;
    samples.reserve(size_t(s.minutes * 60 / s.interval) + 4);
    QElapsedTimer clock;
    const qint64 endMs = qint64(s.minutes * 60000);
    QTimer sampler;
    const auto sample = [&] {
        samples.push_back(Take(double(clock.elapsed()) / 1000.0));
        if (s.printSamples) {
            const Sample& x = samples.back();
            std::printf("  t=%6.0f s  RSS %8.0f kB  PSS %8.0f kB  heap %10.0f B  fds %3.0f  "
                        "QObjects %6.0f\n",
                        x.seconds, x.rssKb, x.pssKb, x.heapBytes, x.fds, x.qobjects);
            std::fflush(stdout);
        }
        if (clock.elapsed() >= endMs)
            QCoreApplication::quit();
    };
    QObject::connect(&sampler, &QTimer::timeout, sample);
    QTimer::singleShot(int(s.warmup * 60000), &sampler, [&] {
        clock.start();
        sample();
        sampler.start(int(s.interval * 1000));
    });
    QApplication::exec();
    sampler.stop();
    if (sender)
        sender->Stop();

    const Sample& a = samples.front();
    const Sample& b = samples.back();
    const auto mb = [](double kb) { return kb / 1024.0; };
    std::printf("over %.1f min (%zu samples):\n", b.seconds / 60.0, samples.size());
    std::printf("  RSS       %8.2f -> %8.2f MB   slope %+8.3f MB/h\n", mb(a.rssKb), mb(b.rssKb),
                mb(SlopePerHour(samples, [](const Sample& x) { return x.rssKb; })));
    std::printf("  PSS       %8.2f -> %8.2f MB   slope %+8.3f MB/h\n", mb(a.pssKb), mb(b.pssKb),
                mb(SlopePerHour(samples, [](const Sample& x) { return x.pssKb; })));
    std::printf("  heap      %8.2f -> %8.2f MB   slope %+8.3f MB/h\n", a.heapBytes / 1048576.0,
                b.heapBytes / 1048576.0,
                SlopePerHour(samples, [](const Sample& x) { return x.heapBytes; }) / 1048576.0);
    std::printf("  fds       %8.0f -> %8.0f      slope %+8.2f /h\n", a.fds, b.fds,
                SlopePerHour(samples, [](const Sample& x) { return x.fds; }));
    std::printf("  QObjects  %8.0f -> %8.0f      slope %+8.1f /h\n", a.qobjects, b.qobjects,
                SlopePerHour(samples, [](const Sample& x) { return x.qobjects; }));
    if (sender)
        std::printf("  commands: %ld done, %ld refused or failed, %ld without an answer\n",
                    sender->done(), sender->refused(), sender->lost());
    if (state == QStringLiteral("gamepad"))
        std::printf("  gamepad: %d presses; the tracker took %d set-centre commands\n",
                    pressCount / 2, sim.tracker().centreCount);
    if (state == QStringLiteral("replug"))
        std::printf("  replug: %d unplugs\n", replugs);
    // One line for the parent's table.
    std::printf("ROW %s %.1f %.1f %.3f %.3f %.3f %.0f %.0f %.0f %.0f %.1f\n", qPrintable(state),
                s.warmup, b.seconds / 60.0,
                mb(SlopePerHour(samples, [](const Sample& x) { return x.rssKb; })),
                mb(SlopePerHour(samples, [](const Sample& x) { return x.pssKb; })),
                SlopePerHour(samples, [](const Sample& x) { return x.heapBytes; }) / 1048576.0,
                a.fds, b.fds, a.qobjects, b.qobjects,
                SlopePerHour(samples, [](const Sample& x) { return x.qobjects; }));
    std::fflush(stdout);

    if (tray.state() != QProcess::NotRunning) {
        tray.terminate();
        tray.waitForFinished(5000);
    }
    return 0;
}

// ---- The parent: one child per state, each under its own Xvfb --------------------------------

int RunAll(const Settings& s) {
    struct Child {
        QString state;
        std::unique_ptr<QProcess> process;
        std::unique_ptr<QTemporaryDir> home;
    };
    std::deque<QString> waiting(s.states.begin(), s.states.end());
    std::vector<Child> running;
    QStringList rows;
    int failures = 0;
    const auto startNext = [&] {
        Child c;
        c.state = waiting.front();
        waiting.pop_front();
        c.home = std::make_unique<QTemporaryDir>();
        const QDir home(c.home->path());
        home.mkdir(QStringLiteral("runtime"));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        c.process = std::make_unique<QProcess>();
        c.process->setProcessEnvironment(env);
        c.process->setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{QStringLiteral("-a"),
                         QStringLiteral("-s"),
                         QStringLiteral("-screen 0 1280x1024x24 -noreset"),
                         QCoreApplication::applicationFilePath(),
                         QStringLiteral("--inside"),
                         QStringLiteral("--state=") + c.state,
                         QStringLiteral("--minutes=%1").arg(s.minutes),
                         QStringLiteral("--warmup=%1").arg(s.warmup),
                         QStringLiteral("--interval=%1").arg(s.interval)};
        if (s.printSamples)
            args << QStringLiteral("--samples");
        c.process->start(QStringLiteral("xvfb-run"), args);
        if (!c.process->waitForStarted(10000)) {
            std::fprintf(stderr, "qcc_bench_soak: xvfb-run did not start (install xvfb)\n");
            std::exit(1);
        }
        running.push_back(std::move(c));
        Wait(3000); // xvfb-run -a picks its display number racily: start one at a time
    };
    std::printf("%lld state(s), %d at a time; each: %.1f min warm-up, %.1f min sampled\n",
                static_cast<long long>(s.states.size()), s.jobs, s.warmup, s.minutes);
    std::fflush(stdout);
    while (!waiting.empty() || !running.empty()) {
        while (!waiting.empty() && int(running.size()) < s.jobs)
            startNext();
        Wait(500);
        for (auto it = running.begin(); it != running.end();) {
            if (it->process->state() != QProcess::NotRunning) {
                ++it;
                continue;
            }
            const QByteArray out = it->process->readAll();
            std::printf("---- %s\n", qPrintable(it->state));
            for (const QByteArray& line : out.split('\n')) {
                if (line.startsWith("ROW "))
                    rows << QString::fromUtf8(line.mid(4));
                else if (!line.isEmpty())
                    std::printf("%s\n", line.constData());
            }
            if (it->process->exitStatus() != QProcess::NormalExit || it->process->exitCode() != 0)
                ++failures;
            std::fflush(stdout);
            it = running.erase(it);
        }
    }
    std::printf("\n| state | warm-up, window (min) | RSS MB/h | PSS MB/h | heap MB/h | "
                "descriptors | QObjects (slope /h) |\n|---|---|---|---|---|---|---|\n");
    for (const QString& row : rows) {
        const QStringList f = row.split(QLatin1Char(' '));
        if (f.size() < 11)
            continue;
        std::printf("| %s | %s, %s | %s | %s | %s | %s -> %s | %s -> %s (%s) |\n", qPrintable(f[0]),
                    qPrintable(f[1]), qPrintable(f[2]), qPrintable(f[3]), qPrintable(f[4]),
                    qPrintable(f[5]), qPrintable(f[6]), qPrintable(f[7]), qPrintable(f[8]),
                    qPrintable(f[9]), qPrintable(f[10]));
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Settings s = ReadSettings(args);
    if (!s.inside) {
        QCoreApplication app(argc, argv);
        return RunAll(s);
    }
    if (s.states.size() != 1)
        Usage(QStringLiteral("--inside runs one state"));
    platform::debug::InstallLiveObjectCounter(); // before the first QObject
    QApplication app(argc, argv);
    return RunState(s);
}
