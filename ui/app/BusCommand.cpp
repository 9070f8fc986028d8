/*
 * Turns a quivra-cc command into one call on the running program's session-bus interface and
 * prints the answer as a single line. RunCommandOverBus first asks ProgramBus who holds the
 * program's name and calls only when the answer is Trusted. CallFor picks the method and
 * arguments, and DoneText turns the reply into the line that is printed. Each line printed here
 * goes through PrintAnswer, so core::TerminalText sees it before the terminal does. A nullopt
 * result leaves the command to the instance channel, while an int is the exit status.
 */
#include "ui/app/BusCommand.h"

#include "core/TerminalText.h"
#include "platform/dbus/ProgramBus.h"
#include "ui/app/RemoteCommand.h"

#include <QDBusMessage>

using platform::instance::Command;

namespace {

// Another program's answer (a bus error text) may carry control characters: shown, not obeyed.
void PrintAnswer(std::FILE* to, const QString& text) {
    std::fprintf(to, "%s\n", core::TerminalText(text).toUtf8().constData());
}

struct BusCall {
    QString method;
    QVariantList arguments;
};

// BindingsOn and BindingsOff share one method and differ only in its bool argument. Show always
// sends a map, empty when there is no token, so its call signature is the same with or without
// one.
BusCall CallFor(Command command, const QString& activationToken) {
    switch (command) {
    case Command::SetCentre:
        return {QStringLiteral("SetCentre"), {}};
    case Command::ResetCentre:
        return {QStringLiteral("ResetCentre"), {}};
    case Command::OnOff:
        return {QStringLiteral("OnOff"), {}};
    case Command::BindingsOn:
        return {QStringLiteral("SetBindingsActive"), {true}};
    case Command::BindingsOff:
        return {QStringLiteral("SetBindingsActive"), {false}};
    case Command::Show:
        break;
    }
    QVariantMap platformData;
    if (!activationToken.isEmpty())
        platformData.insert(QStringLiteral("activation-token"), activationToken);
    return {QStringLiteral("ShowWindowWith"), {QVariant::fromValue(platformData)}};
}

// The instance channel's answer for a command carried out.
QString DoneText(Command command, const QDBusMessage& reply) {
    switch (command) {
    case Command::SetCentre:
        return QStringLiteral("Centre set.");
    case Command::ResetCentre:
        return QStringLiteral("Centre reset.");
    case Command::OnOff:
        // The OnOff reply carries the tracker's state after the switch as its first argument. A
        // reply with no arguments reads as off.
        return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool()
                   ? QStringLiteral("Tracker on.")
                   : QStringLiteral("Tracker off.");
    case Command::BindingsOn:
        return QStringLiteral("Bindings on.");
    case Command::BindingsOff:
        return QStringLiteral("Bindings off.");
    case Command::Show:
        break;
    }
    // The program's own words on what showing amounted to.
    return !reply.arguments().isEmpty() ? reply.arguments().constFirst().toString()
                                        : QStringLiteral("Window shown.");
}

} // namespace

std::optional<int> RunCommandOverBus(Command command, qint64 instancePid, std::FILE* out,
                                     std::FILE* err, const QString& activationToken) {
    using Trust = platform::bus::ProgramBus::Trust;
    platform::bus::ProgramBus bus;
    QString line;
    // Absent prints nothing. Stranger and Silent print the reason line ProgramBus filled in, then
    // still return nullopt so the instance channel gets a turn.
    switch (bus.Check(instancePid, &line)) {
    case Trust::Absent:
        return std::nullopt;
    case Trust::Stranger:
    case Trust::Silent:
        PrintAnswer(err, QStringLiteral("quivra-cc: %1").arg(line));
        return std::nullopt;
    case Trust::Trusted:
        break;
    }
    const BusCall call = CallFor(command, activationToken);
    QDBusMessage reply = bus.Call(call.method, call.arguments);
    // A program that lacks ShowWindowWith answers UnknownMethod, so the call is repeated with the
    // argument-less ShowWindow. That reply has no arguments, and DoneText then falls back to
    // "Window shown."
    if (command == Command::Show && reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        reply = bus.Call(QStringLiteral("ShowWindow"), {}); // a program from before the token
    }
    // Any reply other than a plain one ends in kRemoteFailed after one line on `err`. The
    // program's own error text is preferred, and the error name is used only when that text is
    // empty.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        PrintAnswer(err, reply.errorMessage().isEmpty()
                             ? QStringLiteral("quivra-cc: no answer on the session bus (%1)")
                                   .arg(reply.errorName())
                             : reply.errorMessage());
        return kRemoteFailed;
    }
    PrintAnswer(out, DoneText(command, reply));
    return kRemoteDone;
}
