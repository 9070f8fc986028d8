// Whom the command tools trust on the session bus. Anybody may take the program's name first:
// the program then says in its window who holds it, and quivra-cc --command and quivractl use
// the bus only when the name's owner is the running instance itself, and never wait long for an
// owner that does not answer. quivractl asks only a program with the same kind of devices.
#include "BusImpostor.h"
#include "BusTestSupport.h"
#include "GuiTestSupport.h"

#include "TerminalCheck.h"
#include "core/CplData.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace bustest;

// The helper that takes the program's name (BusImpostor.h); ended, stopped or not, at the end.
class ImpostorProcess {
public:
    // With `errors`, every call on the bus is answered with kImpostorErrorText.
    explicit ImpostorProcess(const QString& runtimeFolder = {}, bool errors = false) {
        QStringList arguments{QString::fromLatin1(kImpostorOption)};
        if (!runtimeFolder.isEmpty())
            arguments << runtimeFolder;
        if (errors)
            arguments << QString::fromLatin1(kImpostorErrorsOption);
        process_.start(QCoreApplication::applicationFilePath(), arguments);
    }
    ~ImpostorProcess() {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool WaitUntilReady() {
        return guitest::WaitFor([this] { return Output().contains(QLatin1String("ready")); },
                                20000);
    }
    void Stop() { ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP); }
    // Ends it at once, as a crash would: its lock file stays behind.
    void KillNow() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    qint64 Pid() const { return process_.processId(); }
    QString Output() {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_;
    }
    QString Errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    QProcess process_;
    QString out_;
};

QString FirstLine(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0);
}

ToolResult
Command(const QString& name,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return RunTool(QStringLiteral(QCC_GUI_BINARY), {QStringLiteral("--command"), name},
                   environment);
}

// The program starts after another process took its name; the impostor answers everything (or,
// stopped, nothing). The commands reach the program over its instance channel, each with one
// line saying why the bus was not used, and the impostor is never asked.
TEST(BusOwner, AnotherOwnerOfTheNameIsNeverAsked) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "the impostor is stopped" : "the impostor answers");
        ImpostorProcess impostor;
        ASSERT_TRUE(impostor.WaitUntilReady()) << impostor.Errors().toStdString();
        if (stopped)
            impostor.Stop();
        TStartOptions options;
        options.RuntimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
        guitest::ModalAnswerer boxes;
        const guitest::RunningApp running = guitest::StartApp(std::move(options));
        TDmTrackCpl& core = *running.app->Core();
        sim::SimHidController& sim = *running.app->Simulator();

        EXPECT_EQ(running.app->Bus(), nullptr);
        const QString notice = running.app->MainWindow()->lbNotice->text();
        EXPECT_TRUE(notice.contains(QStringLiteral("не опубликован")) &&
                    notice.contains(QString::number(impostor.Pid())))
            << notice.toStdString();

        const int centred = sim.tracker().centreCount;
        struct Case {
            const char* command;
            const char* out;
        };
        for (const Case& c :
             {Case{"bindings-on", "Bindings on.\n"}, Case{"set-centre", "Centre set.\n"}}) {
            SCOPED_TRACE(c.command);
            const ToolResult result = Command(QLatin1String(c.command));
            ASSERT_TRUE(result.finished) << "still waiting for the name's owner";
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            EXPECT_EQ(result.out.toStdString(), c.out);
            const QString line = FirstLine(result.err);
            EXPECT_TRUE(line.contains(QStringLiteral("is held by")) &&
                        line.contains(QStringLiteral("(process %1)").arg(impostor.Pid())))
                << result.err.toStdString();
        }
        EXPECT_EQ(sim.tracker().centreCount, centred + 1);
        EXPECT_TRUE(core.ActiveButtons());

        // quivractl does not take the impostor's word either: it centres the program's tracker
        // over the instance channel, and only when it too means the simulated devices.
        const ToolResult centre = RunTool(
            QStringLiteral(QCC_CLI_BINARY),
            {QStringLiteral("--simulate"), QStringLiteral("--verbose"), QStringLiteral("center")});
        ASSERT_TRUE(centre.finished) << "still waiting for the name's owner";
        EXPECT_EQ(centre.exitCode, 0) << centre.err.toStdString();
        EXPECT_TRUE(FirstLine(centre.err)
                        .startsWith(QStringLiteral("quivractl: the name "
                                                   "org.example.quivra.ControlCenter is held by")))
            << centre.err.toStdString();
        EXPECT_TRUE(centre.err.contains(QStringLiteral("asking the running quivra-cc over its "
                                                       "instance channel")))
            << centre.err.toStdString();
        EXPECT_EQ(sim.tracker().centreCount, centred + 2);
        const ToolResult real = RunTool(QStringLiteral(QCC_CLI_BINARY),
                                        {QStringLiteral("--verbose"), QStringLiteral("center")});
        ASSERT_TRUE(real.finished) << "still waiting for the name's owner";
        EXPECT_FALSE(real.err.contains(QStringLiteral("asking the running quivra-cc")))
            << real.err.toStdString();
        EXPECT_EQ(sim.tracker().centreCount, centred + 2);

        const ToolResult off = Command(QStringLiteral("bindings-off"));
        EXPECT_EQ(off.out, QStringLiteral("Bindings off.\n")) << off.err.toStdString();
        EXPECT_FALSE(core.ActiveButtons());

        EXPECT_FALSE(impostor.Output().contains(QStringLiteral("called")))
            << impostor.Output().toStdString();
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
    }
}

