// Live monitoring: the histogram poll, the axis path and the indicator page's test mode.
#include "core/Monitoring.h"

#include "core/CplData.h"

TLiveMonitor::TLiveMonitor(TDmTrackCpl& core) : RavadOroraTest(core), core_(core) {
    tmJoyPoll.setInterval(1);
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

void TLiveMonitor::tmJoyPollTimer() {
    // Controller polling arrives with the bindings; the axis values then go to SetLbAxis.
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
