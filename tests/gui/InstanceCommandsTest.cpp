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
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/RemoteCommand.h"
#include "ui/app/WindowActivation.h"
#include "ui/pages/PageButtons.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// A client of the command channel on a plain socket, usable from any thread: connects to the
// socket at `path` and sends `command`. The descriptor, or -1 with errno in `error`.
int SendRawCommand(const QByteArray& path, const QByteArray& command, int* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    const QByteArray message =
        platform::instance::EncodeMessage(platform::instance::kCommand, command);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, message.constData(), static_cast<std::size_t>(message.size()), MSG_NOSIGNAL) !=
            message.size()) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what `fd` has without waiting; true once the other end closed (all of it in `got`).
bool ReadUntilClosed(int fd, QByteArray& got) {
    char chunk[256];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            got.append(chunk, n);
            continue;
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
}

platform::instance::Reply ReplyIn(const QByteArray& bytes) {
    platform::instance::Reply reply{ReplyStatus::Failed, QStringLiteral("<no reply>")};
    platform::instance::DecodeReply(bytes, &reply);
    return reply;
}

// Descriptors this process has open.
int OpenDescriptors() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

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
    QByteArray socketPath() const {
        return QFile::encodeName(runtime.filePath(SingleInstance::InstanceNameFor(executable())));
    }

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

