// The main window's services: tray icon and menu, autostart entry, logo link, application
// hotkeys with the key pass-through.
#include "ui/app/CplMain.h"

#include "core/CplData.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/app/NoticeLine.h"
#include "ui/app/TrayHost.h"
#include "ui/app/TrayPresence.h"
#include "ui/pages/PageButtons.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>
#include <utility>

// Runs in the constructor after BuildFooter, because TrayPresence is handed *notices_, which
// BuildFooter creates; the actions and menu are made first so that CreateTrayIcon, whenever
// TrayPresence calls it, finds popTrayIcon ready.
void TfmnoxQuivraCplMain::BuildTray(std::unique_ptr<TrayHostWatcher> trayHost) {
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    // Every tray action is parented to ActionList1, a plain QObject child of the window, so the
    // actions go when it goes; the "category" property groups them as "Tray".
    auto makeAction = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, ActionList1);
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty("category", QStringLiteral("Tray"));
        return action;
    };
    TrayMenu = makeAction("TrayMenu", tr("Меню"));
    TraySettings = makeAction("TraySettings", tr("Настройки"));
    TrayOnOff = makeAction("TrayOnOff", tr("Включить / Выключить"));
    // Checkable so the menu shows the master switch; TrayOnOffExecute sets the mark from the
    // core's value after each toggle.
    TrayOnOff->setCheckable(true);
    // The designed caption names no object; the tip says what it switches.
    TrayOnOff->setToolTip(tr("Включает и выключает действия, назначенные клавишам и кнопкам"));
    TrayOnOff->setStatusTip(TrayOnOff->toolTip());
    TrayExit = makeAction("TrayExit", tr("Выход"));
    connect(TrayMenu, &QAction::triggered, this, [this] { mnuShowHideClick(); });
    connect(TraySettings, &QAction::triggered, this, [this] { TraySettingsExecute(); });
    // The check mark follows the master switch, not the click.
    connect(TrayOnOff, &QAction::triggered, this, [this] { TrayOnOffExecute(); });
    connect(TrayExit, &QAction::triggered, this, [this] { TrayExitExecute(); });

    popTrayIcon = new QMenu(this);
    popTrayIcon->setObjectName(QStringLiteral("popTrayIcon"));
    popTrayIcon->setFont(Skin::FormFont(12));
    // Without this the tooltip set on TrayOnOff below would not appear in the menu.
    popTrayIcon->setToolTipsVisible(true);
    popTrayIcon->addAction(TraySettings);
    popTrayIcon->addAction(TrayOnOff);
    popTrayIcon->addAction(TrayExit);

    // The icon now, or once a tray is there (see TrayPresence.h).
    tray_ = std::make_unique<TrayPresence>(TrayPresence::Window{*this,
                                                                [this] { return CreateTrayIcon(); },
                                                                [this] { ShowApplication(); }},
                                           std::move(trayHost), *notices_);
}

// Called through TrayPresence's Window callback, now or once a tray appears; until then
// JvTrayIcon1 stays null, which UpdateTrayToolTip checks for.
QSystemTrayIcon* TfmnoxQuivraCplMain::CreateTrayIcon() {
    JvTrayIcon1 = new QSystemTrayIcon(Skin::ProgramIcon(), this);
    JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));
    JvTrayIcon1->setToolTip(TrayToolTip());
    JvTrayIcon1->setContextMenu(popTrayIcon);
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a plain click opens the settings; the context menu comes from
                // setContextMenu, and other activation reasons are ignored.
                if (reason == QSystemTrayIcon::Trigger) {
                    JvTrayIcon1Click();
                }
            });
    JvTrayIcon1->show();
    return JvTrayIcon1;
}

// Example: with a core, tracker present and on, bindings off and current profile "A", the tip has
// four lines: the name, "Трекер: подключен, включен", "Клавиши и кнопки: выключены", "Профиль: A".
// With no core, only the name.
QString TfmnoxQuivraCplMain::TrayToolTip() const {
    QStringList lines{QStringLiteral("Quivra Control Center")};
    if (!core_) {
        return lines.first();
    }
    // Presence is tested first, so the on state is asked only of a connected tracker.
    lines << (!core_->Devices.TrackerPresent() ? tr("Трекер: не подключен")
              : core_->TrackerOnState() ? tr("Трекер: подключен, включен")
                                        : tr("Трекер: подключен, выключен"));
    lines << (core_->ActiveButtons() ? tr("Клавиши и кнопки: включены")
                                     : tr("Клавиши и кнопки: выключены"));
    const QString profile = core_->Profile.GetCurrentProfileName();
    // An empty profile name adds no line, leaving three lines.
    if (!profile.isEmpty()) {
        lines << tr("Профиль: %1").arg(profile);
    }
    return lines.join(QLatin1Char('\n'));
}

