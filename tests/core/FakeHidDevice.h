#pragma once
// A HID device for the core tests' own controllers: a path and a product ID under the sample
// configuration's vendor, answering every report; it counts the reports written to it.
#include "platform/hid/HidController.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coretest {

class FakeHidDevice : public platform::HidDevice {
public:
    FakeHidDevice(QString path, uint16_t pid) : path_(std::move(path)), pid_(pid) {}
    QString path() const override { return path_; }
    QString productName() const override { return QStringLiteral("Fake device"); }
    platform::HidAttributes attributes() const override { return {0x1209, pid_, 0x0102}; }
    int featureReportLength() const override { return 65; }
    bool getFeature(uint8_t*, std::size_t) override { return true; }
    bool setFeature(const uint8_t*, std::size_t) override {
        ++writes;
        return true;
    }
    int lastError() const override { return 0; }

    bool checkedOut = false;
    int writes = 0;

private:
    QString path_;
    uint16_t pid_;
};

// A controller over a fixed list of such devices; it records every check-out and check-in.
template <typename Device> class FakeHidController : public platform::HidController {
public:
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::string> events;

    void enumerate(const EnumerateFn& fn) override {
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (!fn(*devices[i], static_cast<int>(i)))
                break;
    }
    platform::HidDevice* checkOutByIndex(int index) override {
        Device& d = *devices.at(static_cast<std::size_t>(index));
        if (d.checkedOut)
            return nullptr;
        d.checkedOut = true;
        events.push_back("out:" + d.path().toStdString());
        return &d;
    }
    void checkIn(platform::HidDevice* device) override {
        auto* d = static_cast<Device*>(device);
        d->checkedOut = false;
        events.push_back(CheckInEvent(*d));
    }
    void deviceChange() override { emit deviceChanged(); }
    QString backendName() const override { return QStringLiteral("fake"); }

protected:
    virtual std::string CheckInEvent(const Device& d) const {
        return "in:" + d.path().toStdString();
    }
};

} // namespace coretest
