#include "platform/dbus/PortalShortcuts.h"

#include <QDBusMetaType>

namespace platform::portal {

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
