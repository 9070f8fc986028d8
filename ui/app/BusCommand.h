#pragma once
// quivra-cc --command over the session bus: the command becomes a call of the running program's
// interface, and its answer the same one line the instance channel gives.

#include "platform/desktop/InstanceMessages.h"

#include <QString>

#include <cstdio>
#include <optional>

// Carries `command` out through the program's interface when the running instance (process
// `instancePid`, 0: none) holds the program's name on the session bus and answers there: writes
// the answer to `out` (done) or the error's one line to `err`, and returns the exit status
// (kRemoteDone, kRemoteFailed). nullopt when there is no session bus or nobody holds the name
// (having written nothing), or when a stranger holds it or the instance does not answer within
// a short time (having written one line to `err` that says so): the instance channel is next.
// `activationToken` (empty: none) goes with "show", so that the window may come forward under
// Wayland; the answer then says what showing amounted to.
std::optional<int> RunCommandOverBus(platform::instance::Command command, qint64 instancePid,
                                     std::FILE* out, std::FILE* err,
                                     const QString& activationToken = {});
