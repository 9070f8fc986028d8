#pragma once
// The user's runtime folder, where the single instance keeps its lock and its channel: the first
// usable of DefaultFolders(): $XDG_RUNTIME_DIR, a folder under the user's own cache folder, and
// last a folder of this user's in the temporary folder. A place is used only when the folder is
// ours and closed to everybody else (IsPrivateFolder) and every folder above it is safe
// (IsSafeParent): in a folder another user can write or replace, that user could hold the lock
// and make every start believe it is the second. A refused place is passed over for the next
// one; only when every place is refused is there no folder, with each place's reason.

#include <QString>
#include <QStringList>

#include <functional>

namespace platform::runtime {

// The places tried in turn: $XDG_RUNTIME_DIR when set; <cache>/quivra-cc/runtime-<host>,
// where <cache> is the user's cache folder ($XDG_CACHE_HOME, and ~/.cache when that
// differs): no other user can make a folder there first, and <host> (a short hash of the
// host name, so that a long name cannot push the socket's path past its limit) keeps
// computers that share the home apart; last <tmp>/quivra-cc-<user id>, which another user
// may have made first (then it is refused as theirs).
QStringList DefaultFolders();

// True when `folder` is a folder (not a symbolic link) owned by user id `uid` that nobody
// else may enter or change (mode 0700 or narrower). Otherwise false, with the reason in
// `why` ("does not exist", "is a symbolic link", "not a folder", "owned by user id N, not
// M", "mode 755: ...").
bool IsPrivateFolder(const QString& folder, uint uid, QString* why = nullptr);
// True when no user but `uid` and root can replace `folder` or any folder above it: each is
// owned by `uid` or root, and one that everybody may write has the sticky bit (as /tmp).
// `folder` must be absolute and free of symbolic links. Otherwise false, with the folder
// and the reason in `why`.
bool IsSafeParent(const QString& folder, uint uid, QString* why = nullptr);

// Eight hex digits of a text's SHA-1: short, and the same in every process.
QString ShortHash(const QString& text);

// A last check of a folder that is private and safe (whether the files to be kept there fit):
// empty when it passes, otherwise the reason.
using FolderCheck = std::function<QString(const QString& folder)>;

// One place: its usable path, or empty with the reason in `why`. With `create`, missing folders
// are made with mode 0700; without, a place that does not exist is refused.
QString TryPlace(const QString& place, bool create, const FolderCheck& check, QString* why);
// The first usable of `places` (the folders above it resolved), checked to be private and
// safe; empty with every place's reason in `error` otherwise. With `create`, missing folders
// are made with mode 0700; without, a place that does not exist is passed over.
QString ChooseFolder(const QStringList& places, bool create, const FolderCheck& check,
                     QString* error);

} // namespace platform::runtime
