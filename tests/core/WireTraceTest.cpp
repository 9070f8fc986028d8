// Golden trace of the simulated wire: the scripted session of WireTrace.h run against the
// simulator at feature-report lengths 65 and 10, every report in both directions compared with
// data/wire_trace.golden, together with the time since the report before it.
//
// Update mode: QCC_GOLDEN_UPDATE=1 rewrites the golden file from this run (ranges derived from
// the designed waits, not from the observed times), then compares the run with it as usual.
// Check the file's diff by eye before committing it.
#include "WireTrace.h"

#include "CoreFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace wiretrace;
using sim::WireRecord;

// The simulator behind the seam; its wire is kept after the core has destroyed the controller
// (its last reports are the shutdown's).
class SimDevices : public TraceDevices {
public:
    explicit SimDevices(int reportLength) {
        config_.reportLength = reportLength;
        config_.restartAfterWriteMs = kRestartMs;
    }
    std::unique_ptr<platform::HidController> CreateController() override {
        auto controller = std::make_unique<TracingSim>(config_, kept_);
        kept_->live = controller.get();
        return controller;
    }
    void PlugTracker(bool plugged) override { kept_->live->plugTracker(plugged); }
    void FailNextCentreEcho() override { kept_->live->faults().centerBadEcho = 1; }
    qint64 ElapsedMs() const override { return kept_->live ? kept_->live->elapsedMs() : 0; }
    std::vector<WireRecord> Wire() const override {
        return kept_->live ? kept_->live->wire() : kept_->wire;
    }

private:
    struct Kept {
        sim::SimHidController* live = nullptr;
        std::vector<WireRecord> wire; // once the controller is gone
    };
    class TracingSim : public sim::SimHidController {
    public:
        TracingSim(const sim::SimConfig& config, std::shared_ptr<Kept> kept)
            : sim::SimHidController(config), kept_(std::move(kept)) {}
        ~TracingSim() override {
            kept_->wire = wire();
            kept_->live = nullptr;
        }

    private:
        std::shared_ptr<Kept> kept_;
    };

    sim::SimConfig config_;
    std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
};

TEST(WireTraceTest, ScenarioMatchesTheGoldenTrace) {
    std::vector<Line> run;
    for (const int reportLength : {65, 10}) {
        SCOPED_TRACE(reportLength);
        SimDevices devices(reportLength);
        RunScenario(devices, reportLength, run);
        if (::testing::Test::HasFatalFailure())
            return;
    }

    const QString path = QStringLiteral(QCC_GOLDEN_TRACE);
    if (qEnvironmentVariableIntValue("QCC_GOLDEN_UPDATE") == 1) {
        WriteGolden(path, run);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    QString error;
    const std::vector<Line> golden = ReadGolden(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString difference = FirstDifference(golden, run);
    EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
}

} // namespace
