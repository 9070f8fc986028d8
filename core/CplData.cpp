// TDmTrackCpl: creation, destruction, properties, log and the fatal start-up error exit.
#include "core/CplData.h"

#include "devicelink/Utils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

TCoreOptions TCoreOptions::FromProcess() {
    TCoreOptions o;
    o.ExecutablePath = QCoreApplication::applicationFilePath();
    o.Arguments = QCoreApplication::arguments().mid(1);
    return o;
}

TDmTrackCpl::TDmTrackCpl(TCoreOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), Devices(Config, guard_), Profile(*this),
      Bindings(*this), Commands(*this), Monitor(*this) {
    if (options_.ExecutablePath.isEmpty())
        options_.ExecutablePath = QCoreApplication::applicationFilePath();

    tmExit.setInterval(500);
    tmCheckUSB.setInterval(2000);
    connect(&tmExit, &QTimer::timeout, this, &TDmTrackCpl::tmExitTimer);
    connect(&tmCheckUSB, &QTimer::timeout, this, &TDmTrackCpl::tmCheckUSBTimer);

    guard_.OnReleased = [this](core::Channel c) { Devices.FreeRetired(c); };
    if (options_.Joysticks)
        connect(options_.Joysticks, &platform::JoystickSource::controllersChanged, this,
                &TDmTrackCpl::ControllersChanged);
}

TDmTrackCpl::~TDmTrackCpl() {
    if (created_ && !destroyed_)
        DataModuleDestroy();
    // The components go after the handler: timers stop, the HID controller closes its devices.
    tmExit.stop();
    Monitor.DisableJoyPoll();
    Monitor.StopHisto();
    tmCheckUSB.stop();
    guard_.DropPending();
    Devices.FreeChannels();
    if (Devices.Hidctl)
        Devices.Hidctl->disconnect(this);
}

void TDmTrackCpl::DataModuleCreate() {
    if (created_)
        return;
    created_ = true;
    tmCheckUSB.start(); // enabled from the core's creation on

    // 1. Defaults.
    Devices.Hidctl.reset();
    ErrMsg.clear();
    Devices.FreeChannels();
    FirstRunTracker = true;
    YNQ_BOOT = false;
    Track_Need_Read = true;
    DebugLevel = 0;

    // 2. The system's debugger hotkey: Linux keeps no such setting, so F12 (123) stays.

    // 3. Command line.
    if (core::HasDebugArgument(options_.Arguments))
        DebugLevel = 1;

    // 4. Bindings on (no page exists yet, so only the field changes), off-mode; no profile yet,
    // nothing changed, the default brightness.
    Bindings.ResetToDefaults();
    Profile.ResetToDefaults();

    // 5. Input manager.
    CreateInputManager();

    // 6. Configuration.
    ReadConfiguration();

    // 7, 8. Folders; "DataPathes" as the layout says (beside the executable: only when
    // <exe>.Ini exists there).
    core::IniDocument config;
    if (layout_.DataPathesApply && core::FileExists(configPath_))
        config.LoadFile(configPath_);
    const core::TDataPathes pathes = core::ReadDataPathes(
        layout_.DataPathesApply ? &config : nullptr,
        {layout_.DataFolder + QStringLiteral("Images/"), layout_.ProfilesFolder});
    PathToImages = pathes.Images;
    PathToProfiles = pathes.Profiles;
    PathToTextures = layout_.DataFolder;
    DeviceName.clear();
    DeviceInf.reset();
    Language.Reset();

    // 9. Language and the profile "Default".
    SetLanguage();
    LoadProfile(QStringLiteral("Default"));

    // 10. Pages and dialogs, each followed by its splash progress.
    struct Step {
        core::Page page;
        int progress;
    };
    static constexpr Step kPages[] = {
        {core::Page::Buttons, 10},   {core::Page::Profiles, 15},    {core::Page::CreateFile, 20},
        {core::Page::SaveQuery, 25}, {core::Page::SaveQuery2b, 30}, {core::Page::RavadOrora, 35},
        {core::Page::About, 40},     {core::Page::Sets, 45},        {core::Page::OpenGL, 100},
    };
    for (const Step& step : kPages) {
        if (options_.Forms)
            options_.Forms->CreateForm(step.page, *this);
        if (step.page == core::Page::About) {
            if (core::ServicePageView* about = forms_.ServicePage()) {
                if (Config.SrcBootButton == 0)
                    about->HideRavadOroraGoBootButton();
                if (Config.DestBootButton == 0)
                    about->HideTrackerGoBootButton();
            }
        }
        SplashLogMessage(step.progress);
    }

    // 11. Bindings page.
    if (core::BindingsPageView* page = forms_.BindingsPage()) {
        page->AssignActions();
        page->UpdateSettings(false);
    }

    // 12. Indicator page sliders.
    if (core::IndicatorPageView* page = forms_.IndicatorPage())
        page->SetBrightnessSliders(Profile.BrightLedBlue, Profile.BrightLedRed,
                                   Profile.BrightLedIR);

    // 13. HID controller and its first scan.
    CreateHidController();
}

