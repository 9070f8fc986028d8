// The main window: layout, page hosting and navigation, showing, hiding and closing.
#include "ui/app/CplMain.h"

#include "core/CplData.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/app/NoticeLine.h"
#include "ui/app/PanelHosting.h"
#include "ui/app/TrayHost.h"
#include "ui/app/TrayPresence.h"
#include "ui/pages/PageAbout.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/PageRavadOrora.h"
#include "ui/pages/PageSets.h"
#include "ui/pages/profiles/PageProfiles.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>

#include <array>
#include <functional>
#include <utility>

TfmnoxQuivraCplMain::TfmnoxQuivraCplMain(std::unique_ptr<platform::GlobalHotkeys> hotkeys,
                                         platform::Autostart autostart,
                                         std::unique_ptr<TrayHostWatcher> trayHost, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      hotkeys_(std::move(hotkeys)), autostart_(std::move(autostart)) {
    setObjectName(QStringLiteral("fmnoxQuivraCplMain"));
    setWindowTitle(QStringLiteral("Quivra Control Center"));
    setWindowIcon(Skin::ProgramIcon());
    setFixedSize(763, 559);
    Skin::ApplyFormLook(*this);

    JvBackground1 = new QLabel(this);
    JvBackground1->setObjectName(QStringLiteral("JvBackground1"));
    JvBackground1->setPixmap(Skin::Picture(QStringLiteral("background")));
    JvBackground1->setGeometry(0, 0, 763, 559);

    PNPage = new QWidget(this);
    PNPage->setObjectName(QStringLiteral("PNPage"));
    PNPage->setGeometry(0, 147, 763, 317);
    Skin::ApplyFormLook(*PNPage);

    BuildHeader();
    BuildNavigation();
    BuildFooter();
    BuildTray(std::move(trayHost));
    BuildHotKeys();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { WMQueryEndSession(); });
    FormCreate();
}

TfmnoxQuivraCplMain::~TfmnoxQuivraCplMain() {
    core_ = nullptr;
    // The pages belong to their owner, not to the panel that hosts one of them.
    YnqUtils::ClearPanel(PNPage);
}

void TfmnoxQuivraCplMain::BuildHeader() {
    const QFont bold = Skin::FormFont(11, true);
    lbTracker = new QLabel(tr("Трекер:"), this);
    lbTracker->setObjectName(QStringLiteral("lbTracker"));
    lbTracker->setFont(bold);
    lbTracker->setGeometry(49, 26, 52, 16);
    lbTracker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbIndicator = new QLabel(tr("Индикатор:"), this);
    lbIndicator->setObjectName(QStringLiteral("lbIndicator"));
    lbIndicator->setFont(bold);
    lbIndicator->setGeometry(30, 47, 71, 16);
    lbIndicator->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const QFont plain = Skin::FormFont(11);
    lbTrackerName = new QLabel(this);
    lbTrackerName->setObjectName(QStringLiteral("lbTrackerName"));
    lbTrackerName->setTextFormat(Qt::PlainText); // device names as the devices give them
    lbTrackerName->setFont(plain);
    lbTrackerName->setGeometry(103, 26, 405, 16);
    lbIndicatorName = new QLabel(this);
    lbIndicatorName->setObjectName(QStringLiteral("lbIndicatorName"));
    lbIndicatorName->setTextFormat(Qt::PlainText);
    lbIndicatorName->setFont(plain);
    lbIndicatorName->setGeometry(103, 47, 405, 16);

    JvImageTrackerOn =
        new TJvImage(QStringLiteral("JvImageTrackerOn"), QStringLiteral("lamp_on"), this);
    JvImageTrackerOn->move(30, 25);
    JvImageTrackerOn->setAccessibleName(tr("Трекер включен"));
    JvImageTrackerOn->hide();

    JvImageLogo = new TJvImage(QStringLiteral("JvImageLogo"), QStringLiteral("logo"), this);
    JvImageLogo->move(539, 33);
    JvImageLogo->setToolTip(QString::fromLatin1(kMakerSite));
    JvImageLogo->setCursor(Qt::PointingHandCursor);
    JvImageLogo->setAccessibleName(tr("Сайт производителя"));
    connect(JvImageLogo, &TJvImage::clicked, this, [this] { JvImageLogoClick(); });
}

