#include "ui/app/InstanceCommands.h"

#include "core/CplData.h"
#include "ui/app/CplMain.h"
#include "ui/app/WindowActivation.h"

#include <QPointer>

using platform::instance::Command;
using platform::instance::Reply;
using platform::instance::ReplyStatus;

namespace {

Reply Answer(ReplyStatus status, const QString& text) {
    return Reply{status, text};
}

// Binding slot (1-3) and the words for the slot actions.
struct SlotCommand {
    int slot;
    const char* what; // for "failed: the tracker did not confirm <what>"
};

SlotCommand SlotOf(Command command) {
    switch (command) {
    case Command::SetCentre:
        return {1, "the new centre"};
    case Command::ResetCentre:
        return {2, "the centre reset"};
    default:
        return {3, "the switch"};
    }
}

Reply RunSlotCommand(TfmnoxQuivraCplMain& main, TDmTrackCpl& core, Command command) {
    if (!core.ActiveButtons())
        return Answer(ReplyStatus::Refused, QStringLiteral("refused: the bindings are off"));
    if (!core.Devices.TrackerPresent())
        return Answer(ReplyStatus::Refused,
                      QStringLiteral("refused: the tracker is not connected"));
    const SlotCommand slot = SlotOf(command);
    if (!main.RunSlotAction(slot.slot))
        return Answer(ReplyStatus::Refused, QStringLiteral("refused: the program is not ready"));
    if (!core.Commands.LastCommandOk())
        return Answer(
            ReplyStatus::Failed,
            QStringLiteral("failed: the tracker did not confirm %1").arg(QLatin1String(slot.what)));
    switch (command) {
    case Command::SetCentre:
        return Answer(ReplyStatus::Done, QStringLiteral("Centre set."));
    case Command::ResetCentre:
        return Answer(ReplyStatus::Done, QStringLiteral("Centre reset."));
    default:
        return Answer(ReplyStatus::Done, core.TrackerOnState() ? QStringLiteral("Tracker on.")
                                                               : QStringLiteral("Tracker off."));
    }
}

Reply SetBindings(TfmnoxQuivraCplMain& main, TDmTrackCpl& core, bool on) {
    if (core.ActiveButtons() != on)
        main.TrayOnOffExecute();
    if (core.ActiveButtons() != on)
        return Answer(ReplyStatus::Failed, QStringLiteral("failed: the bindings did not switch"));
    return Answer(ReplyStatus::Done,
                  on ? QStringLiteral("Bindings on.") : QStringLiteral("Bindings off."));
}

} // namespace

void RunInstanceCommand(TfmnoxQuivraCplMain& main, TDmTrackCpl& core,
                        const platform::instance::CommandRequest& request,
                        const platform::SingleInstance::Respond& respond) {
    const Command command = request.command;
    switch (command) {
    case Command::SetCentre:
    case Command::ResetCentre:
    case Command::OnOff: {
        // A command that arrives during an exchange with the tracker (it may come in while one
        // waits for its reply) runs right after it, as a queued hotkey would, and is answered
        // then, so that the answer is about this command.
        const QPointer<TfmnoxQuivraCplMain> window(&main);
        const QPointer<TDmTrackCpl> owner(&core);
        // A queued command whose sender has gone is dropped: nobody waits for it, and a
        // flood of them would keep the tracker busy long after.
        core.Exchanges().RunOrDefer(core::Channel::Tracker, [window, owner, command, respond] {
            if (!window || !owner || respond.SenderGone())
                return;
            respond(RunSlotCommand(*window, *owner, command));
        });
        return;
    }
    case Command::BindingsOn:
        respond(SetBindings(main, core, true));
        return;
    case Command::BindingsOff:
        respond(SetBindings(main, core, false));
        return;
    case Command::Show:
        // With the sender's activation token, if it passed one: the answer says what showing
        // amounted to.
        respond(Answer(ReplyStatus::Done,
                       activation::AnswerText(main.ShowWindowOnRequest(request.activationToken))));
        return;
    }
    respond(Answer(ReplyStatus::Refused, QStringLiteral("unknown command")));
}
