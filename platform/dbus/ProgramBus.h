#pragma once
// A client of the running program's interface on the session bus, for the command tools
// (quivra-cc --command, quivractl). Calls block until the answer or the timeout.
//
// Anybody may take the program's bus name first. So a tool trusts the bus only when the name's
// owner is the running instance (its process id, asked from the bus daemon, is the one that
// holds the instance lock) and answers within kProbeTimeoutMs; otherwise it uses the instance
// channel.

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

// Keeps the bus library (and Qt, whose tray and theme ask for the session bus themselves) from
// starting a bus of its own when the session has none: with neither $DBUS_SESSION_BUS_ADDRESS
// nor $XDG_RUNTIME_DIR/bus, the address is set to one that connects nowhere. Call before the
// application object exists. True when it had to.
bool PreventBusAutolaunch();

// Who holds a name on the bus.
struct NameOwner {
    QString uniqueName; // ":1.42"
    qint64 pid = 0;     // 0 when the bus daemon did not tell
    // "the name … is held by :1.42 (process 1234)"
    QString Describe(const QString& name) const;
};

class ProgramBus {
public:
    // The session bus of this process (SessionBus()).
    ProgramBus();
    explicit ProgramBus(QDBusConnection connection);

    // The owner of the program's name; false, with the reason in `error`, when nobody holds it or
    // the bus daemon did not answer within kProbeTimeoutMs.
    bool Owner(NameOwner* owner, QString* error = nullptr) const;

    enum class Trust {
        Absent,   // no session bus, or nobody holds the name: nothing to say
        Trusted,  // the running instance holds the name and answered
        Stranger, // another process holds the name; `line` says who
        Silent,   // the instance holds the name but did not answer in time; `line` says so
    };
    // Whether the name's owner is the running instance whose process id is `instancePid` (0:
    // no instance runs). With Trusted, `simulated` gets the program's Simulated property; both
    // `line` and `simulated` may be null. The line may hold another program's error text: escape
    // it before it reaches a terminal.
    // Every wait is bounded by kProbeTimeoutMs. Once Trusted, the calls below go to that owner's
    // connection itself, so that a name changing hands meanwhile cannot divert them.
    Trust Check(qint64 instancePid, QString* line, bool* simulated = nullptr);

    // Calls `method` of the program's interface with `arguments`; the reply or the error message
    // (type ErrorMessage: a named error, or the bus's own when the program did not answer).
    QDBusMessage Call(const QString& method, const QVariantList& arguments = {},
                      int timeoutMs = -1) const;

    // A property of the program's interface; an invalid QVariant, with the reason in `error`,
    // when it cannot be read.
    QVariant Property(const QString& name, QString* error = nullptr, int timeoutMs = -1) const;

private:
    QDBusMessage CallDaemon(const QString& method, const QString& argument) const;

    QDBusConnection connection_;
    QString destination_; // the name, or its trusted owner's unique name
};

} // namespace platform::bus
