// Commands to the running program over its single-instance channel, end to end in one process:
// the program with the simulated devices answers a second SingleInstance (and quivra-cc's own
// command mode). Each command does what its hotkey or tray item does, under the master switch;
// the command line is parsed strictly; a Wayland session and device problems reach the notice
// line.
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "platform/desktop/SessionKind.h"
#include "platform/desktop/SingleInstance.h"
#include "sim/SimHid.h"
#include "ui/CplMain.h"
#include "ui/RemoteCommand.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using platform::SingleInstance;
using platform::instance::ReplyStatus;

// Everything written to a FILE*, read back.
class Capture {
public:
    Capture() : file_(std::tmpfile()) {}
    ~Capture() { std::fclose(file_); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::FILE* get() const { return file_; }
    QString text() const {
        std::fflush(file_);
        std::rewind(file_);
        QByteArray bytes;
        char chunk[512];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file_))
            bytes.append(chunk, qsizetype(n));
        return QString::fromUtf8(bytes);
    }

private:
    std::FILE* file_;
};

class InstanceCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        TStartOptions options;
        options.SingleInstance = true;
        options.RuntimeFolder = runtime.path();
        options.Environment = environment;
        running = guitest::StartApp(std::move(options));
        ASSERT_TRUE(running.app->Core());
        ASSERT_TRUE(running.app->Simulator());
    }

    TDmTrackCpl& core() const { return *running.app->Core(); }
    TfmnoxQuivraCplMain& main() const { return *running.app->MainWindow(); }
    sim::SimHidController& sim() const { return *running.app->Simulator(); }
    QString executable() const { return running.folder->ExecutablePath(); }

    SingleInstance::CommandResult Send(const QString& name) {
        SingleInstance sender(SingleInstance::InstanceNameFor(executable()), runtime.path());
        return sender.SendCommand(name.toUtf8(), 5000);
    }
    void SetMasterSwitch(bool on) {
        if (core().ActiveButtons() != on)
            main().TrayOnOffExecute();
        ASSERT_EQ(core().ActiveButtons(), on);
    }

    QTemporaryDir runtime;
    QProcessEnvironment environment; // empty: no Wayland
    guitest::RunningApp running;
};

TEST_F(InstanceCommandsTest, EachCommandDoesWhatItsHotkeyOrTrayItemDoes) {
    struct Case {
        const char* command;
        bool masterSwitch;
        ReplyStatus status;
        const char* text;
        int centres;     // set-centre exchanges the simulated tracker received
        int resets;      // reset-centre exchanges
        bool trackerOn;  // the simulated tracker afterwards
        bool bindingsOn; // the master switch afterwards
    };
    const Case cases[] = {
        {"set-centre", false, ReplyStatus::Refused, "refused: the bindings are off", 0, 0, false,
         false},
        {"set-centre", true, ReplyStatus::Done, "Centre set.", 1, 0, false, true},
        {"reset-centre", false, ReplyStatus::Refused, "refused: the bindings are off", 0, 0, false,
         false},
        {"reset-centre", true, ReplyStatus::Done, "Centre reset.", 0, 1, false, true},
        {"on-off", false, ReplyStatus::Refused, "refused: the bindings are off", 0, 0, false,
         false},
        {"on-off", true, ReplyStatus::Done, "Tracker on.", 0, 0, true, true},
        {"on-off", true, ReplyStatus::Done, "Tracker off.", 0, 0, false, true},
        {"bindings-on", false, ReplyStatus::Done, "Bindings on.", 0, 0, false, true},
        {"bindings-on", true, ReplyStatus::Done, "Bindings on.", 0, 0, false, true},
        {"bindings-off", true, ReplyStatus::Done, "Bindings off.", 0, 0, false, false},
        {"bindings-off", false, ReplyStatus::Done, "Bindings off.", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.masterSwitch ? " with bindings on" : " off"));
        SetMasterSwitch(c.masterSwitch);
        const int centres = sim().tracker().centreCount;
        const int resets = sim().tracker().resetCentreCount;
        const SingleInstance::CommandResult result = Send(QString::fromLatin1(c.command));
        ASSERT_EQ(result.outcome, SingleInstance::CommandResult::Outcome::Replied)
            << result.error.toStdString();
        EXPECT_EQ(result.reply.status, c.status);
        EXPECT_EQ(result.reply.text, QString::fromLatin1(c.text));
        EXPECT_EQ(sim().tracker().centreCount - centres, c.centres);
        EXPECT_EQ(sim().tracker().resetCentreCount - resets, c.resets);
        EXPECT_EQ(sim().tracker().on, c.trackerOn);
        EXPECT_EQ(core().TrackerOnState(), c.trackerOn);
        EXPECT_EQ(core().ActiveButtons(), c.bindingsOn);
        EXPECT_EQ(main().TrayOnOff->isChecked(), c.bindingsOn); // the tray item's check mark
    }
}

