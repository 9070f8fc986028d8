#pragma once
// What may name a profile, in one place for every way a name comes in (the name dialog of
// create and rename, the file name of an import). A profile's file is the name with ".ini"
// directly in the profiles folder, and the name is what the user sees in the list, so a name
// must be a file name of that folder and must not deceive: no invisible characters, no
// characters that turn the direction of the text, not blanks only, and not a second spelling
// of a name the folder already holds.

#include <QString>

namespace profiles {

// The longest name: the profiles list holds names of up to this many characters.
constexpr int kMaxNameLength = 100;
// The longest file name the usual Linux file systems take, in bytes (NAME_MAX).
constexpr int kMaxFileNameBytes = 255;
// What a profile's file name adds to the name.
inline constexpr QLatin1String kProfileSuffix(".ini");

// Why `name` cannot name a profile, in the interface's language; empty when it can. Blanks at
// either end are kept as typed. The empty name is refused too (callers that take it for a
// cancel check that first).
QString NameRefusal(const QString& name);

// The form in which two names are the same to the user: Unicode's canonical composition
// (NFC), so that "Café" typed with a combining accent is "Café".
QString ComparableName(const QString& name);

// The profile of `folder` (a path ending in its delimiter, as PathToProfiles) that the user
// could not tell from `name` although its file name differs: the same after NFC, or, where
// the folder does not tell upper and lower case apart, the same after case folding too. The
// profile named `ignoring` (the one being renamed) does not count. Empty when there is none;
// a profile of exactly that name is left to the file system, which refuses to replace it.
QString LookalikeProfile(const QString& folder, const QString& name,
                         const QString& ignoring = QString());

// The refusal for a name that `existing` already looks like, in the interface's language.
QString LookalikeRefusal(const QString& existing);

} // namespace profiles
