#pragma once
// TDmTrackCpl: the core of the control centre. It owns the parts that carry the designed names —
// the configuration (Config), the device roles and channels (Devices), the command set
// (Commands), live monitoring (Monitor), the bindings (Bindings), the profile store (Profile) and
// the language (Language) — with the timers tmExit and tmCheckUSB, and runs the designed
// creation and destruction in their order. It links Qt Core only: what it writes into a form
// goes through the interfaces the forms register (Forms.h); notifications are signals.
//
// Life: construct with TCoreOptions, connect to its signals, call DataModuleCreate(); the
// destructor runs DataModuleDestroy() (switch the tracker off, darken the indicator, free the
// channels). The entry point then does, in this order: SplashLogMessage(100), show the
// orientation view, show the indicator page, SetActiveButtons(false) and the tray check mark,
// hide to the tray, and when YNQ_BOOT is set show kBootModeMessage and end.
//
// Threads: everything runs on the thread that created the object, inside its event loop. Device
// waits run the event loop (YnqUtils::Delay), so timers and input run inside exchanges; the
// channel guard (ExchangeGuard.h) keeps one exchange per channel at a time.

#include "bindings/Bindings.h"
#include "core/CommandSet.h"
#include "core/Configuration.h"
#include "core/CoreOptions.h"
#include "core/DeviceRoles.h"
#include "core/ExchangeGuard.h"
#include "core/Forms.h"
#include "core/IniDocument.h"
#include "core/Monitoring.h"
#include "devicelink/ParamBlock.h"
#include "lang/Language.h"
#include "profiles/ProfileStore.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// Fixed texts of the core. The core itself (and so the command-line tool) always speaks them as
// they stand; those marked for the translation catalogue (context "TDmTrackCpl") are translated
// by the window side where it shows them.
namespace core {
inline const QString kNoConfigMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("TDmTrackCpl", "Конфигурационный файл не найден!"));
inline const QString kDirectXErrorMessage = QStringLiteral("DirectX Error!");
inline const QString kBootModeMessage = QString::fromUtf8(
    QT_TRANSLATE_NOOP("TDmTrackCpl", "Обнаружено подключенное устройство в режиме обновления "
                                     "прошивки.\r\nПрограмма будет закрыта."));
inline const QString kDisconnected =
    QString::fromUtf8(QT_TRANSLATE_NOOP("TDmTrackCpl", "Отключен"));
inline const QString kUpdateHint =
    QString::fromUtf8(QT_TRANSLATE_NOOP("TDmTrackCpl", " (Требуется обновление прошивки)"));
inline const QString kBootProductName = QStringLiteral("YNQ-Boot");
inline const QString kTrackerMissingLog = QStringLiteral("Не найден трекер");
inline const QString kIndicatorMissingLog = QStringLiteral("Не найден индикатор");
inline const QString kReadErrorPrefix =
    QString::fromUtf8(QT_TRANSLATE_NOOP("TDmTrackCpl", "Ошибка чтения параметров ["));
// The reason of a failed parameter read whose reports moved but whose content was wrong.
inline const QString kDeviceFaultText = QString::fromUtf8(QT_TRANSLATE_NOOP(
    "TDmTrackCpl", "устройство ответило неверными данными (заголовок, длина или CRC)"));
} // namespace core

class TDmTrackCpl : public QObject {
    Q_OBJECT
    // Built before the parts, which keep references to them.
    TCoreOptions options_;
    core::FormRegistry forms_;
    core::ExchangeGuard guard_;

public:
    explicit TDmTrackCpl(TCoreOptions options, QObject* parent = nullptr);
    // Runs DataModuleDestroy() when DataModuleCreate() ran and it did not run yet.
    ~TDmTrackCpl() override;

    TDmTrackCpl(const TDmTrackCpl&) = delete;
    TDmTrackCpl& operator=(const TDmTrackCpl&) = delete;

    // ---- The parts ---------------------------------------------------------------------------
    // Declared in the order they are built; they are torn down in the reverse order.
    core::TCplConfig Config;
    TDeviceRoles Devices;
    TProfileStore Profile;
    TLanguage Language;
    TBindings Bindings;
    TCommandSet Commands;
    TLiveMonitor Monitor;

