// The end of the session ends the real program through its normal shutdown even while a modal
// message waits for an answer: SIGTERM and SIGHUP, sent while the message about a missing
// configuration file is open, make it leave main() with status 0 within a bounded wait.
#include "GuiTestSupport.h"
#include "X11Support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using guitest::RunTool;
using guitest::WaitFor;

// True when a viewable window of the program carries the window manager's modal state.
bool ProgramShowsAModalWindow() {
    QString tree;
    RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, &tree);
    static const QRegularExpression programWindow(
        QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\(\"quivra-cc\" \"quivra-cc\"\\)"));
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        const auto m = programWindow.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        QString state;
        RunTool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), m.captured(1), QStringLiteral("_NET_WM_STATE")}, &state);
        if (!state.contains(QStringLiteral("_NET_WM_STATE_MODAL"))) {
            continue;
        }
        QString info;
        RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)}, &info);
        if (info.contains(QStringLiteral("IsViewable"))) {
            return true;
        }
    }
    return false;
}

TEST(SessionEnd, TerminationSignalsEndTheProgramWhileAModalMessageIsOpen) {
    if (!guitest::HaveXDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    const struct {
        int number;
        const char* name;
    } sessionSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& sent : sessionSignals) {
        SCOPED_TRACE(sent.name);
        QTemporaryDir runtime;
        QTemporaryDir config;
        QProcess program;
        guitest::PrepareRealProgram(program, runtime.path(), config.path());
        // A configuration file that does not exist: the program says so in a modal message.
        program.start(QStringLiteral(QCC_GUI_BINARY),
                      {QStringLiteral("--simulate"), config.filePath(QStringLiteral("none.ini"))});
        ASSERT_TRUE(program.waitForStarted(5000));
        const bool modalOpen = WaitFor(ProgramShowsAModalWindow, 30000);
        EXPECT_TRUE(modalOpen) << "the message about the missing configuration is on screen";
        bool ended = false;
        if (modalOpen) {
            ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), sent.number), 0);
            ended = program.waitForFinished(15000);
            EXPECT_TRUE(ended) << "still running 15 s after the signal";
        }
        if (ended) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
            EXPECT_EQ(program.exitCode(), 0);
        } else {
            program.kill();
            program.waitForFinished(5000);
        }
    }
}

} // namespace