TEST_F(InstanceCommandsTest, ShowBringsTheWindowForwardAsASecondStartDoes) {
    ASSERT_FALSE(main().isVisible() && main().TrayAvailable()); // in the tray, or no tray
    const SingleInstance::CommandResult result = Send(QStringLiteral("show"));
    ASSERT_EQ(result.outcome, SingleInstance::CommandResult::Outcome::Replied);
    EXPECT_EQ(result.reply.status, ReplyStatus::Done);
    EXPECT_EQ(result.reply.text, "Window shown.");
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(main().HostedPage(), main().findChild<QWidget*>("fmnoxQuivraCplButtons"));
}

TEST_F(InstanceCommandsTest, ACommandTheTrackerCannotDoIsNotReportedDone) {
    SetMasterSwitch(true);
    sim().faults().centerBadStatus = -1; // the tracker never confirms a new centre
    SingleInstance::CommandResult result = Send(QStringLiteral("set-centre"));
    ASSERT_EQ(result.outcome, SingleInstance::CommandResult::Outcome::Replied);
    EXPECT_EQ(result.reply.status, ReplyStatus::Failed);
    EXPECT_EQ(result.reply.text, "failed: the tracker did not confirm the new centre");
    sim().faults().centerBadStatus = 0;

    sim().plugTracker(false);
    guitest::WaitFor([&] { return !core().Devices.TrackerPresent(); });
    const int centres = sim().tracker().centreCount;
    result = Send(QStringLiteral("set-centre"));
    EXPECT_EQ(result.reply.status, ReplyStatus::Refused);
    EXPECT_EQ(result.reply.text, "refused: the tracker is not connected");
    EXPECT_EQ(sim().tracker().centreCount, centres);
}

TEST_F(InstanceCommandsTest, ACommandDuringAnExchangeRunsAfterItAndIsAnsweredForItself) {
    SetMasterSwitch(true);
    const int centres = sim().tracker().centreCount;
    // An exchange with the tracker is under way (as a parameter read would hold it) and ends
    // while the sender waits for the answer.
    auto exchange =
        std::make_unique<core::ExchangeGuard::Scope>(core().Exchanges(), core::Channel::Tracker);
    QTimer::singleShot(200, [&] {
        EXPECT_EQ(sim().tracker().centreCount, centres); // not before the exchange ended
        exchange.reset();
    });
    const SingleInstance::CommandResult result = Send(QStringLiteral("set-centre"));
    ASSERT_EQ(result.outcome, SingleInstance::CommandResult::Outcome::Replied);
    EXPECT_EQ(result.reply.status, ReplyStatus::Done);
    EXPECT_EQ(result.reply.text, "Centre set.");
    EXPECT_EQ(exchange, nullptr);
    guitest::Pump(50);
    EXPECT_EQ(sim().tracker().centreCount, centres + 1); // once, not again from a queue
    EXPECT_EQ(core().Exchanges().Pending(core::Channel::Tracker), 0u);
}

