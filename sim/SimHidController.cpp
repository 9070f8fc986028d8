// The simulated HID controller: which devices are plugged in, the list the program enumerates,
// check-out and check-in, hotplug notifications, and the wire log.
#include "sim/SimDevice.h"
#include "sim/SimHid.h"
#include "sim/SimState.h"

#include "platform/joystick/JoystickSource.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace sim {

using DevicePtr = std::shared_ptr<SimDevice>;

namespace {

// Keeps the report length within 10 to 256 bytes, so 4 becomes 10 and 1000 becomes 256; the
// constructor and setReportLength both pass through here.
int clampLength(int length) {
    return std::clamp(length, 10, 256);
}

// Indexes plugged_ by the enumerator's underlying value, so every DeviceKind value must be below
// kDeviceKinds.
std::size_t slot(DeviceKind kind) {
    return static_cast<std::size_t>(kind);
}

} // namespace

// Ownership: a device object is shared by the plugged slot, the enumerated list and the
// checked-out list; it is freed once none of them holds it any more.
struct SimHidController::Impl final : DeviceHost {
    // The clock starts here, so wire timestamps count from construction. The single-shot comeback
    // timer plugs `returning` back in with a notification when it fires, once per start.
    explicit Impl(SimHidController& owner, SimConfig cfg) : q(owner), config(std::move(cfg)) {
        config.reportLength = clampLength(config.reportLength);
        clock.start();
        comeback.setSingleShot(true);
        QObject::connect(&comeback, &QTimer::timeout, &q, [this] { plug(returning, true); });
    }

    // Under the zeroReportLength fault, the tracker and indicator report 0. The boot device keeps
    // the configured length whatever the faults are, and the unrelated device always reports 0.
    int reportLength(DeviceKind kind) const override {
        switch (kind) {
        case DeviceKind::Tracker:
        case DeviceKind::Indicator:
            return faultsState.zeroReportLength ? 0 : config.reportLength;
        case DeviceKind::Boot:
            return config.reportLength;
        case DeviceKind::Unrelated:
            return 0;
        }
        return 0;
    }

    // Boot and Unrelated devices are never hit by request faults; a target outside the three cases
    // also yields false.
    bool requestFaultsApply(DeviceKind kind) const override {
        switch (faultsState.target) {
        case FaultTarget::Both:
            return kind == DeviceKind::Tracker || kind == DeviceKind::Indicator;
        case FaultTarget::Tracker:
            return kind == DeviceKind::Tracker;
        case FaultTarget::Indicator:
            return kind == DeviceKind::Indicator;
        }
        return false;
    }

    Faults& faults() override { return faultsState; }
    // Stamps the entry with nanoseconds since construction and whole milliseconds by integer
    // division (2,345,678 ns gives 2 ms). With a limit of 50 and 100 records kept, 51 are erased
    // so the log ends at 50; a limit of 0 or less keeps every record.
    void record(WireRecord entry) override {
        entry.atNs = clock.nsecsElapsed();
        entry.atMs = entry.atNs / 1000000;
        // A full log drops its oldest record, so it holds the same number from then on.
        if (config.wireLimit > 0 && wire.size() >= config.wireLimit)
            wire.erase(wire.begin(),
                       wire.begin() + std::ptrdiff_t(wire.size() - config.wireLimit + 1));
        wire.push_back(std::move(entry));
    }

    // The kind goes off the bus and the Boot device comes on, each through plug: modelChanged is
    // emitted twice, but both changes share one queued rescan.
    void enterBootloader(DeviceKind kind) override {
        plug(kind, false);
        plug(DeviceKind::Boot, true);
    }

    void changed() override { emit q.modelChanged(); }

    // With restartAfterWriteMs at 0 or below, the device simply stays plugged. Only one kind can
    // be returning: restarting a second kind before the first comes back retargets and restarts
    // the timer, and the first kind stays unplugged.
    void restart(DeviceKind kind) override {
        if (config.restartAfterWriteMs <= 0) {
            return;
        }
        plug(kind, false);
        returning = kind;
        comeback.start(config.restartAfterWriteMs);
    }

    // The pending comeback is cancelled first, so the timer cannot plug the device back in after
    // this unplug.
    void unplug(DeviceKind kind) override {
        endRestart(kind);
        plug(kind, false);
    }

    // A device plugged or unplugged by hand does not come back from a restart on its own.
    void endRestart(DeviceKind kind) {
        // Only a restart of this same kind is stopped; a pending comeback for another kind keeps
        // running.
        if (comeback.isActive() && returning == kind) {
            comeback.stop();
        }
    }

