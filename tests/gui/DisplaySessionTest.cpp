// The real program on an X server of the test's own: its windows carry the class the desktop
// entry names, and when the server goes away under it (Qt then ends the process from inside its
// event loop) the devices are still left as a normal exit leaves them: tracker off, LEDs dark.
#include "GuiTestSupport.h"
#include "X11Support.h"
#include "ui/app/QuivraApp.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using guitest::RunTool;
using guitest::WaitFor;

// An Xvfb for one test: the display number comes back on its standard output.
class PrivateXServer {
public:
    PrivateXServer() {
        process_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!process_.waitForStarted(5000)) {
            return;
        }
        QByteArray out;
        WaitFor(
            [&] {
                out += process_.readAllStandardOutput();
                return out.contains('\n') || process_.state() != QProcess::Running;
            },
            20000);
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok) {
            display_ = QStringLiteral(":%1").arg(number);
        }
    }
    ~PrivateXServer() { Stop(SIGKILL); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool ok() const { return !display_.isEmpty(); }
    const QString& display() const { return display_; }
    // Ends the server with `signal` and waits for it.
    void Stop(int signal) {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
    QString display_;
};

class DisplaySession : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            GTEST_SKIP() << "no Xvfb";
        }
        server_ = std::make_unique<PrivateXServer>();
        ASSERT_TRUE(server_->ok()) << "Xvfb did not start";
        stateFile_ = config_.filePath(QStringLiteral("sim-state.json"));
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = program_.processEnvironment();
        env.insert(QStringLiteral("DISPLAY"), server_->display());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Ended by exit() from inside Qt, the program never frees its windows: the leak check
        // of a sanitizer build would only list them.
        if (!holdShutdownFile_.isEmpty()) {
            env.insert(QLatin1String(kHoldShutdownVariable), holdShutdownFile_);
        }
        if (env.contains(QStringLiteral("ASAN_OPTIONS"))) {
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":detect_leaks=0"));
        }
        return env;
    }

    // The program with the simulated devices and their state file, on the private server.
    void StartProgram() {
        guitest::PrepareRealProgram(program_, runtime_.path(), config_.path());
        program_.setProcessEnvironment(Environment());
        program_.start(QStringLiteral(QCC_GUI_BINARY),
                       {QStringLiteral("--simulate"), QStringLiteral("--sim-state"), stateFile_});
        ASSERT_TRUE(program_.waitForStarted(5000));
    }

    // "quivra-cc --command NAME" to the running program, until it answers (it takes commands once
    // its start-up is done).
    bool Command(const QString& name) {
        return WaitFor(
            [&] {
                QProcess command;
                command.setProcessEnvironment(Environment());
                command.start(QStringLiteral(QCC_GUI_BINARY), {QStringLiteral("--command"), name});
                return command.waitForFinished(10000) &&
                       command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0;
            },
            30000);
    }

    QJsonObject State() const {
        QFile file(stateFile_);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    bool TrackerOn() const { return State().value("tracker").toObject().value("on").toBool(false); }
    // The lit LEDs of the simulated indicator by name.
    QStringList LitLeds() const {
        QStringList lit;
        const QJsonObject indicator = State().value("indicator").toObject();
        for (const char* led : {"ir", "blue", "red"}) {
            const QJsonObject o = indicator.value(QLatin1String(led)).toObject();
            if (o.value("on").toBool(false) && o.value("level").toInt(0) > 0) {
                lit << QLatin1String(led);
            }
        }
        return lit;
    }

    // The classes (WM_CLASS) of the program's windows titled as the main window on the private
    // server; windows inside others carry none and are left out.
    QStringList WindowClasses() const {
        QString tree;
        RunTool(QStringLiteral("xwininfo"),
                {QStringLiteral("-display"), server_->display(), QStringLiteral("-root"),
                 QStringLiteral("-tree")},
                &tree);
        static const QRegularExpression window(
            QStringLiteral("^\\s*(0x[0-9a-f]+) \"Quivra Control Center\""));
        // WM_CLASS(STRING) = "instance", "class"
        static const QRegularExpression value(QStringLiteral("= \"([^\"]*)\", \"([^\"]*)\""));
        QStringList classes;
        for (const QString& line : tree.split(QLatin1Char('\n'))) {
            const auto m = window.match(line);
            if (!m.hasMatch()) {
                continue;
            }
            QString wmClass;
            RunTool(QStringLiteral("xprop"),
                    {QStringLiteral("-display"), server_->display(), QStringLiteral("-id"),
                     m.captured(1), QStringLiteral("WM_CLASS")},
                    &wmClass);
            if (const auto c = value.match(wmClass); c.hasMatch()) {
                classes << c.captured(2);
            }
        }
        return classes;
    }

    std::unique_ptr<PrivateXServer> server_;
    QTemporaryDir runtime_;
    QTemporaryDir config_;
    QString stateFile_;
    QString holdShutdownFile_; // set: the program's shutdown is held (kHoldShutdownVariable)
    QProcess program_;
};

