#pragma once
// TfmnoxQuivraCplButtons: the bindings page. Three rows for the live binding slots 1-3 (run the
// slot's command once, assign a key or controller button through the capture dialog, clear the
// slot, see what is bound), and the off-mode choice. It carries the actions the slots trigger and
// registers the keyboard bindings as the main window's hotkeys 1-3.

#include "core/Forms.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QAction;
class QLabel;
class TDmTrackCpl;
class TJvApplicationHotKey;
class TJvImage;
class TJvImgBtn;
class TfmNewBtnDlg;
struct HotKeyRec;

class TfmnoxQuivraCplButtons : public QWidget, public core::BindingsPageView {
    Q_OBJECT
public:
    // `hotKeys` are the main window's JvApplicationHotKey1 … 3 (not owned, may be null); the
    // core must outlive the page. The page registers itself with the core.
    TfmnoxQuivraCplButtons(TDmTrackCpl& core, std::array<TJvApplicationHotKey*, 3> hotKeys,
                           QWidget* parent = nullptr);
    ~TfmnoxQuivraCplButtons() override;

    // ---- What the core calls -------------------------------------------------------------------
    // Slots 1-3 trigger acSetCenterType, acResetCenterType and acOnOff.
    void AssignActions() override;
    // Saves the profile when `Save` (it writes only when changed), then shows slots 1-3 and
    // registers their keyboard bindings as the hotkeys 1-3, whatever the master switch says.
    void UpdateSettings(bool Save) override;
    // JvBtnOn shown and JvBtnOff hidden while the tracker is on; the reverse while it is off.
    void ShowOnOffButtons(bool trackerOn) override;
    // Off-mode indicators: the selected look of return-to-centre when `offCenter`, of
    // current-value otherwise.
    void ShowOffMode(bool offCenter) override;
    // A controller button pressed while the capture dialog waits: the dialog takes it.
    void PressButton(const QString& DeviceName, uint32_t KeyButton) override;

    // One slot into its two labels and its hotkey. The hotkey is released first; an active
    // keyboard binding is registered again unless it is the system's debugger key, which is
    // shown red and struck out with "- System debug" appended. A controller binding whose
    // controller is not attached shows its name red and struck out.
    void ShowBinding(const HotKeyRec& Binding, QLabel& DeviceLabel, QLabel& KeyLabel,
                     TJvApplicationHotKey* HotKey);

    // ---- Handlers ------------------------------------------------------------------------------
    void JvHotkeyClick(int index);   // JvHotkey1Click … 3: assign to row `index` (0-2)
    void JvBtnResetClick(int index); // JvBtnReset1Click … 3: clear row `index` (0-2)
    void JvBtnSetCenterTypeClick();
    void JvBtnResetCenterTypeClick();
    void JvBtnOffClick(); // JvBtnOff and JvBtnOn alike
    void JvImageOffReturnCenterOffClick();
    void JvImageOffCurrentValueOffClick();
    void acHotKeyExecute();
    void acClearKeyExecute();

    // Row that the next assign or clear acts on (0-2); -1 = none.
    int HotKeyIndex = -1;

    // ---- Actions (ActionList1) -----------------------------------------------------------------
    // Category "Tracker": each runs its command while the bindings are switched on.
    QAction* acSetCenterType = nullptr;   // "Центровка"
    QAction* acResetCenterType = nullptr; // "Сброс центра"
    QAction* acTrackerOn = nullptr;
    QAction* acOffReturnCenter = nullptr;
    QAction* acOffCurrentValue = nullptr;
    // "Вкл. / Выкл.": off (by the off-mode) when the tracker is on, else on; no master-switch
    // test of its own.
    QAction* acOnOff = nullptr;
    QAction* acHotKey = nullptr;   // "Назначить": capture into HotKeyIndex
    QAction* acClearKey = nullptr; // clear HotKeyIndex

    // ---- Components; language files find them by these names -----------------------------------
    TJvImage* JvImage1 = nullptr; // background
    TJvImage* JvImage2 = nullptr; // picture behind row 3 and the off-mode choice
    QLabel* lbSetType = nullptr;
    QLabel* lbKey = nullptr;
    TJvImgBtn* JvBtnSetCenterType = nullptr;
    TJvImgBtn* JvBtnResetCenterType = nullptr;
    TJvImgBtn* JvBtnOff = nullptr;
    TJvImgBtn* JvBtnOn = nullptr;
    std::array<TJvImgBtn*, 3> JvHotkey{};   // JvHotkey1 … 3
    std::array<TJvImgBtn*, 3> JvBtnReset{}; // JvBtnReset1 … 3
    std::array<QLabel*, 3> lbDevice{};      // lbDevice1 … 3
    QLabel* lbSetCenterBtn = nullptr;
    QLabel* lbResetCenterBtn = nullptr;
    QLabel* lbOnBtn = nullptr;
    TJvImage* JvImageOffReturnCenterOn = nullptr;
    TJvImage* JvImageOffReturnCenterOff = nullptr;
    TJvImage* JvImageOffCurrentValueOn = nullptr;
    TJvImage* JvImageOffCurrentValueOff = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QObject* ActionList1 = nullptr;

    // The capture dialog, created with the page and reused.
    TfmNewBtnDlg* Dialog() const { return dialog_; }

private:
    void FormCreate();
    void BuildRows();
    void BuildOffMode();
    void BuildActions();
    QAction* AddAction(const char* name, const QString& caption, void (*command)(TDmTrackCpl&));
    // Runs `action` with the master switch forced on, then puts the switch back.
    void RunByMouse(QAction* action);
    // The key label of row `index` (0-2).
    QLabel& KeyLabel(int index) const;
    // Where the desktop binds the keys (its portal), what each hotkey does is told to it, and a
    // row shows the trigger the desktop assigned when it differs from the profile's key
    // (PageButtonsTriggers.cpp).
    void FollowDesktopTriggers();
    void DescribeHotKeys();
    void ShowDesktopTriggers();

    TDmTrackCpl& core_;
    QPointer<TDmTrackCpl> coreAlive_; // null once the core is gone
    std::array<TJvApplicationHotKey*, 3> hotKeys_;
    TfmNewBtnDlg* dialog_ = nullptr;
};
