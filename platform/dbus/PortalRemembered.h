#pragma once
// What the desktop's portal was given, kept between runs in a small INI file, so that a start
// with nothing new asks the desktop to bind nothing (on some desktops each binding opens their
// settings) and a new session can be given the shortcuts before the pages have said anything.

#include <QString>

#include <cstdint>
#include <map>

namespace platform::portal {

// Per registration id: the keys wanted and their descriptions, and the keys the desktop
// confirmed.
struct RememberedShortcuts {
    std::map<int, uint16_t> wanted;
    std::map<int, uint16_t> bound;
    std::map<int, QString> descriptions;
};

// What `path` holds; entries that are not ours or out of range are left out, a missing or
// unreadable file gives nothing.
RememberedShortcuts ReadRemembered(const QString& path);
// Writes `remembered` to `path` (its folder made when missing); false when it could not.
bool WriteRemembered(const QString& path, const RememberedShortcuts& remembered);

// $XDG_STATE_HOME/quivra-cc/portal-shortcuts.ini (~/.local/state when XDG_STATE_HOME is unset).
QString DefaultPortalStatePath();

} // namespace platform::portal
