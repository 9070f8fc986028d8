#include "ui/pages/profiles/PageProfiles.h"

#include "core/CplData.h"
#include "core/IniDocument.h"
#include "platform/windows/WindowWatcher.h"
#include "profiles/ProfileStore.h"
#include "ui/pages/profiles/PageProfilesButton.h"
#include "ui/pages/profiles/PageProfilesGrid.h"
#include "ui/pages/profiles/ProfilesModel.h"
#include "ui/skin/LangPatch.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <cerrno>
#include <system_error>
#include <tuple>

namespace {

constexpr int kYes = 6;
constexpr int kCancel = 2;

QLabel* HeaderLabel(QWidget* parent, const char* name, const char* text, int x, int width) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(Skin::FormFont(13));
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    label->setGeometry(x, 26, width, 16);
    return label;
}

// Shows folders and the files the user may run: the applications a profile can be bound to.
class ExecutableFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

QString SystemMessage(int error) {
    return QString::fromStdString(std::system_category().message(error));
}

// A name typed for a profile names a file directly in the profiles folder: no folder
// separator, not "." or "..", and no NUL (which would cut the file name short).
bool IsProfileFileName(const QString& name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

class TfmnoxQuivraCplProfiles::ActionScope {
public:
    explicit ActionScope(TfmnoxQuivraCplProfiles& page) : page_(page) { page_.BeginAction(); }
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;
    ~ActionScope() { page_.EndAction(); }

private:
    TfmnoxQuivraCplProfiles& page_;
};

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

TfmnoxQuivraCplProfiles::TfmnoxQuivraCplProfiles(TDmTrackCpl& core,
                                                 platform::WindowWatcher* watcher, QWidget* parent)
    : QWidget(parent), core_(core), coreAlive_(&core), watcher_(watcher) {
    setObjectName(QStringLiteral("fmnoxQuivraCplProfiles"));
    resize(763, 317);
    Skin::ApplyFormLook(*this);

    // The full-size background picture, first so that everything else lies on it.
    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("JvImageBackground"));
    background->setPixmap(Skin::Picture(QStringLiteral("profiles_background")));
    background->setGeometry(0, 0, 763, 317);

    lbActivate = HeaderLabel(this, "lbActivate", "Вкл/Выкл", 54, 97);
    lbProfilename = HeaderLabel(this, "lbProfilename", "Имя профиля", 149, 193);
    lbApplication = HeaderLabel(this, "lbApplication", "Приложение", 342, 230);
    lbAutoActivate = HeaderLabel(this, "lbAutoActivate", "Автовключение", 571, 121);

    cdProfilesGrid = new TProfilesModel(this);
    cdProfilesGrid->setObjectName(QStringLiteral("cdProfilesGrid"));
    wwDBGrid1 = new TProfilesGrid(this);
    wwDBGrid1->setModel(cdProfilesGrid);
    wwDBGrid1->setGeometry(54, 50, 657, 200);
    wwDBGrid1->ApplyColumnWidths();
    wwDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    const QString face = QStringLiteral("button_130x30");
    CreateButton =
        new TProfilesButton(QStringLiteral("CreateButton"), QStringLiteral("Создать"), face, this);
    CreateButton->move(54, 267);
    DeleteButton =
        new TProfilesButton(QStringLiteral("DeleteButton"), QStringLiteral("Удалить"), face, this);
    DeleteButton->move(228, 267);
    JvTransparentButton2 = new TProfilesButton(QStringLiteral("JvTransparentButton2"),
                                               QStringLiteral("Импорт"), face, this);
    JvTransparentButton2->move(405, 267);
    ExportButton =
        new TProfilesButton(QStringLiteral("ExportButton"), QStringLiteral("Экспорт"), face, this);
    ExportButton->move(581, 267);
    JvTransparentButton2->hide(); // a language file can show them
    ExportButton->hide();

    BuildActions();

    connect(CreateButton, &TJvImgBtn::clicked, this, [this] { acCreateNewProfileExecute(); });
    connect(DeleteButton, &TJvImgBtn::clicked, this, [this] { acDeleteProfileExecute(); });
    connect(JvTransparentButton2, &TJvImgBtn::clicked, this, [this] { acImportProfileExecute(); });
    connect(ExportButton, &TJvImgBtn::clicked, this, [this] { acExportProfileExecute(); });
    connect(wwDBGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { wwDBGrid1DblClick(index.column()); });
    connect(wwDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = wwDBGrid1->indexAt(pos);
        if (index.isValid())
            wwDBGrid1->setCurrentIndex(index);
        JvPopupMenu1->popup(wwDBGrid1->viewport()->mapToGlobal(pos));
    });
    // The menu does not block the event loop: while it is open, windows wait as during an
    // action, so none can move the cursor under the row the menu was opened on. A chosen item
    // runs after the menu hid, so the wait ends only after that item's action.
    connect(JvPopupMenu1, &QMenu::aboutToShow, this, [this] {
        if (!menuHeld_) {
            menuHeld_ = true;
            BeginAction();
        }
    });
    connect(JvPopupMenu1, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (menuHeld_ && !JvPopupMenu1->isVisible()) {
                menuHeld_ = false;
                EndAction();
            }
        });
    });
    // The selection model comes with the model; it lives as long as the grid.
    connect(wwDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { cdProfilesGridAfterScroll(); });

    RunFileDialog = [](QFileDialog& dialog) {
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };

    FormCreate();
}