TEST_F(InstanceCommandsTest, TheCommandModeSendsPrintsAndSetsTheExitStatus) {
    SetMasterSwitch(true);
    const struct {
        const char* command;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"set-centre", kRemoteDone, "Centre set.\n", ""},
        {"bindings-off", kRemoteDone, "Bindings off.\n", ""},
        {"set-centre", kRemoteFailed, "", "refused: the bindings are off\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Capture out, err;
        const TRemoteRequest request =
            ParseRemoteRequest({QStringLiteral("--command"), QString::fromLatin1(c.command)});
        ASSERT_EQ(request.mode, TRemoteRequest::Mode::Command);
        EXPECT_EQ(RunRemoteRequest(request, executable(), runtime.path(), out.get(), err.get()),
                  c.status);
        EXPECT_EQ(out.text(), QString::fromLatin1(c.out));
        EXPECT_EQ(err.text(), QString::fromLatin1(c.err));
    }

    // Another executable name has no running instance: one line, non-zero, nothing claimed.
    Capture out, err;
    const TRemoteRequest request = ParseRemoteRequest({QStringLiteral("--command=show")});
    EXPECT_EQ(RunRemoteRequest(request, QStringLiteral("/opt/other/quivra-cc-copy"), runtime.path(),
                               out.get(), err.get()),
              kRemoteFailed);
    EXPECT_TRUE(out.text().isEmpty());
    EXPECT_EQ(err.text(), "quivra-cc: no running instance\n");
    EXPECT_FALSE(QFileInfo::exists(runtime.filePath("quivra-cc-copyMUTEX.lock")));
}

TEST(RemoteCommandLine, IsParsedStrictly) {
    using Mode = TRemoteRequest::Mode;
    const struct {
        QStringList arguments;
        Mode mode;
        const char* command;
        const char* error;
    } cases[] = {
        {{}, Mode::Run, "", ""},
        {{"DEBUG", "--simulate"}, Mode::Run, "", ""},
        {{"--command", "set-centre"}, Mode::Command, "set-centre", ""},
        {{"--command=reset-centre"}, Mode::Command, "reset-centre", ""},
        {{"--command", "show"}, Mode::Command, "show", ""},
        {{"--help"}, Mode::Help, "", ""},
        {{"-h", "--command", "nonsense"}, Mode::Help, "", ""},
        {{"--command"}, Mode::Error, "", "wants a command name"},
        {{"--command", "dance"}, Mode::Error, "", "unknown command \"dance\""},
        {{"--command="}, Mode::Error, "", "unknown command \"\""},
        {{"--command", "SET-CENTRE"}, Mode::Error, "", "unknown command"},
        {{"--command", "show", "DEBUG"}, Mode::Error, "", "no other arguments"},
        {{"--simulate", "--command", "show"}, Mode::Error, "", "no other arguments"},
        {{"--command", "show", "--command", "show"}, Mode::Error, "", "once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TRemoteRequest request = ParseRemoteRequest(c.arguments);
        EXPECT_EQ(request.mode, c.mode);
        EXPECT_EQ(request.Command, QString::fromLatin1(c.command));
        EXPECT_TRUE(request.Error.contains(QString::fromLatin1(c.error)))
            << request.Error.toStdString();
    }
    // The usage lists every command.
    const QString usage = RemoteUsageText();
    for (const auto command : platform::instance::kAllCommands)
        EXPECT_TRUE(usage.contains("  " + platform::instance::CommandName(command) + " "))
            << platform::instance::CommandName(command).toStdString();
}

TEST(WaylandSession, IsToldFromTheEnvironment) {
    const struct {
        const char* name;
        const char* value;
        bool wayland;
    } cases[] = {
        {"", "", false},
        {"XDG_SESSION_TYPE", "x11", false},
        {"XDG_SESSION_TYPE", "wayland", true},
        {"XDG_SESSION_TYPE", "Wayland", true},
        {"WAYLAND_DISPLAY", "wayland-0", true},
        {"WAYLAND_DISPLAY", "", false},
        {"DISPLAY", ":0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        QProcessEnvironment environment;
        if (*c.name)
            environment.insert(QString::fromLatin1(c.name), QString::fromLatin1(c.value));
        EXPECT_EQ(platform::IsWaylandSession(environment), c.wayland);
    }
}

class WaylandNoticeTest : public InstanceCommandsTest {
protected:
    void SetUp() override {
        environment.insert("WAYLAND_DISPLAY", "wayland-0");
        InstanceCommandsTest::SetUp();
    }
};

TEST_F(WaylandNoticeTest, AWaylandSessionIsToldOnceWhereTheCommandsAre) {
    const QLabel* notice = main().lbNotice;
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), TQuivraApp::WaylandNotice());
    EXPECT_TRUE(notice->text().contains("X11 windows"));
    EXPECT_TRUE(notice->text().contains("quivra-cc --command set-centre"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // nothing that blocks
    main().ShowApplication();
    guitest::SaveScreenshot(main(), QStringLiteral("wayland-notice"));
}

TEST_F(InstanceCommandsTest, DeviceProblemsReachTheNoticeLineUntilTheyAreOver) {
    const QLabel* notice = main().lbNotice;
    EXPECT_TRUE(notice->isHidden()); // no Wayland, no problem
    const QString text =
        QStringLiteral("Cannot open /dev/hidraw3 (Permission denied): ... \"quivractl udev-rule\"");
    emit core().deviceProblem(text);
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), text);
    emit core().deviceProblemsResolved();
    EXPECT_TRUE(notice->isHidden());

    // A notice that is not about the devices stays when they are fine again.
    main().ShowNotice(TQuivraApp::WaylandNotice());
    emit core().deviceProblemsResolved();
    EXPECT_EQ(notice->text(), TQuivraApp::WaylandNotice());
}

