#pragma once
// Live monitoring: the histogram poll tmHisto, the controller poll tmJoyPoll, the axis values on
// their way to the indicator page, and the indicator page's test mode.
//
// tmHisto keeps its designed meaning: a device scan enables it and every tick polls the
// histogram while the indicator page is showing. Since a tick can do nothing while the page is
// not on screen, the timer only runs while the page says it is shown, so a program hidden in the
// tray wakes for nothing.
//
// tmJoyPoll keeps its designed meaning too — read every attached controller, report each button
// that changed to pressed, hand the tracker's axes to the indicator page, never two ticks at
// once — but instead of firing every millisecond whether or not anything happened, a tick runs
// as soon as a controller says it has input waiting. A still controller costs nothing.

#include <QTimer>

class TDmTrackCpl;

// The indicator page's test mode: while the page is on screen the tracker is switched on and
// centred so that its live values move, and switched off again when the user leaves the page if
// it was off before. The state lives in the core so that it works without a GUI; the indicator
// page delegates its TrackerToTest / TrackerOffTest to this object.
class TIndicatorTestMode {
public:
    explicit TIndicatorTestMode(TDmTrackCpl& core) : core_(core) {}

    // The page has put the tracker into test mode (false at creation).
    bool TestMode() const { return testMode_; }
    // The tracker's on-state recorded when test mode was last entered.
    bool BeforeShowingState() const { return beforeShowingState_; }

    // Enters test mode (records the on-state, then TrackerOn and TrackerResetCenter) when the
    // application is visible and either `Force` is set or the indicator page is showing.
    // The state is recorded every time, also when test mode is already on.
    void TrackerToTest(bool Force);
    // Leaves test mode: with `Force`, or when the tracker was off on entry and is on now, the
    // tracker is switched off with return to centre. Nothing happens outside test mode.
    void TrackerOffTest(bool Force);
    // The page's creation: not in test mode.
    void ResetTestMode() { testMode_ = false; }
    // The user switched the tracker on by hand (acOnOff): leaving the page keeps it on.
    void KeepOnAfterTest() { beforeShowingState_ = true; }

private:
    TDmTrackCpl& core_;
    bool testMode_ = false;
    bool beforeShowingState_ = false;
};

class TLiveMonitor : public QObject {
    Q_OBJECT
public:
    explicit TLiveMonitor(TDmTrackCpl& core);

    // Controller poll: single-shot, started (0 ms) when enabled and a controller has input.
    QTimer tmJoyPoll;
    QTimer tmHisto; // 50 ms, off: histogram poll (runs only while the indicator page shows)
    TIndicatorTestMode RavadOroraTest;

    // The designed start and stop of tmHisto. Enabled, its timer runs while the indicator page
    // is shown.
    void StartHisto();
    void StopHisto();
    bool HistoEnabled() const { return histoEnabled_; }
    // The indicator page tells when it comes on screen and when it leaves it.
    void IndicatorPageShown(bool shown);

    // One histogram poll while the indicator page is showing. Skips its tick (timer left
    // running) while the tracker channel is busy.
    void tmHistoTimer();
    // The designed enable and disable of tmJoyPoll. Enabling polls once at once when
    // controllers are attached (a button already held counts as a press, the axes show);
    // after that a tick runs whenever input is pending.
    void EnableJoyPoll();
    void DisableJoyPoll();
    bool JoyPollEnabled() const { return joyPollEnabled_; }
    // A controller has input waiting: a tick runs soon (after the running one, if any).
    void JoyInputPending();
    // One poll wanted although no controller said so (the axis readout was cleared and should
    // show the tracker's values again, as the designed constant poll would at once).
    void RequestJoyPoll();
    // One poll of every attached controller, in list order: a read that fails skips the
    // controller; the tracker's own controller hands its axes to SetLbAxis; every button byte
    // that changed is stored, and a change to non-zero is dispatched at once, in button order.
    void tmJoyPollTimer();
    // Ticks run so far (for benchmarks and diagnostics).
    quint64 JoyPollTicks() const { return joyPollTicks_; }
    // Axis values of the tracker's own game controller: to the indicator page when it exists.
    void SetLbAxis(int X, int Y);

private:
    void UpdateHistoTimer();

    TDmTrackCpl& core_;
    bool histoEnabled_ = false;
    bool pageShown_ = false;
    bool joyPollEnabled_ = false;
    bool inJoyTick_ = false;
    bool joyInputDuringTick_ = false;
    quint64 joyPollTicks_ = 0;
};