void TfmnoxQuivraCplMain::BuildNavigation() {
    // Each pair: the inactive image (it reacts to clicks) with the active one exactly over it.
    auto pair = [this](const char* name, const char* picture, int x, TJvImage*& inactive,
                       TJvImage*& active, std::function<void()> click) {
        inactive = new TJvImage(QString::fromLatin1(name), QString::fromLatin1(picture), this);
        inactive->move(x, 106);
        inactive->setCursor(Qt::PointingHandCursor);
        active = new TJvImage(QString::fromLatin1(name) + QStringLiteral("Active"),
                              QString::fromLatin1(picture) + QStringLiteral("_active"), this);
        active->move(x, 106);
        active->hide();
        connect(inactive, &TJvImage::clicked, this, std::move(click));
    };
    pair("JvImageHotkey", "nav_hotkey", 86, JvImageHotkey, JvImageHotkeyActive,
         [this] { JvImageHotkeyClick(); });
    pair("JvImageTrack", "nav_track", 205, JvImageTrack, JvImageTrackActive,
         [this] { JvImageTrackClick(); });
    pair("JvImageSets", "nav_sets", 324, JvImageSets, JvImageSetsActive,
         [this] { JvImageSetsClick(); });
    pair("JvImageAbout", "nav_about", 443, JvImageAbout, JvImageAboutActive,
         [this] { JvImageAboutClick(); });
    pair("JvImageProfiles", "nav_profiles", 599, JvImageProfiles, JvImageProfilesActive,
         [this] { JvImageProfilesClick(); });
    // What assistive technology announces for each navigation button (both images of a pair).
    const std::pair<std::array<TJvImage*, 2>, const char*> names[] = {
        {{JvImageHotkey, JvImageHotkeyActive}, QT_TR_NOOP("Кнопки")},
        {{JvImageTrack, JvImageTrackActive}, QT_TR_NOOP("Индикатор")},
        {{JvImageSets, JvImageSetsActive}, QT_TR_NOOP("Параметры трекера")},
        {{JvImageAbout, JvImageAboutActive}, QT_TR_NOOP("Сервис")},
        {{JvImageProfiles, JvImageProfilesActive}, QT_TR_NOOP("Профили")}};
    for (const auto& [images, name] : names) {
        for (TJvImage* image : images) {
            image->setAccessibleName(tr(name));
        }
    }
    // The one active image that reacts: the bindings button hosts its page again.
    connect(JvImageHotkeyActive, &TJvImage::clicked, this, [this] { JvImageHotkeyClick(); });

    // The keyboard reaches the buttons with Tab (a click leaves the focus where it was), and
    // Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp step through the pages from anywhere
    // in the window, as between the tabs of a tab bar.
    for (const auto& [images, name] : names) {
        for (TJvImage* image : images) {
            image->setFocusPolicy(Qt::TabFocus);
            image->SetFocusRingMargins(QMargins(2, 2, 3, 8)); // inside the active one's body
        }
    }
    const std::pair<QKeySequence, int> steps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}, // as X11 sends it
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& [keys, step] : steps) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { StepPage(step); });
    }
}

void TfmnoxQuivraCplMain::BuildFooter() {
    JvCheckBox1 = new QCheckBox(tr("Автозапуск программы"), this);
    JvCheckBox1->setObjectName(QStringLiteral("JvCheckBox1"));
    JvCheckBox1->setFont(Skin::FormFont(12));
    JvCheckBox1->move(30, 504);
    JvCheckBox1->adjustSize();
    JvCheckBox1->setCursor(Qt::PointingHandCursor);
    connect(JvCheckBox1, &QCheckBox::clicked, this, [this] { JvCheckBox1Click(); });

    JvMbOk =
        new TJvImgBtn(QStringLiteral("JvMbOk"), tr("Ок"), QStringLiteral("button_145x35"), this);
    JvMbOk->move(583, 496);
    connect(JvMbOk, &TJvImgBtn::clicked, this, [this] { mnuShowHideClick(); });

    // Notices that must not block (session, device access, the tray).
    notices_ = std::make_unique<NoticeLine>(*this, size());
    lbNotice = notices_->Label();
    connect(notices_.get(), &NoticeLine::noticeSet, this,
            [this](const QString& text) { NoticeInTray(text); });
}

void TfmnoxQuivraCplMain::FormCreate() {
    AllowClose = false;
    // An entry of an older version moves to the name the desktop knows the program by.
    if (!autostart_.MigrateAutoRun(QString::fromLatin1(kAutoRunValueName),
                                   QCoreApplication::applicationFilePath())) {
        qInfo().noquote() << "autostart entry not moved:" << autostart_.lastError();
    }
    UpdateAutoRunCheck();
}