    // ---- Life --------------------------------------------------------------------------------

    // The creation handler, steps 1-13: defaults, command line, configuration, folders,
    // language and profile, pages with the splash progress, bindings, and the HID controller
    // with its first device scan (which finds the devices before this returns). Fatal errors
    // are recorded in ErrMsg and shown by tmExit 500 ms later. Runs once; later calls do nothing.
    void DataModuleCreate();
    // The destruction handler: save the profile, switch the tracker off by the off-mode (the
    // indicator goes dark), free the profile and language documents, both channels, the
    // controller list and the input manager. Runs once.
    void DataModuleDestroy();
    // The same shutdown for a process that ends from inside its event loop (the display went
    // away and the toolkit ends the process): that loop never returns to the exchanges it was
    // in, so their channels are taken back, waits no longer run the loop, the forms and other
    // observers are told nothing, and the devices are left as DataModuleDestroy leaves them.
    // Also finishes a DataModuleDestroy that was still running (its device waits run the event
    // loop, where the process may end); does nothing once a shutdown has finished.
    void DataModuleDestroyWithoutEventLoop();
    bool IsCreated() const { return created_; }

    // tmExit's handler: stop the timer, show ErrMsg, then the main window's TrayExit.
    void tmExitTimer();

    // Appends a line to the diagnostic log (the registered log, when there is one).
    void LogMessage(const QString& S);
    // Shows start-up progress on the splash: emits splashProgress.
    void SplashLogMessage(int S);
    // A modal message box through the registered dialogs; nothing without them.
    void ShowMessage(const QString& text);

    // The forms registered so far ("the page exists" = it is registered).
    core::FormRegistry& Forms() { return forms_; }
    const core::FormRegistry& Forms() const { return forms_; }
    bool PageExists(core::Page page) const { return forms_.Exists(page); }
    const TCoreWaits& Waits() const { return options_.Waits; }

    // ---- Properties --------------------------------------------------------------------------

    bool ActiveButtons() const { return Bindings.ActiveButtons(); }
    void SetActiveButtons(bool value) { Bindings.SetActiveButtons(value); }
    bool FlgOffCenter() const { return Bindings.FlgOffCenter(); }
    void SetFlgOffCenter(bool value) { Bindings.SetFlgOffCenter(value); }
    bool ProfileChanged() const { return Profile.ProfileChanged(); }
    void SetProfileChanged(bool value) { Profile.SetProfileChanged(value); }
    // What the program believes about the tracker (from its on/off exchanges). Writing it, also
    // with an unchanged value: a new value shows on the bindings page's on/off buttons; the
    // lamp JvImageTrackerOn is shown exactly when the tracker channel exists and the state is
    // true; when the lamp ends hidden the indicator page shows "--/--".
    bool TrackerOnState() const { return FTrackerOnState; }
    void SetTrackerOnState(bool value);

    // ---- Status ------------------------------------------------------------------------------

    // The texts of lbTrackerName / lbIndicatorName as last written by a device scan (empty before
    // the first scan).
    const QString& TrackerStatusLine() const { return lbTrackerName_; }
    const QString& IndicatorStatusLine() const { return lbIndicatorName_; }
    // Whether the main window's lamp JvImageTrackerOn is shown.
    bool TrackerLampVisible() const { return lampVisible_; }

    // Status line of a present device: product name + " [Ver: " + d1d2 + "." + d3d4 + "]", with
    // kUpdateHint when bootButton = 1 and the version text differs from `expectedVersion`.
    static QString StatusLine(const QString& productName, uint16_t release, uint16_t bootButton,
                              const QString& expectedVersion);
    // "01.02" for release 0x0102 (four upper-case hex digits with a point in the middle).
    static QString VersionText(uint16_t release);

    // ---- Device discovery (handlers of Hidctl and tmCheckUSB) ------------------------------

