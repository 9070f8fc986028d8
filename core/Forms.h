#pragma once
// What the core writes into the main window and the pages, or asks of the user: one small
// interface per form or role. A form registers its interface with the core when it is created,
// so "the page exists" means "it is registered". Notifications (splash progress, status lines
// changed) are the core's signals instead.
//
// All calls arrive on the one thread that runs the core, synchronously, in the order the core
// does its work. The core never owns a form.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

class TDmTrackCpl;

namespace core {

// The page forms and dialogs the core creates at start-up, in their creation order.
enum class Page {
    Buttons,     // bindings page TfmnoxQuivraCplButtons
    Profiles,    // profiles page TfmnoxQuivraCplProfiles
    CreateFile,  // create-file dialog TfmnoxCreateFile
    SaveQuery,   // two-button message dialog TfmnoxSaveQuery ("Ок", "Отмена")
    SaveQuery2b, // save-changes dialog TfmnoxSaveQuery2b
    RavadOrora,  // indicator page TfmnoxQuivraCplRavadOrora
    About,       // service page TfmnoxAbout
    Sets,        // tracker parameters page TfmnoxQuivraCplSets
    OpenGL,      // orientation view TfmnoxQuivraCplOpenGL
};
constexpr std::size_t kPageCount = 9;

// Main window TfmnoxQuivraCplMain.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;
    // Status line labels lbTrackerName / lbIndicatorName (device name + version, or "Отключен").
    virtual void SetLbTrackerName(const QString& text) = 0;
    virtual void SetLbIndicatorName(const QString& text) = 0;
    // The tracker-on lamp JvImageTrackerOn beside "Трекер:".
    virtual void SetJvImageTrackerOnVisible(bool visible) = 0;
    // Check mark of the tray action TrayOnOff ("Включить / Выключить").
    virtual void SetTrayOnOffChecked(bool checked) = 0;
    // Deactivates the application hotkeys JvApplicationHotKey1 … 5, in this order.
    virtual void DeactivateHotKeys() = 0;
    // The tray action TrayExit ("Выход"): the program ends through its normal shutdown.
    virtual void TrayExit() = 0;
    // The application is on screen (not hidden to the tray).
    virtual bool ApplicationVisible() const = 0;
};

// Modal questions and messages. Without a registered dialog interface the program is headless:
// messages go nowhere and every question is answered "cancel" (2).
class DialogView {
public:
    virtual ~DialogView() = default;
    // A modal message box with an OK button; returns when the user closed it.
    virtual void ShowMessage(const QString& text) = 0;
    // Yes / no / cancel: 6, 7 or 2 (closing the question counts as cancel).
    virtual int AskYesNoCancel(const QString& text) = 0;
    // A name typed by the user; empty when the question was cancelled.
    virtual QString AskFileName(const QString& prompt) = 0;
};

// Bindings page TfmnoxQuivraCplButtons.
class BindingsPageView {
public:
    virtual ~BindingsPageView() = default;
    // Shows JvBtnOn and hides JvBtnOff when `trackerOn`, the reverse otherwise.
    virtual void ShowOnOffButtons(bool trackerOn) = 0;
    // Off-mode indicators: true = return-to-centre on, current-value off; false the reverse.
    virtual void ShowOffMode(bool offCenter) = 0;
    // Slots 1-3 get the page's actions.
    virtual void AssignActions() = 0;
    // Saves the profile when `save`, then registers the bindings.
    virtual void UpdateSettings(bool save) = 0;
    // A controller button pressed while the capture dialog waits (AssigningButton): the dialog
    // takes it as its capture.
    virtual void PressButton(const QString& DeviceName, uint32_t KeyButton) = 0;
};

// Indicator page TfmnoxQuivraCplRavadOrora.
class IndicatorPageView {
public:
    virtual ~IndicatorPageView() = default;
    // The page is the one hosted in the main window and on screen right now.
    virtual bool IndicatorPageShowing() const = 0;
    // lbX / lbY show the axis values; the 3D view follows them.
    virtual void SetLbAxis(int x, int y) = 0;
    // lbX and lbY show "--/--".
    virtual void SetLbAxisOff() = 0;
    // lbHis shows the histogram value.
    virtual void SetLbHisto(int value) = 0;
    // The three brightness sliders take the core's values.
    virtual void SetBrightnessSliders(int blue, int red, int ir) = 0;
};

// Service page TfmnoxAbout: the bootloader buttons.
class ServicePageView {
public:
    virtual ~ServicePageView() = default;
    // Hide JvBtn_YNQ_RavadOroraGoBoot ("Source" "BootButton" = 0) / JvBtn_YNQ_TrackerGoBoot
    // ("Dest" "BootButton" = 0), right after the page is created.
    virtual void HideRavadOroraGoBootButton() = 0;
    virtual void HideTrackerGoBootButton() = 0;
};

// The diagnostic log (the service page's log in the program, stderr in the command-line tool).
class LogView {
public:
    virtual ~LogView() = default;
    virtual void LogMessage(const QString& line) = 0;
};

// Creates the page forms and dialogs when the core's creation gets to them (once each, in the
// enum's order). A created form registers itself with core.Forms(); a form that is not created
// does not exist for the whole run. The orientation view reports its own loading progress
// (60 … 100) through core.SplashLogMessage while it is created.
class FormFactory {
public:
    virtual ~FormFactory() = default;
    virtual void CreateForm(Page page, TDmTrackCpl& core) = 0;
};

// The forms registered with one core. Registering a role's interface also marks its page as
// existing; forms the core never writes into register by page alone.
class FormRegistry {
public:
    void RegisterMainWindow(MainWindowView* view) { mainWindow_ = view; }
    void RegisterDialogs(DialogView* view) { dialogs_ = view; }
    void RegisterLog(LogView* view) { log_ = view; }
    void RegisterBindingsPage(BindingsPageView* view) {
        bindings_ = view;
        Mark(Page::Buttons, view != nullptr);
    }
    void RegisterIndicatorPage(IndicatorPageView* view) {
        indicator_ = view;
        Mark(Page::RavadOrora, view != nullptr);
    }
    void RegisterServicePage(ServicePageView* view) {
        service_ = view;
        Mark(Page::About, view != nullptr);
    }
    void RegisterForm(Page page) { Mark(page, true); }

    bool Exists(Page page) const { return present_[static_cast<std::size_t>(page)]; }

    // Null while the form is not registered.
    MainWindowView* MainWindow() const { return mainWindow_; }
    DialogView* Dialogs() const { return dialogs_; }
    LogView* Log() const { return log_; }
    BindingsPageView* BindingsPage() const { return bindings_; }
    IndicatorPageView* IndicatorPage() const { return indicator_; }
    ServicePageView* ServicePage() const { return service_; }

private:
    void Mark(Page page, bool present) { present_[static_cast<std::size_t>(page)] = present; }

    std::array<bool, kPageCount> present_{};
    MainWindowView* mainWindow_ = nullptr;
    DialogView* dialogs_ = nullptr;
    LogView* log_ = nullptr;
    BindingsPageView* bindings_ = nullptr;
    IndicatorPageView* indicator_ = nullptr;
    ServicePageView* service_ = nullptr;
};

} // namespace core
