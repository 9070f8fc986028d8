#include "CliDeviceNeeds.h"

#include "CliOutput.h"
#include "CliThroughGui.h"

#include "core/CplData.h"
#include "platform/desktop/SingleInstance.h"

namespace cli {

// A device is missing: what the scan ran into (no permission, another program holds it) is the
// reason to give. The lock keeps two programs from interleaving exchanges on a device.
int FailMissing(TDmTrackCpl& core, const QString& missing) {
    if (core.ScanProblems().isEmpty())
        return Fail(missing);
    QString text = missing + QStringLiteral(": ") + core.ScanProblems().join(QStringLiteral("; "));
    platform::SingleInstance gui(
        platform::SingleInstance::InstanceNameFor(QString::fromLatin1(kGuiProgram)));
    if (!core.BusyDevices().isEmpty() && gui.InstanceRunning())
        text += CliText::tr(" — запущен quivra-cc: используйте `quivra-cc --command ...` или "
                            "закройте его");
    return Fail(text);
}

std::optional<int> NeedTracker(TDmTrackCpl& core) {
    if (!core.Devices.TrackerPresent())
        return FailMissing(core, TrackerNotFound());
    return std::nullopt;
}

std::optional<int> NeedIndicator(TDmTrackCpl& core) {
    if (!core.Devices.IndicatorPresent())
        return FailMissing(core, IndicatorNotFound());
    return std::nullopt;
}

std::optional<int> NeedIndicatorAndTracker(TDmTrackCpl& core, const QString& what) {
    if (auto r = NeedIndicator(core))
        return r;
    if (!core.Devices.IndicatorReady())
        return FailMissing(core, TrackerNeededFor(what));
    return std::nullopt;
}

std::optional<int> NeedBoth(TDmTrackCpl& core, const QString& what) {
    if (auto r = NeedTracker(core))
        return r;
    if (!core.Devices.TrackerReady())
        return FailMissing(core, IndicatorNeededFor(what));
    return std::nullopt;
}

} // namespace cli
