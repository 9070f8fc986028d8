#pragma once
// Whether the main window can go into a system tray, and what it does while none can take it.
//
// With a tray host watcher (see TrayHost.h) the tray icon is made only once a tray is there
// where the toolkit decides on tray icons once, and a tray that appears later takes the icon and
// the window as if it had been there from the start; a tray that goes away brings a hidden window
// back. Without a tray the window stays on screen (a running program can always be reached) and
// the user is told once why: by a message box, or, after a start at login, by the notice line.
// At login the panel may come after the program: the window may wait unseen for a tray.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class NoticeLine;
class QSystemTrayIcon;
class QTimer;
class QWidget;
class TrayHostWatcher;

class TrayPresence : public QObject {
    Q_OBJECT
public:
    // What the presence needs of the window it hides and shows.
    struct Window {
        QWidget& widget;
        // Makes the window's tray icon, shown, and returns it (owned by the window).
        std::function<QSystemTrayIcon*()> makeIcon;
        // Shows the window and brings it forward.
        std::function<void()> show;
    };

    // `host` (owned) may be null: then the icon is made at once. `notices` takes the tray's
    // notice. Makes the icon now unless it has to wait for a tray.
    TrayPresence(Window window, std::unique_ptr<TrayHostWatcher> host, NoticeLine& notices);
    ~TrayPresence() override;

    // True when a system tray can take the icon right now. False after the last tray went away
    // until one returns.
    bool Available() const;
    // Hides the window to the tray, or, with no tray, keeps it on screen (once telling why).
    void Hide();
    // Started by the autostart entry: while no tray is there, Hide keeps the window hidden for
    // `wait` and shows it (with a notice, no message box) only when no tray came meanwhile.
    void SetWait(std::chrono::milliseconds wait);
    // The user asked for the window: a tray that comes later leaves it on screen.
    void ShownOnRequest();

private:
    // Makes the icon and tells the watcher which kind of tray took it.
    void MakeIcon();
    void TellNoTray();
    // A tray host appeared: make the icon if there is none yet, and let a window that was on
    // screen only for want of a tray go into it.
    void HostAppeared();
    // The icon's tray went away: a hidden window comes back, and closing it ends the program.
    void HostGone();
    // The first answer about the tray is in: a hide that waited for it goes on.
    void HostSettled();
    void WaitOver();
    void EndWait();
    // At login on a desktop that brings no tray of its own (GNOME) while no tray is there: no
    // tray is to be waited for.
    bool NoTrayToWaitFor() const;
    static QString NoTrayText();
    static QString TrayGoneText();

    Window window_;
    std::unique_ptr<TrayHostWatcher> host_;
    NoticeLine& notices_;
    QSystemTrayIcon* icon_ = nullptr;
    bool toldNoTray_ = false;
    QTimer* wait_ = nullptr;      // the wait for a tray after a start at login
    bool keptForNoTray_ = false;  // on screen only because no tray could take it
    bool startedAtLogin_ = false; // by the autostart entry: no message box then
    bool trayLost_ = false;       // the tray the icon was in went away; none came back yet
    bool hideWhenKnown_ = false;  // hidden until the first answer about the tray
};
