// The tracker and indicator command set, with the LED feedback.
#include "core/CommandSet.h"

#include "core/CplData.h"

#include "devicelink/Commands.h"
#include "devicelink/Utils.h"

#include <QRandomGenerator>
#include <QThread>

#include <array>
#include <system_error>

namespace {

namespace cmd = ynq::cmd;
namespace led = ynq::led;

constexpr int kCenterAttempts = 11;
constexpr uint8_t kCenterOk = 0x88; // reply byte 4 of a good set-centre

// Reply buffer: a whole report of any supported length fits.
using Reply = std::array<uint8_t, ynq::kMaxReport>;

// bounded(65536) draws from 0 to 65535, exactly the range of uint16_t, so the cast loses nothing.
uint16_t Random16() {
    return static_cast<uint16_t>(QRandomGenerator::global()->bounded(65536));
}
// Low and High split a word into the byte order the requests pack it in: 0x1234 gives Low 0x34 and
// High 0x12.
uint8_t Low(uint16_t w) {
    return static_cast<uint8_t>(w & 0xFF);
}
uint8_t High(uint16_t w) {
    return static_cast<uint8_t>(w >> 8);
}

} // namespace

// Only sends the report and reads no reply, so true means the report went out, not that the device
// acted on it.
bool TCommandSet::WriteShort(TynqHidDevice& ch, uint8_t code) {
    return ch.SendFReport(ynq::ShortRequest(code));
}

// Send, wait the reply delay, then read one feature report into a scratch buffer that is thrown
// away. A failed send skips both the wait and the read. True only when both the send and the read
// succeed.
bool TCommandSet::ShortExchange(TynqHidDevice& ch, uint8_t code) {
    if (!WriteShort(ch, code))
        return false;
    YnqUtils::Delay(core_.Waits().Reply);
    Reply reply{};
    return ch.GetFReport(ynq::kReportId, reply);
}

// Wraps the member pointer in a lambda, so the queued call reruns the same public method, which
// checks whether the channel is busy again. The caller must return at once when this is true. Only
// methods without parameters fit here.
bool TCommandSet::DeferIfBusy(core::Channel channel, void (TCommandSet::*self)()) {
    return core_.Exchanges().DeferIfBusy(channel, [this, self] { (this->*self)(); });
}

// ---- LEDs ---------------------------------------------------------------------------------

void TCommandSet::SetLed(uint8_t Mask, uint8_t b1, uint8_t b2, uint8_t b3) {
    // Takes arguments, so it cannot use the member-pointer DeferIfBusy; its four bytes are
    // captured by value for the queued call.
    if (core_.Exchanges().DeferIfBusy(core::Channel::Indicator,
                                      [this, Mask, b1, b2, b3] { SetLed(Mask, b1, b2, b3); }))
        return;
    // Cleared before the presence test, so a missing indicator leaves the outcome false.
    lastCommandOk_ = false;
    if (!core_.Devices.IndicatorPresent())
        return;
    // An exchange of its own: events may run while the report is on its way (a request to a
    // USB device waits off the Qt thread), and the indicator's channel must stay as it is.
    core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Indicator);
    lastCommandOk_ = core_.Devices.RavadOroraYnqHid->SendFReport(
        ynq::ShortRequest(cmd::kLed, {Mask, b1, b2, b3}));
}

void TCommandSet::SetLedIr(bool Fire) {
    // Every "on" pattern carries the infrared brightness in b1. Blue adds its own brightness in b2
    // and red in b3; an "off" sends only the mask.
    if (Fire)
        SetLed(led::kIrOn, static_cast<uint8_t>(core_.Profile.BrightLedIR), 0, 0);
    else
        SetLed(led::kIrOff, 0, 0, 0);
}

void TCommandSet::SetLedBlue(bool Fire) {
    if (Fire)
        SetLed(led::kBlueOn, static_cast<uint8_t>(core_.Profile.BrightLedIR),
               static_cast<uint8_t>(core_.Profile.BrightLedBlue), 0);
    else
        SetLed(led::kBlueOff, 0, 0, 0);
}

void TCommandSet::SetLedRed(bool Fire) {
    if (Fire)
        SetLed(led::kRedOn, static_cast<uint8_t>(core_.Profile.BrightLedIR), 0,
               static_cast<uint8_t>(core_.Profile.BrightLedRed));
    else
        SetLed(led::kRedOff, 0, 0, 0);
}

void TCommandSet::SetLedOff() {
    SetLed(led::kAllOff, 0, 0, 0);
}