// The acceptance path with real processes: the program runs with the simulated devices, and a
// second process of the same executable sends it commands from "another shell".
class CommandModeProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate(); // the session's end: the program closes normally
            if (!program.waitForFinished(20000))
                program.kill();
        }
    }

    struct Outcome {
        int status = -1;
        QString out, err;
    };
    Outcome Command(const QString& name) const {
        QProcess sender;
        sender.setProcessEnvironment(environment);
        sender.start(QStringLiteral(QCC_GUI_BINARY), {QStringLiteral("--command"), name});
        if (!sender.waitForFinished(30000))
            sender.kill();
        return {sender.exitStatus() == QProcess::NormalExit ? sender.exitCode() : -1,
                QString::fromUtf8(sender.readAllStandardOutput()),
                QString::fromUtf8(sender.readAllStandardError())};
    }

    QTemporaryDir runtime;
    QProcessEnvironment environment;
    QProcess program;
};

TEST_F(CommandModeProcess, ASecondShellCentresTheSimulatedTrackerWhenTheBindingsAreOn) {
    Outcome none = Command(QStringLiteral("set-centre"));
    EXPECT_EQ(none.status, kRemoteFailed);
    EXPECT_EQ(none.err, "quivra-cc: no running instance\n");
    EXPECT_TRUE(none.out.isEmpty());

    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QCC_GUI_BINARY), {QStringLiteral("--simulate")});
    ASSERT_TRUE(program.waitForStarted(20000));
    // Until its start-up is done the program refuses (or is not there yet).
    Outcome on;
    for (int i = 0; i < 120 && on.status != kRemoteDone; ++i) {
        on = Command(QStringLiteral("bindings-on"));
        if (on.status != kRemoteDone)
            QThread::msleep(250);
    }
    ASSERT_EQ(on.status, kRemoteDone) << on.err.toStdString();
    EXPECT_EQ(on.out, "Bindings on.\n");

    const Outcome centre = Command(QStringLiteral("set-centre"));
    EXPECT_EQ(centre.status, kRemoteDone) << centre.err.toStdString();
    EXPECT_EQ(centre.out, "Centre set.\n");
    EXPECT_TRUE(centre.err.isEmpty());

    EXPECT_EQ(Command(QStringLiteral("bindings-off")).status, kRemoteDone);
    const Outcome refused = Command(QStringLiteral("set-centre"));
    EXPECT_EQ(refused.status, kRemoteFailed);
    EXPECT_EQ(refused.err, "refused: the bindings are off\n");

    const Outcome unknown = Command(QStringLiteral("dance"));
    EXPECT_EQ(unknown.status, kRemoteUsage);
    EXPECT_TRUE(unknown.err.contains("unknown command")) << unknown.err.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running); // one program all along
}

} // namespace
