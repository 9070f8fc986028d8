#pragma once
// A client of the running program's interface on the session bus, for the command tools
// (quivra-cc --command, quivractl). Calls block until the answer or the timeout.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace platform::bus {

// The session bus, when the session has one: $DBUS_SESSION_BUS_ADDRESS, or the socket "bus" in
// $XDG_RUNTIME_DIR. Otherwise a connection that is not connected: the bus library would start a
// bus of its own for the X display, which outlives the program and serves nobody.
QDBusConnection SessionBus();

class ProgramBus {
public:
    // The session bus of this process (SessionBus()).
    ProgramBus();
    explicit ProgramBus(QDBusConnection connection);

    // True when the bus is connected and the program holds its name on it.
    bool ProgramRunning() const;

    // Calls `method` of the program's interface with `arguments`; the reply or the error message
    // (type ErrorMessage: a named error, or the bus's own when the program did not answer).
    QDBusMessage Call(const QString& method, const QVariantList& arguments = {},
                      int timeoutMs = -1) const;

    // A property of the program's interface; an invalid QVariant, with the reason in `error`,
    // when it cannot be read.
    QVariant Property(const QString& name, QString* error = nullptr) const;

private:
    QDBusConnection connection_;
};

} // namespace platform::bus
