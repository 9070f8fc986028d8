/*
 * A joystick source with no controllers: Enumerate() gives an empty list and controllersChanged()
 * is never emitted, so the list stays empty.
 */
#include "NullJoystickSource.h"

namespace platform {
namespace {

class NullJoystickSource final : public JoystickSource {
public:
    using JoystickSource::JoystickSource;
    std::vector<JoystickInfo> Enumerate() override { return {}; }
    // Null, the same answer as for a controller that is gone.
    std::unique_ptr<Joystick> Open(const JoystickInfo&) override { return nullptr; }
    QString backendName() const override { return QStringLiteral("none"); }
};

} // namespace

std::unique_ptr<JoystickSource> CreateNullJoystickSource(QObject* parent) {
    return std::make_unique<NullJoystickSource>(parent);
}

} // namespace platform
