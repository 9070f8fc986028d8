#pragma once
// The portal's shortcut list on the wire: a(sa{sv}), an id with its properties
// ("description", "preferred_trigger"; in replies "trigger_description").

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace platform::portal {

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

// Registers the types with Qt's D-Bus marshalling; safe to call more than once.
void RegisterPortalShortcutTypes();

// The list inside a reply's "shortcuts" entry (a QDBusArgument as received).
PortalShortcutList ShortcutsFromVariant(const QVariant& value);

} // namespace platform::portal

QDBusArgument& operator<<(QDBusArgument& argument, const platform::portal::PortalShortcut& item);
const QDBusArgument& operator>>(const QDBusArgument& argument,
                                platform::portal::PortalShortcut& item);

Q_DECLARE_METATYPE(platform::portal::PortalShortcut)
Q_DECLARE_METATYPE(platform::portal::PortalShortcutList)