// Infrared always goes on first. With TestState true and the tracker off, it stops there.
// Otherwise the colour that does not apply is switched off before the other is switched on: blue
// when the tracker is present, red when it is not.
void TCommandSet::ReadyBlick(bool TestState) {
    SetLedIr(true);
    if (TestState && !core_.TrackerOnState())
        return;
    if (core_.Devices.TrackerPresent()) {
        SetLedRed(false);
        SetLedBlue(true);
    } else {
        SetLedBlue(false);
        SetLedRed(true);
    }
}

// Red stays lit for the ErrorBlink wait; then ReadyBlick(true) puts the ready pattern back.
void TCommandSet::ErrorBlick(const QString& Msg) {
    if (Msg.isEmpty())
        return;
    core_.LogMessage(Msg);
    SetLedRed(true);
    YnqUtils::Delay(core_.Waits().ErrorBlink);
    ReadyBlick(true);
}

// ---- On, off, centre ----------------------------------------------------------------------

void TCommandSet::TrackerOn() {
    // Clears the on state and shows the ready pattern first, so only infrared is lit during the
    // exchange. A missing tracker returns with just that infrared and a false outcome. On success
    // the second ReadyBlick adds blue.
    if (DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerOn))
        return;
    core_.SetTrackerOnState(false);
    ReadyBlick(true);
    lastCommandOk_ = false;
    if (!core_.Devices.TrackerPresent())
        return;
    bool ok = false;
    {
        // The braces end the tracker exchange before the LED update and before the outcome is
        // stored.
        core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Tracker);
        TynqHidDevice& ch = *core_.Devices.TrackYnqHid;
        ok = ShortExchange(ch, cmd::kOn);
        if (ok)
            core_.SetTrackerOnState(true);
    }
    ReadyBlick(true);
    lastCommandOk_ = ok;
}

// Shared by both off variants, which do the deferring; `code` picks the variant. The LEDs always
// end switched off, even right after the ready pattern at 152. A missing tracker gives no
// exchange, only the LEDs off and a false outcome.
void TCommandSet::TrackerOff(uint8_t code) {
    bool ok = false;
    if (core_.Devices.TrackerPresent()) {
        {
            core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Tracker);
            TynqHidDevice& ch = *core_.Devices.TrackYnqHid;
            ok = ShortExchange(ch, code);
            if (ok)
                core_.SetTrackerOnState(false);
        }
        ReadyBlick(true);
    }
    SetLedOff();
    lastCommandOk_ = ok;
}

void TCommandSet::TrackerOffReturnCenter() {
    if (DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerOffReturnCenter))
        return;
    TrackerOff(cmd::kOffReturnCenter);
}

void TCommandSet::TrackerOffCurrentValue() {
    if (DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerOffCurrentValue))
        return;
    TrackerOff(cmd::kOffCurrentValue);
}

// Leaves the on state and the LEDs' earlier state untouched apart from the ready pattern after the
// exchange.
void TCommandSet::TrackerResetCenter() {
    if (DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerResetCenter))
        return;
    lastCommandOk_ = false;
    if (!core_.Devices.TrackerPresent())
        return;
    bool ok = false;
    {
        core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Tracker);
        ok = ShortExchange(*core_.Devices.TrackYnqHid,
                           cmd::kResetCenter); // only tools look at the result
    }
    ReadyBlick(true);
    lastCommandOk_ = ok;
}

void TCommandSet::TrackerSetCenter() {
    if (DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerSetCenter))
        return;
    QString text;
    lastCommandOk_ = false;
    if (!core_.Devices.TrackerPresent())
        return;
    {
        core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Tracker);
        TynqHidDevice& ch = *core_.Devices.TrackYnqHid;
        for (int attempt = 0; attempt < kCenterAttempts; ++attempt) {
            const uint16_t r1 = Random16();
            const uint16_t r2 = Random16();
            const ynq::ShortRequestBytes request =
                ynq::ShortRequest(cmd::kSetCenter, {Low(r1), High(r1), Low(r2), High(r2)});
            // A failed send skips the reply wait; only the pause at the end of the attempt
            // separates it from the next.
            if (!ch.SendFReport(request)) {
                text = QStringLiteral("Error in FReport");
            } else {
                YnqUtils::Delay(core_.Waits().Reply);
                Reply reply{};
                if (!ch.GetFReport(ynq::kReportId, reply)) {
                    text = QStringLiteral("Error in FReport");
                } else {
                    // A wrong status byte is recorded, but the echo is still checked, and a good
                    // echo ends the loop with that text kept.
                    if (reply[4] != kCenterOk)
                        text = QStringLiteral("Error in center");
                    bool echoGood = true;
                    // Example: request byte 4 = 0x34 needs reply byte 5 = ~0x34 = 0xCB; all four
                    // bytes must match.
                    for (int i = 0; i < 4; ++i)
                        echoGood =
                            echoGood && reply[5 + i] == static_cast<uint8_t>(~request[4 + i]);
                    // Leaving here skips the pause between attempts.
                    if (echoGood)
                        break;
                    text += QStringLiteral(" BAD CRC");
                }
            }
            // Runs after every attempt that did not break out, the last one included.
            YnqUtils::Delay(core_.Waits().Reply);
        }
    }
    if (!text.isEmpty()) {
        ErrorBlick(text);
        ReadyBlick(true);
    }
    lastCommandOk_ = text.isEmpty();
}