TfmnoxQuivraCplProfiles::~TfmnoxQuivraCplProfiles() {
    if (watcher_)
        watcher_->SetWatching(false);
}

void TfmnoxQuivraCplProfiles::BuildActions() {
    const auto make = [this](QAction*& action, const char* name, const char* caption,
                             void (TfmnoxQuivraCplProfiles::*handler)()) {
        action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    // The captions keep their trailing blanks.
    make(acRenameProfile, "acRenameProfile", "Переименовать ",
         &TfmnoxQuivraCplProfiles::acRenameProfileExecute);
    make(acActivateProfile, "acActivateProfile", "Задействовать ",
         &TfmnoxQuivraCplProfiles::acActivateProfileExecute);
    make(acDeleteProfile, "acDeleteProfile", "Удалить профиль",
         &TfmnoxQuivraCplProfiles::acDeleteProfileExecute);
    make(acCreateNewProfile, "acCreateNewProfile", "Создать профиль на основе текущего",
         &TfmnoxQuivraCplProfiles::acCreateNewProfileExecute);
    make(acAssignApp, "acAssignApp", "Назначить приложение",
         &TfmnoxQuivraCplProfiles::acAssignAppExecute);
    make(acDeleteApp, "acDeleteApp", "Удалить приложение",
         &TfmnoxQuivraCplProfiles::acDeleteAppExecute);
    make(acAutopower, "acAutopower", "Автовключение", &TfmnoxQuivraCplProfiles::acAutopowerExecute);
    make(acResettoDefault, "acResettoDefault", "Восстановить стандартные значения",
         &TfmnoxQuivraCplProfiles::acResettoDefaultExecute);
    make(acImportProfile, "acImportProfile", "Импорт профиля",
         &TfmnoxQuivraCplProfiles::acImportProfileExecute);
    make(acExportProfile, "acExportProfile", "Экспорт профиля",
         &TfmnoxQuivraCplProfiles::acExportProfileExecute);

    JvPopupMenu1 = new QMenu(this);
    JvPopupMenu1->setObjectName(QStringLiteral("JvPopupMenu1"));
    for (QAction* action : {acRenameProfile, acActivateProfile, acDeleteProfile, acCreateNewProfile,
                            acAssignApp, acDeleteApp, acAutopower, acResettoDefault})
        JvPopupMenu1->addAction(action);
    QFont bold = acRenameProfile->font();
    bold.setBold(true);
    acRenameProfile->setFont(bold);
    JvPopupMenu1->setDefaultAction(acRenameProfile);
}

void TfmnoxQuivraCplProfiles::FormCreate() {
    loading_ = false;
    autoProcList_.clear();
    SetBrushHiColor(Skin::FormColour(0xC3F5ED)); // a pale yellow-green
    SetFontHiColor(Qt::black);
    if (watcher_) {
        watcher_->SetWatching(false);
        connect(watcher_, &platform::WindowWatcher::windowCreated, this,
                [this](uint64_t window, const QString& executablePath) {
                    JvShellHook1ShellMessage(1, window, executablePath);
                });
    }
    // The core ends before the pages, and its shutdown runs device exchanges that pump events:
    // from its first step on no window may activate a profile.
    connect(&core_, &TDmTrackCpl::shutdownStarted, this, [this] { StopActivation(); });
    connect(&core_, &QObject::destroyed, this, [this] { StopActivation(); });
    SetLanguage();
}

void TfmnoxQuivraCplProfiles::SetLanguage() {
    const TLanguage& language = core_.Language;
    // Each button's normal and pressed pictures from the language folder (the designed image
    // list's indexes 0-7 name them).
    const std::tuple<TProfilesButton*, const char*, const char*> buttons[] = {
        {CreateButton, "create.png", "create-press.png"},
        {DeleteButton, "delete.png", "delete-press.png"},
        {JvTransparentButton2, "import.png", "import-press.png"},
        {ExportButton, "export.png", "export-press.png"}};
    for (const auto& [button, normal, pressed] : buttons) {
        const QPixmap picture =
            ui::LangImage(language, QString::fromLatin1(normal), button->size(), QPixmap());
        const QPixmap down =
            ui::LangImage(language, QString::fromLatin1(pressed), button->size(), QPixmap());
        button->SetPictures(picture, down);
    }
    // The state images from the language folder.
    std::array<QPixmap, 4> images = cdProfilesGrid->StateImages();
    const char* const names[] = {"checkbox.png", "checkbox-press.png", "radiobutton.png",
                                 "radiobutton-press.png"};
    const QSize size(TProfilesModel::kStateImageSize, TProfilesModel::kStateImageSize);
    for (std::size_t i = 0; i < images.size(); ++i)
        images[i] = ui::LangImage(language, QString::fromLatin1(names[i]), size, images[i]);
    cdProfilesGrid->SetStateImages(images);
    profileNamePrompt_ =
        language.MsgLang(QStringLiteral("mslProfileName"), QStringLiteral("Введите имя профиля"));
    deleteQuestion_ = language.MsgLang(QStringLiteral("mslConfProfileDelete"),
                                       QStringLiteral("Вы действительно хотите удалить профиль"));
    const std::pair<QAction*, const char*> actions[] = {
        {acCreateNewProfile, "mslpfCreateNewProfile"},
        {acDeleteProfile, "mslpfDeleteProfile"},
        {acRenameProfile, "mslpfRenameProfile"},
        {acActivateProfile, "mslpfActivateProfile"},
        {acResettoDefault, "mslpfResettoDefault"},
        {acAutopower, "mslpfAutopower"},
        {acAssignApp, "mslpfAssignApp"},
        {acDeleteApp, "mslpfDeleteApp"}};
    for (const auto& [action, key] : actions)
        action->setText(language.MsgLang(QString::fromLatin1(key), action->text()));
    const std::pair<QLabel*, const char*> labels[] = {{lbActivate, "mslpflbActivate"},
                                                      {lbProfilename, "mslpflbProfilename"},
                                                      {lbApplication, "mslpflbApplication"},
                                                      {lbAutoActivate, "mslpflbAutoActivate"}};
    for (const auto& [label, key] : labels) {
        label->setText(language.MsgLang(QString::fromLatin1(key), label->text()));
        ui::SetDesignedKind(*label, ui::DesignedKind::Label);
    }
    ui::SetDesignedKind(*wwDBGrid1, ui::DesignedKind::Grid);
    ui::ApplyLangParams(*this, language);
}

void TfmnoxQuivraCplProfiles::SetBrushHiColor(const QColor& colour) {
    brushHiColor_ = colour;
    wwDBGrid1->SetCurrentRowColours(brushHiColor_, fontHiColor_);
}

void TfmnoxQuivraCplProfiles::SetFontHiColor(const QColor& colour) {
    fontHiColor_ = colour;
    wwDBGrid1->SetCurrentRowColours(brushHiColor_, fontHiColor_);
}

void TfmnoxQuivraCplProfiles::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (coreAlive_ && !coreEnding_)
        LoadProfiles();
}