    // Boot, and any value outside the listed kinds, falls through to the boot identity.
    const DeviceIdentity& identity(DeviceKind kind) const {
        switch (kind) {
        case DeviceKind::Tracker:
            return config.tracker;
        case DeviceKind::Indicator:
            return config.indicator;
        case DeviceKind::Unrelated:
            return config.unrelated;
        case DeviceKind::Boot:
            break;
        }
        return config.boot;
    }

    // Returns a reference into config, so config() always shows the current plug state; Boot and
    // any other value map to bootPlugged.
    bool& pluggedFlag(DeviceKind kind) {
        switch (kind) {
        case DeviceKind::Tracker:
            return config.trackerPlugged;
        case DeviceKind::Indicator:
            return config.indicatorPlugged;
        case DeviceKind::Unrelated:
            return config.unrelatedPlugged;
        case DeviceKind::Boot:
            break;
        }
        return config.bootPlugged;
    }

    // The tracker and indicator firmware receive references to the models held here, so their
    // state carries over across unplugging and replugging. Unrelated and Boot devices get firmware
    // that stays silent.
    std::unique_ptr<Firmware> firmware(DeviceKind kind) {
        switch (kind) {
        case DeviceKind::Tracker:
            return std::make_unique<TrackerFirmware>(tracker, faultsState);
        case DeviceKind::Indicator:
            return std::make_unique<IndicatorFirmware>(indicator);
        case DeviceKind::Unrelated:
        case DeviceKind::Boot:
            break;
        }
        return std::make_unique<SilentFirmware>();
    }

    // Plugs or unplugs without notifying.
    bool setPlugged(DeviceKind kind, bool plugged) {
        // Returns false, changing nothing, when the slot is already in the requested state. Each
        // plugging-in gets a new object with the next serial, counted across all kinds. Unplugging
        // marks the old object gone, so anyone still holding it through listed or checkedOut
        // cannot open it, and then drops the slot's reference.
        DevicePtr& current = plugged_[slot(kind)];
        if (plugged == (current != nullptr)) {
            return false;
        }
        if (plugged) {
            if (kind == DeviceKind::Tracker) {
                tracker.powerUp();
            }
            current =
                std::make_shared<SimDevice>(kind, identity(kind), ++serial, *this, firmware(kind));
        } else {
            current->gone = true;
            current.reset();
        }
        pluggedFlag(kind) = plugged;
        return true;
    }

    // Notifies only on a real change: a rescan is queued and modelChanged is emitted at once.
    void plug(DeviceKind kind, bool plugged) {
        if (setPlugged(kind, plugged)) {
            queueChange();
            changed();
        }
    }

    // Plugs or unplugs the gamepad without notifying; true when that changed anything.
    bool setGamepadPlugged(bool plugged) {
        // While the gamepad is plugged, its connection number is 1, 2, 3… for successive
        // pluggings-in, and 0 while unplugged. Buttons are cleared on both plug and unplug.
        if (plugged == (gamepadConnection != 0)) {
            return false;
        }
        gamepadConnection = plugged ? ++gamepadPlugs : 0;
        gamepad.buttons.fill(0);
        config.gamepadPlugged = plugged;
        return true;
    }

    // Like a hotplug notification: one rescan on the event loop for any burst of changes.
    void queueChange() {
        // The flag stays set until the queued call runs, so two plug calls in one turn give one
        // deviceChange. It is cleared before deviceChange runs, so changes made inside
        // deviceChange queue another rescan.
        if (changeQueued) {
            return;
        }
        changeQueued = true;
        QMetaObject::invokeMethod(
            &q,
            [this] {
                changeQueued = false;
                q.deviceChange();
            },
            Qt::QueuedConnection);
    }

    // The order follows the DeviceKind slots, with empty slots skipped. A device's position here
    // becomes its enumerate index.
    std::vector<DevicePtr> pluggedList() const {
        std::vector<DevicePtr> list;
        for (const DevicePtr& device : plugged_) {
            if (device) {
                list.push_back(device);
            }
        }
        return list;
    }

    SimHidController& q;
    SimConfig config;
    Faults faultsState;
    TrackerModel tracker;
    IndicatorModel indicator;
    GamepadModel gamepad;
    int gamepadConnection = 0; // see SimHidController::gamepadConnection()
    int gamepadPlugs = 0;      // its own count: the HID devices' paths do not depend on it
    std::vector<WireRecord> wire;
    QElapsedTimer clock;                          // the wire records' timestamps
    QTimer comeback;                              // brings a restarting device back
    DeviceKind returning = DeviceKind::Tracker;   // the device it brings back
    std::array<DevicePtr, kDeviceKinds> plugged_; // the device plugged in per kind
    std::vector<DevicePtr> listed;                // the list of the last deviceChange()
    // Devices handed out by checkOutByIndex; this shared reference keeps each one alive until
    // checkIn.
    std::vector<DevicePtr> checkedOut;
    // The last serial handed out; it only grows, so no two pluggings-in share one.
    int serial = 0;
    // Counts successful check-outs; checkIn does not lower it.
    int opens = 0;
    bool changeQueued = false;
    // Lets the very first deviceChange emit deviceChanged even when the list matches the one built
    // by the constructor.
    bool changedOnce = false;
};

