// The command line of the real quivra-cc before anything starts: "--version" prints the version,
// an unknown "--" option is refused with one line and status 2, and without a display the
// program says in one line that there is no graphical session (status 1) instead of Qt's abort.
// None of them reaches a running instance: this test holds the instance name itself and counts
// what arrives.
#include "GuiTestSupport.h"
#include "platform/desktop/SingleInstance.h"
#include "version/Version.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using guitest::WaitFor;

struct Outcome {
    int status = -1;
    QString out;
    QStringList errLines;
};

TEST(ProgramCommandLine, VersionUnknownOptionsAndNoDisplayEndAtOnceAndReachNoInstance) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The running instance, as far as the program can tell.
    platform::SingleInstance instance(
        platform::SingleInstance::InstanceNameFor(QStringLiteral(QCC_GUI_BINARY)), runtime.path());
    ASSERT_EQ(instance.Claim(), platform::SingleInstance::Role::First);
    int handOvers = 0;
    int commands = 0;
    QObject::connect(&instance, &platform::SingleInstance::handOverRequested,
                     [&handOvers] { ++handOvers; });
    instance.SetCommandHandler(
        [&commands](const platform::instance::CommandRequest&,
                    const platform::SingleInstance::Respond&) { ++commands; });

    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    noDisplay.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    noDisplay.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    // Runs the program while this process answers as the instance would.
    auto run = [&](const QStringList& arguments) {
        QProcess program;
        program.setProcessEnvironment(noDisplay);
        program.start(QStringLiteral(QCC_GUI_BINARY), arguments);
        Outcome outcome;
        if (!program.waitForStarted(5000) ||
            !WaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000)) {
            program.kill();
            program.waitForFinished(5000);
            return outcome;
        }
        if (program.exitStatus() == QProcess::NormalExit) {
            outcome.status = program.exitCode();
        }
        outcome.out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        outcome.errLines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return outcome;
    };

    const QString version = QStringLiteral("quivra-cc %1\n").arg(QLatin1String(version::kVersion));
    const QString noSession = QStringLiteral("no graphical session");
    const struct Case {
        QStringList arguments;
        int status;
        QString out;     // exactly, for status 0
        QString errPart; // in the one error line, for other statuses
    } cases[] = {
        {{"--version"}, 0, version, {}},
        {{"DEBUG", "--version"}, 0, version, {}},
        {{"--simulate", "--version"}, 0, version, {}},
        {{"--bogus-option"}, 2, {}, "--bogus-option"},
        {{"--simulate", "--bogus-option"}, 2, {}, "--bogus-option"},
        {{"--version", "--bogus-option"}, 2, {}, "--bogus-option"},
        {{"--version=2"}, 2, {}, "--version=2"},
        {{"--"}, 2, {}, "--"},
        {{"-TRAY", "--simulatee"}, 2, {}, "--simulatee"},
        // The program's own ways stand: these would start it, and there is no display.
        {{"--simulate"}, 1, {}, noSession},
        {{"-TRAY"}, 1, {}, noSession},
        {{"my.ini", "DEBUG", "--simulate"}, 1, {}, noSession},
        // An option's value is never taken for an option.
        {{"--simulate", "--sim-state", "--state.json"}, 1, {}, noSession},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(outcome.out.toStdString(), c.out.toStdString());
            EXPECT_TRUE(outcome.errLines.isEmpty()) << outcome.errLines.join('\n').toStdString();
        } else {
            EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
            ASSERT_EQ(outcome.errLines.size(), 1) << outcome.errLines.join('\n').toStdString();
            EXPECT_TRUE(outcome.errLines.front().contains(c.errPart))
                << outcome.errLines.front().toStdString();
            if (c.status == 1) {
                EXPECT_TRUE(outcome.errLines.front().contains(QStringLiteral("quivractl")));
            }
        }
        EXPECT_EQ(handOvers, 0) << "the running instance was asked to come forward";
        EXPECT_EQ(commands, 0) << "the running instance was sent a command";
    }
}

TEST(ProgramCommandLine, AGraphicalSessionIsADisplayOrAPlatformThatNeedsNone) {
    const struct {
        const char* display;
        const char* wayland;
        const char* platform;
        bool have;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},           {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true},        {"", "", nullptr, false},
        {nullptr, nullptr, "offscreen", true},        {nullptr, nullptr, "xcb", false},
        {nullptr, nullptr, "wayland", false},         {nullptr, nullptr, "wayland-egl;xcb", false},
        {nullptr, nullptr, "vnc:size=800x600", true}, {":0", nullptr, "wayland", true},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env;
        if (c.display) {
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        }
        if (c.wayland) {
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.wayland));
        }
        if (c.platform) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        }
        SCOPED_TRACE(
            QStringLiteral("DISPLAY=%1 WAYLAND_DISPLAY=%2 QT_QPA_PLATFORM=%3")
                .arg(QLatin1String(c.display), QLatin1String(c.wayland), QLatin1String(c.platform))
                .toStdString());
        EXPECT_EQ(HaveGraphicalSession(env), c.have);
    }
}

} // namespace
