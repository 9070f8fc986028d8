// The device roles: which HID device is the tracker and which the indicator, and their channels.
#include "core/DeviceRoles.h"

#include <algorithm>

TDeviceRoles::TDeviceRoles(const core::TCplConfig& config, core::ExchangeGuard& guard)
    : config_(config), guard_(guard) {}

TDeviceRoles::~TDeviceRoles() {
    FreeChannels();
    for (auto& list : retired_)
        list.clear();
    Hidctl.reset();
}

bool TDeviceRoles::IsTracker(const platform::HidDevice& d) const {
    const platform::HidAttributes a = d.attributes();
    return a.vendorId == config_.DestVid && a.productId == config_.DestPid;
}

bool TDeviceRoles::IsIndicator(const platform::HidDevice& d) const {
    const platform::HidAttributes a = d.attributes();
    return a.vendorId == config_.SrcVid && a.productId == config_.SrcPid;
}

void TDeviceRoles::TakeRole(platform::HidDevice& device, int index) {
    // A device with both roles' identifiers (a configuration naming one device twice) can be
    // checked out only once; it then takes the tracker role.
    for (const bool tracker : {true, false}) {
        if (tracker ? !IsTracker(device) : !IsIndicator(device))
            continue;
        platform::HidDevice* dev = Hidctl->checkOutByIndex(index);
        if (!dev)
            continue; // already ours from an earlier scan, or in use elsewhere
        if (dev->featureReportLength() == 0) {
            // Stays checked out and unused; checked in when it is unplugged.
            unusedDevices_.push_back(dev);
            continue;
        }
        // Several devices with the same identifiers: the last one enumerated takes the role;
        // the earlier one is checked in and its channel freed.
        RetireRole(tracker ? Role::Tracker : Role::Indicator);
        auto channel = std::make_unique<TynqHidDevice>();
        channel->SetHidDev(dev);
        if (tracker) {
            DestBufLen = static_cast<uint32_t>(dev->featureReportLength());
            DestHid = dev;
            TrackYnqHid = std::move(channel);
        } else {
            SrcHid = dev;
            RavadOroraYnqHid = std::move(channel);
        }
    }
}

void TDeviceRoles::RetireRole(Role role) {
    const bool tracker = role == Role::Tracker;
    platform::HidDevice*& device = tracker ? DestHid : SrcHid;
    std::unique_ptr<TynqHidDevice>& channel = tracker ? TrackYnqHid : RavadOroraYnqHid;
    if (!device && !channel)
        return;
    const core::Channel c = tracker ? core::Channel::Tracker : core::Channel::Indicator;
    if (guard_.Busy(c)) {
        // The exchange in progress still talks to this channel: keep both until it ends.
        retired_[static_cast<std::size_t>(c)].push_back(Retired{std::move(channel), device});
    } else {
        channel.reset();
        if (device && Hidctl)
            Hidctl->checkIn(device);
    }
    channel.reset();
    device = nullptr;
}

void TDeviceRoles::FreeRetired(core::Channel channel) {
    auto& list = retired_[static_cast<std::size_t>(channel)];
    if (list.empty())
        return;
    std::vector<Retired> done;
    done.swap(list);
    for (Retired& r : done) {
        r.channel.reset();
        if (r.device && Hidctl)
            Hidctl->checkIn(r.device);
    }
}

void TDeviceRoles::Unplugged(platform::HidDevice* device) {
    if (!device)
        return;
    // The role holder is matched by identity, so that unplugging a second device with the same
    // identifiers leaves the working one alone.
    if (device == DestHid) {
        RetireRole(Role::Tracker);
    } else if (device == SrcHid) {
        RetireRole(Role::Indicator);
    } else {
        const auto it = std::find(unusedDevices_.begin(), unusedDevices_.end(), device);
        if (it != unusedDevices_.end()) {
            unusedDevices_.erase(it);
            if (Hidctl)
                Hidctl->checkIn(device);
        }
    }
}

void TDeviceRoles::FreeChannels() {
    TrackYnqHid.reset();
    RavadOroraYnqHid.reset();
}
