#include "CliParamCommands.h"

#include "CliDeviceNeeds.h"
#include "CliOutput.h"
#include "CliSession.h"

#include "core/CplData.h"
#include "devicelink/Utils.h"

#include <optional>

namespace cli {

namespace {

void PrintParams(Session& s, bool raw) {
    cli::PrintParams(s.core().Raw, s.options().json, raw);
}

// After a parameter write: waits, running the event loop, for the tracker to leave and be
// found again by the device scans. A tracker that has not left within kLeaveMs stays as it was.
// False when it left and did not come back within kBackMs.
bool WaitForRestart(TDmTrackCpl& core) {
    constexpr int kLeaveMs = 1500;
    constexpr int kBackMs = 10000;
    constexpr uint32_t kStepMs = 10;
    int waited = 0;
    while (core.Devices.TrackerReady() && waited < kLeaveMs) {
        YnqUtils::Delay(kStepMs);
        waited += kStepMs;
    }
    if (core.Devices.TrackerReady())
        return true;
    for (waited = 0; !core.Devices.TrackerReady() && waited < kBackMs; waited += kStepMs)
        YnqUtils::Delay(kStepMs);
    return core.Devices.TrackerReady();
}

} // namespace

bool ParseAssignments(const QStringList& args, std::vector<Assignment>& out, QString& error) {
    if (args.isEmpty()) {
        error = CliText::tr("set: нужно ИМЯ=ЗНАЧЕНИЕ (например, YNQ_CMN_rotate=50)");
        return false;
    }
    for (const QString& a : args) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            error = CliText::tr("set: %1 — не ИМЯ=ЗНАЧЕНИЕ").arg(a);
            return false;
        }
        const QByteArray name = a.left(eq).toLatin1();
        const ynq::FieldInfo* field = ynq::FindField(
            std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        if (!field) {
            error = CliText::tr("set: нет параметра %1").arg(a.left(eq));
            return false;
        }
        bool ok = false;
        const int value = a.mid(eq + 1).trimmed().toInt(&ok);
        if (!ok) {
            error = CliText::tr("set: %1 — нужно целое число, а не \"%2\"")
                        .arg(a.left(eq), a.mid(eq + 1));
            return false;
        }
        out.push_back({field, value});
    }
    return true;
}

int Params(Session& s) {
    TDmTrackCpl& core = s.core();
    if (auto r = NeedBoth(core, ReadingTheParameters()))
        return *r;
    core.TrackerGetEEPROM();
    if (!core.Commands.LastEEPROMReadOk())
        return kExitFailed; // the message went to stderr
    PrintParams(s, s.options().args.contains(QLatin1String("--raw")));
    return kExitOk;
}

// The parameters page's write: clamp every field, read the block afresh so that every byte the
// page does not own goes back as the device holds it, encode, write; then read back.
int Set(Session& s) {
    TDmTrackCpl& core = s.core();
    std::vector<Assignment> assignments;
    QString error;
    ParseAssignments(s.options().args, assignments, error); // checked before the start
    if (auto r = NeedBoth(core, CliText::tr("записи параметров")))
        return *r;

    core.TrackerGetEEPROM(); // what the page shows before the user edits it
    if (!core.Commands.LastEEPROMReadOk())
        return kExitFailed;
    ynq::TrackerParams params = ynq::DecodeParams(core.Raw, std::nullopt);
    for (const Assignment& a : assignments)
        ynq::SetFieldValue(*a.field, params, a.value);
    for (const ynq::FieldInfo& f : ynq::EditableFields())
        if (const std::optional<int> v = ynq::FieldValue(f, params))
            ynq::SetFieldValue(f, params, ynq::ClampField(f, *v));

    core.TrackerGetEEPROM();
    if (!core.Commands.LastEEPROMReadOk())
        return Fail(CliText::tr("блок параметров не удалось прочитать заново; ничего не записано"));
    YnqUtils::Delay(100);
    core.EncodeParams(params);
    core.TrackerSetEEPROM();
    if (!core.Commands.LastEEPROMWriteOk())
        return Fail(CliText::tr("запись параметров не удалась"));

    // The tracker restarts after a stored write: it leaves the bus and is found again. The
    // read-back waits for that (a tracker that stays is read at once).
    if (!WaitForRestart(core))
        return Fail(CliText::tr("параметры записаны, но трекер не вернулся после перезапуска; "
                                "обратное чтение не выполнено"));
    core.TrackerGetEEPROM();
    if (!core.Commands.LastEEPROMReadOk())
        return kExitFailed;
    PrintParams(s, false);
    return kExitOk;
}

} // namespace cli
