// Whom the command tools trust on the session bus. Anybody may take the program's name first:
// the program then says in its window who holds it, and quivra-cc --command and quivractl use
// the bus only when the name's owner is the running instance itself, and never wait long for an
// owner that does not answer. quivractl asks only a program with the same kind of devices.
#include "BusImpostor.h"
#include "BusTestSupport.h"
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

#include <memory>
#include <sys/stat.h>

namespace {

using namespace bustest;

// The helper that takes the program's name (BusImpostor.h); ended, stopped or not, at the end.
class ImpostorProcess {
public:
    explicit ImpostorProcess(const QString& runtimeFolder = {}) {
        QStringList arguments{QString::fromLatin1(kImpostorOption)};
        if (!runtimeFolder.isEmpty())
            arguments << runtimeFolder;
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
