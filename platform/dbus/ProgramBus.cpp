/*
 * Lets the command tools talk to the program's interface on the session bus, with every call
 * blocking. SessionBus and PreventBusAutolaunch first check whether the session has a bus at all.
 * Check asks the bus daemon, through Owner, who holds the service name and under which process id,
 * and compares that id with the instance's. It then probes the Simulated property. On success
 * destination_ becomes the owner's unique name, and every later Call and Property goes there.
 */
#include "platform/dbus/ProgramBus.h"

#include "platform/dbus/BusNames.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QFileInfo>

#include <cstdlib>

namespace platform::bus {

namespace {

// A bus counts as present when the address variable is non-empty, or when the runtime directory
// holds an entry named "bus".
bool SessionHasBus() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
           (!runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists());
}

const QString kDaemon = QStringLiteral("org.freedesktop.DBus");

} // namespace

QDBusConnection SessionBus() {
    if (SessionHasBus())
        return QDBusConnection::sessionBus();
    // This named connection is never connected, so calls on it fail at once instead of starting a
    // bus.
    return QDBusConnection(QStringLiteral("quivra-no-session-bus"));
}

bool PreventBusAutolaunch() {
    if (SessionHasBus())
        return false;
    // A transport the bus library does not know: every connection attempt fails at once, and
    // nothing is spawned (autolaunch is tried only while the variable is unset).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // True only when it set the variable; it is reached only while the variable is empty, so
    // overwriting loses nothing.
    return true;
}

QString NameOwner::Describe(const QString& name) const {
    // A pid of 0 or less drops the process part of the text.
    return pid > 0 ? QStringLiteral("the name %1 is held by %2 (process %3)")
                         .arg(name, uniqueName)
                         .arg(pid)
                   : QStringLiteral("the name %1 is held by %2").arg(name, uniqueName);
}

ProgramBus::ProgramBus() : ProgramBus(SessionBus()) {}

ProgramBus::ProgramBus(QDBusConnection connection)
    : connection_(std::move(connection)), destination_(QString::fromLatin1(kService)) {}

// Daemon queries take one string argument and wait at most kProbeTimeoutMs.
QDBusMessage ProgramBus::CallDaemon(const QString& method, const QString& argument) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kDaemon, QStringLiteral("/org/freedesktop/DBus"), kDaemon, method);
    message << argument;
    return connection_.call(message, QDBus::Block, kProbeTimeoutMs);
}

bool ProgramBus::Owner(NameOwner* owner, QString* error) const {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A connection from SessionBus without a bus fails here, before any call is made.
    if (!connection_.isConnected())
        return fail(QStringLiteral("no session bus"));
    const QDBusMessage name =
        CallDaemon(QStringLiteral("GetNameOwner"), QString::fromLatin1(kService));
    // An error reply, including a timeout, carries its reason in errorMessage.
    if (name.type() != QDBusMessage::ReplyMessage || name.arguments().isEmpty())
        return fail(name.errorMessage());
    owner->uniqueName = name.arguments().constFirst().toString();
    const QDBusMessage pid =
        CallDaemon(QStringLiteral("GetConnectionUnixProcessID"), owner->uniqueName);
    // A failed pid query is not an error: the pid stays 0, and Check then treats the owner as a
    // stranger.
    owner->pid = pid.type() == QDBusMessage::ReplyMessage && !pid.arguments().isEmpty()
                     ? pid.arguments().constFirst().toLongLong()
                     : 0;
    return true;
}

ProgramBus::Trust ProgramBus::Check(qint64 instancePid, QString* line, bool* simulated) {
    const QString service = QString::fromLatin1(kService);
    QString unused;
    if (!line)
        line = &unused; // a caller that only wants the verdict
    NameOwner owner;
    // Owner's reason is dropped here; a missing name or bus is simply Absent.
    if (!Owner(&owner))
        return Trust::Absent;
    // A pid of 0 never matches, so when no instance runs (instancePid 0) any holder is a Stranger.
    if (owner.pid <= 0 || owner.pid != instancePid) {
        *line = instancePid > 0
                    ? QStringLiteral("%1, not by the running instance (process %2); the session "
                                     "bus is not used")
                          .arg(owner.Describe(service))
                          .arg(instancePid)
                    : QStringLiteral("%1, but no instance of the program runs; the session bus "
                                     "is not used")
                          .arg(owner.Describe(service));
        return Trust::Stranger;
    }
    // Set before the probe, so the probe reaches this very connection rather than whoever holds
    // the name by then.
    destination_ = owner.uniqueName;
    QString error;
    const QVariant value = Property(QStringLiteral("Simulated"), &error, kProbeTimeoutMs);
    if (!value.isValid()) {
        *line = QStringLiteral("the running instance (process %1) did not answer on the session "
                               "bus within %2 s (%3); the session bus is not used")
                    .arg(owner.pid)
                    .arg(kProbeTimeoutMs / 1000)
                    .arg(error);
        // Falls back to the well-known name, so later calls are not pinned to a connection that
        // did not answer.
        destination_ = service;
        return Trust::Silent;
    }
    if (simulated)
        *simulated = value.toBool();
    return Trust::Trusted;
}

QDBusMessage ProgramBus::Call(const QString& method, const QVariantList& arguments,
                              int timeoutMs) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        destination_, QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), method);
    message.setArguments(arguments);
    // A negative timeout means kCallTimeoutMs; zero or positive values are passed on as given.
    return connection_.call(message, QDBus::Block, timeoutMs < 0 ? kCallTimeoutMs : timeoutMs);
}

QVariant ProgramBus::Property(const QString& name, QString* error, int timeoutMs) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        destination_, QString::fromLatin1(kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface name, then the property name.
    message.setArguments({QString::fromLatin1(kInterface), name});
    const QDBusMessage reply =
        connection_.call(message, QDBus::Block, timeoutMs < 0 ? kCallTimeoutMs : timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = reply.errorMessage();
        return {};
    }
    // The reply's first argument is a variant wrapping the value, unwrapped here.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace platform::bus