// The instance itself holds the name but is stopped: the tool gives the bus up after a short
// wait and says so in one line, then tries the instance channel.
TEST(BusOwner, AStoppedInstanceOnTheBusIsGivenUpAfterAShortWait) {
    const QTemporaryDir runtime;
    ImpostorProcess instance(runtime.path());
    ASSERT_TRUE(instance.WaitUntilReady()) << instance.Errors().toStdString();
    instance.Stop();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const ToolResult result = Command(QStringLiteral("set-centre"), environment);
    ASSERT_TRUE(result.finished) << "still waiting for the stopped owner";
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QString());
    EXPECT_TRUE(FirstLine(result.err)
                    .startsWith(QStringLiteral("quivra-cc: the running instance (process %1) did "
                                               "not answer on the session bus within 2 s")
                                    .arg(instance.Pid())))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("no reply from the running instance")))
        << result.err.toStdString();
}

// A quivractl --simulate command that the program does not answer first asks the name's owner
// whether it simulates too, only to say that the command acts on quivractl's own devices. An
// owner that is not the instance, or an instance that does not answer, changes nothing then:
// the command runs, and the owner is not asked for anything.
TEST(BusOwner, QuivractlSimulateRunsBesideAStrangerOrASilentInstance) {
    const struct {
        const char* name;
        bool holdsLock; // the owner is the instance (holds its lock)
    } cases[] = {{"another process holds the name", false}, {"the instance is stopped", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir runtime;
        ImpostorProcess owner(c.holdsLock ? runtime.path() : QString());
        ASSERT_TRUE(owner.WaitUntilReady()) << owner.Errors().toStdString();
        if (c.holdsLock)
            owner.Stop();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        const ToolResult list =
            RunTool(QStringLiteral(QCC_CLI_BINARY),
                    {QStringLiteral("--simulate"), QStringLiteral("list")}, environment);
        ASSERT_TRUE(list.finished) << "still waiting for the name's owner";
        EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
        EXPECT_EQ(list.out.count(QLatin1Char('\n')), 2) << list.out.toStdString();
        EXPECT_FALSE(list.err.contains(QStringLiteral("Sanitizer"))) << list.err.toStdString();
        EXPECT_FALSE(owner.Output().contains(QStringLiteral("called")))
            << owner.Output().toStdString();
    }
}

// The instance itself answers the tools' first question with an error whose text would retitle
// and clear the terminal: the line saying why the bus is not used shows it escaped.
TEST(BusOwner, AnOwnersErrorTextReachesTheTerminalEscaped) {
    const QTemporaryDir runtime;
    ImpostorProcess instance(runtime.path(), true);
    ASSERT_TRUE(instance.WaitUntilReady()) << instance.Errors().toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const char* command : {"status", "center"}) {
        SCOPED_TRACE(command);
        const ToolResult result =
            RunTool(QStringLiteral(QCC_CLI_BINARY),
                    {QStringLiteral("--simulate"), QString::fromLatin1(command)}, environment);
        ASSERT_TRUE(result.finished) << "still waiting for the name's owner";
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J\\u202eevil")))
            << result.err.toStdString();
        EXPECT_FALSE(clitest::HasControl(result.err)) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QChar(0x202E))) << result.err.toStdString();
    }
}

