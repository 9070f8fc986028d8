#pragma once
// Game controllers under the test's control: a source whose controllers the test plugs, moves,
// presses and breaks, with counts of what the program did to them.

#include "platform/joystick/JoystickSource.h"

#include <memory>
#include <vector>

namespace coretest {

struct FakePad {
    QString name;
    platform::JoystickState state;
    bool plugged = true;
    int readFailures = 0; // reads that fail before the next one succeeds; -1 always
    int acquires = 0, reads = 0, openDevices = 0;
    bool pendingSignalled = false;
};

class FakeJoystick final : public platform::Joystick {
public:
    // `registry` lists the open devices of the source; the device leaves it when it goes.
    FakeJoystick(std::shared_ptr<FakePad> c, std::vector<FakeJoystick*>& registry)
        : c_(std::move(c)), registry_(registry) {
        ++c_->openDevices;
        registry_.push_back(this);
    }
    ~FakeJoystick() override {
        --c_->openDevices;
        std::erase(registry_, this);
    }
    bool Acquire() override {
        ++c_->acquires;
        acquired_ = c_->plugged;
        return acquired_;
    }
    void Unacquire() override { acquired_ = false; }
    bool Acquired() const override { return acquired_; }
    bool ReadState(platform::JoystickState& state) override {
        ++c_->reads;
        if (!acquired_ || !c_->plugged)
            return false;
        if (c_->readFailures != 0) {
            if (c_->readFailures > 0)
                --c_->readFailures;
            acquired_ = false; // lost until acquired again
            return false;
        }
        c_->pendingSignalled = false;
        state = c_->state;
        return true;
    }
    // The controller's input changed: signalled once until the next read.
    void Signal() {
        if (acquired_ && !c_->pendingSignalled) {
            c_->pendingSignalled = true;
            emit inputPending();
        }
    }
    const FakePad& controller() const { return *c_; }

private:
    std::shared_ptr<FakePad> c_;
    std::vector<FakeJoystick*>& registry_;
    bool acquired_ = false;
};

class FakeJoystickSource final : public platform::JoystickSource {
public:
    std::shared_ptr<FakePad> Add(const QString& name) {
        auto c = std::make_shared<FakePad>();
        c->name = name;
        c->state.x = c->state.y = 32767;
        controllers.push_back(c);
        return c;
    }
    std::vector<platform::JoystickInfo> Enumerate() override {
        std::vector<platform::JoystickInfo> out;
        for (size_t i = 0; i < controllers.size(); ++i)
            if (controllers[i]->plugged)
                out.push_back({controllers[i]->name, QString::number(i), 0, 0});
        return out;
    }
    std::unique_ptr<platform::Joystick> Open(const platform::JoystickInfo& info) override {
        auto c = controllers.at(info.instanceId.toULongLong());
        if (!c->plugged)
            return nullptr;
        return std::make_unique<FakeJoystick>(c, opened);
    }
    QString backendName() const override { return QStringLiteral("fake"); }

    // Changes a controller's state and tells the program, as a moving controller does.
    void Update(const std::shared_ptr<FakePad>& c, const platform::JoystickState& s) {
        c->state = s;
        for (FakeJoystick* device : std::vector<FakeJoystick*>(opened))
            if (&device->controller() == c.get())
                device->Signal();
    }
    void Press(const std::shared_ptr<FakePad>& c, int button, bool down) {
        platform::JoystickState s = c->state;
        s.buttons[button] = down ? platform::kJoystickPressed : 0;
        Update(c, s);
    }
    void Plug(const std::shared_ptr<FakePad>& c, bool plugged) {
        c->plugged = plugged;
        emit controllersChanged();
    }

    std::vector<std::shared_ptr<FakePad>> controllers;
    std::vector<FakeJoystick*> opened;
};

} // namespace coretest
