// The main window's services: tray icon and menu, autostart entry, logo link, application
// hotkeys with the key pass-through.
#include "ui/app/CplMain.h"

#include "core/CplData.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/app/TrayHost.h"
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

void TfmnoxQuivraCplMain::BuildTray() {
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    auto makeAction = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, ActionList1);
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty("category", QStringLiteral("Tray"));
        return action;
    };
    TrayMenu = makeAction("TrayMenu", tr("Меню"));
    TraySettings = makeAction("TraySettings", tr("Настройки"));
    TrayOnOff = makeAction("TrayOnOff", tr("Включить / Выключить"));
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
    popTrayIcon->setToolTipsVisible(true);
    popTrayIcon->addAction(TraySettings);
    popTrayIcon->addAction(TrayOnOff);
    popTrayIcon->addAction(TrayExit);

    // Active from creation, unless no tray is there yet where the toolkit would decide on its
    // way of showing tray icons now, for good (see TrayHost.h): then once one appears.
    if (trayHost_) {
        connect(trayHost_.get(), &TrayHostWatcher::appeared, this, [this] { TrayHostAppeared(); });
        connect(trayHost_.get(), &TrayHostWatcher::disappeared, this, [this] { TrayHostGone(); });
        connect(trayHost_.get(), &TrayHostWatcher::settled, this, [this] { TrayHostSettled(); });
    }
    if (!trayHost_ || !TrayHostWatcher::ToolkitDecidesOnce() || trayHost_->Present()) {
        CreateTrayIcon();
    } else {
        qInfo("no system tray yet: the program's icon waits for one");
    }
}

void TfmnoxQuivraCplMain::CreateTrayIcon() {
    JvTrayIcon1 = new QSystemTrayIcon(Skin::ProgramIcon(), this);
    JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));
    JvTrayIcon1->setToolTip(TrayToolTip());
    JvTrayIcon1->setContextMenu(popTrayIcon);
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    JvTrayIcon1Click();
                }
            });
    JvTrayIcon1->show();
}

QString TfmnoxQuivraCplMain::TrayToolTip() const {
    QStringList lines{QStringLiteral("Quivra Control Center")};
    if (!core_) {
        return lines.first();
    }
    lines << (!core_->Devices.TrackerPresent() ? tr("Трекер: не подключен")
              : core_->TrackerOnState() ? tr("Трекер: подключен, включен")
                                        : tr("Трекер: подключен, выключен"));
    lines << (core_->ActiveButtons() ? tr("Клавиши и кнопки: включены")
                                     : tr("Клавиши и кнопки: выключены"));
    const QString profile = core_->Profile.GetCurrentProfileName();
    if (!profile.isEmpty()) {
        lines << tr("Профиль: %1").arg(profile);
    }
    return lines.join(QLatin1Char('\n'));
}

void TfmnoxQuivraCplMain::UpdateTrayToolTip() {
    if (JvTrayIcon1) {
        JvTrayIcon1->setToolTip(TrayToolTip());
    }
}

void TfmnoxQuivraCplMain::TrayHostGone() {
    if (!JvTrayIcon1 || trayLost_) {
        return;
    }
    trayLost_ = true;
    qInfo("the system tray went away: the main window is shown, and its close box ends the "
          "program until a tray returns");
    SetNotice(NoticeCause::Tray, TrayGoneText());
    if (isHidden() && !(trayWait_ && trayWait_->isActive())) {
        ShowApplication();
        keptForNoTray_ = true;
    }
}

void TfmnoxQuivraCplMain::TrayHostSettled() {
    if (std::exchange(hideWhenKnown_, false) && isHidden()) {
        HideApplication();
    }
}