void TDmTrackCpl::ReadConfiguration() {
    layout_ = core::ChooseFileLayout(
        options_.ExecutablePath, options_.Arguments,
        options_.Environment ? *options_.Environment : core::TLayoutEnvironment::FromProcess());
    configPath_ = layout_.ConfigPath;
    // Installed: the first start gets the user's own copy of the shipped configuration. When
    // that fails, the message of the missing file carries the reason (no page exists yet to
    // log it).
    QString copyError;
    if (!layout_.SampleConfig.isEmpty())
        core::CreateConfigFromSample(layout_.SampleConfig, configPath_, &copyError);
    if (!core::FileExists(configPath_)) {
        ErrMsg = core::kNoConfigMessage;
        if (copyError.isEmpty())
            copyError = core::DanglingLinkReason(configPath_);
        if (!copyError.isEmpty())
            ErrMsg += QLatin1Char('\n') + copyError;
        tmExit.start();
        return;
    }
    if (Bindings.InputManager->Initialize() < 0) {
        ErrMsg = core::kDirectXErrorMessage;
        tmExit.start();
    }
    BuildJoystickList();
    Devices.DestHid = nullptr;
    Devices.SrcHid = nullptr;

    core::IniDocument config;
    QString error;
    if (!config.LoadFile(configPath_, &error)) {
        const QFileInfo file(configPath_);
        if (file.isFile() && file.size() <= core::kMaxIniFileBytes) {
            LogMessage(error); // unreadable (permissions): every value takes its default
        } else {
            // Not a configuration at all (a pipe, a device, something huge): say so and end.
            ErrMsg = error;
            tmExit.start();
        }
    }
    Config = core::ReadCplConfig(config);
}

void TDmTrackCpl::CreateInputManager() {
    Bindings.InputManager.reset();
    if (options_.InputManagerFactory)
        Bindings.InputManager = options_.InputManagerFactory();
    if (!Bindings.InputManager)
        Bindings.InputManager = std::make_unique<TdxInputManager>(options_.Joysticks);
    Bindings.InputManager->SetExtendedJoystickFormat();
    Bindings.InputManager->OnInputPending = [this] { Monitor.JoyInputPending(); };
}

void TDmTrackCpl::BuildJoystickList() {
    TdxInputManager* input = Bindings.InputManager.get();
    if (input) {
        input->Initialize();
        input->SetDeviceMask(TdxInputManager::kMaskJoystick);
    }
    Bindings.AttachedJoylist.clear();
    for (int i = 0; input && i < input->JoystickCount(); ++i) {
        QString name;
        if (!input->GetDeviceInfo(i, name))
            continue;
        TJoyStatus joy;
        joy.JoyName = name.trimmed();
        joy.JoyIndex = i;
        Bindings.AttachedJoylist.push_back(std::move(joy));
    }
    Monitor.EnableJoyPoll();
    Monitor.StartHisto();
}

void TDmTrackCpl::ControllersChanged() {
    if (!created_ || destroyed_)
        return;
    // What a device scan does for the controllers: a fresh input manager and list, and the
    // bindings shown and registered for the controllers now attached.
    Monitor.DisableJoyPoll();
    CreateInputManager();
    BuildJoystickList();
    // A slot bound to a controller that has just arrived becomes usable (only ever switched on:
    // a slot whose controller left stays as it is until the next profile load).
    for (HotKeyRec& slot : Bindings.HotKeys)
        SetHotkeyActive(slot);
    if (core::BindingsPageView* page = forms_.BindingsPage())
        page->UpdateSettings(true);
}