// The process id in a lock file left by an instance that ended uncleanly may go to another
// process later. One that got it and took the program's name is not the instance, and the tools
// ask it nothing. The id is chosen through /proc/sys/kernel/ns_last_pid, which needs root; the
// test runs again in a process id namespace of its own (with its own /proc and session bus), so
// that no other process of the machine takes the id first.
TEST(BusOwner, AProcessOnTheIdOfAnInstanceThatEndedUncleanlyIsNotAsked) {
    const char* inside = "QCC_TEST_OWN_PID_NAMESPACE";
    if (!qEnvironmentVariableIsSet(inside)) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: a chosen process id is set through "
                            "/proc/sys/kernel/ns_last_pid";
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            GTEST_SKIP() << "needs unshare (util-linux) for a process id namespace";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(inside), QStringLiteral("1"));
        const ToolResult run = RunTool(
            unshare,
            {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
             QStringLiteral(QCC_DBUS_RUN_SESSION),
             QStringLiteral("--config-file=" QCC_SESSION_BUS_CONFIG), QStringLiteral("--"),
             QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=BusOwner.AProcessOnTheIdOfAnInstanceThatEndedUncleanly"
                            "IsNotAsked")},
            environment, 180000);
        if (run.err.startsWith(QStringLiteral("unshare: ")))
            GTEST_SKIP() << "no process id namespace here: " << run.err.toStdString();
        ASSERT_TRUE(run.finished) << run.out.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("[  PASSED  ] 1 test")))
            << run.out.toStdString();
        return;
    }

    const QTemporaryDir runtime;
    qint64 reused = 0;
    {
        ImpostorProcess instance(runtime.path());
        ASSERT_TRUE(instance.WaitUntilReady()) << instance.Errors().toStdString();
        reused = instance.Pid();
        instance.KillNow();
    }
    ASSERT_TRUE(QFileInfo::exists(runtime.filePath(QStringLiteral("quivra-ccMUTEX.lock"))));
    // The next process this namespace makes gets the instance's id.
    const auto nextPid = [](qint64 pid) {
        QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        return last.open(QIODevice::WriteOnly) && last.write(QByteArray::number(pid - 1)) > 0;
    };
    std::unique_ptr<ImpostorProcess> taker;
    for (int attempt = 0; attempt < 5 && (!taker || taker->Pid() != reused); ++attempt) {
        taker.reset();
        ASSERT_TRUE(nextPid(reused));
        taker = std::make_unique<ImpostorProcess>();
    }
    ImpostorProcess& impostor = *taker;
    ASSERT_EQ(impostor.Pid(), reused) << "another process took the id first";
    ASSERT_TRUE(impostor.WaitUntilReady()) << impostor.Errors().toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const char* command : {"status", "center"}) {
        SCOPED_TRACE(command);
        const ToolResult result =
            RunTool(QStringLiteral(QCC_CLI_BINARY),
                    {QStringLiteral("--simulate"), QString::fromLatin1(command)}, environment);
        ASSERT_TRUE(result.finished) << "still waiting for the name's owner";
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_FALSE(result.out.contains(QLatin1String(kImpostorTracker)))
            << result.out.toStdString();
        EXPECT_TRUE(FirstLine(result.err)
                        .contains(QStringLiteral("(process %1), but no instance of the program "
                                                 "runs")
                                      .arg(reused)))
            << result.err.toStdString();
    }
    EXPECT_FALSE(impostor.Output().contains(QStringLiteral("called")))
        << impostor.Output().toStdString();
}

