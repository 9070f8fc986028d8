/*
 * Reads and writes RememberedShortcuts as an INI file through QSettings, in three groups
 * ("wanted", "bound", "descriptions"), each keyed by the text form of a shortcut id (ShortcutId
 * written, IdOf read back). Reading filters every entry and never fails; writing replaces the
 * whole file and reports whether QSettings could save it.
 */
#include "platform/dbus/PortalRemembered.h"

#include "platform/dbus/PortalShortcuts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace platform::portal {

namespace {

// Keeps only names IdOf accepts (non-zero) whose value parses as 1..65535; "70000", "0" or "abc"
// are dropped.
std::map<int, uint16_t> ReadKeys(QSettings& settings, const QString& group) {
    std::map<int, uint16_t> keys;
    settings.beginGroup(group);
    for (const QString& name : settings.childKeys()) {
        bool ok = false;
        // Read as text and parsed, so whatever form the INI value has, anything that is not a
        // plain unsigned number is rejected.
        const uint value = settings.value(name).toString().toUInt(&ok);
        if (const int id = IdOf(name); id != 0 && ok && value != 0 && value <= 0xFFFF)
            keys[id] = static_cast<uint16_t>(value);
    }
    settings.endGroup();
    return keys;
}

} // namespace

RememberedShortcuts ReadRemembered(const QString& path) {
    QSettings settings(path, QSettings::IniFormat);
    RememberedShortcuts remembered{ReadKeys(settings, QStringLiteral("wanted")),
                                   ReadKeys(settings, QStringLiteral("bound")),
                                   {}};
    settings.beginGroup(QStringLiteral("descriptions"));
    for (const QString& name : settings.childKeys()) {
        // Descriptions need only a valid id, and are cut to 200 characters.
        if (const int id = IdOf(name))
            remembered.descriptions[id] = settings.value(name).toString().left(200);
    }
    settings.endGroup();
    return remembered;
}

bool WriteRemembered(const QString& path, const RememberedShortcuts& remembered) {
    // mkpath's result is not checked; a failure shows only in the status returned at the end.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    // clear() drops every existing key, so ids no longer wanted leave the file instead of
    // lingering.
    settings.clear();
    for (const auto& [group, keys] : {std::pair{QStringLiteral("wanted"), &remembered.wanted},
                                      std::pair{QStringLiteral("bound"), &remembered.bound}}) {
        settings.beginGroup(group);
        for (const auto& [id, key] : *keys)
            settings.setValue(ShortcutId(id), static_cast<uint>(key));
        settings.endGroup();
    }
    settings.beginGroup(QStringLiteral("descriptions"));
    for (const auto& [id, text] : remembered.descriptions)
        settings.setValue(ShortcutId(id), text);
    settings.endGroup();
    // sync() writes now, so status() reports this write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString DefaultPortalStatePath() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory spec requires; unset, it
    // gives ~/.local/state/quivra-cc/portal-shortcuts.ini.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/quivra-cc/portal-shortcuts.ini");
}

} // namespace platform::portal
