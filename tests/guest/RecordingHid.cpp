/*
 * Wraps each device of an inner HID controller so that every get- and set-feature passes straight
 * through and is appended to the shared wire list with the device's role name, its bytes, whether
 * it succeeded and when it began. enumerate, checkOutByIndex and the deviceUnplugged signal hand
 * out wrappers in place of inner devices. current_ maps each inner device object to its current
 * wrapper, while all_ owns every wrapper ever made. Check-in unwraps a wrapper back to its inner
 * device before returning it.
 */
#include "RecordingHid.h"

namespace guest {

class RecordingHidController::Device : public platform::HidDevice {
public:
    // The role name is computed once from the attributes at creation and the path is kept, so
    // records and path() stay fixed for this device object.
    Device(RecordingHidController& owner, platform::HidDevice* inner)
        : owner_(owner), inner_(inner), path_(inner->path()),
          name_(owner.name_(inner->attributes())) {}

    platform::HidDevice* inner() const { return inner_; }
    // Whether `inner` is still the device this wrapper was made for (addresses get reused).
    bool wraps(platform::HidDevice* inner) const {
        return inner_ == inner && inner->path() == path_;
    }

    QString path() const override { return path_; }
    QString productName() const override { return inner_->productName(); }
    platform::HidAttributes attributes() const override { return inner_->attributes(); }
    int featureReportLength() const override { return inner_->featureReportLength(); }
    int lastError() const override { return inner_->lastError(); }
    std::optional<std::chrono::steady_clock::time_point> lastAnswerTime() const override {
        return inner_->lastAnswerTime();
    }

    bool getFeature(uint8_t* buffer, std::size_t size) override {
        // The time is taken before the inner call, so a record carries when the request began, not
        // when it ended.
        const qint64 at = owner_.clock_.elapsed();
        const bool ok = inner_->getFeature(buffer, size);
        // A failed get records no bytes, since the buffer holds nothing received; a set records
        // what was sent whether or not it succeeded.
        record(sim::WireRecord::Kind::Get, ok ? bytes(buffer, size) : QByteArray(), ok, at);
        return ok;
    }
    bool setFeature(const uint8_t* buffer, std::size_t size) override {
        const qint64 at = owner_.clock_.elapsed();
        const bool ok = inner_->setFeature(buffer, size);
        record(sim::WireRecord::Kind::Set, bytes(buffer, size), ok, at);
        return ok;
    }

private:
    static QByteArray bytes(const uint8_t* buffer, std::size_t size) {
        return buffer ? QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size))
                      : QByteArray();
    }
    void record(sim::WireRecord::Kind kind, QByteArray bytes, bool ok, qint64 at) {
        // The time goes in twice: as elapsed milliseconds and multiplied by 1 000 000, the same
        // instant in nanoseconds.
        owner_.wire_->push_back({kind, name_, std::move(bytes), ok, at, at * 1000000});
    }

    RecordingHidController& owner_;
    platform::HidDevice* inner_;
    QString path_;
    QString name_;
};

RecordingHidController::RecordingHidController(std::unique_ptr<platform::HidController> inner,
                                               NameFn name,
                                               std::shared_ptr<std::vector<sim::WireRecord>> wire,
                                               QElapsedTimer clock)
    : inner_(std::move(inner)), name_(std::move(name)), wire_(std::move(wire)), clock_(clock) {
    connect(inner_.get(), &platform::HidController::deviceChanged, this,
            &platform::HidController::deviceChanged);
    connect(inner_.get(), &platform::HidController::problem, this,
            &platform::HidController::problem);
    connect(inner_.get(), &platform::HidController::deviceBusy, this,
            &platform::HidController::deviceBusy);
    // An unplugged inner device is reported as its wrapper, so listeners see the same pointer they
    // were handed.
    connect(inner_.get(), &platform::HidController::deviceUnplugged, this,
            [this](platform::HidDevice* device) { emit deviceUnplugged(wrap(device)); });
}

// The inner controller goes first: it may still report, and its devices must not outlive it.
RecordingHidController::~RecordingHidController() {
    inner_.reset();
}

RecordingHidController::Device* RecordingHidController::wrap(platform::HidDevice* inner) {
    if (!inner)
        return nullptr;
    const auto found = current_.find(inner);
    // A known pointer whose path changed is a new device at a reused address, so it gets a fresh
    // wrapper, and the old one stays in all_ for anyone still holding it.
    if (found != current_.end() && found->second->wraps(inner))
        return found->second;
    all_.push_back(std::make_unique<Device>(*this, inner));
    current_[inner] = all_.back().get();
    return all_.back().get();
}

void RecordingHidController::enumerate(const EnumerateFn& fn) {
    inner_->enumerate(
        [&](platform::HidDevice& device, int index) { return fn(*wrap(&device), index); });
}

platform::HidDevice* RecordingHidController::checkOutByIndex(int index) {
    return wrap(inner_->checkOutByIndex(index));
}

void RecordingHidController::checkIn(platform::HidDevice* device) {
    if (!device)
        return;
    // The cast assumes that device is a wrapper this controller handed out.
    platform::HidDevice* inner = static_cast<Device*>(device)->inner();
    current_.erase(inner); // the inner controller may free it now
    inner_->checkIn(inner);
}

void RecordingHidController::deviceChange() {
    inner_->deviceChange();
}

} // namespace guest
