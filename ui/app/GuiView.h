#pragma once
// The window side of the core: creates the page forms and the query dialogs when the core asks
// for them (each page registers its own interface with the core), and carries what the core
// writes into the main window, its messages (message boxes) and its questions (the query
// dialogs).

#include "core/Forms.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QMessageBox;
class TfmnoxAbout;
class TfmnoxCreateFile;
class TfmnoxQuivraCplButtons;
class TfmnoxQuivraCplMain;
class TfmnoxQuivraCplOpenGL;
class TfmnoxQuivraCplProfiles;
class TfmnoxQuivraCplRavadOrora;
class TfmnoxQuivraCplSets;
class TfmnoxSaveQuery2b;
class TfmnoxSplash;

namespace platform {
class WindowWatcher;
}

class TGuiView : public core::FormFactory, public core::MainWindowView, public core::DialogView {
public:
    // The main window must outlive the view. The view owns the pages it creates.
    explicit TGuiView(TfmnoxQuivraCplMain& mainWindow);
    ~TGuiView() override;

    // Registers the main window and the dialogs with `core`, whose start-up then creates the
    // pages through this view; the core's progress goes to `splash` while it is not null.
    void Attach(TDmTrackCpl& core, TfmnoxSplash* splash);
    void SetSplash(TfmnoxSplash* splash) { splash_ = splash; }
    // The top-level window watcher the profiles page activates profiles with; not owned, may be
    // null (no automatic activation). Set before the core creates the pages.
    void SetWindowWatcher(platform::WindowWatcher* watcher) { windowWatcher_ = watcher; }
    // Whether the core's start-up creates the orientation view (default true; the idle
    // benchmark measures the program without it). Set before the core creates the pages.
    void SetCreateOrientationView(bool create) { createOpenGL_ = create; }

    void CreateForm(core::Page page, TDmTrackCpl& core) override;

    void SetLbTrackerName(const QString& text) override;
    void SetLbIndicatorName(const QString& text) override;
    void SetJvImageTrackerOnVisible(bool visible) override;
    void SetTrayOnOffChecked(bool checked) override;
    void DeactivateHotKeys() override;
    void TrayExit() override;
    bool ApplicationVisible() const override;

    // A message box with OK. Shown modally and waited for, except while a queued device work
    // runs: then the box opens and the call returns at once, so that the commands queued behind
    // that work (a set-centre press) are not held until the box is closed.
    void ShowMessage(const QString& text) override;
    // The yes / no / cancel dialog: 6, 7 or 2; 2 while the dialog is not created yet.
    int AskYesNoCancel(const QString& text) override;
    // The name dialog, centred on the main window; empty while it is not created yet.
    QString AskFileName(const QString& prompt) override;

    TfmnoxQuivraCplButtons* Buttons() const { return buttons_.get(); }
    TfmnoxQuivraCplProfiles* Profiles() const { return profiles_.get(); }
    TfmnoxQuivraCplRavadOrora* RavadOrora() const { return ravadOrora_.get(); }
    TfmnoxAbout* About() const { return about_.get(); }
    TfmnoxQuivraCplSets* Sets() const { return sets_.get(); }
    TfmnoxCreateFile* CreateFileDialog() const { return createFile_.get(); }
    TfmnoxSaveQuery2b* SaveQuery2b() const { return saveQuery2b_.get(); }
    // The orientation view; null when it was not created.
    TfmnoxQuivraCplOpenGL* OpenGL() const { return openGL_.get(); }

    // Every message box text shown, in order (the last few hundred), for diagnostics and tests.
    const QStringList& MessagesShown() const { return messages_; }

private:
    void HandPagesToWindow();
    void CreateOrientationView(TDmTrackCpl& core);

    TfmnoxQuivraCplMain& main_;
    TfmnoxSplash* splash_ = nullptr;
    // The boxes opened without waiting that are still open; deleted with the view at the latest.
    QList<QPointer<QMessageBox>> openBoxes_;
    platform::WindowWatcher* windowWatcher_ = nullptr;
    bool createOpenGL_ = true;
    QPointer<TDmTrackCpl> core_; // null once the core is gone
    std::unique_ptr<TfmnoxQuivraCplButtons> buttons_;
    std::unique_ptr<TfmnoxQuivraCplProfiles> profiles_;
    std::unique_ptr<TfmnoxQuivraCplRavadOrora> ravadOrora_;
    std::unique_ptr<TfmnoxAbout> about_;
    std::unique_ptr<TfmnoxQuivraCplSets> sets_;
    std::unique_ptr<TfmnoxCreateFile> createFile_;
    std::unique_ptr<TfmnoxSaveQuery2b> saveQuery2b_;
    std::unique_ptr<TfmnoxQuivraCplOpenGL> openGL_;
    QStringList messages_;
};
