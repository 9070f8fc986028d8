#pragma once
// Commands sent to the running program (quivra-cc --command NAME, e.g. from a desktop shortcut
// under Wayland, where the global keys cannot be grabbed): each is carried out exactly as its
// hotkey or tray item would be, and answered with one line.

#include "platform/desktop/InstanceMessages.h"
#include "platform/desktop/SingleInstance.h"

class TDmTrackCpl;
class TfmnoxQuivraCplMain;

// set-centre, reset-centre, on-off: the slot actions, refused while the bindings are off (the
// master switch) or the tracker is missing; Done when the tracker confirmed, Failed when it did
// not. One that arrives during an exchange with the tracker runs (and is answered) right after
// that exchange, unless its sender has gone meanwhile (then it is dropped). bindings-on /
// bindings-off: the tray's "Включить / Выключить" when the switch is not already so. show: the
// second start's hand-over (the window comes forward, with the sender's activation token when it
// passed one), answered with what that amounted to. The answer goes to `respond`, at once or
// once the command could run; never, when the program ends first.
void RunInstanceCommand(TfmnoxQuivraCplMain& main, TDmTrackCpl& core,
                        const platform::instance::CommandRequest& request,
                        const platform::SingleInstance::Respond& respond);
