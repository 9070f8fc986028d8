#pragma once
// The portal's shortcut list on the wire: a(sa{sv}), an id with its properties
// ("description", "preferred_trigger"; in replies "trigger_description").

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace platform::portal {

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

// The shortcut id the desktop knows a registration by ("hotkey3").
QString ShortcutId(int id);
// The registration id of a shortcut id exactly as ShortcutId() writes it; 0 when it is none of
// ours ("hotkey03" and "hotkey 3" are not).
int IdOf(const QString& shortcutId);

// Registers the types with Qt's D-Bus marshalling; safe to call more than once.
void RegisterPortalShortcutTypes();

// The list inside a reply's "shortcuts" entry (a QDBusArgument as received).
PortalShortcutList ShortcutsFromVariant(const QVariant& value);

// The portal's text for a 16-bit shortcut value: modifiers "CTRL", "SHIFT", "ALT" and the key's
// name joined by "+" ("CTRL+a", "SHIFT+F12"); empty when the key has no name.
QString PreferredTrigger(uint16_t shortcut);

} // namespace platform::portal

QDBusArgument& operator<<(QDBusArgument& argument, const platform::portal::PortalShortcut& item);
const QDBusArgument& operator>>(const QDBusArgument& argument,
                                platform::portal::PortalShortcut& item);

Q_DECLARE_METATYPE(platform::portal::PortalShortcut)
Q_DECLARE_METATYPE(platform::portal::PortalShortcutList)
