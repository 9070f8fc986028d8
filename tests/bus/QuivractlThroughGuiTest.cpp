// quivractl while quivra-cc runs: the commands the program's bus interface offers are asked of
// it and print exactly what quivractl prints when it talks to the devices itself; the answers
// come from the program's devices, and its failures are worded as quivractl's own.
#include "BusTestSupport.h"
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "sim/SimHid.h"

#include <gtest/gtest.h>

namespace {

using namespace bustest;

// The tool's one line of failure. Qt's bus thread may add "Trying to construct an instance of an
// invalid type" while the tool exits after using the bus (Qt 6.4), which is not the tool's word.
QString FirstLine(const QString& err) {
    return err.section(QLatin1Char('\n'), 0, 0);
}

class QuivractlThroughGui : public testing::Test {
protected:
    void SetUp() override {
        // The instance lock where quivractl looks: it trusts the bus only when the lock's
        // holder owns the program's name.
        TStartOptions options;
        options.RuntimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
        running = guitest::StartApp(std::move(options));
        ASSERT_TRUE(running.app->Bus());
        // quivractl speaks the designed Russian, as the program here does.
        russian = QProcessEnvironment::systemEnvironment();
        russian.remove(QStringLiteral("LANGUAGE"));
        russian.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        russian.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
        // quivractl on its own: no bus to find the program on.
        alone = russian;
        alone.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }

    ToolResult Quivractl(const QStringList& arguments, const QProcessEnvironment& environment) {
        return RunTool(QStringLiteral(QCC_CLI_BINARY),
                       QStringList{QStringLiteral("--simulate")} << arguments, environment);
    }
    ToolResult ThroughGui(const QStringList& arguments) { return Quivractl(arguments, russian); }

    TDmTrackCpl& core() const { return *running.app->Core(); }
    sim::SimHidController& sim() const { return *running.app->Simulator(); }

    guitest::ModalAnswerer boxes;
    guitest::RunningApp running;
    QProcessEnvironment russian;
    QProcessEnvironment alone;
};

TEST_F(QuivractlThroughGui, PrintsWhatItPrintsOnItsOwn) {
    const QStringList commands[] = {
        {QStringLiteral("status")},
        {QStringLiteral("--json"), QStringLiteral("status")},
        {QStringLiteral("params")},
        {QStringLiteral("params"), QStringLiteral("--raw")},
        {QStringLiteral("--json"), QStringLiteral("params")},
        {QStringLiteral("--json"), QStringLiteral("params"), QStringLiteral("--raw")},
        {QStringLiteral("histogram"), QStringLiteral("--count"), QStringLiteral("2")},
        {QStringLiteral("--json"), QStringLiteral("histogram")},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        const ToolResult direct = Quivractl(command, alone);
        const ToolResult gui = ThroughGui(QStringList(command) << QStringLiteral("--verbose"));
        ASSERT_TRUE(direct.finished && gui.finished);
        EXPECT_EQ(direct.exitCode, 0) << direct.err.toStdString();
        EXPECT_EQ(gui.exitCode, direct.exitCode);
        EXPECT_FALSE(direct.out.isEmpty());
        EXPECT_EQ(gui.out, direct.out);
        EXPECT_TRUE(gui.err.contains(QStringLiteral("asking the running quivra-cc")))
            << gui.err.toStdString();
    }
}

// The answers are the program's: its tracker is on and its parameter block was changed.
TEST_F(QuivractlThroughGui, AnswersComeFromTheProgramsDevices) {
    core().TrackerOn();
    ASSERT_TRUE(core().TrackerOnState());
    sim().tracker().eeprom[1] = 0x31; // YNQ_CMN_rotate's byte, as another program left it
    const ToolResult status = ThroughGui({QStringLiteral("status")});
    EXPECT_TRUE(status.out.endsWith(QStringLiteral("Трекер включен: да\n")))
        << status.out.toStdString();
    EXPECT_TRUE(Quivractl({QStringLiteral("status")}, alone)
                    .out.endsWith(QStringLiteral("Трекер включен: нет\n")));
    const ToolResult raw = ThroughGui({QStringLiteral("params"), QStringLiteral("--raw")});
    EXPECT_TRUE(raw.out.startsWith(QStringLiteral("0000  0B 31 "))) << raw.out.toStdString();
}

TEST_F(QuivractlThroughGui, FailuresAreWordedAsItsOwn) {
    sim().faults().target = sim::FaultTarget::Tracker;
    sim().faults().getFails = -1;
    const ToolResult read = ThroughGui({QStringLiteral("params")});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.out, QString());
    EXPECT_TRUE(read.err.startsWith(QStringLiteral("quivractl: Ошибка чтения параметров [")))
        << read.err.toStdString();
    EXPECT_TRUE(FirstLine(read.err).endsWith(QLatin1Char(']'))) << read.err.toStdString();
    const ToolResult histogram = ThroughGui({QStringLiteral("histogram")});
    EXPECT_EQ(histogram.exitCode, 1);
    EXPECT_EQ(FirstLine(histogram.err),
              QStringLiteral("quivractl: трекер не ответил на запрос гистограммы"));

