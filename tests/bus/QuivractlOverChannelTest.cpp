// quivractl center and reset-center while quivra-cc runs but cannot be reached on the session
// bus (quivractl has no bus here): the running instance is known by its lock, so the commands
// go over its instance channel and run as its slot actions on its devices, under its bindings
// switch. The commands the channel does not carry still act on quivractl's own devices.
#include "BusTestSupport.h"
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "sim/SimHid.h"

#include <gtest/gtest.h>

namespace {

using namespace bustest;

class QuivractlOverChannel : public testing::Test {
protected:
    void SetUp() override {
        // The instance lock and channel where quivractl looks for them.
        TStartOptions options;
        options.RuntimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
        running = guitest::StartApp(std::move(options));
        ASSERT_NE(running.app->Core(), nullptr);
        ASSERT_TRUE(core().Devices.TrackerPresent());
        noBus = QProcessEnvironment::systemEnvironment();
        noBus.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        noBus.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    }

    ToolResult Quivractl(const QStringList& arguments) {
        return RunTool(QStringLiteral(QCC_CLI_BINARY),
                       QStringList{QStringLiteral("--simulate"), QStringLiteral("--verbose")}
                           << arguments,
                       noBus);
    }

    TDmTrackCpl& core() const { return *running.app->Core(); }
    sim::SimHidController& sim() const { return *running.app->Simulator(); }

    guitest::ModalAnswerer boxes;
    guitest::RunningApp running;
    QProcessEnvironment noBus;
};

TEST_F(QuivractlOverChannel, CentringRunsAsTheProgramsSlotAction) {
    const QString overChannel =
        QStringLiteral("asking the running quivra-cc over its instance channel");
    struct Case {
        const char* command;
        int sim::TrackerModel::*count; // what the program's simulated tracker counts of it
    };
    for (const Case& c : {Case{"center", &sim::TrackerModel::centreCount},
                          Case{"reset-center", &sim::TrackerModel::resetCentreCount}}) {
        SCOPED_TRACE(c.command);
        const QString command = QString::fromLatin1(c.command);
        const int before = sim().tracker().*c.count;

        core().SetActiveButtons(false);
        const ToolResult refused = Quivractl({command});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(overChannel)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("refused: the bindings are off")))
            << refused.err.toStdString();
        EXPECT_EQ(sim().tracker().*c.count, before);

        core().SetActiveButtons(true);
        const ToolResult done = Quivractl({command});
        EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
        EXPECT_TRUE(done.err.contains(overChannel)) << done.err.toStdString();
        EXPECT_EQ(sim().tracker().*c.count, before + 1);
    }

    // The tracker gone from the program: its refusal, not a centring of quivractl's own.
    sim().plugTracker(false);
    ASSERT_TRUE(guitest::WaitFor([this] { return !core().Devices.TrackerPresent(); }));
    const ToolResult missing = Quivractl({QStringLiteral("center")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("refused: the tracker is not connected")))
        << missing.err.toStdString();
}

// The channel carries the centring only: status stays with quivractl's own devices.
TEST_F(QuivractlOverChannel, OtherCommandsStayDirect) {
    core().TrackerOn();
    ASSERT_TRUE(core().TrackerOnState());
    const ToolResult status = Quivractl({QStringLiteral("status")});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_FALSE(status.err.contains(QStringLiteral("asking the running quivra-cc")))
        << status.err.toStdString();
    EXPECT_TRUE(status.out.endsWith(QStringLiteral("Tracker on: no\n")))
        << status.out.toStdString();
}

} // namespace
