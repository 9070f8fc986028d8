// Every fault the wire can show, at every report of a parameter read and of a parameter write,
// at the shortest and the usual report length. Each case must end, leave the device's EEPROM
// either as it was or holding the whole new block (never a partial or cleared one), tell the
// user as a failed read or write does, and leave the program able to read again. The outcome of
// every case is printed as a table.
#include "CoreFixture.h"

#include <cstdio>

namespace coretest {
namespace {

using sim::ReportFault;

struct FaultName {
    ReportFault fault;
    const char* name;
};
constexpr FaultName kFaults[] = {
    {ReportFault::NoReply, "no reply"},       {ReportFault::WrongHeader, "wrong header"},
    {ReportFault::WrongCrc, "wrong CRC"},     {ReportFault::ZeroLength, "chunk length 0"},
    {ReportFault::TooLong, "chunk too long"}, {ReportFault::Unplug, "unplug"},
};

enum class Operation { Read, Write };

struct MatrixCase {
    Operation operation;
    int reportLength;
};

// What one case ended with, as one letter of the table:
//   R  the read failed and said so       r  the read succeeded with the device's block
//   W  the write failed, block kept      w  the write went through, the new block stored
//   k  the write was sent, the device refused the damaged frame and kept its block
char Outcome(Operation operation, bool ok, bool stored) {
    if (operation == Operation::Read)
        return ok ? 'r' : 'R';
    if (!ok)
        return 'W';
    return stored ? 'w' : 'k';
}

class FaultMatrixTest : public CoreTest, public ::testing::WithParamInterface<MatrixCase> {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // One attempt per read, so each injected fault decides the read's outcome.
        WriteConfig(QByteArray(kConfig).replace("Count=3", "Count=1"));
        simConfig.reportLength = GetParam().reportLength;
        simConfig.restartAfterWriteMs = 0; // a stored write does not take the tracker away
        Start();
        // Only the tracker's reports are counted and swept: an indicator exchange in between
        // must neither take the fault nor shift it to another report.
        sim->faults().target = sim::FaultTarget::Tracker;
        ASSERT_TRUE(core->Devices.TrackerReady());
        original = sim->tracker().eeprom;
        changed = original;
        changed[10] = static_cast<uint8_t>(original[10] ^ 0x5A);
        changed[123] = static_cast<uint8_t>(original[123] ^ 0x33);
    }

    int TrackerReports() const {
        int n = 0;
        for (const sim::WireRecord& r : sim->wire())
            n += r.device == QStringLiteral("tracker");
        return n;
    }

    // Brings the tracker back after a case that unplugged it, and the EEPROM to its original.
    void Recover() {
        sim->faults().reportFault = ReportFault::None;
        if (!sim->config().trackerPlugged) {
            ASSERT_TRUE(WaitFor([&] { return !core->Devices.TrackerReady(); }))
                << "the program never noticed the unplug";
            sim->plugTracker(true);
            ASSERT_TRUE(WaitFor([&] { return core->Devices.TrackerReady(); }));
        }
        sim->tracker().eeprom = original;
        view.messages.clear();
        sim->clearWire();
    }

    // Prepares the operation (a write needs the block read first) and returns the number of
    // tracker reports the operation itself sends and receives without a fault.
    void Prepare() {
        if (GetParam().operation == Operation::Write) {
            core->TrackerGetEEPROM();
            ASSERT_TRUE(core->Commands.LastEEPROMReadOk());
            std::copy(changed.begin(), changed.end(), core->Raw.begin());
        }
        sim->clearWire();
        view.messages.clear();
    }

    bool Run() {
        if (GetParam().operation == Operation::Read) {
            core->TrackerGetEEPROM();
            return core->Commands.LastEEPROMReadOk();
        }
        core->TrackerSetEEPROM();
        return core->Commands.LastEEPROMWriteOk();
    }

    std::array<uint8_t, sim::kBlockSize> original{};
    std::array<uint8_t, sim::kBlockSize> changed{};
};

TEST_P(FaultMatrixTest, EveryFaultAtEveryReport) {
    const MatrixCase param = GetParam();
    const bool write = param.operation == Operation::Write;

    // The clean exchange: how many reports it takes.
    Prepare();
    ASSERT_TRUE(Run());
    const int reports = TrackerReports();
    ASSERT_GT(reports, 1);
    EXPECT_EQ(sim->tracker().eeprom, write ? changed : original);
    Recover();

    std::printf("%s at report length %d, %d reports (R/r read failed/succeeded, W/w write "
                "failed/stored, k sent but refused by the device):\n",
                write ? "parameter write" : "parameter read", param.reportLength, reports);
    for (const FaultName& fault : kFaults) {
        std::string row;
        for (int at = 0; at < reports; ++at) {
            SCOPED_TRACE(std::string(fault.name) + " at report " + std::to_string(at));
            Prepare();
            sim->faults().reportFault = fault.fault;
            sim->faults().reportFaultAt = at;
            const bool ok = Run();
            EXPECT_EQ(sim->faults().reportFault, ReportFault::None) << "the fault was never met";

            const auto& eeprom = sim->tracker().eeprom;
            const bool stored = eeprom == changed;
            EXPECT_TRUE(eeprom == original || stored) << "a partial or cleared block was stored";
            if (!ok) {
                EXPECT_EQ(eeprom, original) << "a failed write changed the EEPROM";
            }

            if (!write) {
                if (ok) {
                    EXPECT_TRUE(view.messages.empty());
                    EXPECT_TRUE(std::equal(original.begin(), original.end(), core->Raw.begin()))
                        << "a read reported as good carries other bytes than the device's";
                } else {
                    ASSERT_EQ(view.messages.size(), 1u);
                    EXPECT_TRUE(view.messages.front().startsWith(
                        QStringLiteral("Ошибка чтения параметров [")))
                        << view.messages.front().toStdString();
                }
            } else {
                EXPECT_TRUE(view.messages.empty()) << "a write shows no message of its own";
            }
            row += Outcome(param.operation, ok, stored);

            // The program reads again once the fault is gone (and the tracker is back).
            Recover();
            core->TrackerGetEEPROM();
            EXPECT_TRUE(core->Commands.LastEEPROMReadOk()) << "the next read failed";
            Recover();
        }
        std::printf("  %-15s %s\n", fault.name, row.c_str());
    }
    std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Wire, FaultMatrixTest,
                         ::testing::Values(MatrixCase{Operation::Read, 10},
                                           MatrixCase{Operation::Read, 65},
                                           MatrixCase{Operation::Write, 10},
                                           MatrixCase{Operation::Write, 65}),
                         [](const auto& instance) {
                             const MatrixCase& c = instance.param;
                             return std::string(c.operation == Operation::Read ? "Read" : "Write") +
                                    std::to_string(c.reportLength);
                         });

} // namespace
} // namespace coretest
