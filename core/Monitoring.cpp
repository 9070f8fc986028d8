// Live monitoring: the histogram poll, the axis path and the indicator page's test mode.
#include "core/Monitoring.h"

#include "core/CplData.h"

TLiveMonitor::TLiveMonitor(TDmTrackCpl& core) : RavadOroraTest(core), core_(core) {
    // The design polls every millisecond, as fast as its timers go; input that is waiting is
    // read at the next turn of the event loop instead.
    tmJoyPoll.setInterval(0);
    tmJoyPoll.setSingleShot(true);
    tmHisto.setInterval(50);
    connect(&tmJoyPoll, &QTimer::timeout, this, &TLiveMonitor::tmJoyPollTimer);
    connect(&tmHisto, &QTimer::timeout, this, &TLiveMonitor::tmHistoTimer);
}

void TLiveMonitor::StartHisto() {
    histoEnabled_ = true;
    UpdateHistoTimer();
}

void TLiveMonitor::StopHisto() {
    histoEnabled_ = false;
    UpdateHistoTimer();
}

void TLiveMonitor::IndicatorPageShown(bool shown) {
    pageShown_ = shown;
    UpdateHistoTimer();
}

void TLiveMonitor::UpdateHistoTimer() {
    const bool run = histoEnabled_ && pageShown_;
    if (run && !tmHisto.isActive())
        tmHisto.start();
    else if (!run)
        tmHisto.stop();
}

void TLiveMonitor::tmHistoTimer() {
    core::IndicatorPageView* page = core_.Forms().IndicatorPage();
    if (!page || !page->IndicatorPageShowing())
        return;
    // Another exchange holds the tracker: this tick is skipped, the next one comes as usual.
    if (core_.Exchanges().Busy(core::Channel::Tracker))
        return;
    StopHisto();
    if (!core_.Devices.TrackerPresent())
        return; // stays stopped until the next device scan starts it
    int value = 0;
    if (core_.TrackerReadHistogram(value)) {
        if (core::IndicatorPageView* p = core_.Forms().IndicatorPage())
            p->SetLbHisto(value);
    }
    StartHisto();
}

void TLiveMonitor::EnableJoyPoll() {
    joyPollEnabled_ = true;
    if (!core_.Bindings.AttachedJoylist.empty())
        tmJoyPoll.start();
}

void TLiveMonitor::DisableJoyPoll() {
    joyPollEnabled_ = false;
    joyInputDuringTick_ = false;
    tmJoyPoll.stop();
}

void TLiveMonitor::JoyInputPending() {
    if (!joyPollEnabled_)
        return;
    if (inJoyTick_) {
        joyInputDuringTick_ = true; // the running tick is followed by another
        return;
    }
    if (!tmJoyPoll.isActive())
        tmJoyPoll.start();
}

void TLiveMonitor::tmJoyPollTimer() {
    // The timer stays off for the whole tick: a dispatched command runs the event loop.
    tmJoyPoll.stop();
    if (inJoyTick_) {
        // Asked for inside a tick (a rebuild while a command waited): once this one ends.
        joyInputDuringTick_ = true;
        return;
    }
    inJoyTick_ = true;
    joyInputDuringTick_ = false;
    ++joyPollTicks_;
    TBindings& bindings = core_.Bindings;
    // By index: a dispatched action may run the event loop, and a device scan in there may
    // rebuild the list.
    for (size_t i = 0; i < bindings.AttachedJoylist.size(); ++i) {
        if (!bindings.InputManager)
            break;
        DIJOYSTATE2 state{};
        if (bindings.InputManager->GetJoystickState2(bindings.AttachedJoylist[i].JoyIndex, &state) <
            0)
            continue;
        const QString name = bindings.AttachedJoylist[i].JoyName;
        if (!name.isEmpty() && name == core_.Devices.TrackJoyName &&
            core_.PageExists(core::Page::RavadOrora))
            SetLbAxis(state.lX, state.lY);
        for (uint32_t b = 0; b < state.rgbButtons.size(); ++b) {
            // A dispatched command may have rebuilt the list; when this entry went, stop.
            if (i >= bindings.AttachedJoylist.size() || bindings.AttachedJoylist[i].JoyName != name)
                break;
            uint8_t& seen = bindings.AttachedJoylist[i].JoyBtnArr[b];
            if (seen == state.rgbButtons[b])
                continue;
            seen = state.rgbButtons[b];
            if (seen != 0)
                bindings.DispatchControllerButton(name, b);
        }
    }
    inJoyTick_ = false;
    if (joyPollEnabled_ && joyInputDuringTick_)
        tmJoyPoll.start();
}

void TLiveMonitor::RequestJoyPoll() {
    if (!core_.Bindings.AttachedJoylist.empty())
        JoyInputPending();
}

void TLiveMonitor::SetLbAxis(int X, int Y) {
    if (core::IndicatorPageView* page = core_.Forms().IndicatorPage())
        page->SetLbAxis(X, Y);
}

void TIndicatorTestMode::TrackerToTest(bool Force) {
    const core::MainWindowView* main = core_.Forms().MainWindow();
    if (!main || !main->ApplicationVisible())
        return;
    const core::IndicatorPageView* page = core_.Forms().IndicatorPage();
    const bool showing = page && page->IndicatorPageShowing();
    if (!Force && !showing)
        return;
    beforeShowingState_ = core_.TrackerOnState();
    testMode_ = true;
    core_.TrackerOn();
    core_.TrackerResetCenter();
}

void TIndicatorTestMode::TrackerOffTest(bool Force) {
    if (!testMode_)
        return;
    if (Force || (!beforeShowingState_ && core_.TrackerOnState()))
        core_.TrackerOffReturnCenter();
    testMode_ = false;
}