// quivractl asks the running program only when both use the same kind of devices: a program
// that simulates knows nothing of the real ones, and the other way round.
TEST(BusOwner, QuivractlAsksOnlyAProgramWithTheSameKindOfDevices) {
    for (const bool programSimulates : {true, false}) {
        SCOPED_TRACE(programSimulates ? "the program simulates" : "the program uses real devices");
        guitest::InstallFolder folder;
        TStartOptions options;
        options.ExecutablePath = folder.ExecutablePath();
        options.Simulate = programSimulates;
        options.SingleInstance = true;
        options.RuntimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
        options.Waits = TCoreWaits::Short();
        options.HotkeysFactory = [] {
            return platform::CreateNullGlobalHotkeys(QStringLiteral("not used by this test"));
        };
        guitest::ModalAnswerer boxes;
        TQuivraApp app(std::move(options));
        ASSERT_EQ(app.Start(), TQuivraApp::StartResult::Running);
        ASSERT_NE(app.Bus(), nullptr);
        for (const bool toolSimulates : {true, false}) {
            SCOPED_TRACE(toolSimulates ? "quivractl --simulate" : "quivractl");
            QStringList arguments{QStringLiteral("--verbose"), QStringLiteral("status")};
            if (toolSimulates)
                arguments.prepend(QStringLiteral("--simulate"));
            const ToolResult result = RunTool(QStringLiteral(QCC_CLI_BINARY), arguments);
            ASSERT_TRUE(result.finished);
            EXPECT_EQ(result.err.contains(QStringLiteral("asking the running quivra-cc")),
                      toolSimulates == programSimulates)
                << result.err.toStdString();
        }
    }
}

// With a folder nobody but others may write, the instance check is off: the window says so.
TEST(BusOwner, TheWindowSaysWhenTheInstanceCheckIsOff) {
    const QTemporaryDir open;
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0755), 0);
    TStartOptions options;
    options.RuntimeFolder = open.path();
    guitest::ModalAnswerer boxes;
    const guitest::RunningApp running = guitest::StartApp(std::move(options));
    const QString notice = running.app->MainWindow()->lbNotice->text();
    EXPECT_TRUE(notice.contains(QStringLiteral("Проверка единственного экземпляра отключена")) &&
                notice.contains(QStringLiteral("mode 755")))
        << notice.toStdString();
    EXPECT_TRUE(running.app->MainWindow()->lbNotice->isVisibleTo(running.app->MainWindow()));
}

// Processes (other than this one) whose environment holds `entry`, as "pid command line".
QStringList ProcessesWith(const QByteArray& entry) {
    QStringList found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid == self || pid.toLongLong() <= 0)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(entry))
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        command.open(QIODevice::ReadOnly);
        found << pid + QLatin1Char(' ') +
                     QString::fromLocal8Bit(command.readAll().replace('\0', ' '));
    }
    return found;
}

// Without a session bus the program starts none: the bus library would start one for the X
// display (dbus-launch), which outlives the program. Every process started on the program's
// behalf carries a marker in its environment; none may be left once the program has ended.
TEST(NoSessionBus, TheProgramLeavesNoBusDaemonBehind) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display: the bus library starts a bus only for one";
    const QTemporaryDir home;
    const QByteArray marker =
        "QCC_TEST_MARKER=" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(marker.split('=').constFirst()),
                       QString::fromLatin1(marker.split('=').constLast()));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QCC_GUI_BINARY), {QStringLiteral("--simulate")});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Fully started once it answers a command (its handler is set last).
    const bool started = guitest::WaitFor(
        [&] {
            return program.state() != QProcess::Running ||
                   Command(QStringLiteral("show"), environment).exitCode == 0;
        },
        60000);
    program.terminate();
    program.waitForFinished(20000);
    // Whatever is left is ended here, so that the machine keeps nothing of the test.
    const QStringList left = ProcessesWith(marker);
    for (const QString& process : left)
        ::kill(static_cast<pid_t>(process.section(QLatin1Char(' '), 0, 0).toLongLong()), SIGKILL);
    EXPECT_TRUE(started) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

} // namespace