// Rebuilt in full on each core signal connected in SetCore, and on SetCore itself; does nothing
// before the tray icon exists.
void TfmnoxQuivraCplMain::UpdateTrayToolTip() {
    if (JvTrayIcon1) {
        JvTrayIcon1->setToolTip(TrayToolTip());
    }
}

// TrayPresence hears of the request first, and the bindings page is chosen before the window is
// shown, so it appears already on that page.
activation::Outcome TfmnoxQuivraCplMain::ShowWindowOnRequest(const QString& activationToken) {
    tray_->ShownOnRequest();
    JvImageHotkeyClick();
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    // Clears the minimized bit from the window state after showing, so the window is not left
    // minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // How the window is brought forward is chosen from the platform name and the token; the same
    // outcome is applied, logged and returned to the caller.
    const activation::Outcome outcome =
        activation::Choose(QGuiApplication::platformName(), activationToken);
    activation::Activate(*this, outcome, activationToken);
    qInfo().noquote() << "shown on request:" << activation::AnswerText(outcome);
    return outcome;
}

// Goes through the TraySettings action, so a click on the icon does exactly what the menu's
// "Настройки" entry does.
void TfmnoxQuivraCplMain::JvTrayIcon1Click() {
    TraySettings->trigger();
}

// Shows the window before switching, then hosts the indicator page, which also starts its tracker
// test through SwitchPage.
void TfmnoxQuivraCplMain::TraySettingsExecute() {
    ShowApplication();
    JvImageTrackClick();
}

// Flips the master switch and reads it back, so the check mark shows what the core holds rather
// than what the click asked for.
void TfmnoxQuivraCplMain::TrayOnOffExecute() {
    if (core_) {
        core_->SetActiveButtons(!core_->ActiveButtons());
        SetTrayOnOffChecked(core_->ActiveButtons());
    }
}

void TfmnoxQuivraCplMain::SetTrayOnOffChecked(bool checked) {
    TrayOnOff->setChecked(checked);
}

// ---- Notices --------------------------------------------------------------------------------

void TfmnoxQuivraCplMain::ShowNotice(const QString& text, bool fromDevices) {
    notices_->Show(text, fromDevices);
}

void TfmnoxQuivraCplMain::ClearDeviceNotice() {
    notices_->Set(NoticeLine::Cause::Devices, QString());
}

// Balloons only while the window is hidden and a tray is there; a visible window shows the notice
// in its line alone.
void TfmnoxQuivraCplMain::NoticeInTray(const QString& text) {
    if (!isVisible() && TrayAvailable()) {
        JvTrayIcon1->showMessage(QStringLiteral("Quivra Control Center"), text,
                                 QSystemTrayIcon::Information);
    }
}

// ---- Autostart ------------------------------------------------------------------------------

void TfmnoxQuivraCplMain::UpdateAutoRunCheck() {
    JvCheckBox1->setChecked(autostart_.IsAutoRun(QString::fromLatin1(kAutoRunValueName)));
}

// Writes the entry from the box's new state; on failure the error is logged and the re-read below
// puts the box back.
void TfmnoxQuivraCplMain::JvCheckBox1Click() {
    if (!autostart_.SetAutoRun(QString::fromLatin1(kAutoRunValueName), JvCheckBox1->isChecked(),
                               QCoreApplication::applicationFilePath())) {
        qInfo().noquote() << "autostart entry not changed:" << autostart_.lastError();
    }
    UpdateAutoRunCheck(); // the box shows what is on disk
}

// The address is read from the logo's tooltip, which BuildHeader sets to kMakerSite, so the
// tooltip and the link are the same text.
void TfmnoxQuivraCplMain::JvImageLogoClick() {
    QDesktopServices::openUrl(QUrl(JvImageLogo->toolTip()));
}

// ---- Hotkeys --------------------------------------------------------------------------------