// ---- The list ------------------------------------------------------------------------------

void TfmnoxQuivraCplProfiles::LoadProfiles() {
    // The hook is re-decided at the end, and the watcher is told only when that changes its
    // state: switching it off would drop the windows it has already queued (the load runs
    // inside an activation, so those are the rest of the batch that caused it). Nothing here
    // runs the event loop, so no notification arrives while the list is half filled.
    loading_ = true;
    bool anyAutoPower = false;
    autoProcList_.clear();
    std::vector<TProfilesModel::Row> rows;
    for (const TProfileListEntry& entry : TProfileStore::ListProfiles(core_.PathToProfiles)) {
        TProfilesModel::Row row;
        row.Use = core_.Profile.IsCurrentProfileFile(entry.FilePath);
        row.Name = entry.Name;
        row.Application = entry.Application;
        row.AutoPower = entry.AutoPower;
        if (row.AutoPower) {
            autoProcList_.append(row.Application.toUpper());
            anyAutoPower = true;
        }
        rows.push_back(std::move(row));
    }
    cdProfilesGrid->SetRows(std::move(rows));
    const int currentRow = cdProfilesGrid->FindCurrent();
    // The cursor goes to the current profile's row. Without one it does not move from where
    // filling the list left it: each appended row takes the cursor, so it is on the last.
    const int cursor = currentRow >= 0 ? currentRow : cdProfilesGrid->rowCount() - 1;
    if (cursor >= 0)
        wwDBGrid1->setCurrentIndex(cdProfilesGrid->index(cursor, TProfilesModel::Name));
    cdProfilesGridAfterScroll();
    loading_ = false;
    SetHook(anyAutoPower);
    // The windows that were already open when the hook first went on count as just created,
    // once. Checked after this load (and the show or action it belongs to) has finished: an
    // activation reloads the list and may ask the save question.
    if (hookActive_ && !autoProfilesLoaded_) {
        autoProfilesLoaded_ = true;
        QTimer::singleShot(0, this, [this] { LoadAutoProfiles(); });
    }
}

