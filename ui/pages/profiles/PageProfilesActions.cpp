// The profiles page's actions (context menu, buttons, double-click) and the profile file
// operations they run.
#include "ui/pages/profiles/PageProfiles.h"

#include "core/CplData.h"
#include "core/IniDocument.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "ui/pages/profiles/ProfilesModel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include <cerrno>
#include <system_error>

namespace {

// Results compared with SaveProfile and AskYesNoCancel. For the yes/no questions, any answer other
// than kYes counts as no.
constexpr int kYes = 6;
constexpr int kCancel = 2;

// Shows folders and the files the user may run: the applications a profile can be bound to.
class ExecutableFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // A source that is not a QFileSystemModel lets every row through. Folders stay visible so the
    // user can move between them.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

// Turns the code that MoveFileNoReplace returns into std::system_category's text for it.
QString SystemMessage(int error) {
    return QString::fromStdString(std::system_category().message(error));
}

} // namespace

// Pairs BeginAction with EndAction by scope, so each early return of an action still ends it and
// lets waiting notifications run. It cannot be copied, so one scope always means exactly one pair.
class TfmnoxQuivraCplProfiles::ActionScope {
public:
    explicit ActionScope(TfmnoxQuivraCplProfiles& page) : page_(page) { page_.BeginAction(); }
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;
    ~ActionScope() { page_.EndAction(); }

private:
    TfmnoxQuivraCplProfiles& page_;
};

// ---- File operations -----------------------------------------------------------------------

bool TfmnoxQuivraCplProfiles::CopyProfileFile(const QString& from, const QString& to) {
    QString reason;
    // CopyFileNoReplace fills in its own reason text, whereas MoveFileNoReplace returns an error
    // code where 0 means success.
    if (TProfileStore::CopyFileNoReplace(from, to, &reason))
        return true;
    core_.ShowMessage(reason);
    return false;
}

bool TfmnoxQuivraCplProfiles::MoveProfileFile(const QString& from, const QString& to) {
    const int error = TProfileStore::MoveFileNoReplace(from, to);
    if (error == 0)
        return true;
    core_.ShowMessage(SystemMessage(error));
    return false;
}

QString TfmnoxQuivraCplProfiles::ChooseFile(QFileDialog& dialog) {
    // An unset runner counts as a cancelled dialog.
    return RunFileDialog ? RunFileDialog(dialog) : QString();
}

// ---- Actions -------------------------------------------------------------------------------

void TfmnoxQuivraCplProfiles::wwDBGrid1DblClick(int column) {
    if (column == TProfilesModel::AutoPowerImageIndex)
        acAutopowerExecute();
    else
        acActivateProfileExecute();
}

// Declared first, so the action runs until every return below.
void TfmnoxQuivraCplProfiles::acActivateProfileExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString name = cdProfilesGrid->RowAt(row).Name;
    // The row's name is read before the save question. Cancel there stops the activation; any
    // other answer goes on. LoadProfiles then moves the cursor to the newly loaded profile.
    if (core_.SaveProfile(true, QStringLiteral("acActivateProfile")) == kCancel)
        return;
    core_.LoadProfile(name);
    LoadProfiles();
}

void TfmnoxQuivraCplProfiles::acCreateNewProfileExecute() {
    ActionScope scope(*this);
    if (core_.SaveProfile(true, QStringLiteral("acCreateNewProfile")) == kCancel)
        return;
    const QString name = AskProfileName();
    if (name.isEmpty())
        return;
    // From the current values rather than a copy of the current file: on a first run that file
    // does not exist until something is saved.
    QString reason;
    if (!core_.Profile.CreateFromCurrent(name, &reason)) {
        core_.ShowMessage(reason);
        return;
    }
    core_.LoadProfile(name);
    LoadProfiles();
}

QString TfmnoxQuivraCplProfiles::AskProfileName(const QString& renamed) {
    core::DialogView* dialogs = core_.Forms().Dialogs();
    // Without a dialog view the name counts as cancelled.
    const QString name = dialogs ? dialogs->AskFileName(profileNamePrompt_) : QString();
    if (name.isEmpty() || !AcceptProfileName(name, renamed))
        return QString();
    return name;
}

// The lookalike check runs only after NameRefusal accepted the name, so at most one reason is
// shown. Passing `renamed` keeps a profile from clashing with itself, for example when only its
// own name's spelling changes.
bool TfmnoxQuivraCplProfiles::AcceptProfileName(const QString& name, const QString& renamed) {
    // The name dialog refuses such names itself; a name from elsewhere (an imported file's)
    // meets the same rule here.
    QString reason = profiles::NameRefusal(name);
    if (reason.isEmpty()) {
        const QString lookalike = profiles::LookalikeProfile(core_.PathToProfiles, name, renamed);
        if (!lookalike.isEmpty())
            reason = profiles::LookalikeRefusal(lookalike);
    }
    if (reason.isEmpty())
        return true;
    core_.ShowMessage(reason);
    return false;
}

void TfmnoxQuivraCplProfiles::acRenameProfileExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString old = cdProfilesGrid->RowAt(row).Name;
    if (core_.SaveProfile(true, QStringLiteral("acRenameProfile")) == kCancel)
        return;
    const QString name = AskProfileName(old);
    if (name.isEmpty())
        return;
    // The move never replaces an existing file. When it fails, the old file stays and nothing is
    // loaded.
    if (!MoveProfileFile(ProfileFile(old), ProfileFile(name)))
        return;
    // The renamed profile becomes the current one, even if another profile was current before.
    core_.LoadProfile(name);
    LoadProfiles();
}

