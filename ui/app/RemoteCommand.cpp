/*
 * Turns the arguments after the program name into a remote request, prints the usage text, and
 * sends a known command to the running instance, mapping the outcome to the exit status.
 * ParseRemoteRequest decides the mode, and RunRemoteRequest acts on it: help and usage errors are
 * answered locally. A command goes over the session bus first and falls back to the instance
 * channel, and the reply text goes to out or err.
 */
#include "ui/app/RemoteCommand.h"

#include "ui/app/BusCommand.h"
#include "ui/app/WindowActivation.h"

#include "core/TerminalText.h"
#include "platform/desktop/InstanceMessages.h"
#include "platform/desktop/SingleInstance.h"

namespace {

namespace instance = platform::instance;

// The running instance's answer and the arguments may carry control characters: shown, not
// obeyed.
void PrintLine(std::FILE* to, const QString& text) {
    std::fprintf(to, "%s\n", core::TerminalText(text).toUtf8().constData());
}

// RunRemoteRequest prints this message after "quivra-cc: " and returns kRemoteUsage.
TRemoteRequest Bad(const QString& error) {
    TRemoteRequest request;
    request.mode = TRemoteRequest::Mode::Error;
    request.Error = error;
    return request;
}

} // namespace

TRemoteRequest ParseRemoteRequest(const QStringList& arguments) {
    TRemoteRequest request;
    // Help is checked first, so "--help" anywhere wins even over a malformed "--command".
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        request.mode = TRemoteRequest::Mode::Help;
        return request;
    }
    const QString option = QStringLiteral("--command");
    qsizetype at = -1;
    QString name;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument != option && !argument.startsWith(option + QLatin1Char('=')))
            continue;
        // A second "--command" or "--command=..." anywhere is a usage error, not a later one
        // overriding the first.
        if (at >= 0)
            return Bad(QStringLiteral("--command may be given once"));
        at = i;
        if (argument == option) {
            if (i + 1 >= arguments.size())
                return Bad(QStringLiteral("--command wants a command name (see --help)"));
            // The next word is taken as the name whatever it is, and skipping it keeps a name such
            // as "--command" from counting as a second option.
            name = arguments.at(++i);
        } else {
            name = argument.mid(option.size() + 1);
        }
    }
    if (at < 0)
        return request; // no command: the program starts
    // The command must stand alone: ["--command", "show"] has two words and ["--command=show"]
    // one; ["--command", "show", "DEBUG"] has three and is refused.
    if (arguments.size() != (arguments.at(at) == option ? 2 : 1))
        return Bad(QStringLiteral("--command takes no other arguments"));
    // Only names the instance protocol knows pass; anything else is a usage error before any
    // instance is contacted.
    if (!instance::CommandFromName(name.toUtf8()))
        return Bad(QStringLiteral("unknown command \"%1\" (see --help)").arg(name));
    request.mode = TRemoteRequest::Mode::Command;
    request.Command = name;
    return request;
}

QString RemoteUsageText() {
    QString text = QStringLiteral(
        "usage: quivra-cc [CONFIG] [DEBUG] [--simulate] [--sim-state FILE]\n"
        "       quivra-cc --command NAME\n"
        "\n"
        "--command NAME asks the running quivra-cc to carry out a command, as its hotkey or\n"
        "tray item would, and prints its answer (for desktop shortcuts, e.g. under Wayland):\n");
    for (const instance::Command command : instance::kAllCommands) {
        // A field width of -13 left-aligns each name, padded to 13 columns, so the summaries line
        // up.
        text += QStringLiteral("  %1  %2\n")
                    .arg(instance::CommandName(command), -13)
                    .arg(instance::CommandSummary(command));
    }
    text += QStringLiteral("\nexit status: 0 done, 1 no running instance, no reply, refused or "
                           "failed, 2 usage error\n");
    return text;
}

int RunRemoteRequest(const TRemoteRequest& request, const QString& executablePath,
                     const QString& runtimeFolder, std::FILE* out, std::FILE* err) {
    switch (request.mode) {
    case TRemoteRequest::Mode::Help:
        std::fputs(RemoteUsageText().toUtf8().constData(), out);
        return kRemoteDone;
    case TRemoteRequest::Mode::Error:
    // Run mode is answered like Error: its Error text is printed and the status is kRemoteUsage.
    case TRemoteRequest::Mode::Run:
        PrintLine(err, QStringLiteral("quivra-cc: %1").arg(request.Error));
        return kRemoteUsage;
    case TRemoteRequest::Mode::Command:
        break;
    }
    // The session bus when the running instance holds the program's name there, the instance
    // channel otherwise.
    platform::SingleInstance channel(platform::SingleInstance::InstanceNameFor(executablePath),
                                     runtimeFolder);
    QByteArray data = request.Command.toUtf8(); // an unknown name is the instance's to refuse
    if (const auto command = instance::CommandFromName(data)) {
        // Whoever started this process (a launcher, a desktop shortcut) may have given it an
        // activation token: the window may use it to come forward. It goes either way.
        const QString token =
            *command == instance::Command::Show ? activation::TokenFromEnvironment() : QString();
        // A returned status means the bus handled the command. An empty optional falls through to
        // the instance channel.
        if (const std::optional<int> status =
                RunCommandOverBus(*command, channel.RunningInstancePid(), out, err, token))
            return *status;
        // For the channel, the command is re-encoded together with the token, so Show keeps its
        // activation token on either route.
        data = instance::CommandData(*command, token);
    }
    const platform::SingleInstance::CommandResult result = channel.SendCommand(data);
    using Outcome = platform::SingleInstance::CommandResult::Outcome;
    switch (result.outcome) {
    case Outcome::NoInstance:
    case Outcome::NoReply:
        PrintLine(err, QStringLiteral("quivra-cc: %1").arg(result.error));
        return kRemoteFailed;
    case Outcome::Replied:
        break;
    }
    // Only a Done reply goes to out with status 0. Any other reply status is printed on err and
    // ends with kRemoteFailed.
    if (result.reply.status == instance::ReplyStatus::Done) {
        PrintLine(out, result.reply.text);
        return kRemoteDone;
    }
    PrintLine(err, result.reply.text);
    return kRemoteFailed;
}
