#pragma once
// TfmnoxQuivraCplMain: the program's main window. A fixed 763 x 559 window with the device status
// header, the five navigation image pairs, the page panel PNPage, the autostart check box and the
// "Ок" button. It owns the tray icon with its menu and the five application hotkeys; closing it
// hides it to the tray, and only "Выход" or the end of the session ends the program. What it
// does with or without a tray is TrayPresence's, and its notice line is a NoticeLine.

#include "platform/desktop/Autostart.h"
#include "ui/app/WindowActivation.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class NoticeLine;
class TrayHostWatcher;
class TrayPresence;
class TDmTrackCpl;
class TJvApplicationHotKey;
class TJvImage;
class TJvImgBtn;
class TfmnoxAbout;
class TfmnoxQuivraCplButtons;
class TfmnoxQuivraCplProfiles;
class TfmnoxQuivraCplRavadOrora;
class TfmnoxQuivraCplSets;

namespace platform {
class GlobalHotkeys;
}

// The web address behind the maker's logo.
inline constexpr const char* kMakerSite = "https://quivra.example.org/";
// Name of the autostart entry.
inline constexpr const char* kAutoRunValueName = "noxQuivraCPL";

class TfmnoxQuivraCplMain : public QWidget {
    Q_OBJECT
public:
    // `hotkeys` is the system-wide hotkey service (owned by the window); `autostart` where the
    // autostart entry lives. With `trayHost` (owned) the tray icon is made only once a tray is
    // there where the toolkit decides on tray icons once (see TrayHost.h), and a tray that
    // appears later takes the icon and the window as if it had been there from the start;
    // without it the icon is made at once.
    TfmnoxQuivraCplMain(std::unique_ptr<platform::GlobalHotkeys> hotkeys,
                        platform::Autostart autostart = platform::Autostart(),
                        std::unique_ptr<TrayHostWatcher> trayHost = nullptr,
                        QWidget* parent = nullptr);
    ~TfmnoxQuivraCplMain() override;

    // The core (not owned) and the pages it had created (owned elsewhere). The window touches
    // neither before they are set; SetCore(nullptr) before the core goes away.
    void SetCore(TDmTrackCpl* core);
    void SetPages(TfmnoxQuivraCplButtons* buttons, TfmnoxQuivraCplProfiles* profiles,
                  TfmnoxQuivraCplRavadOrora* ravadOrora, TfmnoxAbout* about,
                  TfmnoxQuivraCplSets* sets);

    // ---- Page hosting and navigation ----------------------------------------------------------
    void LoadSubForm(QWidget* Instance);
    void SetheadertoDefault();
    void JvImageHotkeyClick();
    void JvImageTrackClick();
    void JvImageSetsClick();
    void JvImageAboutClick();
    void JvImageProfilesClick();
    // The page form now hosted in PNPage, or null.
    QWidget* HostedPage() const;
    // Chooses the page `step` buttons to the right (negative: to the left) of the current one,
    // round from the last to the first, and gives its button the focus (Ctrl+Tab, Ctrl+PgDn,
    // Ctrl+Shift+Tab, Ctrl+PgUp).
    void StepPage(int step);

    // ---- Showing, hiding, closing
    // ---------------------------------------------------------------- Hides the window to the
    // tray. Without a tray the window stays on screen (and the user is told once why), so that a
    // running program can always be reached.
    void HideApplication();
    void ShowApplication();
    // The show/hide toggle ("Ок", TrayMenu): a visible window hides (ending the indicator test
    // mode), a hidden one shows.
    void mnuShowHideClick();
    void JvTrayIcon1Click();
    void TraySettingsExecute();
    void TrayOnOffExecute();
    void TrayExitExecute();
    // What the tray icon's tooltip says: the program's name, then whether the tracker is
    // connected and on, whether the key and button bindings are on, and the current profile.
    QString TrayToolTip() const;
    // Second start of the program: dwData = 1 brings the window forward on the bindings page.
    void noxWMCopyData(quint32 dwData);
    // The same for a request from another process that passed the desktop's activation token
    // (empty: none); says what bringing the window forward amounted to.
    activation::Outcome ShowWindowOnRequest(const QString& activationToken);
    // The session ends: the close is allowed.
    void WMQueryEndSession();
    bool AllowClose = false;
    // True once a close was accepted: the program is to end (also when that happened during
    // start-up, before the message loop ran).
    bool Closed() const { return closed_; }
    // True when a system tray can take the icon right now. False after the last tray went away
    // (then the window stays on screen and its close box ends the program) until one returns.
    bool TrayAvailable() const;
    // Started by the autostart entry at login, when the panel may come after the program: while
    // no tray is there, HideApplication keeps the window hidden for `wait` and shows it (with
    // a notice, no message box) only when no tray came meanwhile. Call before HideApplication.
    void SetTrayWait(std::chrono::milliseconds wait);

    // ---- Autostart ------------------------------------------------------------------------------
    void UpdateAutoRunCheck();
    void JvCheckBox1Click();
    void JvImageLogoClick();

