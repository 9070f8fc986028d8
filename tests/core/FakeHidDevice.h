#pragma once
// A HID device for the core tests' own controllers: a path and a product ID under the sample
// configuration's vendor, answering every report; it counts the reports written to it.
#include "platform/hid/HidController.h"

#include <QString>

#include <cstdint>
#include <utility>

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

} // namespace coretest