void TfmnoxQuivraCplMain::SetCore(TDmTrackCpl* core) {
    for (QMetaObject::Connection& connection : coreConnections_) {
        disconnect(connection);
    }
    core_ = core;
    if (core_) {
        // The tray's tooltip follows what the core says has changed: device scans, the
        // tracker's on state, the master switch and the current profile.
        coreConnections_ = {
            connect(core_, &TDmTrackCpl::statusLinesChanged, this, [this] { UpdateTrayToolTip(); }),
            connect(core_, &TDmTrackCpl::stateChanged, this, [this] { UpdateTrayToolTip(); })};
    }
    UpdateTrayToolTip();
}

void TfmnoxQuivraCplMain::SetPages(TfmnoxQuivraCplButtons* buttons,
                                   TfmnoxQuivraCplProfiles* profiles,
                                   TfmnoxQuivraCplRavadOrora* ravadOrora, TfmnoxAbout* about,
                                   TfmnoxQuivraCplSets* sets) {
    buttons_ = buttons;
    profiles_ = profiles;
    ravadOrora_ = ravadOrora;
    about_ = about;
    sets_ = sets;
}

// ---- Page hosting and navigation -----------------------------------------------------------

void TfmnoxQuivraCplMain::LoadSubForm(QWidget* Instance) {
    if (Instance) {
        YnqUtils::PlaceFormInPanel(Instance, PNPage, YnqUtils::kPlaceFill);
        FooterLastInTabOrder();
    }
}

void TfmnoxQuivraCplMain::FooterLastInTabOrder() {
    // A hosted page joins the window's Tab chain at its end, behind the footer; Tab goes from
    // the page buttons through the page to the check box and "Ок", as the eye reads them.
    QWidget* last = previousInFocusChain();
    while (last != this && ((last->focusPolicy() & Qt::TabFocus) != Qt::TabFocus ||
                            last == JvCheckBox1 || last == JvMbOk)) {
        last = last->previousInFocusChain();
    }
    if (last != this) {
        setTabOrder(last, JvCheckBox1);
    }
    setTabOrder(JvCheckBox1, JvMbOk);
}

std::vector<std::pair<TJvImage*, TJvImage*>> TfmnoxQuivraCplMain::PageButtons() const {
    // In their order on screen; the profiles pair only while it is shown.
    std::vector<std::pair<TJvImage*, TJvImage*>> buttons = {{JvImageHotkey, JvImageHotkeyActive},
                                                            {JvImageTrack, JvImageTrackActive},
                                                            {JvImageSets, JvImageSetsActive},
                                                            {JvImageAbout, JvImageAboutActive}};
    if (!JvImageProfiles->isHidden() || !JvImageProfilesActive->isHidden()) {
        buttons.emplace_back(JvImageProfiles, JvImageProfilesActive);
    }
    return buttons;
}

void TfmnoxQuivraCplMain::StepPage(int step) {
    const auto buttons = PageButtons();
    const int count = static_cast<int>(buttons.size());
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (!buttons[i].second->isHidden()) {
            current = i;
        }
    }
    // Without a chosen page, forwards starts at the first and backwards at the last.
    const int next =
        current < 0 ? (step > 0 ? 0 : count - 1) : ((current + step) % count + count) % count;
    const auto [inactive, active] = buttons[next];
    emit inactive->clicked();
    if (!active->isHidden()) {
        active->setFocus(Qt::TabFocusReason);
    }
}