bool TfmnoxQuivraCplMain::NoTrayToWaitFor() const {
    if (!trayHost_ || !trayHost_->Known() || trayHost_->WatcherPresent() ||
        trayHost_->XEmbedPresent()) {
        return false;
    }
    // GNOME Shell shows no tray unless an extension brings one, which owns the watcher's name
    // from the start of the session.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

QString TfmnoxQuivraCplMain::TrayGoneText() const {
    return tr("Системный трей (область уведомлений) пропал, "
              "поэтому окно программы снова на экране.\n"
              "Пока трей не вернётся, кнопка «Ок» сворачивает окно, "
              "а закрытие окна завершает программу.");
}

activation::Outcome TfmnoxQuivraCplMain::ShowWindowOnRequest(const QString& activationToken) {
    ShownOnRequest();
    JvImageHotkeyClick();
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    const activation::Outcome outcome =
        activation::Choose(QGuiApplication::platformName(), activationToken);
    activation::Activate(*this, outcome, activationToken);
    qInfo().noquote() << "shown on request:" << activation::AnswerText(outcome);
    return outcome;
}

void TfmnoxQuivraCplMain::JvTrayIcon1Click() {
    TraySettings->trigger();
}

void TfmnoxQuivraCplMain::TraySettingsExecute() {
    ShowApplication();
    JvImageTrackClick();
}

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
    const NoticeCause cause = fromDevices ? NoticeCause::Devices : NoticeCause::Program;
    // A caller may pass the line as shown with its own notice added: the other causes' lines
    // stay theirs, so that they go when their cause ends.
    QStringList others;
    for (int i = 0; i < static_cast<int>(notices_.size()); ++i) {
        if (i != static_cast<int>(cause)) {
            others << notices_[i].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
    }
    QStringList own;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!others.contains(line)) {
            own << line;
        }
    }
    SetNotice(cause, own.join(QLatin1Char('\n')).trimmed());
}

void TfmnoxQuivraCplMain::SetNotice(NoticeCause cause, const QString& text) {
    QString& slot = notices_[static_cast<int>(cause)];
    if (slot == text) {
        return;
    }
    slot = text;
    QStringList shown;
    for (const QString& notice : notices_) {
        if (!notice.isEmpty()) {
            shown << notice;
        }
    }
    const QString line = shown.join(QLatin1Char('\n'));
    lbNotice->setText(line);
    lbNotice->setToolTip(line);
    lbNotice->setAccessibleDescription(line);
    lbNotice->setVisible(!line.isEmpty());
    if (!isVisible() && TrayAvailable() && !text.isEmpty()) {
        JvTrayIcon1->showMessage(QStringLiteral("Quivra Control Center"), text,
                                 QSystemTrayIcon::Information);
    }
}

void TfmnoxQuivraCplMain::ClearDeviceNotice() {
    SetNotice(NoticeCause::Devices, QString());
}

// ---- Autostart ------------------------------------------------------------------------------

void TfmnoxQuivraCplMain::UpdateAutoRunCheck() {
    JvCheckBox1->setChecked(autostart_.IsAutoRun(QString::fromLatin1(kAutoRunValueName)));
}

void TfmnoxQuivraCplMain::JvCheckBox1Click() {
    if (!autostart_.SetAutoRun(QString::fromLatin1(kAutoRunValueName), JvCheckBox1->isChecked(),
                               QCoreApplication::applicationFilePath())) {
        qInfo().noquote() << "autostart entry not changed:" << autostart_.lastError();
    }
    UpdateAutoRunCheck(); // the box shows what is on disk
}

void TfmnoxQuivraCplMain::JvImageLogoClick() {
    QDesktopServices::openUrl(QUrl(JvImageLogo->toolTip()));
}

// ---- Hotkeys --------------------------------------------------------------------------------

void TfmnoxQuivraCplMain::BuildHotKeys() {
    const std::array<std::function<void()>, 5> handlers{
        [this] { JvApplicationHotKey1HotKey(); }, [this] { JvApplicationHotKey2HotKey(); },
        [this] { JvApplicationHotKey3HotKey(); }, [this] { JvApplicationHotKey4HotKey(); },
        [this] { JvApplicationHotKey5HotKey(); }};
    for (int i = 0; i < 5; ++i) {
        hotKeyOwners_[i] = std::make_unique<TJvApplicationHotKey>(
            QStringLiteral("JvApplicationHotKey%1").arg(i + 1), *hotkeys_, i + 1, nullptr);
        TJvApplicationHotKey* hotKey = hotKeyOwners_[i].get();
        hotKey->Log = [this](const QString& line) {
            if (core_) {
                core_->LogMessage(line);
            }
        };
        connect(hotKey, &TJvApplicationHotKey::HotKey, this, handlers[i]);
    }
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
    if (!Sender || Sender->HotKeyValue() == 0) {
        return;
    }
    // The press is replayed to the focused client while the grab is set aside; the
    // registration itself stays in place (unregister, inject, re-register in one step).
    Sender->PassKeyOn();
}