    // ---- Hotkeys --------------------------------------------------------------------------------
    void JvApplicationHotKey1HotKey();
    void JvApplicationHotKey2HotKey();
    void JvApplicationHotKey3HotKey();
    void JvApplicationHotKey4HotKey();
    void JvApplicationHotKey5HotKey();
    // The action of binding slot 1-5 (set centre, reset centre, tracker on/off, off with return
    // to centre, off keeping the value) as its hotkey runs it: only while the master switch
    // ActiveButtons is on. False when it did not run (switch off, no core, another slot number).
    bool RunSlotAction(int slot);
    // Hands the key that fired `Sender` on to the application in the foreground.
    void PassHotKeyOn(TJvApplicationHotKey* Sender);
    // Deactivates hotkeys 1 … 5 in this order.
    void DeactivateHotKeys();
    std::array<TJvApplicationHotKey*, 5> HotKeyComponents() const;

    // ---- Written by the core
    // ---------------------------------------------------------------------
    void SetTrayOnOffChecked(bool checked);

    // ---- Notices --------------------------------------------------------------------------------
    // Shows `text` in the notice line at the bottom of the window, and as a tray balloon while
    // the window is hidden. Nothing blocks. The line holds one notice per cause, each until its
    // cause ends: the program's own (replaced by the next such notice), the devices' (marked by
    // `fromDevices`, taken away by ClearDeviceNotice) and the tray's (kept while no tray is
    // there). Lines of the other causes' notices that `text` repeats stay theirs.
    void ShowNotice(const QString& text, bool fromDevices = false);
    void ClearDeviceNotice();

    // Components; language files find them by these names.
    QMenu* popTrayIcon = nullptr;
    QSystemTrayIcon* JvTrayIcon1 = nullptr;
    QObject* ActionList1 = nullptr;
    QAction* TrayMenu = nullptr;
    QAction* TraySettings = nullptr;
    QAction* TrayOnOff = nullptr;
    QAction* TrayExit = nullptr;
    TJvImage* JvImageHotkey = nullptr;
    TJvImage* JvImageHotkeyActive = nullptr;
    TJvImage* JvImageTrack = nullptr;
    TJvImage* JvImageTrackActive = nullptr;
    TJvImage* JvImageSets = nullptr;
    TJvImage* JvImageSetsActive = nullptr;
    TJvImage* JvImageAbout = nullptr;
    TJvImage* JvImageAboutActive = nullptr;
    TJvImage* JvImageProfiles = nullptr;
    TJvImage* JvImageProfilesActive = nullptr;
    QWidget* PNPage = nullptr;
    QLabel* JvBackground1 = nullptr;
    QLabel* lbTracker = nullptr;
    QLabel* lbIndicator = nullptr;
    QLabel* lbTrackerName = nullptr;
    QLabel* lbIndicatorName = nullptr;
    TJvImage* JvImageTrackerOn = nullptr;
    TJvImage* JvImageLogo = nullptr;
    QCheckBox* JvCheckBox1 = nullptr;
    QLabel* lbNotice = nullptr; // the notice line
    TJvImgBtn* JvMbOk = nullptr;
    TJvApplicationHotKey* JvApplicationHotKey1 = nullptr;
    TJvApplicationHotKey* JvApplicationHotKey2 = nullptr;
    TJvApplicationHotKey* JvApplicationHotKey3 = nullptr;
    TJvApplicationHotKey* JvApplicationHotKey4 = nullptr;
    TJvApplicationHotKey* JvApplicationHotKey5 = nullptr;

    platform::GlobalHotkeys& Hotkeys() const { return *hotkeys_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BuildHeader();
    void BuildNavigation();
    void BuildFooter();
    void BuildTray(std::unique_ptr<TrayHostWatcher> trayHost);
    void BuildHotKeys();
    void HotKeyPressed(int slot, TJvApplicationHotKey* Sender);
    void SwitchPage(QWidget* page, TJvImage* inactive, TJvImage* active, bool indicator);
    // The navigation pairs (inactive, active) of the buttons on screen, left to right.
    std::vector<std::pair<TJvImage*, TJvImage*>> PageButtons() const;
    void FooterLastInTabOrder();
    // Makes JvTrayIcon1 with its menu, shown.
    QSystemTrayIcon* CreateTrayIcon();
    // A notice came while the window is hidden: the tray shows it as a balloon.
    void NoticeInTray(const QString& text);
    void EndIndicatorTest();
    void UpdateTrayToolTip();

    std::unique_ptr<platform::GlobalHotkeys> hotkeys_;
    // The hotkey components release their registrations with the service, so they go first.
    std::array<std::unique_ptr<TJvApplicationHotKey>, 5> hotKeyOwners_;
    platform::Autostart autostart_;
    TDmTrackCpl* core_ = nullptr;
    std::array<QMetaObject::Connection, 2> coreConnections_; // the tray tooltip's
    TfmnoxQuivraCplButtons* buttons_ = nullptr;
    TfmnoxQuivraCplProfiles* profiles_ = nullptr;
    TfmnoxQuivraCplRavadOrora* ravadOrora_ = nullptr;
    TfmnoxAbout* about_ = nullptr;
    TfmnoxQuivraCplSets* sets_ = nullptr;
    std::unique_ptr<NoticeLine> notices_;
    std::unique_ptr<TrayPresence> tray_; // after notices_, which it tells about the tray
    bool closed_ = false;
};
