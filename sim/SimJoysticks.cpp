// The simulated tracker's joystick and the simulated gamepad as game controllers.
#include "sim/SimJoysticks.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <array>
#include <vector>

namespace sim {
namespace {

constexpr int32_t kAxisCentre = 32767;

enum class Pad { Tracker, Gamepad };

// A plugged controller: which one, its plugging-in, what it tells about itself.
struct Attached {
    Pad pad;
    int connection;
    platform::JoystickInfo info;
};

int connectionOf(const SimHidController& sim, Pad pad) {
    return pad == Pad::Tracker ? sim.trackerConnection() : sim.gamepadConnection();
}

// The controllers plugged now, tracker first; none once the controller is gone.
std::vector<Attached> attached(const SimHidController* sim) {
    std::vector<Attached> list;
    if (sim == nullptr) {
        return list;
    }
    const auto add = [&](Pad pad, const char* kind, const DeviceIdentity& identity) {
        const int connection = connectionOf(*sim, pad);
        if (connection != 0) {
            const QString id =
                QStringLiteral("sim:%1-joystick/%2").arg(QLatin1String(kind)).arg(connection);
            list.push_back(
                {pad,
                 connection,
                 {identity.product.trimmed(), id, identity.vendorId, identity.productId}});
        }
    };
    add(Pad::Tracker, "tracker", sim->config().tracker);
    add(Pad::Gamepad, "gamepad", sim->config().gamepad);
    return list;
}

platform::JoystickState stateOf(SimHidController& sim, Pad pad) {
    platform::JoystickState state;
    if (pad == Pad::Tracker) {
        state.x = sim.tracker().axisX;
        state.y = sim.tracker().axisY;
    } else {
        state.x = kAxisCentre;
        state.y = kAxisCentre;
        state.buttons = sim.gamepad().buttons;
    }
    return state;
}

bool sameState(const platform::JoystickState& a, const platform::JoystickState& b) {
    return a.x == b.x && a.y == b.y && a.buttons == b.buttons;
}

// Runs `check` once on the event loop for any number of requests in one turn, the way a
// readable file descriptor wakes a program once for a burst of input.
class OncePerTurn {
public:
    template <typename Fn> void request(QObject* context, Fn check) {
        if (queued_) {
            return;
        }
        queued_ = true;
        QMetaObject::invokeMethod(
            context,
            [this, check] {
                queued_ = false;
                check();
            },
            Qt::QueuedConnection);
    }

private:
    bool queued_ = false;
};

class SimJoystick final : public platform::Joystick {
public:
    SimJoystick(SimHidController& sim, Pad pad, int connection)
        : sim_(&sim), pad_(pad), connection_(connection) {
        connect(&sim, &SimHidController::modelChanged, this, [this] {
            NotePresses();
            turn_.request(this, [this] { check(); });
        });
    }

    bool Acquire() override {
        if (acquired_) {
            return true;
        }
        if (!present()) {
            return false;
        }
        acquired_ = true;
        pending_ = false;
        seen_ = stateOf(*sim_, pad_);
        model_ = seen_.buttons;
        unreadPresses_ = {};
        return true;
    }

    void Unacquire() override {
        acquired_ = false;
        pending_ = false;
        unreadPresses_ = {};
    }

    bool Acquired() const override { return acquired_; }

    bool ReadState(platform::JoystickState& state) override {
        pending_ = false;
        if (!acquired_) {
            return false;
        }
        if (!present()) {
            lostTold_ = true; // the reader knows now
            return false;
        }
        const platform::JoystickState now = stateOf(*sim_, pad_);
        platform::JoystickState shown = now;
        // A press the reader has not seen is shown once, pressed; one that came after a press
        // the reader still holds waits behind that press's release, shown now.
        for (std::size_t b = 0; b < shown.buttons.size(); ++b) {
            if (!unreadPresses_[b]) {
                continue;
            }
            if (seen_.buttons[b] != 0) {
                shown.buttons[b] = 0;
            } else {
                shown.buttons[b] = platform::kJoystickPressed;
                unreadPresses_[b] = false;
            }
        }
        model_ = now.buttons;
        seen_ = shown;
        state = seen_;
        if (UnreadPress()) {
            turn_.request(this, [this] { check(); });
        }
        return true;
    }

private:
    bool present() const { return sim_ && connectionOf(*sim_, pad_) == connection_; }

    // Remembers every button that went down since the last read, as a real controller's event
    // queue keeps a quick click's press and release: the reader may come only after both.
    void NotePresses() {
        if (!acquired_ || !present()) {
            return;
        }
        const platform::JoystickState now = stateOf(*sim_, pad_);
        for (std::size_t b = 0; b < now.buttons.size(); ++b) {
            if (now.buttons[b] != 0 && model_[b] == 0) {
                unreadPresses_[b] = true;
            }
        }
        model_ = now.buttons;
    }

    bool UnreadPress() const {
        return std::find(unreadPresses_.begin(), unreadPresses_.end(), true) !=
               unreadPresses_.end();
    }

    void check() {
        if (!acquired_ || pending_) {
            return;
        }
        if (!present()) {
            if (lostTold_) {
                return;
            }
            lostTold_ = true;
        } else if (sameState(stateOf(*sim_, pad_), seen_) && !UnreadPress()) {
            return;
        }
        pending_ = true;
        emit inputPending();
    }

    QPointer<SimHidController> sim_;
    Pad pad_;
    int connection_;
    bool acquired_ = false;
    bool pending_ = false;         // inputPending told, no ReadState since
    bool lostTold_ = false;        // the reader was told (or found out) that the device left
    platform::JoystickState seen_; // the state as last read (or at Acquire)
    decltype(platform::JoystickState::buttons) model_{}; // the buttons at the last change seen
    std::array<bool, platform::kJoystickButtons> unreadPresses_{}; // went down since the read
    OncePerTurn turn_;
};

class SimJoystickSource final : public platform::JoystickSource {
public:
    SimJoystickSource(SimHidController& sim, QObject* parent)
        : platform::JoystickSource(parent), sim_(&sim), listed_(ids()) {
        connect(&sim, &SimHidController::modelChanged, this,
                [this] { turn_.request(this, [this] { check(); }); });
    }

    std::vector<platform::JoystickInfo> Enumerate() override {
        std::vector<platform::JoystickInfo> infos;
        for (const Attached& a : attached(sim_.data())) {
            infos.push_back(a.info);
        }
        return infos;
    }

    std::unique_ptr<platform::Joystick> Open(const platform::JoystickInfo& info) override {
        for (const Attached& a : attached(sim_.data())) {
            if (a.info.instanceId == info.instanceId) {
                return std::make_unique<SimJoystick>(*sim_, a.pad, a.connection);
            }
        }
        return nullptr;
    }

    QString backendName() const override { return QStringLiteral("simulator"); }

private:
    QStringList ids() const {
        QStringList list;
        for (const Attached& a : attached(sim_.data())) {
            list << a.info.instanceId;
        }
        return list;
    }

    void check() {
        QStringList now = ids();
        if (now != listed_) {
            listed_ = std::move(now);
            emit controllersChanged();
        }
    }

    QPointer<SimHidController> sim_;
    QStringList listed_; // instance ids at the last check
    OncePerTurn turn_;
};

} // namespace

std::unique_ptr<platform::JoystickSource> CreateSimJoystickSource(SimHidController& controller,
                                                                  QObject* parent) {
    return std::make_unique<SimJoystickSource>(controller, parent);
}

} // namespace sim