void TfmnoxQuivraCplProfiles::cdProfilesGridAfterScroll() {
    const int row = CurrentRow();
    const bool enable = row >= 0 && !cdProfilesGrid->RowAt(row).Use &&
                        cdProfilesGrid->RowAt(row).Name != QLatin1String("Default");
    acRenameProfile->setEnabled(enable);
    acDeleteProfile->setEnabled(enable);
    wwDBGrid1->viewport()->update();
}

void TfmnoxQuivraCplProfiles::wwDBGrid1DblClick(int column) {
    if (column == TProfilesModel::AutoPowerImageIndex)
        acAutopowerExecute();
    else
        acActivateProfileExecute();
}

int TfmnoxQuivraCplProfiles::CurrentRow() const {
    const QModelIndex index = wwDBGrid1->currentIndex();
    return index.isValid() && index.row() < cdProfilesGrid->rowCount() ? index.row() : -1;
}

QString TfmnoxQuivraCplProfiles::ProfileFile(const QString& name) const {
    return core_.PathToProfiles + name + QStringLiteral(".ini");
}

QString TfmnoxQuivraCplProfiles::CurrentProfileFile() const {
    return core_.Profile.CurrentProfile ? core_.Profile.CurrentProfile->FileName() : QString();
}

void TfmnoxQuivraCplProfiles::PostRow(int row, const QString& application, bool autoPower) {
    cdProfilesGrid->SetRow(row, application, autoPower);
    if (loading_)
        return;
    const TProfilesModel::Row& r = cdProfilesGrid->RowAt(row);
    const QString file = ProfileFile(r.Name);
    const bool current = file == CurrentProfileFile();
    core::IniDocument other;
    if (!current) {
        QString error;
        // A file that exists but cannot be read is not overwritten with only these two values.
        if (!other.LoadFile(file, &error) && QFileInfo::exists(file)) {
            core_.ShowMessage(error);
            return;
        }
    }
    core::IniDocument& doc = current ? *core_.Profile.CurrentProfile : other;
    bool changed = false;
    if (doc.ReadString(TProfileStore::kCommon, TProfileStore::kApplication, QString()) !=
        r.Application) {
        doc.WriteString(TProfileStore::kCommon, TProfileStore::kApplication, r.Application);
        changed = true;
    }
    if (doc.ReadBool(TProfileStore::kCommon, TProfileStore::kAutoPower, false) != r.AutoPower) {
        doc.WriteBool(TProfileStore::kCommon, TProfileStore::kAutoPower, r.AutoPower);
        changed = true;
    }
    if (current) {
        // Reaches the file with the core's next save.
        core_.SetProfileChanged(core_.ProfileChanged() || changed);
    } else if (changed) {
        QString error;
        if (!other.SaveFile(file, &error))
            core_.ShowMessage(error);
    }
}

