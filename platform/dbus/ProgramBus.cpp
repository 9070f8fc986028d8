#include "platform/dbus/ProgramBus.h"

#include "platform/dbus/BusNames.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QFileInfo>

namespace platform::bus {

QDBusConnection SessionBus() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        (!runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists()))
        return QDBusConnection::sessionBus();
    return QDBusConnection(QStringLiteral("quivra-no-session-bus"));
}

ProgramBus::ProgramBus() : connection_(SessionBus()) {}

ProgramBus::ProgramBus(QDBusConnection connection) : connection_(std::move(connection)) {}

bool ProgramBus::ProgramRunning() const {
    if (!connection_.isConnected() || !connection_.interface())
        return false;
    return connection_.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}

QDBusMessage ProgramBus::Call(const QString& method, const QVariantList& arguments,
                              int timeoutMs) const {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
                                                          QString::fromLatin1(kObjectPath),
                                                          QString::fromLatin1(kInterface), method);
    message.setArguments(arguments);
    return connection_.call(message, QDBus::Block, timeoutMs < 0 ? kCallTimeoutMs : timeoutMs);
}

QVariant ProgramBus::Property(const QString& name, QString* error) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({QString::fromLatin1(kInterface), name});
    const QDBusMessage reply = connection_.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = reply.errorMessage();
        return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace platform::bus