    // One device during Enumerate: notes "YNQ-Boot", then the device roles take it when it
    // matches. Always true.
    bool HidctlEnumerate(platform::HidDevice& HidDev, int Idx);
    // The device scan: controller list, enumerate, LED greeting, status lines, first-run
    // switch-off, timers, bindings page refresh and indicator test mode.
    void HidctlDeviceChange();
    // Releases the tracker or indicator role held by this device.
    void HidctlDeviceUnplug(platform::HidDevice* HidDev) { Devices.Unplugged(HidDev); }
    // Rescan while either status line reads "Отключен".
    void tmCheckUSBTimer();
    // The controller could not open a device (permissions, ...): logged and told through
    // deviceProblem() once per message, not at every rescan.
    void HidctlProblem(const QString& message);
    // Another program holds a device: noted in BusyDevices(), logged and told once per message;
    // the controller offers the device again at the next scan.
    void HidctlBusy(const QString& message);
    // The devices another program held at the last scan ("<product> (<path>) is in use by
    // another program"), in the order found; empty when none.
    const QStringList& BusyDevices() const { return busyDevices_; }
    // Every problem and busy device the last scan ran into, told before or not, in order.
    const QStringList& ScanProblems() const { return scanProblems_; }

    // ---- Command set (see CommandSet.h) ------------------------------------------------------

    void SetLed(uint8_t Mask, uint8_t b1, uint8_t b2, uint8_t b3) {
        Commands.SetLed(Mask, b1, b2, b3);
    }
    void SetLedIr(bool Fire) { Commands.SetLedIr(Fire); }
    void SetLedBlue(bool Fire) { Commands.SetLedBlue(Fire); }
    void SetLedRed(bool Fire) { Commands.SetLedRed(Fire); }
    void SetLedOff() { Commands.SetLedOff(); }
    void ReadyBlick(bool TestState) { Commands.ReadyBlick(TestState); }
    void ErrorBlick(const QString& Msg) { Commands.ErrorBlick(Msg); }
    void TrackerOn() { Commands.TrackerOn(); }
    void TrackerOffReturnCenter() { Commands.TrackerOffReturnCenter(); }
    void TrackerOffCurrentValue() { Commands.TrackerOffCurrentValue(); }
    void TrackerSetCenter() { Commands.TrackerSetCenter(); }
    void TrackerResetCenter() { Commands.TrackerResetCenter(); }
    void TrackerGetEEPROM() { Commands.TrackerGetEEPROM(); }
    void TrackerGetRAM() { Commands.TrackerGetRAM(); }
    void TrackerSetEEPROM() { Commands.TrackerSetEEPROM(); }
    void TrackRestart() { Commands.TrackRestart(); }
    void RavadOroraRestart() { Commands.RavadOroraRestart(); }
    void TrackerClearParams() { Commands.TrackerClearParams(); }
    void TrackClbrStart() { Commands.TrackClbrStart(); }
    void TrackClbrSave() { Commands.TrackClbrSave(); }
    void TrackClbrReset() { Commands.TrackClbrReset(); }
    void TrackerGotoBoot() { Commands.TrackerGotoBoot(); }
    void RavadOroraGotoBoot() { Commands.RavadOroraGotoBoot(); }
    bool TrackerReadHistogram(int& value) { return Commands.TrackerReadHistogram(value); }

    // Encodes a page's parameter values into Raw, changing only the bits they own.
    void EncodeParams(const ynq::TrackerParams& params) { ynq::EncodeParams(params, Raw); }

    // ---- Live monitoring (see Monitoring.h) --------------------------------------------------

    void tmHistoTimer() { Monitor.tmHistoTimer(); }
    void tmJoyPollTimer() { Monitor.tmJoyPollTimer(); }
    void SetLbAxis(int X, int Y) { Monitor.SetLbAxis(X, Y); }
    // "Выход": the controller poll ends before the window closes.
    void StopControllerPolling() { Monitor.DisableJoyPoll(); }
    // The main window has closed and the program ends as soon as its loop gets control back:
    // an LED greeting still running (every rescan while a device is missing has one) cuts its
    // pauses short instead of holding the end back by up to 800 ms. Its LED commands still go
    // out, and the shutdown's own exchanges keep their waits.
    void BeginLeaving() { leaving_ = true; }

