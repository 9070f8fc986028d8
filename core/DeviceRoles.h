#pragma once
// The two device roles: the HID controller, the checked-out tracker and indicator, and their
// feature-report channels. Also the one rule of which command needs which device.

#include "core/Configuration.h"
#include "core/ExchangeGuard.h"
#include "devicelink/HID.h"
#include "platform/hid/HidController.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TDeviceRoles {
public:
    // `config` holds the identifiers and `guard` the channels' exchanges; both outlive this.
    TDeviceRoles(const core::TCplConfig& config, core::ExchangeGuard& guard);
    // Frees the channels, then the controller (which closes its devices).
    ~TDeviceRoles();

    TDeviceRoles(const TDeviceRoles&) = delete;
    TDeviceRoles& operator=(const TDeviceRoles&) = delete;

    std::unique_ptr<platform::HidController> Hidctl;
    platform::HidDevice* DestHid = nullptr; // checked-out tracker, owned by Hidctl
    platform::HidDevice* SrcHid = nullptr;  // checked-out indicator, owned by Hidctl
    std::unique_ptr<TynqHidDevice> TrackYnqHid;
    std::unique_ptr<TynqHidDevice> RavadOroraYnqHid;
    uint32_t DestBufLen = 0; // the tracker's feature-report length
    QString TrackJoyName;    // the tracker's product name, trimmed: its game controller's name

    // ---- Which command needs which device --------------------------------------------------
    // On, both offs, set and reset centre, the histogram: the tracker's channel.
    bool TrackerPresent() const { return TrackYnqHid != nullptr; }
    // The LEDs: the indicator's channel.
    bool IndicatorPresent() const { return RavadOroraYnqHid != nullptr; }
    // The parameter block, clear, restart, calibration and the bootloader of the tracker: the
    // device set sends them only while the indicator is attached too.
    bool TrackerReady() const { return TrackYnqHid && SrcHid; }
    // Restart and bootloader of the indicator: only while the tracker is attached too.
    bool IndicatorReady() const { return RavadOroraYnqHid && DestHid; }

    // ---- Discovery ---------------------------------------------------------------------------
    bool IsTracker(const platform::HidDevice& d) const;
    bool IsIndicator(const platform::HidDevice& d) const;
    // One enumerated device: takes the tracker or indicator role when the identifiers match and
    // the device checks out with a feature report. A device with both roles' identifiers takes
    // the tracker role; of several devices with a role's identifiers the last one wins.
    void TakeRole(platform::HidDevice& device, int index);
    // Releases the role (or the unused check-out) held by exactly this device object.
    void Unplugged(platform::HidDevice* device);
    // Channels of a role retired while an exchange still used them are freed now.
    void FreeRetired(core::Channel channel);
    // Both channels freed (the devices stay checked out until the controller goes).
    void FreeChannels();

private:
    enum class Role { Tracker, Indicator };
    // Frees a role's channel and checks its device in; while the channel is busy both wait for
    // the exchange to end. The role is empty at once.
    void RetireRole(Role role);

    const core::TCplConfig& config_;
    core::ExchangeGuard& guard_;
    struct Retired {
        std::unique_ptr<TynqHidDevice> channel;
        platform::HidDevice* device = nullptr;
    };
    std::array<std::vector<Retired>, 2> retired_;
    // Devices with a role's identifiers but no feature report: checked out, never used.
    std::vector<platform::HidDevice*> unusedDevices_;
};