    sim().faults() = sim::Faults{};
    sim().plugIndicator(false);
    ASSERT_TRUE(guitest::WaitFor([this] { return !core().Devices.IndicatorPresent(); }));
    const ToolResult both = ThroughGui({QStringLiteral("params")});
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_EQ(FirstLine(both.err),
              QStringLiteral("quivractl: индикатор не найден: для чтения параметров нужны оба "
                             "устройства"));
    const ToolResult status = ThroughGui({QStringLiteral("status")});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.out.contains(QStringLiteral("Индикатор: Отключен\n")))
        << status.out.toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
}

// A read that fails after others: the values read before it are printed, as quivractl prints
// them when it reads the tracker itself (its own output for the reads that succeeded).
TEST_F(QuivractlThroughGui, HistogramPrintsTheValuesReadBeforeAFailure) {
    core().Monitor.IndicatorPageShown(false); // the page's own poll would read the tracker too
    const ToolResult own = Quivractl({QStringLiteral("--json"), QStringLiteral("histogram"),
                                      QStringLiteral("--count"), QStringLiteral("2")},
                                     alone);
    ASSERT_EQ(own.exitCode, 0) << own.err.toStdString();
    // From the third histogram request on, the tracker answers nothing.
    const int before = sim().tracker().histogramRequests;
    const QMetaObject::Connection arm =
        QObject::connect(&sim(), &sim::SimHidController::modelChanged, [this, before] {
            if (sim().tracker().histogramRequests >= before + 3) {
                sim().faults().target = sim::FaultTarget::Tracker;
                sim().faults().getFails = -1;
            }
        });
    const ToolResult gui = ThroughGui({QStringLiteral("--json"), QStringLiteral("histogram"),
                                       QStringLiteral("--count"), QStringLiteral("3")});
    QObject::disconnect(arm);
    EXPECT_EQ(gui.exitCode, 1);
    EXPECT_EQ(gui.out, own.out);
    EXPECT_EQ(FirstLine(gui.err),
              QStringLiteral("quivractl: трекер не ответил на запрос гистограммы"));
}

// Set centre and reset centre reach the program's tracker as its slot actions: with its bindings
// on they centre it, with them off they are refused in one line and nothing reaches the tracker.
TEST_F(QuivractlThroughGui, CentringRunsAsTheProgramsSlotAction) {
    struct Case {
        const char* command;
        int sim::TrackerModel::*count; // what the simulated tracker counts of this command
    };
    for (const Case& c : {Case{"center", &sim::TrackerModel::centreCount},
                          Case{"reset-center", &sim::TrackerModel::resetCentreCount}}) {
        SCOPED_TRACE(c.command);
        const QString command = QString::fromLatin1(c.command);
        const int before = sim().tracker().*c.count;
        core().SetActiveButtons(false);
        const ToolResult refused = ThroughGui({command});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(FirstLine(refused.err),
                  QStringLiteral("quivractl: refused: the bindings are off"));
        EXPECT_EQ(sim().tracker().*c.count, before);

        core().SetActiveButtons(true);
        const ToolResult done = ThroughGui({command, QStringLiteral("--verbose")});
        EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
        EXPECT_TRUE(done.err.contains(QStringLiteral("asking the running quivra-cc")));
        EXPECT_EQ(sim().tracker().*c.count, before + 1);
    }
    sim().plugTracker(false);
    ASSERT_TRUE(guitest::WaitFor([this] { return !core().Devices.TrackerPresent(); }));
    const ToolResult missing = ThroughGui({QStringLiteral("center")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(FirstLine(missing.err), QStringLiteral("quivractl: трекер не найден"));
    // A script tests for the tracker by the status's exit status, through the program too.
    EXPECT_EQ(ThroughGui({QStringLiteral("status")}).exitCode, 1);
}

// Its own simulated devices (a state file) keep quivractl away from the program.
TEST_F(QuivractlThroughGui, OwnSimulatorSettingsStayDirect) {
    const QTemporaryDir folder;
    const ToolResult own =
        ThroughGui({QStringLiteral("--sim-state"), folder.filePath(QStringLiteral("state.json")),
                    QStringLiteral("--verbose"), QStringLiteral("status")});
    EXPECT_EQ(own.exitCode, 0) << own.err.toStdString();
    EXPECT_FALSE(own.err.contains(QStringLiteral("asking the running quivra-cc")));
}

// The commands the program does not answer act on quivractl's own simulated devices, and one
// line on stderr says so; those it answers say nothing of the kind.
TEST_F(QuivractlThroughGui, OwnSimulatedDevicesAreNamedWhenTheProgramSimulatesToo) {
    const QString note =
        QStringLiteral("quivractl: запущен quivra-cc --simulate: команда действует на собственные "
                       "симулированные устройства quivractl, а не на устройства программы\n");
    const struct {
        const char* name;
        QStringList arguments;
        bool noted;
    } cases[] = {
        {"on", {QStringLiteral("on")}, true},
        {"led", {QStringLiteral("led"), QStringLiteral("red"), QStringLiteral("on")}, true},
        {"list", {QStringLiteral("list")}, true},
        {"status", {QStringLiteral("status")}, false},
        {"profiles", {QStringLiteral("profiles"), QStringLiteral("list")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = ThroughGui(c.arguments);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(note), c.noted) << r.err.toStdString();
    }
    EXPECT_FALSE(sim().tracker().on); // the program's tracker stayed as it was
    EXPECT_FALSE(Quivractl({QStringLiteral("on")}, alone).err.contains(note));
}

} // namespace