void TfmnoxQuivraCplProfiles::acDeleteProfileExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString name = cdProfilesGrid->RowAt(row).Name;
    core::DialogView* dialogs = core_.Forms().Dialogs();
    // Example: the question text, a blank, the name, then " ?".
    const QString question = deleteQuestion_ + QLatin1Char(' ') + name + QStringLiteral(" ?");
    if (!dialogs || dialogs->AskYesNoCancel(question) != kYes)
        return;
    const QString file = ProfileFile(name);
    QFile::remove(file); // a failed deletion is not reported
    // Compared after the removal: only when the deleted file was the current profile is "Default"
    // loaded.
    if (file == CurrentProfileFile())
        core_.LoadProfile(QStringLiteral("Default"));
    LoadProfiles();
}

void TfmnoxQuivraCplProfiles::acExportProfileExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString name = cdProfilesGrid->RowAt(row).Name;
    // The save question comes before the file dialog, and Cancel stops the export.
    if (core_.SaveProfile(true, QStringLiteral("acExportProfile")) == kCancel)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("JvSaveDialogProfile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Tarvex Profiles (*.txq)"));
    dialog.setDefaultSuffix(QStringLiteral("txq"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // the copy refuses an existing file
    const QString target = ChooseFile(dialog);
    if (target.isEmpty())
        return;
    CopyProfileFile(ProfileFile(name), target);
}

void TfmnoxQuivraCplProfiles::acImportProfileExecute() {
    ActionScope scope(*this);
    if (core_.SaveProfile(true, QStringLiteral("acImportProfile")) == kCancel)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("JvOpenDialogProfile"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Tarvex Profiles (*.txq)"));
    const QString source = ChooseFile(dialog);
    if (source.isEmpty())
        return;
    // Stored as a profile file, so that the list shows it and activation opens it. Its name is
    // the chosen file's without the extension, and must be one the dialog would take (".txq"
    // alone would give the hidden profile ".ini" without a name).
    const QString name = QFileInfo(source).completeBaseName();
    if (!AcceptProfileName(name, QString()))
        return;
    // The imported profile is listed but not made current.
    if (!CopyProfileFile(source, ProfileFile(name)))
        return;
    LoadProfiles();
}

void TfmnoxQuivraCplProfiles::acAssignAppExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("JvOpenDialogApp"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Programs on this system have no common extension: every executable file is offered.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("Application (*)"));
    // Hidden files are added so that hidden programs can be chosen too.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setProxyModel(new ExecutableFilter(&dialog));
    const QString chosen = ChooseFile(dialog);
    if (chosen.isEmpty())
        return;
    // Only the upper-cased file name is stored, without its folder, and the row's auto-activation
    // is kept. For example, a chosen "/opt/app/tool" is stored as "TOOL".
    PostRow(row, QFileInfo(chosen).fileName().toUpper(), cdProfilesGrid->RowAt(row).AutoPower);
}

void TfmnoxQuivraCplProfiles::acDeleteAppExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    PostRow(row, QString(), cdProfilesGrid->RowAt(row).AutoPower);
}

void TfmnoxQuivraCplProfiles::acAutopowerExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    // Toggles auto-activation and keeps the row's application.
    const bool on = !cdProfilesGrid->RowAt(row).AutoPower;
    PostRow(row, cdProfilesGrid->RowAt(row).Application, on);
    // The hook follows at the next list load.
    const QString application = cdProfilesGrid->RowAt(row).Application;
    if (application.isEmpty())
        return;
    if (on) {
        autoProcList_.append(application.toUpper());
        return;
    }
    // Only the first match is removed. When two listed profiles share an application, switching
    // one off leaves the other's entry in the list.
    for (qsizetype i = 0; i < autoProcList_.size(); ++i) {
        if (autoProcList_[i].compare(application, Qt::CaseInsensitive) == 0) {
            autoProcList_.removeAt(i);
            break;
        }
    }
}

void TfmnoxQuivraCplProfiles::acResettoDefaultExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString name = cdProfilesGrid->RowAt(row).Name;
    core::DialogView* dialogs = core_.Forms().Dialogs();
    // Built from the action's caption, which the language set-up may have replaced, with its
    // trailing blank trimmed off before the name is added.
    const QString question =
        acResettoDefault->text().trimmed() + QLatin1Char(' ') + name + QStringLiteral(" ?");
    if (!dialogs || dialogs->AskYesNoCancel(question) != kYes)
        return;
    // When the reset fails nothing else happens. The list is not reloaded either way.
    if (!core_.Profile.ResetProfileValues(name))
        return;
    // Only the current profile's values are on show, so the sliders change only when the reset
    // profile is the current one.
    if (ProfileFile(name) == CurrentProfileFile()) {
        // The indicator page's sliders show the profile's brightness again.
        if (core::IndicatorPageView* indicator = core_.Forms().IndicatorPage())
            indicator->SetBrightnessSliders(core_.Profile.BrightLedBlue, core_.Profile.BrightLedRed,
                                            core_.Profile.BrightLedIR);
    }
}
