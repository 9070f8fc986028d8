/*
 * Runs one command's program around the core. Start takes the HID controller from the given
 * factory, or else from the platform services (real or simulated devices, the simulator optionally
 * loaded from a state file), and builds the core on it with the command-line view as dialogs and
 * log; Finish saves the simulator's state, then ends the core.
 */
#include "CliSession.h"

#include "CliOutput.h"

#include "backends/PlatformServices.h"

#include <QFileInfo>

namespace cli {

int Session::Start(const ControllerFactory& devices) {
    std::unique_ptr<platform::HidController> controller;
    if (devices) {
        controller = devices();
    } else {
        backends::ServiceOptions wanted;
        wanted.Simulate = o_.simulate;
        if (o_.simReportLength > 0)
            wanted.Sim.reportLength = o_.simReportLength;
        backends::PlatformServices services(std::move(wanted));
        QString reason;
        controller = services.CreateHid(&reason);
        if (!controller)
            return Fail(CliText::tr("%1 (попробуйте --simulate)").arg(reason));
        if (auto* simController = services.Simulator()) {
            // A state file that does not exist yet is no error: the simulator starts fresh and
            // Finish writes the file.
            if (!o_.simState.isEmpty() && QFileInfo::exists(o_.simState)) {
                QString error;
                if (!simController->loadState(o_.simState, &error))
                    return Fail(CliText::tr("состояние симулятора не загружено: %1").arg(error));
            }
            sim_ = simController;
        }
    }

    TCoreOptions options = TCoreOptions::FromProcess();
    options.Arguments = o_.config.isEmpty() ? QStringList() : QStringList{o_.config};
    // No LED greeting, no switch-off of the tracker found, none at the end: a command
    // changes only what it asks for, and a command that only asks changes nothing.
    options.LeaveDevicesAsFound = true;
    // std::function needs a copyable callable, so the move-only controller sits in a shared
    // holder; the first call moves it out and any later call gets null.
    auto shared = std::make_shared<std::unique_ptr<platform::HidController>>(std::move(controller));
    options.HidFactory = [shared] { return std::move(*shared); };

    core_ = std::make_unique<TDmTrackCpl>(std::move(options));
    core_->Forms().RegisterDialogs(&view_);
    core_->Forms().RegisterLog(&view_);
    core_->DataModuleCreate();
    return kExitOk;
}

int Session::Finish(int status) {
    if (sim_ && !o_.simState.isEmpty()) {
        QString error;
        if (!sim_->saveState(o_.simState, &error))
            status = Fail(CliText::tr("состояние симулятора не сохранено: %1").arg(error));
    }
    core_.reset();
    return status;
}

} // namespace cli
