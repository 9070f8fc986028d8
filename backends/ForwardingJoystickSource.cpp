/*
 * Hands every listing, open and backend-name request to a target source set later, and until then
 * lists nothing, opens nothing and names itself "none". The target's controllersChanged is relayed
 * as this source's own.
 */
#include "ForwardingJoystickSource.h"

namespace backends {

void ForwardingJoystickSource::SetTarget(std::unique_ptr<platform::JoystickSource> target) {
    target_ = std::move(target);
    if (target_) {
        connect(target_.get(), &platform::JoystickSource::controllersChanged, this,
                &platform::JoystickSource::controllersChanged);
    }
    // Emitted even when the new target is null, so listeners list again whatever is now behind
    // this source.
    emit controllersChanged();
}

std::vector<platform::JoystickInfo> ForwardingJoystickSource::Enumerate() {
    return target_ ? target_->Enumerate() : std::vector<platform::JoystickInfo>{};
}

std::unique_ptr<platform::Joystick>
ForwardingJoystickSource::Open(const platform::JoystickInfo& info) {
    return target_ ? target_->Open(info) : nullptr;
}

QString ForwardingJoystickSource::backendName() const {
    return target_ ? target_->backendName() : QStringLiteral("none");
}

} // namespace backends
