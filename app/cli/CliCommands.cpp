#include "CliCommands.h"

#include "CliOutput.h"
#include "CliThroughGui.h"
#include "CliView.h"
#include "UdevRule.h"

#include "backends/PlatformServices.h"
#include "core/CplData.h"
#include "devicelink/ParamBlock.h"
#include "devicelink/Utils.h"
#include "lang/CoreTexts.h"
#include "platform/dbus/ProgramBus.h"
#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace cli {

namespace {

using YnqUtils::Hex4;

// NAME=VALUE of `set`, checked against the page's fields.
struct Assignment {
    const ynq::FieldInfo* field;
    int value;
};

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

bool ArgIs(const QStringList& args, qsizetype i, const char* text) {
    return args.size() > i && args[i] == QLatin1String(text);
}

// The running program: core, view and (with --simulate) the simulated devices.
class Session {
public:
    explicit Session(const Options& o) : o_(o), view_(o.verbose) {}

    // `devices`, when given, replaces the system's or the simulated devices.
    int Start(const ControllerFactory& devices) {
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
                if (!o_.simState.isEmpty() && QFileInfo::exists(o_.simState)) {
                    QString error;
                    if (!simController->loadState(o_.simState, &error))
                        return Fail(
                            CliText::tr("состояние симулятора не загружено: %1").arg(error));
                }
                sim_ = simController;
            }
        }

        TCoreOptions options = TCoreOptions::FromProcess();
        options.Arguments = o_.config.isEmpty() ? QStringList() : QStringList{o_.config};
        // No LED greeting, no switch-off of the tracker found, none at the end: a command
        // changes only what it asks for, and a command that only asks changes nothing.
        options.LeaveDevicesAsFound = true;
        auto shared =
            std::make_shared<std::unique_ptr<platform::HidController>>(std::move(controller));
        options.HidFactory = [shared] { return std::move(*shared); };

        core_ = std::make_unique<TDmTrackCpl>(std::move(options));
        core_->Forms().RegisterDialogs(&view_);
        core_->Forms().RegisterLog(&view_);
        core_->DataModuleCreate();
        return kExitOk;
    }

    // Keeps the simulated memory, then ends the core while the simulator still exists.
    int Finish(int status) {
        if (sim_ && !o_.simState.isEmpty()) {
            QString error;
            if (!sim_->saveState(o_.simState, &error))
                status = Fail(CliText::tr("состояние симулятора не сохранено: %1").arg(error));
        }
        core_.reset();
        return status;
    }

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

// What a command needs is the core's rule (TDeviceRoles); these only word the refusal.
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

// Indicator commands that the device set sends only while the tracker is attached too.
std::optional<int> NeedIndicatorAndTracker(TDmTrackCpl& core, const QString& what) {
    if (auto r = NeedIndicator(core))
        return r;
    if (!core.Devices.IndicatorReady())
        return FailMissing(core, TrackerNeededFor(what));
    return std::nullopt;
}