// ---- File operations -----------------------------------------------------------------------

bool TfmnoxQuivraCplProfiles::CopyProfileFile(const QString& from, const QString& to) {
    QString reason;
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
    return RunFileDialog ? RunFileDialog(dialog) : QString();
}

// ---- Actions -------------------------------------------------------------------------------

void TfmnoxQuivraCplProfiles::acActivateProfileExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString name = cdProfilesGrid->RowAt(row).Name;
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

QString TfmnoxQuivraCplProfiles::AskProfileName() {
    core::DialogView* dialogs = core_.Forms().Dialogs();
    QString name = dialogs ? dialogs->AskFileName(profileNamePrompt_) : QString();
    if (!name.isEmpty() && !IsProfileFileName(name)) {
        core_.ShowMessage(SystemMessage(EINVAL));
        return QString();
    }
    return name;
}

void TfmnoxQuivraCplProfiles::acRenameProfileExecute() {
    ActionScope scope(*this);
    const int row = CurrentRow();
    if (row < 0)
        return;
    const QString old = cdProfilesGrid->RowAt(row).Name;
    if (core_.SaveProfile(true, QStringLiteral("acRenameProfile")) == kCancel)
        return;
    const QString name = AskProfileName();
    if (name.isEmpty())
        return;
    if (!MoveProfileFile(ProfileFile(old), ProfileFile(name)))
        return;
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
    const QString question = deleteQuestion_ + QLatin1Char(' ') + name + QStringLiteral(" ?");
    if (!dialogs || dialogs->AskYesNoCancel(question) != kYes)
        return;
    const QString file = ProfileFile(name);
    QFile::remove(file); // a failed deletion is not reported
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
    // Stored as a profile file, so that the list shows it and activation opens it.
    const QString target = ProfileFile(QFileInfo(source).completeBaseName());
    if (!CopyProfileFile(source, target))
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
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setProxyModel(new ExecutableFilter(&dialog));
    const QString chosen = ChooseFile(dialog);
    if (chosen.isEmpty())
        return;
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
    const QString question =
        acResettoDefault->text().trimmed() + QLatin1Char(' ') + name + QStringLiteral(" ?");
    if (!dialogs || dialogs->AskYesNoCancel(question) != kYes)
        return;
    if (!core_.Profile.ResetProfileValues(name))
        return;
    if (ProfileFile(name) == CurrentProfileFile()) {
        // The indicator page's sliders show the profile's brightness again.
        if (core::IndicatorPageView* indicator = core_.Forms().IndicatorPage())
            indicator->SetBrightnessSliders(core_.Profile.BrightLedBlue, core_.Profile.BrightLedRed,
                                            core_.Profile.BrightLedIR);
    }
}

// ---- Activation by application ---------------------------------------------------------------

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