void TfmnoxQuivraCplMain::BuildHotKeys() {
    // Element i handles slot i + 1; the order must match the loop below.
    const std::array<std::function<void()>, 5> handlers{
        [this] { JvApplicationHotKey1HotKey(); }, [this] { JvApplicationHotKey2HotKey(); },
        [this] { JvApplicationHotKey3HotKey(); }, [this] { JvApplicationHotKey4HotKey(); },
        [this] { JvApplicationHotKey5HotKey(); }};
    for (int i = 0; i < 5; ++i) {
        // Made without a Qt parent: hotKeyOwners_ owns them, declared after hotkeys_ so they are
        // destroyed first and can release their registrations with the service.
        hotKeyOwners_[i] = std::make_unique<TJvApplicationHotKey>(
            QStringLiteral("JvApplicationHotKey%1").arg(i + 1), *hotkeys_, i + 1, nullptr);
        TJvApplicationHotKey* hotKey = hotKeyOwners_[i].get();
        // Log lines reach the core only while one is set; lines before SetCore or after
        // SetCore(nullptr) are dropped.
        hotKey->Log = [this](const QString& line) {
            if (core_) {
                core_->LogMessage(line);
            }
        };
        connect(hotKey, &TJvApplicationHotKey::HotKey, this, handlers[i]);
    }
    // The named pointers serve lookup by name and HotKeyComponents; ownership stays with
    // hotKeyOwners_.
    JvApplicationHotKey1 = hotKeyOwners_[0].get();
    JvApplicationHotKey2 = hotKeyOwners_[1].get();
    JvApplicationHotKey3 = hotKeyOwners_[2].get();
    JvApplicationHotKey4 = hotKeyOwners_[3].get();
    JvApplicationHotKey5 = hotKeyOwners_[4].get();
}

std::array<TJvApplicationHotKey*, 5> TfmnoxQuivraCplMain::HotKeyComponents() const {
    return {JvApplicationHotKey1, JvApplicationHotKey2, JvApplicationHotKey3, JvApplicationHotKey4,
            JvApplicationHotKey5};
}

void TfmnoxQuivraCplMain::DeactivateHotKeys() {
    for (TJvApplicationHotKey* hotKey : HotKeyComponents()) {
        hotKey->SetActive(false);
    }
}

// Example: slot 3 triggers acOnOff on the bindings page and returns false when no pages were set;
// slot 0 or 6 falls to default and returns false. All cases first need a core with ActiveButtons
// on.
bool TfmnoxQuivraCplMain::RunSlotAction(int slot) {
    if (!core_ || !core_->ActiveButtons()) {
        return false;
    }
    switch (slot) {
    case 1:
        core_->TrackerSetCenter();
        return true;
    case 2:
        core_->TrackerResetCenter();
        return true;
    case 3:
        if (!buttons_) {
            return false;
        }
        buttons_->acOnOff->trigger();
        return true;
    case 4:
        core_->TrackerOffReturnCenter();
        return true;
    case 5:
        core_->TrackerOffCurrentValue();
        return true;
    default:
        return false;
    }
}

// A press of hotkey `slot`. The key goes on to the application first, so that the keyboard is
// not held while the tracker answers; then the slot's action is asked for: at once, or, while
// the tracker is busy, as the one waiting request of this slot that later presses join. The
// master switch is looked at when the action runs.
void TfmnoxQuivraCplMain::HotKeyPressed(int slot, TJvApplicationHotKey* Sender) {
    PassHotKeyOn(Sender);
    if (!core_) {
        return;
    }
    // The request may run later, after a busy tracker answers; the QPointer turns a run after the
    // window is gone into nothing.
    const QPointer<TfmnoxQuivraCplMain> self(this);
    core_->Bindings.RequestSlotAction(slot, [self, slot] {
        if (self) {
            self->RunSlotAction(slot);
        }
    });
}

void TfmnoxQuivraCplMain::JvApplicationHotKey1HotKey() {
    HotKeyPressed(1, JvApplicationHotKey1);
}

void TfmnoxQuivraCplMain::JvApplicationHotKey2HotKey() {
    HotKeyPressed(2, JvApplicationHotKey2);
}

void TfmnoxQuivraCplMain::JvApplicationHotKey3HotKey() {
    HotKeyPressed(3, JvApplicationHotKey3);
}

void TfmnoxQuivraCplMain::JvApplicationHotKey4HotKey() {
    HotKeyPressed(4, JvApplicationHotKey4);
}

void TfmnoxQuivraCplMain::JvApplicationHotKey5HotKey() {
    HotKeyPressed(5, JvApplicationHotKey5);
}

void TfmnoxQuivraCplMain::PassHotKeyOn(TJvApplicationHotKey* Sender) {
    // A null sender or one whose HotKeyValue is 0 passes nothing on.
    if (!Sender || Sender->HotKeyValue() == 0) {
        return;
    }
    // The press is replayed to the focused client while the grab is set aside; the
    // registration itself stays in place (unregister, inject, re-register in one step).
    Sender->PassKeyOn();
}