// Tracker commands that the device set sends only while the indicator is attached too.
std::optional<int> NeedBoth(TDmTrackCpl& core, const QString& what) {
    if (auto r = NeedTracker(core))
        return r;
    if (!core.Devices.TrackerReady())
        return FailMissing(core, IndicatorNeededFor(what));
    return std::nullopt;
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

// Whether the tracker is on. The device protocol has no question for it (the program only
// believes what its own on and off exchanges did), so a command that only asks can know it just
// from the simulated device itself; for real hardware it is unknown.
std::optional<bool> TrackerOn(Session& s) {
    sim::SimHidController* simulator = s.simulator();
    if (!simulator || !s.core().Devices.TrackerPresent())
        return std::nullopt;
    return simulator->tracker().on;
}

// The profiles of the profiles folder: name, whether it is the current one (the profile the
// program opens at start), the bound application and its auto-activation.
int Profiles(Session& s) {
    TDmTrackCpl& core = s.core();
    QJsonArray array;
    for (const TProfileListEntry& p : TProfileStore::ListProfiles(core.PathToProfiles)) {
        const bool isCurrent = core.Profile.IsCurrentProfileFile(p.FilePath);
        if (s.options().json) {
            array.append(QJsonObject{{QStringLiteral("name"), p.Name},
                                     {QStringLiteral("current"), isCurrent},
                                     {QStringLiteral("application"), p.Application},
                                     {QStringLiteral("autoActivation"), p.AutoPower}});
        } else {
            OutLine(QStringLiteral("%1%2\t%3\t%4")
                        .arg(isCurrent ? QStringLiteral("* ") : QStringLiteral("  "), Shown(p.Name),
                             p.Application.isEmpty() ? QStringLiteral("-") : Shown(p.Application),
                             p.AutoPower ? CliText::tr("авто") : CliText::tr("вручную")));
        }
    }
    if (s.options().json)
        OutJson(array);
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

void PrintParams(Session& s, bool raw) {
    cli::PrintParams(s.core().Raw, s.options().json, raw);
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

int Dispatch(Session& s) {
    TDmTrackCpl& core = s.core();
    const QString& c = s.options().command;
    const QStringList& a = s.options().args;
    if (c == QLatin1String("list"))
        return List(s);
    if (c == QLatin1String("profiles"))
        return Profiles(s); // files only: no device needed
    if (!core.ErrMsg.isEmpty()) {
        // The exit timer shows the error unless the start-up was quicker than its 500 ms.
        if (!core.tmExit.isActive())
            return kExitFailed;
        core.tmExit.stop();
        return Fail(lang::CoreMessageText(core.ErrMsg));
    }
    if (core.YNQ_BOOT)
        return Fail(lang::CoreMessageText(core::kBootModeMessage));
    if (c == QLatin1String("status"))
        return Status(s);
    if (c == QLatin1String("params"))
        return Params(s);
    if (c == QLatin1String("set"))
        return Set(s);
    if (c == QLatin1String("led"))
        return Led(s);
    if (c == QLatin1String("histogram"))
        return Histogram(s);
    if (c == QLatin1String("on")) {
        if (auto r = NeedTracker(core))
            return *r;
        core.TrackerOn();
        return Done(core, NoAnswer());
    }
    if (c == QLatin1String("off")) {
        if (auto r = NeedTracker(core))
            return *r;
        if (a.contains(QLatin1String("--keep")))
            core.TrackerOffCurrentValue();
        else
            core.TrackerOffReturnCenter();
        return Done(core, NoAnswer());
    }
    if (c == QLatin1String("center")) {
        if (auto r = NeedTracker(core))
            return *r;
        core.TrackerSetCenter();
        return Done(core, CliText::tr("установка центра не удалась: ") + s.lastLog());
    }
    if (c == QLatin1String("reset-center")) {
        if (auto r = NeedTracker(core))
            return *r;
        core.TrackerResetCenter();
        return Done(core, NoAnswer());
    }
    if (c == QLatin1String("clear-params")) {
        if (auto r = NeedBoth(core, CliText::tr("очистки параметров")))
            return *r;
        core.TrackerClearParams();
        return Done(core, NotSent());
    }
    const bool tracker = ArgIs(a, 0, "tracker");
    if (c == QLatin1String("restart")) {
        if (tracker) {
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
    // boot
    if (tracker) {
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

// Needs no device: reads the configuration and prints the rule.
int PrintUdevRule(const Options& o) {
    const QString path = UdevRuleConfigPath(QCoreApplication::applicationFilePath(), o.config);
    if (!core::FileExists(path))
        return Fail(CliText::tr("%1: файл конфигурации не найден").arg(path));
    core::IniDocument config;
    QString error;
    if (!config.LoadFile(path, &error))
        return Fail(error);
    const std::optional<QString> rule = UdevRuleText(config, error);
    if (!rule)
        return Fail(QStringLiteral("%1: %2").arg(path, error));
    Out(*rule);
    return kExitOk;
}

// With --simulate, a command runs on quivractl's own simulated devices unless the running
// quivra-cc answers it (CliThroughGui.h); beside a simulated quivra-cc that is worth a word, or
// "on" would seem to do nothing to the devices the program shows.
void NoteOwnSimulator(const Options& o) {
    const QString& c = o.command;
    if (!o.simulate || c == QLatin1String("profiles"))
        return;
    // Only the running instance itself counts, as for the commands it answers.
    platform::SingleInstance gui(
        platform::SingleInstance::InstanceNameFor(QString::fromLatin1(kGuiProgram)));
    platform::bus::ProgramBus program;
    bool simulated = false;
    if (program.Check(gui.RunningInstancePid(), nullptr, &simulated) !=
            platform::bus::ProgramBus::Trust::Trusted ||
        !simulated)
        return;
    Tell(CliText::tr("запущен quivra-cc --simulate: команда действует на собственные "
                     "симулированные устройства quivractl, а не на устройства программы"));
}

} // namespace

bool CheckCommand(const Options& o, QString& error) {
    const QString& c = o.command;
    const QStringList& a = o.args;
    const auto noArgs = [&] {
        if (a.isEmpty())
            return true;
        error = CliText::tr("%1: лишний аргумент %2").arg(c, a.front());
        return false;
    };
    if (c == QLatin1String("list") || c == QLatin1String("status") || c == QLatin1String("on") ||
        c == QLatin1String("center") || c == QLatin1String("reset-center") ||
        c == QLatin1String("clear-params") || c == QLatin1String("udev-rule"))
        return noArgs();
    if (c == QLatin1String("profiles")) {
        if (a.size() == 1 && a[0] == QLatin1String("list"))
            return true;
        error = CliText::tr("profiles: нужно list");
        return false;
    }
    if (c == QLatin1String("params")) {
        if (a.isEmpty() || (a.size() == 1 && a[0] == QLatin1String("--raw")))
            return true;
        error = CliText::tr("params: допустим только --raw");
        return false;
    }
    if (c == QLatin1String("off")) {
        if (a.isEmpty() || (a.size() == 1 && a[0] == QLatin1String("--keep")))
            return true;
        error = CliText::tr("off: допустим только --keep");
        return false;
    }
    if (c == QLatin1String("set")) {
        std::vector<Assignment> assignments;
        return ParseAssignments(a, assignments, error);
    }
    if (c == QLatin1String("led")) {
        if (a.size() == 1 && a[0] == QLatin1String("off"))
            return true;
        const QStringList leds{QStringLiteral("blue"), QStringLiteral("red"), QStringLiteral("ir")};
        if (a.size() == 2 && leds.contains(a[0]) &&
            (a[1] == QLatin1String("on") || a[1] == QLatin1String("off")))
            return true;
        error = CliText::tr("led: нужно blue|red|ir on|off или off");
        return false;
    }
    if (c == QLatin1String("histogram")) {
        if (a.isEmpty())
            return true;
        bool ok = false;
        const int n = a.size() == 2 && a[0] == QLatin1String("--count") ? a[1].toInt(&ok) : 0;
        if (ok && n >= 1 && n <= 100000)
            return true;
        error = CliText::tr("histogram: допустим --count N (1..100000)");
        return false;
    }
    if (c == QLatin1String("restart")) {
        if (a.size() == 1 &&
            (a[0] == QLatin1String("tracker") || a[0] == QLatin1String("indicator")))
            return true;
        error = CliText::tr("restart: нужно tracker или indicator");
        return false;
    }
    if (c == QLatin1String("boot")) {
        const bool device = !a.isEmpty() && (a[0] == QLatin1String("tracker") ||
                                             a[0] == QLatin1String("indicator"));
        if (device && a.size() == 2 && a[1] == QLatin1String("--yes"))
            return true;
        error = device ? CliText::tr("boot переводит устройство в загрузчик; подтвердите: --yes")
                       : CliText::tr("boot: нужно tracker или indicator и --yes");
        return false;
    }
    // quivra-cc takes its configuration as a bare word; here it needs its option.
    error = QFileInfo(c).isFile()
                ? CliText::tr("неизвестная команда %1 (файл конфигурации задаётся так: "
                              "--config %1)")
                      .arg(c)
                : CliText::tr("неизвестная команда %1 (справка: quivractl help)").arg(c);
    return false;
}

int Run(const Options& o, const ControllerFactory& devices) {
    if (o.command == QLatin1String("udev-rule"))
        return PrintUdevRule(o);
    if (!devices) {
        if (const std::optional<int> status = RunThroughGui(o))
            return *status;
        NoteOwnSimulator(o);
    }
    Session session(o);
    if (const int status = session.Start(devices); status != kExitOk)
        return status;
    return session.Finish(Dispatch(session));
}

} // namespace cli
