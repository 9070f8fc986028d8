#pragma once
// quivra-cc --command over the session bus: the command becomes a call of the running program's
// interface, and its answer the same one line the instance channel gives.

#include "platform/desktop/InstanceMessages.h"

#include <QString>

#include <cstdio>
#include <optional>

// Carries `command` out through the program's interface when the program holds its name on the
// session bus: writes the answer to `out` (done) or the error's one line to `err`, and returns
// the exit status (kRemoteDone, kRemoteFailed). nullopt, having written nothing, when there is
// no session bus or the program is not on it.
std::optional<int> RunCommandOverBus(platform::instance::Command command, std::FILE* out,
                                     std::FILE* err);
