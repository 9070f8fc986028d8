#pragma once
// TfmnoxQuivraCplProfiles, the profiles page: the profiles of the profiles folder in a grid,
// with the actions that make one current, create, rename, delete, import and export profile
// files, bind a profile to an application and switch its automatic activation; and that
// activation itself: while some listed profile has auto-activation, a new top-level window of
// a bound application makes its profile current (JvShellHook1, a platform::WindowWatcher).
//
// A notification that arrives while an action of the page runs (its save question is open, for
// example) or while its context menu is open waits, and is handled after that action (or the
// item chosen in the menu) ends.

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class TDmTrackCpl;
class TProfilesButton;
class TProfilesGrid;
class TProfilesModel;

namespace platform {
class WindowWatcher;
struct TopLevelWindow;
} // namespace platform

class TfmnoxQuivraCplProfiles : public QWidget {
    Q_OBJECT
    // The grid's current row: background and text colour; a language file sets them by these
    // names.
    Q_PROPERTY(QColor BrushHiColor READ BrushHiColor WRITE SetBrushHiColor)
    Q_PROPERTY(QColor FontHiColor READ FontHiColor WRITE SetFontHiColor)
public:
    // Neither the core nor `watcher` (may be null: no activation) is owned. Once the core's
    // shutdown begins, the page stops watching for good and its showing no longer reads the
    // folder.
    TfmnoxQuivraCplProfiles(TDmTrackCpl& core, platform::WindowWatcher* watcher,
                            QWidget* parent = nullptr);
    ~TfmnoxQuivraCplProfiles() override;

    QColor BrushHiColor() const { return brushHiColor_; }
    void SetBrushHiColor(const QColor& colour);
    QColor FontHiColor() const { return fontHiColor_; }
    void SetFontHiColor(const QColor& colour);

    // Fills the list from the profiles folder, moves the cursor to the current profile and
    // switches the hook on exactly when some listed profile has auto-activation.
    void LoadProfiles();

    // The shell hook's notification: code 1 (a top-level window was created by the program
    // `executablePath`) activates the profile bound to that program; other codes are ignored.
    void JvShellHook1ShellMessage(int code, uint64_t window, const QString& executablePath);
    // Activates the profile of the first AutoProcList entry that names `window`'s program.
    void ActivateForWindow(const platform::TopLevelWindow& window);
    // ActivateForWindow for every top-level window that exists, in the window system's order
    // (windows wait while an action of the page runs). The list load that first switches the
    // hook on runs it once, from the event loop after that load.
    void LoadAutoProfiles();

    // The hook's state (mirrored into the watcher when there is one).
    bool HookActive() const { return hookActive_; }
    // Upper-cased applications of the listed profiles with auto-activation, in list order.
    const QStringList& AutoProcList() const { return autoProcList_; }
    bool Loading() const { return loading_; }

    // The profile file dialogs are built by the page (filter, mode, default suffix) and run
    // through this function, which returns the chosen file or an empty text when cancelled.
    // Default: the dialog's own modal loop.
    std::function<QString(QFileDialog& dialog)> RunFileDialog;

    // The action handlers (the actions' triggered signals and the buttons call them).
    void acActivateProfileExecute();
    void acCreateNewProfileExecute();
    void acRenameProfileExecute();
    // The name dialog's answer; empty when cancelled or refused (the reason shown). `renamed`:
    // the profile being renamed, which a new spelling of its own name may replace.
    QString AskProfileName(const QString& renamed = QString());
    // Whether `name` may name a new profile (profiles::NameRefusal, and no profile of the
    // folder but `renamed` looks the same); shows why not.
    bool AcceptProfileName(const QString& name, const QString& renamed);
    void acDeleteProfileExecute();
    void acExportProfileExecute();
    void acImportProfileExecute();
    void acAssignAppExecute();
    void acDeleteAppExecute();
    void acAutopowerExecute();
    void acResettoDefaultExecute();

    // The grid's double-click: the auto-activation column toggles it, any other activates.
    void wwDBGrid1DblClick(int column);

    QLabel* lbActivate = nullptr;
    QLabel* lbProfilename = nullptr;
    QLabel* lbApplication = nullptr;
    QLabel* lbAutoActivate = nullptr;
    TProfilesGrid* wwDBGrid1 = nullptr;
    TProfilesModel* cdProfilesGrid = nullptr;
    TProfilesButton* CreateButton = nullptr;
    TProfilesButton* DeleteButton = nullptr;
    // "Импорт" and "Экспорт", hidden: a language file shows them by name ("Импорт" is
    // JvTransparentButton2 there).
    TProfilesButton* JvTransparentButton2 = nullptr;
    TProfilesButton* ExportButton = nullptr;
    QMenu* JvPopupMenu1 = nullptr;
    QAction* acRenameProfile = nullptr;
    QAction* acActivateProfile = nullptr;
    QAction* acDeleteProfile = nullptr;
    QAction* acCreateNewProfile = nullptr;
    QAction* acAssignApp = nullptr;
    QAction* acDeleteApp = nullptr;
    QAction* acAutopower = nullptr;
    QAction* acResettoDefault = nullptr;
    QAction* acImportProfile = nullptr;
    QAction* acExportProfile = nullptr;

    // The name dialog's prompt and the delete question's text, from the language set-up.
    QString ProfileNamePrompt() const { return profileNamePrompt_; }
    QString DeleteQuestion() const { return deleteQuestion_; }

protected:
    // FormShow: every showing reloads the list.
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void SetLanguage();
    void BuildActions();
    // cdProfilesGridAfterScroll: rename and delete follow the row under the cursor.
    void cdProfilesGridAfterScroll();
    // Writes a changed Application / AutoPower of `row` into its profile (cdProfilesGridAfterPost).
    void PostRow(int row, const QString& application, bool autoPower);
    // The grid's current row; -1 when the list is empty.
    int CurrentRow() const;
    QString ProfileFile(const QString& name) const;
    QString CurrentProfileFile() const;
    // Copies or moves `from` to `to`, failing when `to` exists; false after showing the system's
    // message for the error.
    bool CopyProfileFile(const QString& from, const QString& to);
    bool MoveProfileFile(const QString& from, const QString& to);
    QString ChooseFile(QFileDialog& dialog);
    // Switches the hook; never on once the core has begun to end.
    void SetHook(bool on);
    // The core ends: the hook goes off for good and no notification, waiting or new, activates
    // anything.
    void StopActivation();
    // Lives for one action of the page: hook notifications that arrive meanwhile wait, and are
    // handled in their order when the outermost action ends.
    class ActionScope;
    void BeginAction();
    void EndAction();

    TDmTrackCpl& core_;
    QPointer<TDmTrackCpl> coreAlive_; // null once the core is gone
    bool coreEnding_ = false;         // the core's shutdown has begun
    QPointer<platform::WindowWatcher> watcher_;
    bool loading_ = false;
    QStringList autoProcList_;
    QColor brushHiColor_;
    QColor fontHiColor_;
    QString profileNamePrompt_;
    QString deleteQuestion_;
    bool hookActive_ = false;
    bool autoProfilesLoaded_ = false;
    bool unavailableLogged_ = false;
    int actionDepth_ = 0;
    bool menuHeld_ = false; // the context menu is open: it counts as an action
    bool handlingWaiting_ = false;
    std::vector<QString> waitingWindows_; // executables of windows created during an action
};