// The initial devices are plugged without notifications, taking serials in tracker, indicator,
// unrelated, boot order among those plugged. listed is filled directly, so enumerate sees them
// before any deviceChange.
SimHidController::SimHidController(SimConfig config, QObject* parent)
    : platform::HidController(parent), d(std::make_unique<Impl>(*this, std::move(config))) {
    const std::pair<DeviceKind, bool> initial[] = {
        {DeviceKind::Tracker, d->config.trackerPlugged},
        {DeviceKind::Indicator, d->config.indicatorPlugged},
        {DeviceKind::Unrelated, d->config.unrelatedPlugged},
        {DeviceKind::Boot, d->config.bootPlugged},
    };
    for (const auto& [kind, plugged] : initial) {
        d->pluggedFlag(kind) = false;
        d->setPlugged(kind, plugged);
    }
    d->listed = d->pluggedList();
    const bool gamepad = d->config.gamepadPlugged;
    d->config.gamepadPlugged = false;
    // The gamepad goes through setGamepadPlugged so that a plugged gamepad receives connection
    // number 1.
    d->setGamepadPlugged(gamepad);
}

// Emitted in the body, while d and its devices still exist.
SimHidController::~SimHidController() {
    emit aboutToBeDestroyed();
}

// The index handed to fn is the one checkOutByIndex expects. fn returning false stops the walk.
void SimHidController::enumerate(const EnumerateFn& fn) {
    // A copy: the handler may check devices out or trigger changes while we walk the list.
    const std::vector<DevicePtr> list = d->listed;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!fn(*list[i], static_cast<int>(i))) {
            break;
        }
    }
}

// Returns null for an index outside the last list and for a device already checked out, since only
// one holder is allowed at a time. For a device unplugged since the last rescan, it also emits
// problem.
platform::HidDevice* SimHidController::checkOutByIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= d->listed.size()) {
        return nullptr;
    }
    const DevicePtr& device = d->listed[static_cast<std::size_t>(index)];
    if (device->checkedOut) {
        return nullptr;
    }
    if (device->gone) {
        emit problem(QStringLiteral("%1: cannot open: the device is no longer plugged in")
                         .arg(device->path()));
        return nullptr;
    }
    device->checkedOut = true;
    d->checkedOut.push_back(device);
    ++d->opens;
    return device.get();
}

// The device is matched by its raw pointer against the shared references handed out.
void SimHidController::checkIn(platform::HidDevice* device) {
    const auto found = std::find_if(d->checkedOut.begin(), d->checkedOut.end(),
                                    [device](const DevicePtr& p) { return p.get() == device; });
    if (found == d->checkedOut.end()) {
        return; // null, not checked out, or not ours
    }
    (*found)->checkedOut = false;
    d->checkedOut.erase(found); // frees the object when it is unplugged and no longer listed
}

// Emits deviceUnplugged for every previously listed object missing from the new list, then
// deviceChanged. Because objects are compared, a replug within one turn counts: the old object is
// reported unplugged and deviceChanged fires, even though the same kinds are listed.
void SimHidController::deviceChange() {
    // `previous` keeps the departed devices alive while their unplug notifications run.
    const std::vector<DevicePtr> previous = std::move(d->listed);
    d->listed = d->pluggedList();
    const bool first = !d->changedOnce;
    d->changedOnce = true;
    const bool changed = previous != d->listed;
    for (const DevicePtr& device : previous) {
        if (std::find(d->listed.begin(), d->listed.end(), device) == d->listed.end()) {
            emit deviceUnplugged(device.get());
        }
    }
    if (changed || first) {
        emit deviceChanged();
    }
}

TrackerModel& SimHidController::tracker() {
    return d->tracker;
}

IndicatorModel& SimHidController::indicator() {
    return d->indicator;
}

Faults& SimHidController::faults() {
    return d->faultsState;
}

const SimConfig& SimHidController::config() const {
    return d->config;
}

// Unlike the other plug methods, this one also cancels a pending tracker restart.
void SimHidController::plugTracker(bool plugged) {
    d->endRestart(DeviceKind::Tracker);
    d->plug(DeviceKind::Tracker, plugged);
}

