#pragma once
// Reading a whole file that a user named (configuration, profile, simulator state) without
// being caught by what is not a file: a named pipe would block the reader for ever, a device
// such as /dev/zero never ends, a folder has no content. Only regular files are read, and only
// up to a size the caller names.

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The whole content of `path` when it is a regular file (or a symbolic link to one) of at
// most `maxBytes` bytes. Otherwise nothing, with the reason in `reason` (without the path):
// the system's text when it cannot be opened or read, "not a regular file (a named pipe)" and
// the like for anything else, "too large (N bytes, at most M)" beyond `maxBytes`.
// Never blocks on a named pipe or a device: it is opened without waiting and refused.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes, QString* reason);

} // namespace platform
