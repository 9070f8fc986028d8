/*
 * Converts between the program's registrations and the desktop portal's global-shortcut list. It
 * maps numeric ids to "hotkey<n>" strings and back, unpacks the list carried in a reply variant,
 * and renders a 16-bit shortcut value as trigger text. The streaming operators marshal each entry
 * as a structure of an id string and a property map. RegisterPortalShortcutTypes must run before
 * lists are sent or received, so that Qt's D-Bus layer uses those operators.
 */
#include "platform/dbus/PortalShortcuts.h"

#include "platform/keys/KeyCodes.h"

#include <QDBusMetaType>

namespace platform::portal {

QString ShortcutId(int id) {
    return QStringLiteral("hotkey%1").arg(id);
}

int IdOf(const QString& shortcutId) {
    if (!shortcutId.startsWith(QLatin1String("hotkey")))
        return 0;
    bool ok = false;
    // mid(6) skips the six characters of "hotkey".
    const int id = shortcutId.mid(6).toInt(&ok);
    // The round trip rejects any spelling that parses but differs from ShortcutId's output:
    // "hotkey03" parses to 3, yet ShortcutId(3) is "hotkey3", so the result is 0. Zero and
    // negative ids also give 0.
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
        // The list is read only when the argument carries exactly this signature; any other shape
        // leaves it empty rather than misread.
        if (argument.currentSignature() == QLatin1String("a(sa{sv})"))
            argument >> list;
    } else if (value.canConvert<PortalShortcutList>()) {
        list = value.value<PortalShortcutList>();
    }
    return list;
}

namespace {

// Modifier flags sit in the high bits; the low byte holds the virtual key.
constexpr uint16_t kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;

} // namespace

QString PreferredTrigger(uint16_t shortcut) {
    const auto vk = static_cast<uint8_t>(shortcut & 0xFF);
    const unsigned long keysym = keys::KeysymFromVirtualKey(vk);
    QString key;
    // A printable ASCII keysym is its own character, lowercased: keysym 0x41 gives "a".
    if (keysym >= 0x21 && keysym <= 0x7e) {
        key = QChar(static_cast<char16_t>(keysym)).toLower();
    } else if (keysym >= 0xffbe && keysym <= 0xffe0) { // F1 ... F35
        // Keysym 0xffc9 gives 0xffc9 - 0xffbe + 1 = 12, so "F12".
        key = QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    } else {
        const QString text = keys::ShortCutToText(vk);
        key = text;
        // Spaces in the key's name become underscores, because the trigger text has no spaces.
        key.replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    if (key.isEmpty())
        return {};
    QString trigger;
    // The order CTRL, SHIFT, ALT is fixed whatever bits are set, so 0x6000 plus a key gives
    // "CTRL+SHIFT+key".
    if (shortcut & kCtrl)
        trigger += QLatin1String("CTRL+");
    if (shortcut & kShift)
        trigger += QLatin1String("SHIFT+");
    if (shortcut & kAlt)
        trigger += QLatin1String("ALT+");
    return trigger + key;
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