// True only while the comeback timer is pending for the tracker.
bool SimHidController::trackerRestarting() const {
    return d->comeback.isActive() && d->returning == DeviceKind::Tracker;
}

// A pending indicator restart still fires afterwards. Its plug does nothing if the indicator is
// already plugged.
void SimHidController::plugIndicator(bool plugged) {
    d->plug(DeviceKind::Indicator, plugged);
}

void SimHidController::plugUnrelated(bool plugged) {
    d->plug(DeviceKind::Unrelated, plugged);
}

void SimHidController::plugBootDevice(bool plugged) {
    d->plug(DeviceKind::Boot, plugged);
}

// Only modelChanged is emitted, with no rescan, because the gamepad is not in the HID list.
void SimHidController::plugGamepad(bool plugged) {
    if (d->setGamepadPlugged(plugged)) {
        d->changed();
    }
}

bool SimHidController::gamepadPlugged() const {
    return d->gamepadConnection != 0;
}

// Ignores out-of-range indices and an unplugged gamepad, and notifies only when the value actually
// changes.
void SimHidController::pressGamepadButton(int index, bool pressed) {
    if (index < 0 || index >= static_cast<int>(d->gamepad.buttons.size()) || !gamepadPlugged()) {
        return;
    }
    const uint8_t value = pressed ? platform::kJoystickPressed : 0;
    uint8_t& button = d->gamepad.buttons[static_cast<std::size_t>(index)];
    if (button != value) {
        button = value;
        d->changed();
    }
}

const GamepadModel& SimHidController::gamepad() const {
    return d->gamepad;
}

void SimHidController::setHead(double yaw, double pitch) {
    d->tracker.setHead(yaw, pitch);
    d->changed();
}

// The current tracker object's serial, which changes with every plugging-in; 0 while the tracker
// is unplugged.
int SimHidController::trackerConnection() const {
    const DevicePtr& device = d->plugged_[slot(DeviceKind::Tracker)];
    return device ? device->serial() : 0;
}

int SimHidController::gamepadConnection() const {
    return d->gamepadConnection;
}

bool SimHidController::trackerPlugged() const {
    return d->plugged_[slot(DeviceKind::Tracker)] != nullptr;
}

bool SimHidController::indicatorPlugged() const {
    return d->plugged_[slot(DeviceKind::Indicator)] != nullptr;
}

bool SimHidController::unrelatedPlugged() const {
    return d->plugged_[slot(DeviceKind::Unrelated)] != nullptr;
}

bool SimHidController::bootDevicePlugged() const {
    return d->plugged_[slot(DeviceKind::Boot)] != nullptr;
}

// Takes effect on the next reportLength query; devices already plugged are not recreated.
void SimHidController::setReportLength(int length) {
    d->config.reportLength = clampLength(length);
}

int SimHidController::openCount() const {
    return d->opens;
}

// Counts distinct objects held by the slots, the last list or check-outs. An unplugged tracker
// that is still listed and checked out counts once.
int SimHidController::liveDeviceCount() const {
    std::vector<const SimDevice*> seen;
    const auto add = [&seen](const DevicePtr& device) {
        if (device && std::find(seen.begin(), seen.end(), device.get()) == seen.end()) {
            seen.push_back(device.get());
        }
    };
    std::for_each(d->plugged_.begin(), d->plugged_.end(), add);
    std::for_each(d->listed.begin(), d->listed.end(), add);
    std::for_each(d->checkedOut.begin(), d->checkedOut.end(), add);
    return static_cast<int>(seen.size());
}

const std::vector<WireRecord>& SimHidController::wire() const {
    return d->wire;
}

qint64 SimHidController::elapsedMs() const {
    return d->clock.elapsed();
}

qint64 SimHidController::elapsedNs() const {
    return d->clock.nsecsElapsed();
}

void SimHidController::clearWire() {
    d->wire.clear();
}

QByteArray SimHidController::stateText() const {
    return modelStateText(d->tracker, d->indicator, gamepadPlugged());
}

bool SimHidController::saveState(const QString& path, QString* error) const {
    return writeModelState(path, stateText(), error);
}

// The models change only if the whole file is valid. The gamepad plug state is applied only when
// the file includes it, and modelChanged is emitted once either way.
bool SimHidController::loadState(const QString& path, QString* error) {
    std::optional<bool> gamepad;
    if (!loadModelState(path, d->tracker, d->indicator, &gamepad, error)) {
        return false;
    }
    if (gamepad) {
        d->setGamepadPlugged(*gamepad);
    }
    d->changed();
    return true;
}

} // namespace sim
