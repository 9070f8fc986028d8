/*
 * Opens the file without blocking and checks with fstat that it is a regular file within the
 * limit. It then reads to end of file into a buffer that never exceeds maxBytes + 1 bytes. Any
 * failure returns no value, with its text in the optional reason.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Words the file type for the "not a regular file" message; open follows symbolic links, so a link
// itself never reaches here.
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("of an unknown kind");
}

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes, QString* reason) {
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // O_NONBLOCK: opening a named pipe with no writer returns at once instead of waiting.
    Fd file{
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0)
        return fail(SystemText(errno));
    // The descriptor is examined rather than the path, so the type and size checked are those of
    // the file actually read.
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return fail(SystemText(errno));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("not a regular file (%1)").arg(KindOf(st.st_mode)));
    const auto tooLarge = [&](qint64 size) {
        return fail(QStringLiteral("too large (%1 bytes, at most %2)").arg(size).arg(maxBytes));
    };
    if (st.st_size > maxBytes)
        return tooLarge(st.st_size);

    // Read up to one byte more than allowed: a file that grew meanwhile is still refused.
    QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(st.st_size, maxBytes) + 1),
                     Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // With st_size 0 and maxBytes 100, the buffer starts at 1 byte and grows 2, 4, …, 64, then
        // 101; filling all 101 stops the loop, and the file is refused.
        if (total == bytes.size()) {
            if (total > maxBytes)
                break;
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(total * 2, maxBytes + 1)));
        }
        const ssize_t n =
            ::read(file.fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        // An interrupted read is retried; any other error ends with the system's text.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(SystemText(errno));
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxBytes)
        return tooLarge(total);
    // Trims the buffer to the bytes read, so a file that shrank after fstat returns only its real
    // content.
    bytes.resize(static_cast<qsizetype>(total));
    return bytes;
}

} // namespace platform
