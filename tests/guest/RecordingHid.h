#pragma once
// A HID controller that passes everything to another one and records every report that crosses
// it, as the simulator records its wire: the bytes as the program sent them or received them,
// whether the request succeeded, and when it was made.

#include "platform/hid/HidController.h"
#include "sim/SimHid.h"

#include <QElapsedTimer>

#include <map>
#include <memory>
#include <vector>

namespace guest {

class RecordingHidController : public platform::HidController {
    Q_OBJECT
public:
    // Names the device a report belongs to ("tracker", "indicator", ...).
    using NameFn = std::function<QString(const platform::HidAttributes&)>;

    // `wire` receives the records and may outlive the controller; `clock` (started) gives
    // their times.
    RecordingHidController(std::unique_ptr<platform::HidController> inner, NameFn name,
                           std::shared_ptr<std::vector<sim::WireRecord>> wire, QElapsedTimer clock);
    ~RecordingHidController() override;

    void enumerate(const EnumerateFn& fn) override;
    platform::HidDevice* checkOutByIndex(int index) override;
    void checkIn(platform::HidDevice* device) override;
    void deviceChange() override;
    QString backendName() const override { return inner_->backendName(); }

private:
    class Device;
    Device* wrap(platform::HidDevice* inner);

    std::unique_ptr<platform::HidController> inner_;
    NameFn name_;
    std::shared_ptr<std::vector<sim::WireRecord>> wire_;
    QElapsedTimer clock_;
    // One wrapper per device object of the inner controller. A wrapper stays alive as long as
    // this controller (the core may still hold one that left), so a reused address gets a new one.
    std::map<platform::HidDevice*, Device*> current_;
    std::vector<std::unique_ptr<Device>> all_;
};

} // namespace guest