// ---- Parameter block ----------------------------------------------------------------------

void TCommandSet::ReadBlock(uint8_t code, int attempts, bool retrySleep, bool touchNeedRead) {
    // Each attempt zeroes Raw and tries one long read. errText is recomputed after every attempt,
    // the successful one included, but it is shown only when the read finally fails.
    bool ok = false;
    QString errText;
    // The read answers the need for a read that stands now. Events run inside every request, and
    // a scan that finds the tracker (again) meanwhile raises the flag anew: that need is not
    // satisfied by this read, whose block may come from the tracker that was there before.
    const bool neededBefore = core_.Track_Need_Read;
    // Only EEPROM reads pass true; a RAM read leaves the flag alone.
    if (touchNeedRead)
        core_.Track_Need_Read = false;
    {
        core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Tracker);
        // With attempts of 0 or less, as a Count of 0 in the configuration gives, the loop never
        // runs. ok stays false, errText stays empty and the message is just the prefix followed by
        // "]".
        while (!ok && attempts > 0) {
            // Clearing Raw and the EEPROM mark before every attempt means a failed or partial read
            // never leaves an earlier block counted as intact.
            core_.Raw.fill(0);
            rawFromEeprom_ = false;
            // Tested on every attempt, because events run inside each request and can remove the
            // device.
            if (!core_.Devices.TrackerReady()) {
                lastCommandOk_ = false;
                // A device went meanwhile: no message, nothing else changes.
                core_.Track_Need_Read = core_.Track_Need_Read || neededBefore;
                return;
            }
            TynqHidDevice& ch = *core_.Devices.TrackYnqHid;
            uint16_t received = 0;
            ok =
                ch.GetLongData(true, ynq::kReportId, code,
                               static_cast<uint16_t>(ynq::kParamBlockSize), 0, core_.Raw, received);
            // The platform clears its error on every successful request, so 0 means the reports
            // moved but what came back was wrong (header, length or CRC): a device fault.
            const int err = ch.CurrDev() ? ch.CurrDev()->lastError() : 0;
            errText = err != 0 ? QString::fromStdString(std::system_category().message(err))
                               : core::kDeviceFaultText;
            --attempts;
            // A plain sleep: nothing else runs meanwhile.
            if (retrySleep)
                QThread::msleep(static_cast<unsigned long>(core_.Config.HID_Read_Interval));
        }
    }
    lastReadOk_ = ok;
    lastReadError_ = errText;
    lastCommandOk_ = ok;
    // A successful RAM read leaves this false, so TrackerSetEEPROM refuses to write a RAM image
    // back.
    rawFromEeprom_ = ok && code == cmd::kReadEeprom;
    if (!ok)
        core_.ShowMessage(core::kReadErrorPrefix + errText + QLatin1Char(']'));
}

// lastReadOk_ is cleared here, because ReadBlock is never reached when the tracker is missing.
void TCommandSet::TrackerGetEEPROM() {
    if (DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerGetEEPROM))
        return;
    lastCommandOk_ = false;
    lastReadOk_ = false; // a read that stops early for a missing device has not succeeded
    if (!core_.Devices.TrackerReady())
        return;
    // EEPROM: the configured count of attempts, a sleep after each, and the need-read flag
    // handled.
    ReadBlock(cmd::kReadEeprom, core_.Config.HID_Read_Count, true, true);
}

void TCommandSet::TrackerGetRAM() {
    if (DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerGetRAM))
        return;
    lastCommandOk_ = false;
    lastReadOk_ = false; // a read that stops early for a missing device has not succeeded
    if (!core_.Devices.TrackerReady())
        return;
    // RAM: one attempt, no sleep, and the need-read flag left as it is.
    ReadBlock(cmd::kReadRam, 1, false, false);
}

void TCommandSet::TrackerSetEEPROM() {
    if (DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerSetEEPROM))
        return;
    lastWriteOk_ = false;
    lastCommandOk_ = false;
    if (!core_.Devices.TrackerReady())
        return;
    if (!BlockReadIntact()) {
        // Zeros of a failed read, a partial one, or the block of a tracker that has been
        // unplugged since would overwrite the device's parameters: refuse.
        core_.LogMessage(QStringLiteral("TrackerSetEEPROM: nothing written, the parameter block "
                                        "was not read intact from the tracker attached now"));
        return;
    }
    // The exchange lasts until the function returns, covering the whole long write.
    core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Tracker);
    lastWriteOk_ =
        core_.Devices.TrackYnqHid->SetLongData(ynq::kReportId, cmd::kWriteEeprom, core_.Raw,
                                               static_cast<uint16_t>(ynq::kParamBlockSize), 0);
    lastCommandOk_ = lastWriteOk_;
}

