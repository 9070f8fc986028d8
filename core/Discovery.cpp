// Device discovery: the HID controller's handlers, the status lines and the rescan timer.
#include "core/CplData.h"

#include "devicelink/Utils.h"

QString TDmTrackCpl::VersionText(uint16_t release) {
    return YnqUtils::VersionText(release);
}

QString TDmTrackCpl::StatusLine(const QString& productName, uint16_t release, uint16_t bootButton,
                                const QString& expectedVersion) {
    const QString version = VersionText(release);
    QString line = productName + QStringLiteral(" [Ver: ") + version + QLatin1Char(']');
    if (bootButton == 1 && version != expectedVersion)
        line += core::kUpdateHint;
    return line;
}

bool TDmTrackCpl::HidctlEnumerate(platform::HidDevice& HidDev, int Idx) {
    if (HidDev.productName() == core::kBootProductName)
        YNQ_BOOT = true;
    Devices.TakeRole(HidDev, Idx);
    return true;
}

void TDmTrackCpl::GreetWithLeds() {
    SetLedBlue(false);
    SetLedRed(true);
    YnqUtils::DelayUnless(options_.Waits.LedGreeting, leaving_);
    SetLedRed(false);
    SetLedBlue(true);
    YnqUtils::DelayUnless(options_.Waits.LedGreeting, leaving_);
    SetLedBlue(false);
    ReadyBlick(true);
}

void TDmTrackCpl::HidctlDeviceChange() {
    // 1-3. Polls stop; a fresh input manager and controller list (which start the polls again).
    Monitor.DisableJoyPoll();
    Monitor.StopHisto();
    CreateInputManager();
    BuildJoystickList();

    // 4. Find the devices.
    busyDevices_.clear();
    scanProblems_.clear();
    if (Devices.Hidctl)
        Devices.Hidctl->enumerate(
            [this](platform::HidDevice& d, int i) { return HidctlEnumerate(d, i); });

    // 5. LED greeting (the command-line tool leaves the LEDs alone).
    if (!options_.LeaveDevicesAsFound)
        GreetWithLeds();

    // 6, 7. Tracker.
    core::MainWindowView* main = forms_.MainWindow();
    Devices.TrackJoyName.clear();
    if (Devices.TrackYnqHid && Devices.TrackYnqHid->CurrDev()) {
        const platform::HidDevice& dev = *Devices.TrackYnqHid->CurrDev();
        const QString name = dev.productName();
        Devices.TrackJoyName = name.trimmed();
        lbTrackerName_ =
            StatusLine(name, dev.attributes().release, Config.DestBootButton, Config.DestFmwVer);
        if (main)
            main->SetLbTrackerName(lbTrackerName_);
        if (FirstRunTracker) {
            FirstRunTracker = false;
            // The command-line tool leaves a running tracker as it is.
            if (!options_.LeaveDevicesAsFound) {
                if (FlgOffCenter())
                    TrackerOffReturnCenter();
                else
                    TrackerOffCurrentValue();
            }
        }
        Track_Need_Read = true;
    } else {
        LogMessage(core::kTrackerMissingLog);
        lbTrackerName_ = core::kDisconnected;
        if (main)
            main->SetLbTrackerName(lbTrackerName_);
        FirstRunTracker = true;
        SetTrackerOnState(false);
    }

    // 8. Indicator.
    if (Devices.RavadOroraYnqHid && Devices.RavadOroraYnqHid->CurrDev()) {
        const platform::HidDevice& dev = *Devices.RavadOroraYnqHid->CurrDev();
        lbIndicatorName_ = StatusLine(dev.productName(), dev.attributes().release,
                                      Config.SrcBootButton, Config.SrcFmwVer);
    } else {
        LogMessage(core::kIndicatorMissingLog);
        lbIndicatorName_ = core::kDisconnected;
    }
    if (main)
        main->SetLbIndicatorName(lbIndicatorName_);
    emit statusLinesChanged();

    // 9. Polls again.
    Monitor.EnableJoyPoll();
    Monitor.StartHisto();

    // 10. Bindings usable with the controllers now attached; indicator test mode.
    if (core::BindingsPageView* page = forms_.BindingsPage())
        page->UpdateSettings(true);
    if (PageExists(core::Page::RavadOrora))
        Monitor.RavadOroraTest.TrackerToTest(false);

    // 11. A scan that ran into no problem: whatever was told is over, and would be told again.
    // Not "both devices present": a user with one of them only would keep a stale notice.
    if (scanProblems_.isEmpty() && !toldProblems_.isEmpty()) {
        toldProblems_.clear();
        emit deviceProblemsResolved();
    }
}

void TDmTrackCpl::HidctlProblem(const QString& message) {
    scanProblems_.append(message);
    if (toldProblems_.contains(message))
        return;
    toldProblems_.insert(message);
    LogMessage(message);
    emit deviceProblem(message);
}

void TDmTrackCpl::HidctlBusy(const QString& message) {
    busyDevices_.append(message);
    scanProblems_.append(message);
    const QString told = message + QStringLiteral("; it is tried again at the next scan");
    if (toldProblems_.contains(told))
        return;
    toldProblems_.insert(told);
    LogMessage(told);
    emit deviceProblem(told);
}

void TDmTrackCpl::tmCheckUSBTimer() {
    tmCheckUSB.stop();
    if ((lbTrackerName_ == core::kDisconnected || lbIndicatorName_ == core::kDisconnected) &&
        Devices.Hidctl)
        Devices.Hidctl->deviceChange();
    tmCheckUSB.start();
}
