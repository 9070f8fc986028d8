#pragma once
// The tracker and indicator command set, with the LED feedback. TDmTrackCpl forwards its designed
// command methods here; this object keeps their outcomes for the tools.
//
// None returns a result; outcomes show as TrackerOnState, the LED pattern, a log line or a
// message box. A command whose channel (or required partner device, see TDeviceRoles) is missing
// does nothing. A command called while its channel is busy with another exchange is queued and
// runs right after that exchange ends (see ExchangeGuard.h).

#include "core/ExchangeGuard.h"
#include "devicelink/HID.h"

#include <QString>

#include <cstdint>

class TDmTrackCpl;

class TCommandSet {
public:
    explicit TCommandSet(TDmTrackCpl& core) : core_(core) {}

    TCommandSet(const TCommandSet&) = delete;
    TCommandSet& operator=(const TCommandSet&) = delete;

    void SetLed(uint8_t Mask, uint8_t b1, uint8_t b2, uint8_t b3);
    void SetLedIr(bool Fire);
    void SetLedBlue(bool Fire);
    void SetLedRed(bool Fire);
    void SetLedOff();
    // Ready pattern: infrared; with the tracker on (or TestState false) blue too, or red when
    // the tracker channel is missing.
    void ReadyBlick(bool TestState);
    // Logs Msg, red for the error blink, ready pattern. Empty Msg: nothing.
    void ErrorBlick(const QString& Msg);

    void TrackerOn();
    void TrackerOffReturnCenter();
    void TrackerOffCurrentValue();
    void TrackerSetCenter();
    void TrackerResetCenter();

    // Reads the parameter block into the core's Raw with HID_Read_Count attempts, each followed
    // by a plain sleep of HID_Read_Interval ms; on final failure the message box
    // kReadErrorPrefix + the reason + "]": the system's error text when the failure has one,
    // else the device fault in plain words. Clears Track_Need_Read when it got as far as its
    // attempts, unless a device scan found the tracker (again) while it ran.
    void TrackerGetEEPROM();
    void TrackerGetRAM();
    // Writes Raw[0..123] to the EEPROM. Outcome in LastEEPROMWriteOk(). Sends nothing (and logs
    // why) unless Raw holds a block that an EEPROM read brought in intact from the tracker
    // attached now (BlockReadIntact()): a cleared or partly filled image, or one read from a
    // tracker that has been found again since, never reaches the device's EEPROM.
    void TrackerSetEEPROM();

    void TrackRestart();
    void RavadOroraRestart();
    void TrackerClearParams();
    void TrackClbrStart();
    void TrackClbrSave();
    void TrackClbrReset();
    void TrackerGotoBoot();
    void RavadOroraGotoBoot();

    // One histogram exchange with the tracker: request with two random words, the histogram
    // wait, reply bytes 2-3. False when the tracker is missing, busy with another exchange, or
    // the reply could not be read; `value` is then unchanged.
    bool TrackerReadHistogram(int& value);

    // Outcome of the last TrackerGetEEPROM / TrackerGetRAM that got as far as its attempts
    // (false when none did), its error text, and of the last TrackerSetEEPROM.
    bool LastEEPROMReadOk() const { return lastReadOk_; }
    QString LastReadErrorText() const { return lastReadError_; }
    bool LastEEPROMWriteOk() const { return lastWriteOk_; }
    // Raw holds the block the last successful EEPROM read brought in (edited since, perhaps),
    // no read has cleared it since, and no device scan has found the tracker again since
    // (Track_Need_Read is clear).
    bool BlockReadIntact() const;
    // Outcome of the last command that ran (false when its device was missing): the reply was
    // read (on, off, reset centre), no error text (set centre), every report was written
    // (LEDs, restarts, clear, calibration, bootloader), the block was read or written.
    bool LastCommandOk() const { return lastCommandOk_; }

private:
    // Queues `self` when `channel` is busy; true when queued.
    bool DeferIfBusy(core::Channel channel, void (TCommandSet::*self)());
    bool WriteShort(TynqHidDevice& ch, uint8_t code);
    bool ShortExchange(TynqHidDevice& ch, uint8_t code);
    void WriteOnly(uint8_t code);
    void GotoBoot(core::Channel channel);
    void TrackerOff(uint8_t code);
    void ReadBlock(uint8_t code, int attempts, bool retrySleep, bool touchNeedRead);

    TDmTrackCpl& core_;
    bool lastReadOk_ = false;
    QString lastReadError_;
    bool lastWriteOk_ = false;
    bool lastCommandOk_ = false;
    bool rawFromEeprom_ = false; // Raw was filled by a successful EEPROM read, not cleared since
};
