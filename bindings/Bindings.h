#pragma once
// The binding slots and their dispatch: the five slots HotKeys, the master switch ActiveButtons,
// the off-mode FlgOffCenter, the capture flag AssigningButton, the attached game controllers and
// the input manager that lists them. The bindings page registers the keyboard slots as hotkeys
// (UpdateSettings); the controller poll matches button presses against the slots.

#include "bindings/UdxInputManager.h"
#include "core/CoreTypes.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TDmTrackCpl;

class TBindings {
public:
    explicit TBindings(TDmTrackCpl& core) : core_(core) {}

    TBindings(const TBindings&) = delete;
    TBindings& operator=(const TBindings&) = delete;

    std::array<HotKeyRec, 5> HotKeys{};
    // The capture dialog is waiting for a key or button: bindings do not fire meanwhile.
    bool AssigningButton = false;
    // Virtual-key code of the system's debugger hotkey. Linux has no such system setting, so it
    // stays F12 (123); a slot bound to it is shown but never registered.
    int HotKeySystemDebug = 123;
    std::vector<TJoyStatus> AttachedJoylist;
    std::unique_ptr<TdxInputManager> InputManager;

    // Master switch of the bindings. Writing a new value: with the bindings page and main window
    // present, true runs the page's UpdateSettings(true), false deactivates the hotkeys 1-5; then
    // the tray check mark follows.
    bool ActiveButtons() const { return FActiveButtons; }
    void SetActiveButtons(bool value);
    // Off-mode: true = off with return to centre. A new value shows on the bindings page.
    bool FlgOffCenter() const { return FFlgOffCenter; }
    void SetFlgOffCenter(bool value);
    // The creation's defaults: switched on (the field only), off with return to centre.
    void ResetToDefaults();

    // A keyboard slot is active when a key is bound; a controller slot when a controller of
    // that name is attached. Other slots keep their state.
    void SetHotkeyActive(HotKeyRec& Hotkey) const;

    // One new press of button `Button` (0-based) of the controller named `JoyName`. While the
    // capture dialog waits the press goes to it; otherwise the first active slot bound to this
    // controller and button asks for its action (RequestSlotAction), and no later slot does.
    void DispatchControllerButton(const QString& JoyName, uint32_t Button);

    // One press of the key or button of slot `slot` (1-5) asks for `action`: it runs at once
    // while the tracker's channel is free. While an exchange holds the channel the request waits
    // and runs right after it, one per slot: a press made while a request of the same slot still
    // waits joins that request. So a flood of presses, or a key the desktop repeats, costs at most
    // one more exchange per slot, and whatever is asked of the tracker next is answered after
    // the exchanges already under way. `action` must stay callable until the core goes.
    void RequestSlotAction(int slot, std::function<void()> action);

private:
    TDmTrackCpl& core_;
    bool FActiveButtons = true;
    bool FFlgOffCenter = true;
};
