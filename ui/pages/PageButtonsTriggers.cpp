// The bindings page where the desktop binds the global keys (its portal): each hotkey is
// described to the desktop by its row's action, and a row shows the trigger the desktop actually
// assigned, which the user may have chosen differently in the desktop's settings.
#include "ui/pages/PageButtons.h"

#include "core/CplData.h"
#include "platform/keys/KeyCodes.h"
#include "ui/app/ApplicationHotKey.h"

#include <QAction>
#include <QLabel>

void TfmnoxQuivraCplButtons::FollowDesktopTriggers() {
    for (TJvApplicationHotKey* hotKey : hotKeys_) {
        if (hotKey)
            connect(hotKey, &TJvApplicationHotKey::TriggerChanged, this,
                    &TfmnoxQuivraCplButtons::ShowDesktopTriggers);
    }
}

void TfmnoxQuivraCplButtons::DescribeHotKeys() {
    const QAction* const actions[] = {acSetCenterType, acResetCenterType, acOnOff};
    for (int i = 0; i < 3; ++i) {
        if (hotKeys_[i] && actions[i])
            hotKeys_[i]->SetDescription(actions[i]->text());
    }
}

void TfmnoxQuivraCplButtons::ShowDesktopTriggers() {
    for (int i = 0; i < 3; ++i) {
        TJvApplicationHotKey* hotKey = hotKeys_[i];
        if (!hotKey || !hotKey->Active() || hotKey->HotKeyValue() == 0)
            continue; // nothing registered: the row shows the binding as it is
        const QString assigned = hotKey->AssignedTrigger();
        KeyLabel(i).setText(
            assigned.isEmpty() ? platform::keys::ShortCutToText(hotKey->HotKeyValue()) : assigned);
    }
}