void TDmTrackCpl::CreateHidController() {
    if (Devices.Hidctl) {
        Devices.Hidctl->disconnect(this);
        Devices.Hidctl.reset();
    }
    if (options_.HidFactory)
        Devices.Hidctl = options_.HidFactory();
    if (!Devices.Hidctl)
        return;
    connect(Devices.Hidctl.get(), &platform::HidController::deviceChanged, this,
            &TDmTrackCpl::HidctlDeviceChange);
    connect(Devices.Hidctl.get(), &platform::HidController::deviceUnplugged, this,
            &TDmTrackCpl::HidctlDeviceUnplug);
    connect(Devices.Hidctl.get(), &platform::HidController::problem, this,
            &TDmTrackCpl::HidctlProblem);
    connect(Devices.Hidctl.get(), &platform::HidController::deviceBusy, this,
            &TDmTrackCpl::HidctlBusy);
    Devices.Hidctl->deviceChange();
}

void TDmTrackCpl::DataModuleDestroy() {
    if (!created_ || destroyed_)
        return;
    destroyed_ = true;
    emit shutdownStarted();
    ShutDown();
}

void TDmTrackCpl::ShutDown() {
    tmCheckUSB.stop();
    tmExit.stop();

    // 1. Pending profile changes are written without asking.
    SaveProfile(false, QStringLiteral("TDmTrackCpl.DataModuleDestroy"));
    // 2. Tracker off by the off-mode; the indicator ends dark.
    if (!options_.LeaveDevicesAsFound) {
        if (FlgOffCenter())
            TrackerOffReturnCenter();
        else
            TrackerOffCurrentValue();
    }
    Monitor.DisableJoyPoll();
    Monitor.StopHisto();
    guard_.DropPending();
    // 3. Documents.
    Profile.CurrentProfile.reset();
    Language.LangIni.reset();
    // 4. Channels (the devices stay checked out until the controller goes).
    Devices.FreeChannels();
    // 5. Controller list.
    Bindings.AttachedJoylist.clear();
    // 6. Input manager.
    Bindings.InputManager.reset();
    shutDown_ = true;
}

void TDmTrackCpl::DataModuleDestroyWithoutEventLoop() {
    if (!created_ || shutDown_)
        return;
    YnqUtils::SetWaitsHandleEvents(false);
    blockSignals(true);
    forms_ = core::FormRegistry();
    guard_.Abandon();
    // A normal shutdown that ran the event loop in one of its device waits when the process
    // ended never returns to it: its steps run again from the start, each harmless when repeated
    // (a saved profile is not written twice, the off and LED commands are sent again).
    destroyed_ = true;
    ShutDown();
}

void TDmTrackCpl::tmExitTimer() {
    tmExit.stop();
    ShowMessage(ErrMsg);
    if (core::MainWindowView* main = forms_.MainWindow())
        main->TrayExit();
}

void TDmTrackCpl::LogMessage(const QString& S) {
    if (core::LogView* log = forms_.Log())
        log->LogMessage(S);
}

void TDmTrackCpl::SplashLogMessage(int S) {
    emit splashProgress(S);
}

void TDmTrackCpl::ShowMessage(const QString& text) {
    if (core::DialogView* dialogs = forms_.Dialogs())
        dialogs->ShowMessage(text);
}

void TDmTrackCpl::SetTrackerOnState(bool value) {
    if (value != FTrackerOnState) {
        FTrackerOnState = value;
        if (core::BindingsPageView* page = forms_.BindingsPage())
            page->ShowOnOffButtons(value);
        emit stateChanged();
    }
    lampVisible_ = Devices.TrackerPresent() && FTrackerOnState;
    if (core::MainWindowView* main = forms_.MainWindow()) {
        main->SetJvImageTrackerOnVisible(false);
        if (lampVisible_)
            main->SetJvImageTrackerOnVisible(true);
        else if (core::IndicatorPageView* page = forms_.IndicatorPage()) {
            page->SetLbAxisOff();
            Monitor.RequestJoyPoll(); // the constant poll would show the values again at once
        }
    }
}

void TDmTrackCpl::WhenChannelFree(core::Channel channel, std::function<void()> work) {
    guard_.RunOrDefer(channel, std::move(work));
}