QWidget* TfmnoxQuivraCplMain::HostedPage() const {
    const auto children = PNPage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

void TfmnoxQuivraCplMain::SetheadertoDefault() {
    const std::pair<TJvImage*, TJvImage*> pairs[] = {{JvImageHotkey, JvImageHotkeyActive},
                                                     {JvImageTrack, JvImageTrackActive},
                                                     {JvImageSets, JvImageSetsActive},
                                                     {JvImageProfiles, JvImageProfilesActive},
                                                     {JvImageAbout, JvImageAboutActive}};
    for (auto [inactive, active] : pairs) {
        if (!inactive->isHidden() || !active->isHidden()) {
            active->hide();
            inactive->show();
        }
    }
}

void TfmnoxQuivraCplMain::SwitchPage(QWidget* page, TJvImage* inactive, TJvImage* active,
                                     bool indicator) {
    // A button chosen from the keyboard keeps the focus: its active image takes it over.
    const bool keyboardOnButton = inactive->hasFocus();
    LoadSubForm(page);
    SetheadertoDefault();
    active->show();
    inactive->hide();
    if (keyboardOnButton) {
        active->setFocus(Qt::TabFocusReason);
    }
    if (!ravadOrora_) {
        return;
    }
    if (indicator) {
        ravadOrora_->TrackerToTest(false);
    } else {
        ravadOrora_->TrackerOffTest(false);
    }
}

void TfmnoxQuivraCplMain::JvImageHotkeyClick() {
    SwitchPage(buttons_, JvImageHotkey, JvImageHotkeyActive, false);
}
void TfmnoxQuivraCplMain::JvImageTrackClick() {
    SwitchPage(ravadOrora_, JvImageTrack, JvImageTrackActive, true);
}
void TfmnoxQuivraCplMain::JvImageSetsClick() {
    SwitchPage(sets_, JvImageSets, JvImageSetsActive, false);
}
void TfmnoxQuivraCplMain::JvImageAboutClick() {
    SwitchPage(about_, JvImageAbout, JvImageAboutActive, false);
}
void TfmnoxQuivraCplMain::JvImageProfilesClick() {
    SwitchPage(profiles_, JvImageProfiles, JvImageProfilesActive, false);
}

// ---- Showing, hiding, closing ----------------------------------------------------------------

bool TfmnoxQuivraCplMain::TrayAvailable() const {
    return tray_ && tray_->Available();
}

void TfmnoxQuivraCplMain::HideApplication() {
    tray_->Hide();
}

void TfmnoxQuivraCplMain::SetTrayWait(std::chrono::milliseconds wait) {
    tray_->SetWait(wait);
}

void TfmnoxQuivraCplMain::ShowApplication() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void TfmnoxQuivraCplMain::EndIndicatorTest() {
    if (ravadOrora_ && core_) {
        ravadOrora_->TrackerOffTest(false);
    }
}

void TfmnoxQuivraCplMain::mnuShowHideClick() {
    if (isVisible() && !isMinimized()) {
        if (TrayAvailable()) {
            HideApplication();
        } else {
            showMinimized(); // no tray to hide into
        }
        EndIndicatorTest();
    } else {
        ShowApplication();
    }
}

void TfmnoxQuivraCplMain::showEvent(QShowEvent* event) {
    // FormShow: the profiles page has no navigation button while the window is on screen,
    // unless the configuration asks for it ("Common" "ShowProfiles").
    const bool showProfiles = core_ && core_->Config.ShowProfiles;
    if (!showProfiles) {
        JvImageProfiles->hide();
        JvImageProfilesActive->hide();
    } else if (JvImageProfiles->isHidden() && JvImageProfilesActive->isHidden()) {
        JvImageProfiles->show(); // the inactive picture until the page is chosen
    }
    QWidget::showEvent(event);
}

void TfmnoxQuivraCplMain::hideEvent(QHideEvent* event) {
    // Every way of hiding the window ends the indicator test mode.
    if (!event->spontaneous()) {
        EndIndicatorTest();
    }
    QWidget::hideEvent(event);
}

void TfmnoxQuivraCplMain::closeEvent(QCloseEvent* event) {
    if (!AllowClose && TrayAvailable()) {
        event->ignore();
        HideApplication();
        return;
    }
    if (!AllowClose) {
        // Without a tray the close box is the only way out.
        AllowClose = true;
        if (core_) {
            core_->StopControllerPolling();
        }
    }
    event->accept();
    closed_ = true;
    if (core_) {
        core_->BeginLeaving();
    }
    QCoreApplication::quit(); // ends the message loop; TQuivraApp::Exec also looks at Closed()
}

void TfmnoxQuivraCplMain::TrayExitExecute() {
    AllowClose = true;
    if (core_) {
        core_->StopControllerPolling();
    }
    close();
}

namespace {

// Once the session ends, every dialog is answered "cancel" as it opens, and those already open
// at once: a modal message runs an event loop of its own and would hold the program (during
// start-up even before the main loop runs) until someone answers it, and nobody will.
class DialogsDismissedAtSessionEnd : public QObject {
public:
    static constexpr const char* kName = "DialogsDismissedAtSessionEnd";

    explicit DialogsDismissedAtSessionEnd(QObject* parent) : QObject(parent) {
        setObjectName(QLatin1String(kName));
        qApp->installEventFilter(this);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
                dialog->reject();
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

} // namespace

void TfmnoxQuivraCplMain::WMQueryEndSession() {
    AllowClose = true;
    if (!findChild<QObject*>(QLatin1String(DialogsDismissedAtSessionEnd::kName),
                             Qt::FindDirectChildrenOnly)) {
        new DialogsDismissedAtSessionEnd(this);
    }
    close();
}

void TfmnoxQuivraCplMain::noxWMCopyData(quint32 dwData) {
    if (dwData == 1) {
        ShowWindowOnRequest(QString());
    }
}
