// The profiles page's activation by application: while the hook is on, a new top-level window
// of a bound program makes its profile current. Windows that appear while an action of the
// page runs wait for its end.
#include "ui/pages/profiles/PageProfiles.h"

#include "core/CplData.h"
#include "platform/windows/WindowWatcher.h"
#include "ui/pages/profiles/PageProfilesGrid.h"
#include "ui/pages/profiles/ProfilesModel.h"

#include <QFileInfo>

void TfmnoxQuivraCplProfiles::BeginAction() {
    ++actionDepth_;
}

void TfmnoxQuivraCplProfiles::EndAction() {
    if (--actionDepth_ > 0 || handlingWaiting_)
        return;
    handlingWaiting_ = true;
    while (!waitingWindows_.empty()) {
        const QString executable = waitingWindows_.front();
        waitingWindows_.erase(waitingWindows_.begin());
        ActivateForWindow(platform::TopLevelWindow{0, executable});
    }
    handlingWaiting_ = false;
}

void TfmnoxQuivraCplProfiles::StopActivation() {
    coreEnding_ = true;
    waitingWindows_.clear();
    SetHook(false);
}

void TfmnoxQuivraCplProfiles::SetHook(bool on) {
    on = on && !coreEnding_;
    hookActive_ = on;
    if (!watcher_)
        return;
    if (on && !unavailableLogged_ && !watcher_->unavailableReason().isEmpty()) {
        unavailableLogged_ = true;
        core_.LogMessage(QStringLiteral("Автовключение профилей недоступно: ") +
                         watcher_->unavailableReason());
    }
    if (watcher_->Watching() != on)
        watcher_->SetWatching(on);
}

void TfmnoxQuivraCplProfiles::JvShellHook1ShellMessage(int code, uint64_t window,
                                                       const QString& executablePath) {
    if (coreEnding_)
        return;
    if (autoProcList_.isEmpty())
        SetHook(false); // this notification is still handled
    constexpr int kWindowCreated = 1;
    if (code != kWindowCreated)
        return;
    if (actionDepth_ > 0) {
        // An action is running (its question may be open): this window waits for its end.
        waitingWindows_.push_back(executablePath);
        return;
    }
    ActivateForWindow(platform::TopLevelWindow{window, executablePath});
}

void TfmnoxQuivraCplProfiles::ActivateForWindow(const platform::TopLevelWindow& window) {
    if (coreEnding_)
        return; // also the windows that waited for an action during which the core began to end
    if (window.executablePath.isEmpty())
        return; // the program could not be found
    const QString executable = QFileInfo(window.executablePath).fileName().toUpper();
    // A copy: the activation reloads the list.
    const QStringList entries = autoProcList_;
    for (const QString& entry : entries) {
        if (entry != executable)
            continue;
        const int row = cdProfilesGrid->FindApplication(entry);
        if (row < 0)
            continue;
        wwDBGrid1->setCurrentIndex(cdProfilesGrid->index(row, TProfilesModel::Name));
        acActivateProfileExecute();
        return;
    }
}

void TfmnoxQuivraCplProfiles::LoadAutoProfiles() {
    if (!watcher_ || coreEnding_)
        return;
    for (const platform::TopLevelWindow& window : watcher_->TopLevelWindows()) {
        if (actionDepth_ > 0) {
            // An action of the page is running (its question open): the window waits for it.
            if (!window.executablePath.isEmpty())
                waitingWindows_.push_back(window.executablePath);
            continue;
        }
        ActivateForWindow(window);
    }
}
