#include "CliDeviceCommands.h"

#include "CliDeviceNeeds.h"
#include "CliOutput.h"
#include "CliSession.h"

#include "core/CplData.h"
#include "devicelink/Utils.h"
#include "sim/SimHid.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace cli {

namespace {

using YnqUtils::Hex4;

bool ArgIs(const QStringList& args, qsizetype i, const char* text) {
    return args.size() > i && args[i] == QLatin1String(text);
}

int Done(TDmTrackCpl& core, const QString& failure) {
    return core.Commands.LastCommandOk() ? kExitOk : Fail(failure);
}

QString NoAnswer() {
    return CliText::tr("трекер не ответил");
}

QString NotSent() {
    return CliText::tr("команда не отправлена");
}

// What the last device scan ran into (a node the user may not open, a device another program
// holds), one line each on stderr: the reason a device shows as missing or without its role.
void TellScanProblems(TDmTrackCpl& core) {
    for (const QString& problem : core.ScanProblems())
        Tell(problem);
}

// Whether the tracker is on. The device protocol has no question for it (the program only
// believes what its own on and off exchanges did), so a command that only asks can know it just
// from the simulated device itself; for real hardware it is unknown.
std::optional<bool> TrackerOn(Session& s) {
    sim::SimHidController* simulator = s.simulator();
    if (!simulator || !s.core().Devices.TrackerPresent())
        return std::nullopt;
    return simulator->tracker().on;
}

} // namespace

// Every HID device. The roles go by the configured identifiers, as the core assigns them; a
// device with a role's identifiers that the core could not take (no access, held by another
// program, no feature report) is marked as unusable, and the scan's problems say why.
int List(Session& s) {
    TDmTrackCpl& core = s.core();
    QJsonArray array;
    int count = 0;
    if (core.Devices.Hidctl) {
        core.Devices.Hidctl->enumerate([&](platform::HidDevice& d, int) {
            ++count;
            const platform::HidAttributes a = d.attributes();
            const bool tracker = core.Devices.IsTracker(d);
            const bool indicator = !tracker && core.Devices.IsIndicator(d);
            const bool usable =
                (tracker && &d == core.Devices.DestHid && core.Devices.TrackerPresent()) ||
                (indicator && &d == core.Devices.SrcHid && core.Devices.IndicatorPresent());
            if (s.options().json) {
                QJsonObject o;
                o[QStringLiteral("path")] = d.path();
                o[QStringLiteral("vendorId")] = QStringLiteral("0x") + Hex4(a.vendorId);
                o[QStringLiteral("productId")] = QStringLiteral("0x") + Hex4(a.productId);
                o[QStringLiteral("release")] = QStringLiteral("0x") + Hex4(a.release);
                o[QStringLiteral("product")] = d.productName();
                o[QStringLiteral("featureReportLength")] = d.featureReportLength();
                o[QStringLiteral("role")] = tracker     ? QJsonValue(QStringLiteral("tracker"))
                                            : indicator ? QJsonValue(QStringLiteral("indicator"))
                                                        : QJsonValue();
                if (tracker || indicator)
                    o[QStringLiteral("usable")] = usable;
                array.append(o);
            } else {
                QString role;
                if (tracker || indicator) {
                    role = tracker ? CliText::tr("трекер") : CliText::tr("индикатор");
                    if (!usable)
                        role = CliText::tr("%1, недоступен").arg(role);
                    role = QStringLiteral("  [") + role + QLatin1Char(']');
                }
                // One arg() for all: a name holding "%5" must stay as it is.
                OutLine(CliText::tr("%1  %2:%3  Ver:%4  отчёт %5  \"%6\"%7")
                            .arg(Shown(d.path()), Hex4(a.vendorId), Hex4(a.productId),
                                 YnqUtils::VersionText(a.release),
                                 QString::number(d.featureReportLength()), Shown(d.productName()),
                                 role));
            }
            return true;
        });
    }
    if (s.options().json)
        OutJson(array);
    TellScanProblems(core);
    if (count == 0 && !s.options().simulate)
        return Fail(CliText::tr("HID-устройства не найдены"));
    return kExitOk;
}

