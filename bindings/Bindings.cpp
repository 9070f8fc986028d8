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
    for (const HotKeyRec& slot : HotKeys) {
        if (!slot.Active || slot.InputType != JoyName)
            continue;
        if (slot.Key >= 0 && static_cast<uint32_t>(slot.Key) == Button) {
            // A copy: the action may run the event loop, and with it anything that edits slots.
            if (const std::function<void()> action = slot.Action)
                action();
            return;
        }
    }
}
