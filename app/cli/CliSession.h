#pragma once
// The program a quivractl command runs in: the core, the command-line view of it and (with
// --simulate) the simulated devices, started for one command and ended after it.

#include "CliCommands.h"
#include "CliOptions.h"
#include "CliView.h"

#include "core/CplData.h"

#include <QString>

#include <memory>

namespace sim {
class SimHidController;
}

namespace cli {

// The running program: core, view and (with --simulate) the simulated devices.
class Session {
public:
    explicit Session(const Options& o) : o_(o), view_(o.verbose) {}

    // `devices`, when given, replaces the system's or the simulated devices.
    int Start(const ControllerFactory& devices);

    // Keeps the simulated memory, then ends the core while the simulator still exists.
    int Finish(int status);

    TDmTrackCpl& core() { return *core_; }
    const Options& options() const { return o_; }
    const QString& lastLog() const { return view_.lastLog; }
    // The simulated devices, or null with real hardware.
    sim::SimHidController* simulator() const { return sim_; }

private:
    const Options& o_;
    CliView view_;
    sim::SimHidController* sim_ = nullptr;
    std::unique_ptr<TDmTrackCpl> core_;
};

} // namespace cli