// True right after a successful EEPROM read. It turns false after any later read, a RAM read or a
// failed one included, and after a scan sets Track_Need_Read.
bool TCommandSet::BlockReadIntact() const {
    return rawFromEeprom_ && !core_.Track_Need_Read;
}

// ---- Maintenance --------------------------------------------------------------------------

void TCommandSet::WriteOnly(uint8_t code) {
    lastCommandOk_ = false;
    if (!core_.Devices.TrackerReady())
        return;
    core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Tracker);
    lastCommandOk_ = WriteShort(*core_.Devices.TrackYnqHid, code);
}

void TCommandSet::TrackRestart() {
    if (!DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackRestart))
        WriteOnly(cmd::kRestart);
}

void TCommandSet::TrackerClearParams() {
    if (!DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerClearParams))
        WriteOnly(cmd::kClearParams);
}

void TCommandSet::TrackClbrStart() {
    if (!DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackClbrStart))
        WriteOnly(cmd::kClbrStart);
}

void TCommandSet::TrackClbrSave() {
    if (!DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackClbrSave))
        WriteOnly(cmd::kClbrSave);
}

void TCommandSet::TrackClbrReset() {
    if (!DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackClbrReset))
        WriteOnly(cmd::kClbrReset);
}

// Same as WriteOnly, but on the indicator channel and gated by IndicatorReady.
void TCommandSet::RavadOroraRestart() {
    if (DeferIfBusy(core::Channel::Indicator, &TCommandSet::RavadOroraRestart))
        return;
    lastCommandOk_ = false;
    if (!core_.Devices.IndicatorReady())
        return;
    core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Indicator);
    lastCommandOk_ = WriteShort(*core_.Devices.RavadOroraYnqHid, cmd::kRestart);
}

// The channel picks both the ready test and the device, so one body serves the tracker and the
// indicator. The wrappers do the deferring.
void TCommandSet::GotoBoot(core::Channel channel) {
    const bool tracker = channel == core::Channel::Tracker;
    lastCommandOk_ = false;
    if (tracker ? !core_.Devices.TrackerReady() : !core_.Devices.IndicatorReady())
        return;
    TynqHidDevice* ch =
        tracker ? core_.Devices.TrackYnqHid.get() : core_.Devices.RavadOroraYnqHid.get();
    core::ExchangeGuard::Scope exchange(core_.Exchanges(), channel);
    const bool first = WriteShort(*ch, cmd::kBootStep1); // each is sent whatever the other did
    YnqUtils::Delay(core_.Waits().BootStep);
    const bool second = WriteShort(*ch, cmd::kBootStep2);
    // True only when both steps went out.
    lastCommandOk_ = first && second;
}

void TCommandSet::TrackerGotoBoot() {
    if (!DeferIfBusy(core::Channel::Tracker, &TCommandSet::TrackerGotoBoot))
        GotoBoot(core::Channel::Tracker);
}

void TCommandSet::RavadOroraGotoBoot() {
    if (!DeferIfBusy(core::Channel::Indicator, &TCommandSet::RavadOroraGotoBoot))
        GotoBoot(core::Channel::Indicator);
}

// ---- Live values --------------------------------------------------------------------------

bool TCommandSet::TrackerReadHistogram(int& value) {
    // Unlike the commands, this is not queued when the channel is busy: it returns false at once
    // and leaves `value` untouched.
    lastCommandOk_ = false;
    if (!core_.Devices.TrackerPresent() || core_.Exchanges().Busy(core::Channel::Tracker))
        return false;
    const uint16_t r1 = Random16();
    const uint16_t r2 = Random16();
    const ynq::ShortRequestBytes request =
        ynq::ShortRequest(cmd::kHistogram, {Low(r1), High(r1), Low(r2), High(r2)});
    core::ExchangeGuard::Scope exchange(core_.Exchanges(), core::Channel::Tracker);
    TynqHidDevice& ch = *core_.Devices.TrackYnqHid;
    ch.SendFReport(request); // the send's result is not checked; the reply tells
    YnqUtils::Delay(core_.Waits().Histogram);
    Reply reply{};
    if (!ch.GetFReport(ynq::kReportId, reply))
        return false;
    // Little-endian: reply[2] = 0x10 and reply[3] = 0x02 give 0x0210 = 528, always within
    // 0..65535.
    value = reply[2] | (reply[3] << 8);
    lastCommandOk_ = true;
    return true;
}
