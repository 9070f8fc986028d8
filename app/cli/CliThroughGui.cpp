#include "CliThroughGui.h"

#include "CliOutput.h"

#include "core/CplData.h"
#include "platform/dbus/BusNames.h"
#include "platform/dbus/ProgramBus.h"
#include "platform/desktop/SingleInstance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QJsonArray>
#include <QThread>
#include <QVariantMap>

namespace cli {

namespace {

namespace bus = platform::bus;

// What GetStatus told about the devices.
struct GuiStatus {
    QVariantMap values;
    bool TrackerPresent() const { return values.value(QStringLiteral("TrackerPresent")).toBool(); }
    bool IndicatorPresent() const {
        return values.value(QStringLiteral("IndicatorPresent")).toBool();
    }
    // The status line as the device scan writes it.
    QString Line(const QString& role) const {
        if (!values.value(role + QStringLiteral("Present")).toBool())
            return core::kDisconnected;
        const bool update = values.value(role + QStringLiteral("NeedsUpdate")).toBool();
        return TDmTrackCpl::StatusLine(
            values.value(role + QStringLiteral("Product")).toString(),
            static_cast<uint16_t>(values.value(role + QStringLiteral("Release")).toUInt()),
            update ? 1 : 0, QString());
    }
};

int NoAnswer(const QDBusMessage& reply) {
    return Fail(
        CliText::tr("quivra-cc не ответил по сессионной шине: %1").arg(reply.errorMessage()));
}

bool IsError(const QDBusMessage& reply, const char* name) {
    return reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QLatin1String(name);
}

bool IsNamedError(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName().startsWith(QLatin1String(bus::kInterface) + QLatin1String(".Error."));
}

std::optional<GuiStatus> AskStatus(const bus::ProgramBus& program, int* status) {
    const QDBusMessage reply = program.Call(QStringLiteral("GetStatus"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *status = NoAnswer(reply);
        return std::nullopt;
    }
    return GuiStatus{qdbus_cast<QVariantMap>(reply.arguments().constFirst())};
}

int StatusThroughGui(const Options& o, const bus::ProgramBus& program) {
    int status = kExitFailed;
    const std::optional<GuiStatus> gui = AskStatus(program, &status);
    if (!gui)
        return status;
    std::optional<bool> on;
    if (gui->TrackerPresent())
        on = gui->values.value(QStringLiteral("TrackerOn")).toBool();
    cli::PrintStatus(gui->Line(QStringLiteral("Tracker")), gui->Line(QStringLiteral("Indicator")),
                     on, o.json);
    return gui->TrackerPresent() ? kExitOk : kExitFailed;
}

int ParamsThroughGui(const Options& o, const bus::ProgramBus& program) {
    int status = kExitFailed;
    const std::optional<GuiStatus> gui = AskStatus(program, &status);
    if (!gui)
        return status;
    if (!gui->TrackerPresent())
        return Fail(TrackerNotFound());
    if (!gui->IndicatorPresent())
        return Fail(IndicatorNeededFor(ReadingTheParameters()));
    const QDBusMessage reply = program.Call(QStringLiteral("GetParameters"));
    if (IsError(reply, bus::kErrorExchangeFailed) &&
        reply.errorMessage().startsWith(QLatin1String(bus::kParameterReadFailed))) {
        // Worded as the core words its own failed read.
        return Fail(core::kReadErrorPrefix +
                    reply.errorMessage().mid(qsizetype(sizeof bus::kParameterReadFailed) - 1) +
                    QLatin1Char(']'));
    }
    if (IsNamedError(reply))
        return Fail(reply.errorMessage());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return NoAnswer(reply);
    const QByteArray block = reply.arguments().constFirst().toByteArray();
    if (block.size() != qsizetype(ynq::kParamBlockSize))
        return Fail(CliText::tr("quivra-cc прислал блок параметров из %1 байт, а не из %2")
                        .arg(block.size())
                        .arg(ynq::kParamBlockSize));
    ynq::TDataArray raw{};
    std::copy(block.cbegin(), block.cend(), raw.begin());
    cli::PrintParams(raw, o.json, o.args.contains(QLatin1String("--raw")));
    return kExitOk;
}

int HistogramThroughGui(const Options& o, const bus::ProgramBus& program) {
    int status = kExitFailed;
    const std::optional<GuiStatus> gui = AskStatus(program, &status);
    if (!gui)
        return status;
    if (!gui->TrackerPresent())
        return Fail(TrackerNotFound());
    const int count = o.args.size() >= 2 ? o.args[1].toInt() : 1;
    QJsonArray values;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            QThread::msleep(50); // the pace of the direct reads
        const QDBusMessage reply = program.Call(QStringLiteral("ReadHistogram"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (o.json)
                OutJson(values);
            if (IsError(reply, bus::kErrorExchangeFailed))
                return Fail(HistogramNotAnswered());
            return IsNamedError(reply) ? Fail(reply.errorMessage()) : NoAnswer(reply);
        }
        const int value = reply.arguments().constFirst().toInt();
        if (o.json)
            values.append(value);
        else
            OutLine(QString::number(value));
    }
    if (o.json)
        OutJson(values);
    return kExitOk;
}

// Set centre and reset centre run as the program's slot actions, so they obey its bindings switch
// as its hotkeys do: with the bindings off the answer is the program's refusal, not a centring.
int CentreThroughGui(const Options& o, const bus::ProgramBus& program) {
    const bool set = o.command == QLatin1String("center");
    const QDBusMessage reply =
        program.Call(set ? QStringLiteral("SetCentre") : QStringLiteral("ResetCentre"));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return kExitOk;
    if (IsError(reply, bus::kErrorDeviceMissing))
        return Fail(TrackerNotFound());
    if (IsNamedError(reply))
        return Fail(reply.errorMessage());
    return NoAnswer(reply);
}

// Set centre and reset centre over the instance channel, when the bus cannot be trusted: the
// same slot actions, asked only of a program with the same kind of devices. nullopt when no
// instance answers the question or it uses the other kind: the command then runs directly.
std::optional<int> CentreOverChannel(const Options& o, platform::SingleInstance& gui) {
    namespace instance = platform::instance;
    using Outcome = platform::SingleInstance::CommandResult::Outcome;
    const platform::SingleInstance::CommandResult kind =
        gui.SendMessage(instance::kAskKind, {}, bus::kProbeTimeoutMs);
    const QLatin1String wanted(o.simulate ? instance::kKindSimulated : instance::kKindDevices);
    if (kind.outcome != Outcome::Replied || kind.reply.status != instance::ReplyStatus::Done ||
        kind.reply.text != wanted)
        return std::nullopt;
    if (o.verbose)
        std::fprintf(stderr, "log: asking the running quivra-cc over its instance channel\n");
    const platform::SingleInstance::CommandResult result =
        gui.SendCommand(o.command == QLatin1String("center") ? QByteArray("set-centre")
                                                             : QByteArray("reset-centre"));
    if (result.outcome != Outcome::Replied)
        return Fail(QStringLiteral("quivra-cc did not answer on its instance channel: %1")
                        .arg(result.error));
    if (result.reply.status == instance::ReplyStatus::Done)
        return kExitOk;
    return Fail(result.reply.text);
}

} // namespace

std::optional<int> RunThroughGui(const Options& o) {
    const QString& c = o.command;
    const bool offered = c == QLatin1String("status") || c == QLatin1String("params") ||
                         c == QLatin1String("histogram") || c == QLatin1String("center") ||
                         c == QLatin1String("reset-center");
    if (!offered)
        return std::nullopt;
    if (o.simulate && (!o.simState.isEmpty() || o.simReportLength > 0))
        return std::nullopt; // quivractl's own simulated devices
    // Only the running instance itself, never whoever else took its name: its process id, asked
    // from the bus daemon, must be the one that holds the instance lock.
    platform::SingleInstance gui(
        platform::SingleInstance::InstanceNameFor(QString::fromLatin1(kGuiProgram)));
    bus::ProgramBus program;
    QString line;
    bool simulated = false;
    const qint64 instancePid = gui.RunningInstancePid();
    const bool centring = c == QLatin1String("center") || c == QLatin1String("reset-center");
    switch (program.Check(instancePid, &line, &simulated)) {
    case bus::ProgramBus::Trust::Absent:
        if (centring && instancePid > 0)
            return CentreOverChannel(o, gui);
        return std::nullopt;
    case bus::ProgramBus::Trust::Stranger:
    case bus::ProgramBus::Trust::Silent:
        Tell(line); // escaped: it may carry the owner's own error text
        if (centring && instancePid > 0)
            return CentreOverChannel(o, gui);
        return std::nullopt;
    case bus::ProgramBus::Trust::Trusted:
        break;
    }
    if (simulated != o.simulate)
        return std::nullopt;
    if (o.verbose)
        std::fprintf(stderr, "log: asking the running quivra-cc on the session bus\n");
    if (c == QLatin1String("status"))
        return StatusThroughGui(o, program);
    if (c == QLatin1String("params"))
        return ParamsThroughGui(o, program);
    if (c == QLatin1String("histogram"))
        return HistogramThroughGui(o, program);
    return CentreThroughGui(o, program);
}

// With --simulate, a command runs on quivractl's own simulated devices unless the running
// quivra-cc answers it (RunThroughGui); beside a simulated quivra-cc that is worth a word, or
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

} // namespace cli
