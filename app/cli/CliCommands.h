#pragma once
// The commands of quivractl, each driving TDmTrackCpl as the program's pages and hotkeys do.

#include "CliOptions.h"

#include "platform/hid/HidController.h"

#include <functional>
#include <memory>

namespace cli {

// Makes the HID controller a run uses in place of the system's or the simulated devices.
using ControllerFactory = std::function<std::unique_ptr<platform::HidController>()>;

// Checks the command and its arguments before any device is touched. False with a one-line
// message on a usage error.
bool CheckCommand(const Options& options, QString& error);

// Starts the core (real or simulated devices, or those `devices` makes: then the running
// quivra-cc is not asked), runs the command, keeps the simulated state when asked. Returns the
// exit status; errors have gone to stderr as one line each.
int Run(const Options& options, const ControllerFactory& devices = {});

} // namespace cli
