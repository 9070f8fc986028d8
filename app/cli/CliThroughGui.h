#pragma once
// quivractl while quivra-cc runs: the GUI holds the devices (no other program may open them), so
// the commands its session-bus interface offers (status, params, histogram, and set and reset
// centre as its slot actions) are asked of it, and their answers printed here exactly as when
// quivractl talks to the devices itself.

#include "CliOptions.h"

#include <optional>

namespace cli {

// The GUI's executable name, which names its instance lock and channel.
inline constexpr char kGuiProgram[] = "quivra-cc";

// Runs `options`' command through the running quivra-cc and returns the exit status, when the
// interface offers the command and quivra-cc is on the session bus with the same kind of devices
// (both simulated, or both real; quivractl's own simulator settings — a state file, a report
// length — keep it on its own simulated devices). The bus is used only when its name's owner is
// the running instance; otherwise (a line says why) set and reset centre go over the instance
// channel, again only to a program with the same kind of devices. nullopt otherwise: the
// command then runs directly.
std::optional<int> RunThroughGui(const Options& options);

// With --simulate, a command runs on quivractl's own simulated devices unless the running
// quivra-cc answers it; beside a simulated quivra-cc a line on stderr says so.
void NoteOwnSimulator(const Options& options);

} // namespace cli
