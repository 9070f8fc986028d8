// The main window and the system tray: waiting for one, following it, and doing without.
#include "ui/app/TrayPresence.h"

#include "ui/app/NoticeLine.h"
#include "ui/app/TrayHost.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <utility>

TrayPresence::TrayPresence(Window window, std::unique_ptr<TrayHostWatcher> host,
                           NoticeLine& notices)
    : window_(std::move(window)), host_(std::move(host)), notices_(notices) {
    // Active from creation, unless no tray is there yet where the toolkit would decide on its
    // way of showing tray icons now, for good (see TrayHost.h): then once one appears.
    if (host_) {
        connect(host_.get(), &TrayHostWatcher::appeared, this, [this] { HostAppeared(); });
        connect(host_.get(), &TrayHostWatcher::disappeared, this, [this] { HostGone(); });
        connect(host_.get(), &TrayHostWatcher::settled, this, [this] { HostSettled(); });
    }
    if (!host_ || !TrayHostWatcher::ToolkitDecidesOnce() || host_->Present()) {
        MakeIcon();
    } else {
        qInfo("no system tray yet: the program's icon waits for one");
    }
}

TrayPresence::~TrayPresence() = default;

void TrayPresence::MakeIcon() {
    icon_ = window_.makeIcon();
    if (host_) {
        host_->IconMade();
    }
}

bool TrayPresence::Available() const {
    return icon_ && icon_->isVisible() && !trayLost_ && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayPresence::Hide() {
    QWidget& widget = window_.widget;
    if (Available()) {
        keptForNoTray_ = false;
        widget.hide();
        return;
    }
    if (host_ && !host_->Known() && TrayHostWatcher::ToolkitDecidesOnce()) {
        // The bus's answer about a tray is on its way: decide once it is in.
        widget.hide();
        hideWhenKnown_ = true;
        return;
    }
    if (wait_ && NoTrayToWaitFor()) {
        qInfo("this desktop has no tray of its own and none is there: no wait for one");
        EndWait();
    }
    if (wait_ && (wait_->isActive() || widget.isHidden())) {
        // At login the panel may still come: stay unseen while the wait lasts.
        widget.hide();
        if (!wait_->isActive()) {
            wait_->start();
        }
        return;
    }
    // Nothing could bring a hidden window back: keep it on screen.
    window_.show();
    keptForNoTray_ = true;
    TellNoTray();
}

void TrayPresence::SetWait(std::chrono::milliseconds wait) {
    if (!wait_) {
        wait_ = new QTimer(this);
        wait_->setSingleShot(true);
        connect(wait_, &QTimer::timeout, this, [this] { WaitOver(); });
    }
    wait_->setInterval(wait);
    startedAtLogin_ = true;
}

void TrayPresence::EndWait() {
    if (QTimer* wait = std::exchange(wait_, nullptr)) {
        wait->stop();
        wait->deleteLater(); // possibly in its own timeout
    }
}

void TrayPresence::WaitOver() {
    EndWait(); // over for this run
    if (window_.widget.isHidden() && !Available()) {
        Hide();
    }
}

void TrayPresence::ShownOnRequest() {
    keptForNoTray_ = false;
    EndWait();
}

void TrayPresence::HostAppeared() {
    if (!icon_) {
        MakeIcon();
    }
    trayLost_ = false;
    if (!Available()) {
        return;
    }
    qInfo("a system tray appeared: the program's icon is in it");
    notices_.Set(NoticeLine::Cause::Tray, QString()); // its cause has ended
    const bool waiting = wait_ && wait_->isActive();
    EndWait();
    if (hideWhenKnown_ || (!keptForNoTray_ && !waiting)) {
        return; // a hide waiting for the answer goes into the tray by itself
    }
    if (auto* box = window_.widget.findChild<QMessageBox*>(QStringLiteral("NoTrayMessage"))) {
        box->close();
    }
    Hide();
}

void TrayPresence::HostGone() {
    if (!icon_ || trayLost_) {
        return;
    }
    trayLost_ = true;
    qInfo("the system tray went away: the main window is shown, and its close box ends the "
          "program until a tray returns");
    notices_.Set(NoticeLine::Cause::Tray, TrayGoneText());
    if (window_.widget.isHidden() && !(wait_ && wait_->isActive())) {
        window_.show();
        keptForNoTray_ = true;
    }
}

void TrayPresence::HostSettled() {
    if (std::exchange(hideWhenKnown_, false) && window_.widget.isHidden()) {
        Hide();
    }
}

bool TrayPresence::NoTrayToWaitFor() const {
    if (!host_ || !host_->Known() || host_->WatcherPresent() || host_->XEmbedPresent()) {
        return false;
    }
    // GNOME Shell shows no tray unless an extension brings one, which owns the watcher's name
    // from the start of the session.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

void TrayPresence::TellNoTray() {
    if (toldNoTray_) {
        return;
    }
    toldNoTray_ = true;
    qInfo("no system tray: the main window stays on screen");
    if (startedAtLogin_) {
        // No box at login: the notice line says it.
        notices_.Set(NoticeLine::Cause::Tray, NoTrayText());
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Quivra Control Center"),
                                NoTrayText(), QMessageBox::Ok, &window_.widget);
    box->setObjectName(QStringLiteral("NoTrayMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// The texts are the main window's: its catalogue holds them.
QString TrayPresence::NoTrayText() {
    return QCoreApplication::translate("TfmnoxQuivraCplMain",
                                       "Системный трей (область уведомлений) недоступен, "
                                       "поэтому окно программы остаётся на экране.\n"
                                       "Кнопка «Ок» сворачивает окно, а закрытие окна "
                                       "завершает программу.");
}

QString TrayPresence::TrayGoneText() {
    return QCoreApplication::translate("TfmnoxQuivraCplMain",
                                       "Системный трей (область уведомлений) пропал, "
                                       "поэтому окно программы снова на экране.\n"
                                       "Пока трей не вернётся, кнопка «Ок» сворачивает окно, "
                                       "а закрытие окна завершает программу.");
}