// A second start passes the activation token it was started with to the first instance, which
// may bring its window forward with it; a token unfit to be one is not passed on.
TEST_F(InstanceCommandsTest, ASecondStartHandsOverItsActivationToken) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = QStringLiteral("token-test") + SingleInstance::InstanceNameFor("x");
    SingleInstance first(name, folder.path());
    ASSERT_EQ(first.Claim(), SingleInstance::Role::First);
    QStringList received;
    QObject::connect(&first, &SingleInstance::handOverRequested,
                     [&](const QString& token) { received << token; });
    const QByteArray before = qgetenv("XDG_ACTIVATION_TOKEN");
    const struct {
        const char* environment;
        QString expected;
    } cases[] = {
        {"gnome-shell/Terminal/2345-0-host_TIME42",
         QStringLiteral("gnome-shell/Terminal/2345-0-host_TIME42")},
        // GNOME names the launched application in its tokens, in the session's language.
        {"gnome-shell/Центр управления Quivra/11-0-host_TIME42",
         QStringLiteral("gnome-shell/Центр управления Quivra/11-0-host_TIME42")},
        {"tok\tab", QString()},
        {"tok\xff", QString()}, // not UTF-8
        {"", QString()},
    };
    for (const auto& c : cases) {
        qputenv("XDG_ACTIVATION_TOKEN", c.environment);
        received.clear();
        SingleInstance second(name, folder.path());
        EXPECT_EQ(second.Claim(), SingleInstance::Role::Second);
        EXPECT_TRUE(guitest::WaitFor([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QStringList{c.expected}) << c.environment;
    }
    if (before.isNull())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    else
        qputenv("XDG_ACTIVATION_TOKEN", before);
}

// Which tokens are passed on, and what the answer says: under Wayland only the desktop decides,
// so the answer says it was asked; elsewhere the window is shown.
TEST(WindowActivation, OnlyFitTokensArePassedOnAndTheAnswerSaysWhatHappened) {
    using activation::Outcome;
    const QString longest(platform::instance::kMaxActivationToken, QLatin1Char('t'));
    // As long in bytes, in letters of two bytes each.
    const QString longestCyrillic(platform::instance::kMaxActivationToken / 2, QChar(0x0446));
    const struct {
        QString token;
        bool fit;
    } tokens[] = {
        {QStringLiteral("gnome-shell/Terminal/2345-0-host_TIME42"), true},
        {QStringLiteral("gnome-shell/Quivra Control Center/11-0-host_TIME42"), true},
        {QStringLiteral("gnome-shell/Центр управления Quivra/11-0-host_TIME42"), true},
        {QStringLiteral("kwin-17"), true},
        {QStringLiteral("jeton-é"), true},
        {longest, true},
        {longest + QLatin1Char('t'), false},
        {longestCyrillic, true},
        {longestCyrillic + QLatin1Char('t'), false},
        {QString(), false},
        {QStringLiteral("tok\n"), false},
        {QStringLiteral("tok\x1b[2J"), false},
        {QStringLiteral("tok\x7f"), false},
        {QStringLiteral("tok") + QChar(0x85), false},   // a C1 control (next line)
        {QStringLiteral("tok") + QChar(0x2028), false}, // the line separator
        {QStringLiteral("tok") + QChar(0xd800), false}, // half a surrogate pair
    };
    for (const auto& t : tokens) {
        SCOPED_TRACE(t.token.left(40).toStdString());
        EXPECT_EQ(platform::instance::CleanActivationToken(t.token), t.fit ? t.token : QString());
        EXPECT_EQ(platform::instance::HandOverToken(platform::instance::HandOverData(t.token)),
                  t.fit ? t.token : QString());
        EXPECT_EQ(activation::Choose(QStringLiteral("wayland"), t.token),
                  t.fit ? Outcome::AskedWithToken : Outcome::AskedWithoutToken);
    }
    EXPECT_EQ(platform::instance::HandOverToken("tok\xff"), QString());         // not UTF-8
    EXPECT_EQ(platform::instance::HandOverToken("tok\xed\xa0\x80"), QString()); // a surrogate

    const struct {
        const char* platform;
        const char* token;
        Outcome outcome;
        const char* answerHas;
    } cases[] = {
        {"xcb", "kwin-17", Outcome::Shown, "Window shown."},
        {"xcb", "", Outcome::Shown, "Window shown."},
        {"offscreen", "", Outcome::Shown, "Window shown."},
        {"wayland", "kwin-17", Outcome::AskedWithToken, "with the activation token"},
        {"wayland-egl", "", Outcome::AskedWithoutToken, "without an activation token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.token);
        const Outcome outcome =
            activation::Choose(QString::fromLatin1(c.platform), QString::fromLatin1(c.token));
        EXPECT_EQ(outcome, c.outcome);
        const QString answer = activation::AnswerText(outcome);
        EXPECT_TRUE(answer.contains(QLatin1String(c.answerHas))) << answer.toStdString();
        // Only where the window is certainly shown does the answer say so.
        EXPECT_EQ(answer.contains(QLatin1String("shown")), c.outcome == Outcome::Shown);
        if (c.outcome != Outcome::Shown) {
            EXPECT_TRUE(answer.contains(QLatin1String("Asked the desktop to show the window")));
        }
    }
}

// The token this process was started with (for --command show), read as the desktop wrote it.
TEST(WindowActivation, TheTokenOfThisStartIsTakenAsItCame) {
    const QByteArray before = qgetenv("XDG_ACTIVATION_TOKEN");
    const struct {
        const char* environment; // nullptr: not set
        QString expected;
    } cases[] = {
        {"gnome-shell/Центр управления Quivra/11-0-host_TIME42",
         QStringLiteral("gnome-shell/Центр управления Quivra/11-0-host_TIME42")},
        {"kwin-17", QStringLiteral("kwin-17")},
        {"tok\xff", QString()}, // not UTF-8
        {"tok\nen", QString()},
        {"", QString()},
        {nullptr, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment ? c.environment : "(not set)");
        if (c.environment)
            qputenv("XDG_ACTIVATION_TOKEN", c.environment);
        else
            qunsetenv("XDG_ACTIVATION_TOKEN");
        EXPECT_EQ(activation::TokenFromEnvironment(), c.expected);
    }
    if (before.isNull())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    else
        qputenv("XDG_ACTIVATION_TOKEN", before);
}

// Handing the token to the toolkit leaves nothing behind for the program's children.
TEST_F(InstanceCommandsTest, TheTokenIsNotLeftInTheEnvironment) {
    for (const activation::Outcome outcome :
         {activation::Outcome::AskedWithToken, activation::Outcome::Shown}) {
        qputenv("XDG_ACTIVATION_TOKEN", "stale-token");
        main().show();
        activation::Activate(main(), outcome, QStringLiteral("kwin-17"));
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }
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

// Commands queued behind an exchange with the tracker are capped: beyond the cap the answer is
// "busy" at once. A queued command whose sender has gone is dropped, not carried out.
TEST_F(InstanceCommandsTest, QueuedCommandsAreCappedAndThoseWhoseSenderLeftAreDropped) {
    SetMasterSwitch(true);
    const int centres = sim().tracker().centreCount;
    auto exchange =
        std::make_unique<core::ExchangeGuard::Scope>(core().Exchanges(), core::Channel::Tracker);
    constexpr int kCap = SingleInstance::kMaxWaitingCommands;
    constexpr int kLeaving = 3;
    std::vector<int> waiting;
    for (int i = 0; i < kCap; ++i) {
        int error = 0;
        const int fd = SendRawCommand(socketPath(), "set-centre", &error);
        ASSERT_GE(fd, 0) << std::strerror(error);
        ASSERT_TRUE(guitest::WaitFor([&] {
            return core().Exchanges().Pending(core::Channel::Tracker) == std::size_t(i + 1);
        }));
        if (i < kLeaving)
            ::close(fd); // the first senders leave while their commands wait
        else
            waiting.push_back(fd);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("beyond the cap");
        int error = 0;
        const int fd = SendRawCommand(socketPath(), "set-centre", &error);
        ASSERT_GE(fd, 0) << std::strerror(error);
        QByteArray got;
        EXPECT_TRUE(guitest::WaitFor([&] { return ReadUntilClosed(fd, got); }));
        ::close(fd);
        EXPECT_EQ(ReplyIn(got).status, ReplyStatus::Refused);
        EXPECT_EQ(ReplyIn(got).text, SingleInstance::kBusyText);
    }
    EXPECT_EQ(core().Exchanges().Pending(core::Channel::Tracker), std::size_t(kCap));

    exchange.reset();
    for (const int fd : waiting) {
        QByteArray got;
        EXPECT_TRUE(guitest::WaitFor([&] { return ReadUntilClosed(fd, got); }, 20000));
        ::close(fd);
        EXPECT_EQ(ReplyIn(got).text, "Centre set.");
    }
    EXPECT_EQ(sim().tracker().centreCount - centres, kCap - kLeaving);
    EXPECT_EQ(core().Exchanges().Pending(core::Channel::Tracker), 0u);
}

// A flood of 2000 set-centre commands (half the senders leave at once, half wait for their
// answer) with few descriptors to spare: every waiting sender is answered, done or busy; then
// "quivra-cc --command set-centre" and a second start still reach the program, and the
// descriptors it used are free again. Before the cap, the waiting commands piled up until the
// program ran out of descriptors and the channel was gone for the rest of the run.
TEST_F(InstanceCommandsTest, AFloodOfCommandsLeavesTheChannelWorking) {
    SetMasterSwitch(true);
    main().JvImageTrackClick(); // a second start's hand-over shows the bindings page
    guitest::Pump(100);
    const int descriptors = OpenDescriptors();

    constexpr int kFlood = 2000;
    struct Flood {
        std::atomic<bool> finished{false};
        int sent = 0, done = 0, busy = 0, otherReplies = 0, unanswered = 0;
        int retries = 0; // no descriptor to spare for a moment: tried again
        int refused = 0; // the channel refused the connection for good
    } flood;
    const QByteArray path = socketPath();
    {
        // Few descriptors to spare: a queue without a bound would run out of them.
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
        rlimit tight = old;
        tight.rlim_cur = std::min<rlim_t>(old.rlim_cur, static_cast<rlim_t>(descriptors + 400));
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        // The flood comes from another thread, as from another program: the program's own
        // loop takes the connections meanwhile.
        std::thread flooder([&] {
            std::vector<std::pair<int, QByteArray>> waiting;
            const auto reap = [&] {
                for (auto it = waiting.begin(); it != waiting.end();) {
                    if (!ReadUntilClosed(it->first, it->second)) {
                        ++it;
                        continue;
                    }
                    ::close(it->first);
                    const platform::instance::Reply reply = ReplyIn(it->second);
                    if (reply.text == QLatin1String("Centre set."))
                        ++flood.done;
                    else if (reply.text == SingleInstance::kBusyText)
                        ++flood.busy;
                    else
                        ++flood.otherReplies;
                    it = waiting.erase(it);
                }
            };
            QElapsedTimer clock;
            clock.start();
            while (flood.sent < kFlood && clock.elapsed() < 120000) {
                // At most 250 senders wait at a time, so that this side stays within the
                // descriptors while the program's side may use the rest.
                while (waiting.size() >= 250 && clock.elapsed() < 120000) {
                    reap();
                    QThread::msleep(2);
                }
                int error = 0;
                const int fd = SendRawCommand(path, "set-centre", &error);
                if (fd < 0) {
                    if (error != EMFILE && error != EAGAIN) {
                        ++flood.refused; // the channel is gone
                        ++flood.sent;
                    } else {
                        ++flood.retries;
                    }
                    reap();
                    QThread::msleep(5);
                    continue;
                }
                if (++flood.sent % 2 == 1)
                    ::close(fd); // this sender leaves at once
                else
                    waiting.emplace_back(fd, QByteArray());
                reap();
            }
            while (!waiting.empty() && clock.elapsed() < 120000) {
                reap();
                QThread::msleep(5);
            }
            flood.unanswered = static_cast<int>(waiting.size());
            for (const auto& [fd, got] : waiting)
                ::close(fd);
            flood.finished = true;
        });
        guitest::WaitFor([&] { return flood.finished.load(); }, 150000);
        flooder.join();
        ::setrlimit(RLIMIT_NOFILE, &old);
    }
    RecordProperty("done", flood.done);
    RecordProperty("busy", flood.busy);
    // How often this side ran short of descriptors depends on how fast the program's loop
    // frees them, that is on the machine's load: a sender then tries again. A connection
    // refused for good means the channel was gone.
    RecordProperty("retries", flood.retries);
    EXPECT_EQ(flood.refused, 0);
    EXPECT_EQ(flood.unanswered, 0);
    EXPECT_EQ(flood.otherReplies, 0);
    EXPECT_EQ(flood.done + flood.busy, kFlood / 2);
    EXPECT_GE(flood.done, 1);
    EXPECT_TRUE(guitest::WaitFor(
        [&] { return core().Exchanges().Pending(core::Channel::Tracker) == 0; }, 60000));

    QProcessEnvironment children = QProcessEnvironment::systemEnvironment();
    children.insert("XDG_RUNTIME_DIR", runtime.path());
    children.insert("QT_QPA_PLATFORM", "offscreen");
    const auto run = [&](const QStringList& arguments, QString* out) {
        QProcess process;
        process.setProcessEnvironment(children);
        process.start(QStringLiteral(QCC_GUI_BINARY), arguments);
        if (!process.waitForStarted(20000))
            return -1;
        // The program answers from this very event loop.
        if (!guitest::WaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000))
            process.kill();
        process.waitForFinished(10000);
        *out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString out;
    EXPECT_EQ(run({QStringLiteral("--command"), QStringLiteral("set-centre")}, &out), kRemoteDone)
        << out.toStdString();
    EXPECT_EQ(out, "Centre set.\n");
    const QWidget* bindingsPage = running.app->View()->Buttons();
    ASSERT_NE(main().HostedPage(), bindingsPage);
    EXPECT_EQ(run({QStringLiteral("--simulate")}, &out), 0) << out.toStdString();
    EXPECT_TRUE(guitest::WaitFor([&] { return main().HostedPage() == bindingsPage; }));

    EXPECT_TRUE(guitest::WaitFor([&] { return OpenDescriptors() <= descriptors; }, 20000))
        << OpenDescriptors() << " descriptors open, " << descriptors << " before the flood";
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

// What the command line or the running instance hands back is printed with its control
// characters written out: a command name made to retitle and clear the terminal shows as text.
TEST(RemoteCommandLine, HostileTextsAreShownEscaped) {
    const TRemoteRequest request = ParseRemoteRequest(
        {QStringLiteral("--command"), QStringLiteral("\x1b]0;owned\x07\x1b[2J")});
    ASSERT_EQ(request.mode, TRemoteRequest::Mode::Error);
    Capture out, err;
    EXPECT_EQ(RunRemoteRequest(request, QStringLiteral("/opt/other/quivra-cc-copy"), QString(),
                               out.get(), err.get()),
              kRemoteUsage);
    EXPECT_EQ(out.text(), QString());
    EXPECT_EQ(err.text(),
              "quivra-cc: unknown command \"\\x1b]0;owned\\x07\\x1b[2J\" (see --help)\n");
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
    EXPECT_TRUE(notice->text().contains("X11"));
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
