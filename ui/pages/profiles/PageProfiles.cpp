// The profiles page's form: its widgets, actions and context menu, the language's texts and
// pictures, and the current row's colours.
#include "ui/pages/profiles/PageProfiles.h"

#include "core/CplData.h"
#include "platform/windows/WindowWatcher.h"
#include "ui/pages/profiles/PageProfilesButton.h"
#include "ui/pages/profiles/PageProfilesGrid.h"
#include "ui/pages/profiles/ProfilesModel.h"
#include "ui/skin/LangPatch.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <array>
#include <tuple>
#include <utility>

namespace {

// Builds one column header over the grid: translated in the page's context, centred, black, 16
// pixels high at y 26. The x and width of each call line the label up with the grid column below
// it.
QLabel* HeaderLabel(QWidget* parent, const char* name, const char* text, int x, int width) {
    // The callers mark the text with QT_TR_NOOP, so it is only translated here, at run time, in
    // the page's translation context.
    auto* label = new QLabel(TfmnoxQuivraCplProfiles::tr(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(Skin::FormFont(13));
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    label->setGeometry(x, 26, width, 16);
    return label;
}

} // namespace

// The order of steps matters. The widgets come first, then BuildActions, which creates
// JvPopupMenu1 before the connects below use it. FormCreate runs last because it sets the grid's
// colours and SetLanguage touches every button, action and label. coreAlive_ is a QPointer, so it
// goes null once the core is destroyed.
TfmnoxQuivraCplProfiles::TfmnoxQuivraCplProfiles(TDmTrackCpl& core,
                                                 platform::WindowWatcher* watcher, QWidget* parent)
    : QWidget(parent), core_(core), coreAlive_(&core), watcher_(watcher) {
    setObjectName(QStringLiteral("fmnoxQuivraCplProfiles"));
    // The same size as the background picture set below.
    resize(763, 317);
    Skin::ApplyFormLook(*this);

    // The full-size background picture, first so that everything else lies on it.
    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("JvImageBackground"));
    background->setPixmap(Skin::Picture(QStringLiteral("profiles_background")));
    background->setGeometry(0, 0, 763, 317);

    lbActivate = HeaderLabel(this, "lbActivate", QT_TR_NOOP("Вкл/Выкл"), 54, 97);
    lbProfilename = HeaderLabel(this, "lbProfilename", QT_TR_NOOP("Имя профиля"), 149, 193);
    lbApplication = HeaderLabel(this, "lbApplication", QT_TR_NOOP("Приложение"), 342, 230);
    lbAutoActivate = HeaderLabel(this, "lbAutoActivate", QT_TR_NOOP("Автовключение"), 571, 121);

    // The model exists before the grid, so the grid gets it through setModel. ApplyColumnWidths is
    // only called after the grid has that model.
    cdProfilesGrid = new TProfilesModel(this);
    cdProfilesGrid->setObjectName(QStringLiteral("cdProfilesGrid"));
    wwDBGrid1 = new TProfilesGrid(this);
    wwDBGrid1->setModel(cdProfilesGrid);
    wwDBGrid1->setGeometry(54, 50, 657, 200);
    wwDBGrid1->ApplyColumnWidths();
    // With CustomContextMenu the grid emits customContextMenuRequested instead of showing a menu
    // of its own. The handler below opens JvPopupMenu1.
    wwDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    const QString face = QStringLiteral("button_130x30");
    CreateButton = new TProfilesButton(QStringLiteral("CreateButton"), tr("Создать"), face, this);
    CreateButton->move(54, 267);
    DeleteButton = new TProfilesButton(QStringLiteral("DeleteButton"), tr("Удалить"), face, this);
    DeleteButton->move(228, 267);
    JvTransparentButton2 =
        new TProfilesButton(QStringLiteral("JvTransparentButton2"), tr("Импорт"), face, this);
    JvTransparentButton2->move(405, 267);
    ExportButton = new TProfilesButton(QStringLiteral("ExportButton"), tr("Экспорт"), face, this);
    ExportButton->move(581, 267);
    JvTransparentButton2->hide(); // a language file can show them
    ExportButton->hide();

    // Must run before the connects that follow, because it creates JvPopupMenu1 and the actions.
    BuildActions();

    connect(CreateButton, &TJvImgBtn::clicked, this, [this] { acCreateNewProfileExecute(); });
    connect(DeleteButton, &TJvImgBtn::clicked, this, [this] { acDeleteProfileExecute(); });
    connect(JvTransparentButton2, &TJvImgBtn::clicked, this, [this] { acImportProfileExecute(); });
    connect(ExportButton, &TJvImgBtn::clicked, this, [this] { acExportProfileExecute(); });
    connect(wwDBGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { wwDBGrid1DblClick(index.column()); });
    // pos is in the viewport's coordinates, which is why indexAt and the viewport's mapToGlobal
    // are used.
    connect(wwDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right-click on a row first makes that row current, so the menu's actions, which all
        // work on CurrentRow, act on the clicked row. A click on empty space leaves the current
        // row as it was.
        const QModelIndex index = wwDBGrid1->indexAt(pos);
        if (index.isValid())
            wwDBGrid1->setCurrentIndex(index);
        JvPopupMenu1->popup(wwDBGrid1->viewport()->mapToGlobal(pos));
    });
    // The menu does not block the event loop: while it is open, windows wait as during an
    // action, so none can move the cursor under the row the menu was opened on. A chosen item
    // runs after the menu hid, so the wait ends only after that item's action.
    connect(JvPopupMenu1, &QMenu::aboutToShow, this, [this] {
        // menuHeld_ makes each opening of the menu cost one BeginAction. A second aboutToShow
        // before the deferred end has run adds no second level that EndAction would never undo.
        if (!menuHeld_) {
            menuHeld_ = true;
            BeginAction();
        }
    });
    connect(JvPopupMenu1, &QMenu::aboutToHide, this, [this] {
        // The zero-delay timer runs after the chosen item's action. It ends the wait only if the
        // menu is still hidden. Example: if the menu hides and is opened again before the timer
        // fires, aboutToShow skips BeginAction because menuHeld_ is still true, and the timer sees
        // the menu visible and keeps the hold. The next hide schedules a new check.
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

    // The default runner uses the dialog's modal loop. It returns the first selected file only
    // when the dialog was accepted and something was selected; otherwise it returns an empty text,
    // which every action treats as cancelled.
    RunFileDialog = [](QFileDialog& dialog) {
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };

    FormCreate();
}

// watcher_ is a QPointer, so a watcher destroyed first is skipped here. Otherwise watching is
// switched off before the page goes away.
TfmnoxQuivraCplProfiles::~TfmnoxQuivraCplProfiles() {
    if (watcher_)
        watcher_->SetWatching(false);
}

void TfmnoxQuivraCplProfiles::BuildActions() {
    // Each action is created with the page as parent, named, and wired to its handler through a
    // pointer to member. The caption is only translated here, since the callers mark it with
    // QT_TR_NOOP.
    const auto make = [this](QAction*& action, const char* name, const char* caption,
                             void (TfmnoxQuivraCplProfiles::*handler)()) {
        action = new QAction(tr(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    // The captions keep their trailing blanks.
    make(acRenameProfile, "acRenameProfile", QT_TR_NOOP("Переименовать "),
         &TfmnoxQuivraCplProfiles::acRenameProfileExecute);
    make(acActivateProfile, "acActivateProfile", QT_TR_NOOP("Задействовать "),
         &TfmnoxQuivraCplProfiles::acActivateProfileExecute);
    make(acDeleteProfile, "acDeleteProfile", QT_TR_NOOP("Удалить профиль"),
         &TfmnoxQuivraCplProfiles::acDeleteProfileExecute);
    make(acCreateNewProfile, "acCreateNewProfile", QT_TR_NOOP("Создать профиль на основе текущего"),
         &TfmnoxQuivraCplProfiles::acCreateNewProfileExecute);
    make(acAssignApp, "acAssignApp", QT_TR_NOOP("Назначить приложение"),
         &TfmnoxQuivraCplProfiles::acAssignAppExecute);
    make(acDeleteApp, "acDeleteApp", QT_TR_NOOP("Удалить приложение"),
         &TfmnoxQuivraCplProfiles::acDeleteAppExecute);
    make(acAutopower, "acAutopower", QT_TR_NOOP("Автовключение"),
         &TfmnoxQuivraCplProfiles::acAutopowerExecute);
    make(acResettoDefault, "acResettoDefault", QT_TR_NOOP("Восстановить стандартные значения"),
         &TfmnoxQuivraCplProfiles::acResettoDefaultExecute);
    make(acImportProfile, "acImportProfile", QT_TR_NOOP("Импорт профиля"),
         &TfmnoxQuivraCplProfiles::acImportProfileExecute);
    make(acExportProfile, "acExportProfile", QT_TR_NOOP("Экспорт профиля"),
         &TfmnoxQuivraCplProfiles::acExportProfileExecute);

    // The menu gets eight of the ten actions. Import and export are missing from it and are
    // reached only through their buttons.
    JvPopupMenu1 = new QMenu(this);
    JvPopupMenu1->setObjectName(QStringLiteral("JvPopupMenu1"));
    for (QAction* action : {acRenameProfile, acActivateProfile, acDeleteProfile, acCreateNewProfile,
                            acAssignApp, acDeleteApp, acAutopower, acResettoDefault})
        JvPopupMenu1->addAction(action);
    QFont bold = acRenameProfile->font();
    bold.setBold(true);
    acRenameProfile->setFont(bold);
    // Renaming is the menu's default item, and bold is how that shows.
    JvPopupMenu1->setDefaultAction(acRenameProfile);
}

void TfmnoxQuivraCplProfiles::FormCreate() {
    // The page starts with an empty auto-activation list. Watching stays off until LoadProfiles
    // finds a listed profile with auto-activation.
    loading_ = false;
    autoProcList_.clear();
    // SetBrushHiColor runs while fontHiColor_ is still an unset QColor and pushes that to the
    // grid. The SetFontHiColor call that follows sends the full pair.
    SetBrushHiColor(Skin::FormColour(0xC3F5ED)); // a pale yellow-green
    SetFontHiColor(Qt::black);
    if (watcher_) {
        watcher_->SetWatching(false);
        // A created window is handed on as shell code 1, the only code JvShellHook1ShellMessage
        // acts on.
        connect(watcher_, &platform::WindowWatcher::windowCreated, this,
                [this](uint64_t window, const QString& executablePath) {
                    JvShellHook1ShellMessage(1, window, executablePath);
                });
    }
    // The core ends before the pages, and its shutdown runs device exchanges that pump events:
    // from its first step on no window may activate a profile.
    connect(&core_, &TDmTrackCpl::shutdownStarted, this, [this] { StopActivation(); });
    // This covers a core that is destroyed without emitting shutdownStarted first.
    connect(&core_, &QObject::destroyed, this, [this] { StopActivation(); });
    // Texts and pictures come last, once every widget and action they change exists.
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
    // The buttons pass an empty pixmap as the last argument of LangImage, and each image is
    // requested at its button's current size.
    for (const auto& [button, normal, pressed] : buttons) {
        const QPixmap picture =
            ui::LangImage(language, QString::fromLatin1(normal), button->size(), QPixmap());
        const QPixmap down =
            ui::LangImage(language, QString::fromLatin1(pressed), button->size(), QPixmap());
        button->SetPictures(picture, down);
    }
    // The state images from the language folder.
    std::array<QPixmap, 4> images = cdProfilesGrid->StateImages();
    // The order of these names must match the model's picture indexes: the checkbox, then its
    // pressed form, then the radio button, then its pressed form.
    const char* const names[] = {"checkbox.png", "checkbox-press.png", "radiobutton.png",
                                 "radiobutton-press.png"};
    const QSize size(TProfilesModel::kStateImageSize, TProfilesModel::kStateImageSize);
    for (std::size_t i = 0; i < images.size(); ++i)
        images[i] = ui::LangImage(language, QString::fromLatin1(names[i]), size, images[i]);
    cdProfilesGrid->SetStateImages(images);
    // The prompt and the delete question take their tr text as the second argument of MsgLang,
    // like the actions and labels below, which pass their current text.
    profileNamePrompt_ =
        language.MsgLang(QStringLiteral("mslProfileName"), tr("Введите имя профиля"));
    deleteQuestion_ = language.MsgLang(QStringLiteral("mslConfProfileDelete"),
                                       tr("Вы действительно хотите удалить профиль"));
    // Import and export are not listed, so their captions keep the tr text from BuildActions.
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
    // Runs after all texts have been set, on the whole page.
    ui::ApplyLangParams(*this, language);
}

// Each setter sends both colours, so the grid always gets the current pair. This needs wwDBGrid1,
// so it can only be called once the constructor has built the grid.
void TfmnoxQuivraCplProfiles::SetBrushHiColor(const QColor& colour) {
    brushHiColor_ = colour;
    wwDBGrid1->SetCurrentRowColours(brushHiColor_, fontHiColor_);
}

void TfmnoxQuivraCplProfiles::SetFontHiColor(const QColor& colour) {
    fontHiColor_ = colour;
    wwDBGrid1->SetCurrentRowColours(brushHiColor_, fontHiColor_);
}

// Every showing rereads the profiles folder, but only while the core exists and its shutdown has
// not begun. After that, showing the page leaves the list as it is.
void TfmnoxQuivraCplProfiles::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (coreAlive_ && !coreEnding_)
        LoadProfiles();
}
