#pragma once
// Whether the devices a command needs are there. What a command needs is the core's rule
// (TDeviceRoles); these only word the refusal, with what the device scan ran into as the reason.

#include <QString>

#include <optional>

class TDmTrackCpl;

namespace cli {

// A device is missing: prints why (the scan's problems, and the running quivra-cc when it holds
// the devices) and returns kExitFailed.
int FailMissing(TDmTrackCpl& core, const QString& missing);

// Each returns nullopt when the command may go ahead, otherwise the exit status of its refusal.
std::optional<int> NeedTracker(TDmTrackCpl& core);
std::optional<int> NeedIndicator(TDmTrackCpl& core);
// Indicator commands that the device set sends only while the tracker is attached too.
std::optional<int> NeedIndicatorAndTracker(TDmTrackCpl& core, const QString& what);
// Tracker commands that the device set sends only while the indicator is attached too.
std::optional<int> NeedBoth(TDmTrackCpl& core, const QString& what);

} // namespace cli
