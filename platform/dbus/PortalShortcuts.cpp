#include "platform/dbus/PortalShortcuts.h"

#include <QDBusMetaType>

namespace platform::portal {

QString ShortcutId(int id) {
    return QStringLiteral("hotkey%1").arg(id);
}

int IdOf(const QString& shortcutId) {
    if (!shortcutId.startsWith(QLatin1String("hotkey")))
        return 0;
    bool ok = false;
    const int id = shortcutId.mid(6).toInt(&ok);
    return ok && id > 0 && ShortcutId(id) == shortcutId ? id : 0;
}

void RegisterPortalShortcutTypes() {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

PortalShortcutList ShortcutsFromVariant(const QVariant& value) {
    PortalShortcutList list;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("a(sa{sv})"))
            argument >> list;
    } else if (value.canConvert<PortalShortcutList>()) {
        list = value.value<PortalShortcutList>();
    }
    return list;
}

} // namespace platform::portal

QDBusArgument& operator<<(QDBusArgument& argument, const platform::portal::PortalShortcut& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument,
                                platform::portal::PortalShortcut& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}