    // ---- One exchange per channel ------------------------------------------------------------

    bool ChannelBusy(core::Channel channel) const { return guard_.Busy(channel); }
    // Runs `work` now, or right after the exchange in progress on `channel` ends. A page that
    // uses a command's result (Raw after a read) wraps its whole sequence in this.
    void WhenChannelFree(core::Channel channel, std::function<void()> work);
    core::ExchangeGuard& Exchanges() { return guard_; }

    // ---- Language, profile and controllers, in the designed order ---------------------------

    void SetLanguage() { Language.SetLanguage(PathToImages); }
    void LoadProfile(const QString& ProfileName) { Profile.LoadProfile(ProfileName); }
    int SaveProfile(bool Ask, const QString& Caller) { return Profile.SaveProfile(Ask, Caller); }
    // Controller list: initialise the input manager again, acquire the controllers and list
    // them (fresh snapshots), then enable the controller poll and the histogram poll.
    void BuildJoystickList();
    // A game controller arrived or left: a fresh input manager and controller list, the slots
    // bound to a controller now attached usable, and the bindings page refreshed.
    void ControllersChanged();
    void DispatchControllerButton(const QString& JoyName, uint32_t Button) {
        Bindings.DispatchControllerButton(JoyName, Button);
    }
    void SetHotkeyActive(HotKeyRec& Hotkey) { Bindings.SetHotkeyActive(Hotkey); }

    // ---- Fields ------------------------------------------------------------------------------

    QTimer tmExit;     // 500 ms, off: fatal start-up error exit
    QTimer tmCheckUSB; // 2000 ms, on from creation: rescan while a device is missing

    bool FirstRunTracker = true;
    QString PathToImages;
    QString PathToProfiles;
    // The folder of the orientation view's textures: the executable's folder, or the installed
    // data folder when the program runs installed.
    QString PathToTextures;
    QString DeviceName;
    std::unique_ptr<core::IniDocument> DeviceInf;
    ynq::TDataArray Raw{}; // the parameter block image in bytes 0..123
    bool YNQ_BOOT = false;
    bool Track_Need_Read = true;
    int Img_error_1 = 0, Img_error_2 = 0, Img_error_3 = 0;
    int DebugLevel = 0;
    QString ErrMsg;

    // The configuration file the core read (or looked for).
    QString ConfigPath() const { return configPath_; }
    // Where the configuration, pictures, profiles and textures were looked for at creation.
    const core::TFileLayout& FileLayout() const { return layout_; }

signals:
    // Every SplashLogMessage, in order (0 and the final 100 come from the entry point).
    void splashProgress(int percent);
    // A device scan wrote the status lines.
    void statusLinesChanged();
    // The tracker's on state, the master switch of the bindings or the current profile changed
    // (for observers outside the windows, such as the session bus).
    void stateChanged();
    // DataModuleDestroy begins: pages stop their own timers, nothing new may start.
    void shutdownStarted();
    // Something about a device that the user should know and can act on (a node that cannot be
    // opened, a device held by another program). Once per distinct message until resolved.
    void deviceProblem(const QString& message);
    // A scan ran into no problem after problems had been told: they are over.
    void deviceProblemsResolved();

private:
    void CreateInputManager();
    void CreateHidController();
    void ReadConfiguration();
    void GreetWithLeds();
    // The steps of DataModuleDestroy after its signal; sets shutDown_ when they are over.
    void ShutDown();

    bool created_ = false;
    bool destroyed_ = false;
    bool shutDown_ = false; // the shutdown's steps ran to their end
    bool leaving_ = false;
    QString configPath_;
    core::TFileLayout layout_;
    QString lbTrackerName_, lbIndicatorName_;
    QSet<QString> toldProblems_; // device problems already logged and told
    QStringList busyDevices_;
    QStringList scanProblems_;
    bool lampVisible_ = false;
    bool FTrackerOnState = false;
};
