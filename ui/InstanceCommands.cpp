/*
 * Carries out a command received from another instance and returns a status with reply text.
 * Centre set, centre reset and on/off run the matching binding slot action on the main window, but
 * only while the bindings are on and the tracker is present. The answer is then read from the
 * core's last command result, unless the tracker was already busy. Bindings on and off toggle
 * through the tray action and check the state afterwards. Show hands the window over.
 */
#include "InstanceCommands.h"

#include "CplMain.h"
#include "core/CplData.h"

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
        // Every command other than the two centre commands maps to slot 3; RunInstanceCommand
        // reaches this only with OnOff.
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
    // Another exchange with the tracker is under way: the command waits for it and follows.
    const bool queued = core.Exchanges().Busy(core::Channel::Tracker);
    if (!main.RunSlotAction(slot.slot))
        return Answer(ReplyStatus::Refused, QStringLiteral("refused: the program is not ready"));
    // A queued action has no result yet, so LastCommandOk is not consulted and the answer is Done.
    if (queued)
        return Answer(ReplyStatus::Done,
                      QStringLiteral("Queued: the tracker is busy; the command follows its "
                                     "exchange."));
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
        // Reports the tracker's on state as it stands after the switch.
        return Answer(ReplyStatus::Done, core.TrackerOnState() ? QStringLiteral("Tracker on.")
                                                               : QStringLiteral("Tracker off."));
    }
}

Reply SetBindings(TfmnoxQuivraCplMain& main, TDmTrackCpl& core, bool on) {
    // The tray action toggles the bindings, so it runs only when the state differs. Asking for the
    // current state therefore answers Done without toggling.
    if (core.ActiveButtons() != on)
        main.TrayOnOffExecute();
    if (core.ActiveButtons() != on)
        return Answer(ReplyStatus::Failed, QStringLiteral("failed: the bindings did not switch"));
    return Answer(ReplyStatus::Done,
                  on ? QStringLiteral("Bindings on.") : QStringLiteral("Bindings off."));
}

} // namespace

Reply RunInstanceCommand(TfmnoxQuivraCplMain& main, TDmTrackCpl& core, Command command) {
    switch (command) {
    case Command::SetCentre:
    case Command::ResetCentre:
    case Command::OnOff:
        return RunSlotCommand(main, core, command);
    case Command::BindingsOn:
        return SetBindings(main, core, true);
    case Command::BindingsOff:
        return SetBindings(main, core, false);
    case Command::Show:
        main.noxWMCopyData(platform::instance::kHandOver);
        return Answer(ReplyStatus::Done, QStringLiteral("Window shown."));
    }
    // Reached only when command holds a value not listed among the cases above.
    return Answer(ReplyStatus::Refused, QStringLiteral("unknown command"));
}