// Both status lines; the exit status tells a script whether the tracker can be used.
int Status(Session& s) {
    TDmTrackCpl& core = s.core();
    PrintStatus(core.TrackerStatusLine(), core.IndicatorStatusLine(), TrackerOn(s),
                s.options().json);
    TellScanProblems(core);
    return core.Devices.TrackerPresent() ? kExitOk : kExitFailed;
}

int Led(Session& s) {
    TDmTrackCpl& core = s.core();
    if (auto r = NeedIndicator(core))
        return *r;
    const QStringList& a = s.options().args;
    if (a[0] == QLatin1String("off")) {
        core.SetLedOff();
    } else {
        const bool on = a[1] == QLatin1String("on");
        if (a[0] == QLatin1String("blue"))
            core.SetLedBlue(on);
        else if (a[0] == QLatin1String("red"))
            core.SetLedRed(on);
        else
            core.SetLedIr(on);
    }
    return Done(core, CliText::tr("команда светодиодам не отправлена"));
}

int Histogram(Session& s) {
    TDmTrackCpl& core = s.core();
    if (auto r = NeedTracker(core))
        return *r;
    const QStringList& a = s.options().args;
    const int count = a.size() >= 2 ? a[1].toInt() : 1;
    QJsonArray values;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            YnqUtils::Delay(50);
        int value = 0;
        if (!core.TrackerReadHistogram(value)) {
            if (s.options().json)
                OutJson(values);
            return Fail(HistogramNotAnswered());
        }
        if (s.options().json)
            values.append(value);
        else
            OutLine(QString::number(value));
    }
    if (s.options().json)
        OutJson(values);
    return kExitOk;
}

int On(Session& s) {
    TDmTrackCpl& core = s.core();
    if (auto r = NeedTracker(core))
        return *r;
    core.TrackerOn();
    return Done(core, NoAnswer());
}

int Off(Session& s) {
    TDmTrackCpl& core = s.core();
    if (auto r = NeedTracker(core))
        return *r;
    if (s.options().args.contains(QLatin1String("--keep")))
        core.TrackerOffCurrentValue();
    else
        core.TrackerOffReturnCenter();
    return Done(core, NoAnswer());
}

int Center(Session& s) {
    TDmTrackCpl& core = s.core();
    if (auto r = NeedTracker(core))
        return *r;
    core.TrackerSetCenter();
    return Done(core, CliText::tr("установка центра не удалась: ") + s.lastLog());
}

int ResetCenter(Session& s) {
    TDmTrackCpl& core = s.core();
    if (auto r = NeedTracker(core))
        return *r;
    core.TrackerResetCenter();
    return Done(core, NoAnswer());
}

int ClearParams(Session& s) {
    TDmTrackCpl& core = s.core();
    if (auto r = NeedBoth(core, CliText::tr("очистки параметров")))
        return *r;
    core.TrackerClearParams();
    return Done(core, NotSent());
}

int Restart(Session& s) {
    TDmTrackCpl& core = s.core();
    if (ArgIs(s.options().args, 0, "tracker")) {
        if (auto r = NeedBoth(core, CliText::tr("перезапуска трекера")))
            return *r;
        core.TrackRestart();
    } else {
        if (auto r = NeedIndicatorAndTracker(core, CliText::tr("перезапуска индикатора")))
            return *r;
        core.RavadOroraRestart();
    }
    return Done(core, NotSent());
}

int Boot(Session& s) {
    TDmTrackCpl& core = s.core();
    if (ArgIs(s.options().args, 0, "tracker")) {
        if (auto r = NeedBoth(core, CliText::tr("команды загрузчика трекера")))
            return *r;
        core.TrackerGotoBoot();
    } else {
        if (auto r = NeedIndicatorAndTracker(core, CliText::tr("команды загрузчика индикатора")))
            return *r;
        core.RavadOroraGotoBoot();
    }
    return Done(core, NotSent());
}

} // namespace cli
