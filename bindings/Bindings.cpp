// The binding slots: master switch, off-mode and which slots are usable.
#include "bindings/Bindings.h"

#include "core/CplData.h"

void TBindings::SetActiveButtons(bool value) {
    if (value == FActiveButtons)
        return;
    FActiveButtons = value;
    emit core_.stateChanged();
    core::BindingsPageView* page = core_.Forms().BindingsPage();
    core::MainWindowView* main = core_.Forms().MainWindow();
    if (!page || !main)
        return;
    if (value)
        page->UpdateSettings(true);
    else
        main->DeactivateHotKeys();
    main->SetTrayOnOffChecked(value);
}

void TBindings::SetFlgOffCenter(bool value) {
    if (value == FFlgOffCenter)
        return;
    FFlgOffCenter = value;
    if (core::BindingsPageView* page = core_.Forms().BindingsPage())
        page->ShowOffMode(value);
}

void TBindings::ResetToDefaults() {
    SetActiveButtons(true); // no page exists yet, so only the field changes
    FFlgOffCenter = true;
    AssigningButton = false;
    HotKeySystemDebug = 123;
}

void TBindings::SetHotkeyActive(HotKeyRec& Hotkey) const {
    if (Hotkey.InputType == QLatin1String("Keyboard")) {
        Hotkey.Active = Hotkey.Key != 0;
        return;
    }
    if (Hotkey.InputType.isEmpty())
        return;
    for (const TJoyStatus& joy : AttachedJoylist) {
        if (joy.JoyName == Hotkey.InputType) {
            Hotkey.Active = true;
            return;
        }
    }
}

void TBindings::DispatchControllerButton(const QString& JoyName, uint32_t Button) {
    if (AssigningButton) {
        if (core::BindingsPageView* page = core_.Forms().BindingsPage())
            page->PressButton(JoyName, Button);
        return;
    }
    for (std::size_t i = 0; i < HotKeys.size(); ++i) {
        const HotKeyRec& slot = HotKeys[i];
        if (!slot.Active || slot.InputType != JoyName)
            continue;
        if (slot.Key >= 0 && static_cast<uint32_t>(slot.Key) == Button) {
            if (!slot.Action)
                return;
            // The action is looked up when the request runs: it may wait for the tracker, and
            // the page that owns the action may be gone by then.
            RequestSlotAction(static_cast<int>(i) + 1, [this, i] {
                // A copy: the action may run the event loop, and with it anything that edits
                // slots.
                if (const std::function<void()> action = HotKeys[i].Action)
                    action();
            });
            return;
        }
    }
}

void TBindings::RequestSlotAction(int slot, std::function<void()> action) {
    // The slot number is the request's merge key: requests of one slot join while one waits.
    if (core_.Exchanges().DeferMerged(core::Channel::Tracker, slot, action))
        return;
    action();
}