TEST_F(DisplaySession, TheDevicesEndAsOnANormalExitWhenTheDisplayGoesAway) {
    // The server killed outright and the server ending in order: either way the program's
    // connection breaks while it runs its event loop (the indicator page polls the tracker, so
    // an exchange is often in progress when it happens).
    const struct {
        int signal;
        const char* name;
    } endings[] = {{SIGKILL, "server killed"}, {SIGTERM, "server terminated"}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        if (!server_) {
            server_ = std::make_unique<PrivateXServer>();
            ASSERT_TRUE(server_->ok()) << "Xvfb did not start";
        }
        QFile::remove(stateFile_);
        StartProgram();
        ASSERT_TRUE(Command(QStringLiteral("bindings-on")));
        ASSERT_TRUE(Command(QStringLiteral("on-off")));
        ASSERT_TRUE(WaitFor([&] { return TrackerOn() && LitLeds().contains("blue"); }, 10000))
            << "the tracker is on and the blue LED lit before the display goes";

        server_->Stop(ending.signal);
        ASSERT_TRUE(program_.waitForFinished(30000)) << "the program outlived its display";
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << "it crashed";
        EXPECT_FALSE(TrackerOn()) << "the tracker was left on";
        EXPECT_EQ(LitLeds(), QStringList()) << "LEDs left lit";
        server_.reset();
    }
}

// Logout: the program is told to end, and the display goes while its shutdown waits for the
// tracker's reply to the off command. The shutdown is held in that wait (it says so through a
// file) until the server is gone, so the display goes there every time.
TEST_F(DisplaySession, TheDisplayGoingDuringTheShutdownStillLeavesTheDevicesOff) {
    const QString held = config_.filePath(QStringLiteral("shutdown-held"));
    holdShutdownFile_ = held;
    StartProgram();
    ASSERT_TRUE(Command(QStringLiteral("bindings-on")));
    ASSERT_TRUE(Command(QStringLiteral("on-off")));
    ASSERT_TRUE(WaitFor([&] { return TrackerOn() && LitLeds().contains("blue"); }, 10000))
        << "the tracker is on and the blue LED lit before the shutdown";

    program_.terminate();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(held); }, 30000))
        << "the shutdown never reached the wait after the off command";
    server_->Stop(SIGKILL);
    ASSERT_TRUE(program_.waitForFinished(30000)) << "the program outlived its display";
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_FALSE(TrackerOn()) << "the tracker was left on";
    EXPECT_EQ(LitLeds(), QStringList()) << "LEDs left lit";
}

TEST_F(DisplaySession, TheWindowsClassIsTheDesktopEntrysStartupWMClass) {
    QFile entry(QStringLiteral(QCC_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QString startupClass;
    for (const QByteArray& line : entry.readAll().split('\n')) {
        if (line.startsWith("StartupWMClass=")) {
            startupClass = QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
        }
    }
    ASSERT_FALSE(startupClass.isEmpty()) << "the desktop entry names no StartupWMClass";

    StartProgram();
    QStringList classes;
    ASSERT_TRUE(WaitFor(
        [&] {
            classes = WindowClasses();
            return !classes.isEmpty();
        },
        30000))
        << "no window of the program with a class";
    for (const QString& windowClass : classes) {
        EXPECT_EQ(windowClass.toStdString(), startupClass.toStdString());
    }
    program_.terminate();
    EXPECT_TRUE(program_.waitForFinished(15000));
}

} // namespace
