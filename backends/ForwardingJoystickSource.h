#pragma once
// A joystick source that stands in for one made later: the simulated controllers can only be
// listed once the simulator exists, which the core creates at its first device scan, while the
// core takes its joystick source when it is constructed. Until a target is set it lists nothing.

#include "platform/joystick/JoystickSource.h"

#include <memory>

namespace backends {

class ForwardingJoystickSource final : public platform::JoystickSource {
public:
    using JoystickSource::JoystickSource;

    // From now on everything goes to `target`; controllersChanged follows (the list changed).
    void SetTarget(std::unique_ptr<platform::JoystickSource> target);

    std::vector<platform::JoystickInfo> Enumerate() override;
    std::unique_ptr<platform::Joystick> Open(const platform::JoystickInfo& info) override;
    QString backendName() const override;

private:
    std::unique_ptr<platform::JoystickSource> target_;
};

} // namespace backends
