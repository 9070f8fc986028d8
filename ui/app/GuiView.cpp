#include "ui/app/GuiView.h"

#include "core/CplData.h"
#include "lang/CoreTexts.h"
#include "ui/app/CplMain.h"
#include "ui/app/PanelHosting.h"
#include "ui/app/Splash.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/dialogs/QueryDialogs.h"
#include "ui/pages/PageAbout.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/PageRavadOrora.h"
#include "ui/pages/PageSets.h"
#include "ui/pages/profiles/PageProfiles.h"
#include "ui/skin/SkinWidgets.h"
#include "view3d/OrientationView.h"

#include <QLabel>
#include <QMessageBox>
#include <QStringList>

TGuiView::TGuiView(TfmnoxQuivraCplMain& mainWindow) : main_(mainWindow) {}

TGuiView::~TGuiView() {
    for (const QPointer<QMessageBox>& box : openBoxes_) {
        delete box.data();
    }
    if (ravadOrora_) {
        ravadOrora_->OrientationView = nullptr;
    }
    openGL_.reset();
    main_.SetPages(nullptr, nullptr, nullptr, nullptr, nullptr);
    YnqUtils::ClearPanel(main_.PNPage);
    // The pages unregister themselves as they go; the window side goes with them.
    if (core_) {
        core_->Forms().RegisterMainWindow(nullptr);
        core_->Forms().RegisterDialogs(nullptr);
    }
}

void TGuiView::Attach(TDmTrackCpl& core, TfmnoxSplash* splash) {
    core_ = &core;
    splash_ = splash;
    core.Forms().RegisterMainWindow(this);
    core.Forms().RegisterDialogs(this);
    QObject::connect(&core, &TDmTrackCpl::splashProgress, &main_, [this](int percent) {
        if (splash_) {
            splash_->ShowProgress(percent);
        }
    });
}

void TGuiView::CreateForm(core::Page page, TDmTrackCpl& core) {
    switch (page) {
    case core::Page::Buttons: {
        const auto keys = main_.HotKeyComponents();
        buttons_ = std::make_unique<TfmnoxQuivraCplButtons>(
            core, std::array<TJvApplicationHotKey*, 3>{keys[0], keys[1], keys[2]});
        buttons_->Dialog()->SetKeyPlaces(&main_.Hotkeys());
        break;
    }
    case core::Page::Profiles:
        profiles_ = std::make_unique<TfmnoxQuivraCplProfiles>(core, windowWatcher_);
        core.Forms().RegisterForm(page);
        break;
    case core::Page::RavadOrora:
        ravadOrora_ = std::make_unique<TfmnoxQuivraCplRavadOrora>(core);
        break;
    case core::Page::About:
        about_ = std::make_unique<TfmnoxAbout>(core);
        break;
    case core::Page::Sets:
        sets_ = std::make_unique<TfmnoxQuivraCplSets>(core);
        core.Forms().RegisterForm(page);
        break;
    case core::Page::CreateFile:
        createFile_ = std::make_unique<TfmnoxCreateFile>(core.Language);
        core.Forms().RegisterForm(page);
        return;
    case core::Page::SaveQuery2b:
        saveQuery2b_ = std::make_unique<TfmnoxSaveQuery2b>(core.Language);
        core.Forms().RegisterForm(page);
        return;
    case core::Page::OpenGL:
        CreateOrientationView(core);
        return;
    case core::Page::SaveQuery: // a two-button dialog that no operation shows
        return;
    }
    HandPagesToWindow();
}

void TGuiView::CreateOrientationView(TDmTrackCpl& core) {
    if (!createOpenGL_) {
        return;
    }
    // Its texture loads move the splash from 60 to 100 while it is created.
    TfmnoxQuivraCplOpenGL::Setup setup;
    setup.TexturesFolder = core.PathToTextures;
    setup.SplashLogMessage = [&core](int percent) { core.SplashLogMessage(percent); };
    openGL_ = std::make_unique<TfmnoxQuivraCplOpenGL>(std::move(setup));
    core.Forms().RegisterForm(core::Page::OpenGL);
    // The indicator page's axis readout turns the sphere.
    if (ravadOrora_) {
        TfmnoxQuivraCplOpenGL* view = openGL_.get();
        ravadOrora_->OrientationView = [view](float angleZ, float angleX) {
            view->SetAngles(angleZ, angleX);
        };
    }
}

void TGuiView::HandPagesToWindow() {
    main_.SetPages(buttons_.get(), profiles_.get(), ravadOrora_.get(), about_.get(), sets_.get());
}

void TGuiView::SetLbTrackerName(const QString& text) {
    main_.lbTrackerName->setText(lang::StatusLineText(text));
}

void TGuiView::SetLbIndicatorName(const QString& text) {
    main_.lbIndicatorName->setText(lang::StatusLineText(text));
}

void TGuiView::SetJvImageTrackerOnVisible(bool visible) {
    main_.JvImageTrackerOn->setVisible(visible);
}

void TGuiView::SetTrayOnOffChecked(bool checked) {
    main_.SetTrayOnOffChecked(checked);
}

void TGuiView::DeactivateHotKeys() {
    main_.DeactivateHotKeys();
}

void TGuiView::TrayExit() {
    main_.TrayExit->trigger();
}

bool TGuiView::ApplicationVisible() const {
    // Without a tray "Ок" minimises instead of hiding, so there a minimised window counts as
    // hidden: nothing may switch the tracker into test mode behind the user's back.
    if (main_.isMinimized() && !main_.TrayAvailable())
        return false;
    return main_.isVisible();
}

void TGuiView::ShowMessage(const QString& text) {
    messages_.append(text);
    if (messages_.size() > 500) {
        messages_.removeFirst();
    }
    QWidget* parent = main_.isVisible() ? &main_ : nullptr;
    QString shown = lang::CoreMessageText(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Every message of the core and the pages reports an error or a refusal; the ones after
    // which the program ends (a fatal start-up error, a device in its bootloader) are critical.
    const bool ending = text == core::kBootModeMessage ||
                        (core_ && !core_->ErrMsg.isEmpty() && text == core_->ErrMsg);
    auto* box =
        new QMessageBox(ending ? QMessageBox::Critical : QMessageBox::Warning,
                        QStringLiteral("Quivra Control Center"), shown, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("CoreMessage"));
    box->setTextFormat(Qt::PlainText); // the messages name files and devices
    if (!ending && core_ && core_->Exchanges().Draining()) {
        // A queued work's message: its queue goes on while the box is open. A message after
        // which the program ends still waits to be read.
        box->setAttribute(Qt::WA_DeleteOnClose);
        openBoxes_.removeAll(QPointer<QMessageBox>());
        openBoxes_.append(box);
        box->open();
        return;
    }
    box->exec();
    delete box;
}

int TGuiView::AskYesNoCancel(const QString& text) {
    return saveQuery2b_ ? saveQuery2b_->Ask(text) : TQueryDialog::kCancel;
}

QString TGuiView::AskFileName(const QString& prompt) {
    return createFile_ ? createFile_->Ask(prompt, &main_) : QString();
}
