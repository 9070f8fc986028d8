#include "platform/desktop/RuntimePlace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::runtime {

namespace {

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString ShortHash(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

QStringList DefaultFolders() {
    QStringList places;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        places << runtime;
    // Not Qt's <temporary folder>/runtime-<user> next: any user may create that name first, and
    // then the check would be off for the rest of the session.
    const QString host =
        QStringLiteral("/quivra-cc/runtime-") + ShortHash(QSysInfo::machineHostName());
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        places << cache + host;
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QDir::rootPath()) {
        const QString homeCache = home + QStringLiteral("/.cache") + host;
        if (!places.contains(homeCache))
            places << homeCache;
    }
    places << QDir::tempPath() + QStringLiteral("/quivra-cc-%1").arg(::geteuid());
    return places;
}

bool IsPrivateFolder(const QString& folder, uint uid, QString* why) {
    const auto refuse = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Judged through a handle of the place itself (a link is opened as the link), so that what is
    // checked is what was found.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == ENOENT ? QStringLiteral("does not exist")
                                      : QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    const int statted = ::fstat(fd, &st);
    const int statError = errno;
    ::close(fd);
    if (statted != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(statError)));
    if (S_ISLNK(st.st_mode))
        return refuse(QStringLiteral("is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("not a folder"));
    if (st.st_uid != uid)
        return refuse(QStringLiteral("owned by user id %1, not %2").arg(st.st_uid).arg(uid));
    if ((st.st_mode & 077) != 0)
        return refuse(QStringLiteral("mode %1: other users may enter or change it (want 700)")
                          .arg(st.st_mode & 07777, 0, 8));
    if (why)
        why->clear();
    return true;
}

bool IsSafeParent(const QString& folder, uint uid, QString* why) {
    QString path = QDir::cleanPath(folder);
    while (true) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            if (why)
                *why = QStringLiteral("%1: %2").arg(path, ErrnoText(errno));
            return false;
        }
        if (st.st_uid != uid && st.st_uid != 0) {
            if (why)
                *why = QStringLiteral("%1 is owned by user id %2, neither %3 nor root")
                           .arg(path)
                           .arg(st.st_uid)
                           .arg(uid);
            return false;
        }
        if ((st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0) {
            if (why)
                *why = QStringLiteral("every user may change %1 (mode %2, no sticky bit)")
                           .arg(path)
                           .arg(st.st_mode & 07777, 0, 8);
            return false;
        }
        if (path == QDir::rootPath() || path.isEmpty())
            break;
        const QString up = QFileInfo(path).path();
        if (up == path)
            break;
        path = up;
    }
    if (why)
        why->clear();
    return true;
}

QString TryPlace(const QString& place, bool create, const FolderCheck& check, QString* why) {
    if (QFileInfo(place).isRelative()) {
        *why = QStringLiteral("not an absolute path");
        return {};
    }
    if (!QFileInfo::exists(place)) {
        if (!create) {
            *why = QStringLiteral("does not exist");
            return {};
        }
        // Level by level, so that each new folder is private from the start and a refusal
        // names the folder and the system's own reason (a read-only disk, no permission).
        const QStringList parts =
            QDir::cleanPath(place).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString path;
        for (const QString& part : parts) {
            path += QLatin1Char('/') + part;
            if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
                *why = QStringLiteral("cannot create %1: %2").arg(path, ErrnoText(errno));
                return {};
            }
        }
    }
    // The place itself is never followed: in a shared folder (the temporary one) another user
    // can plant a link to a folder of ours elsewhere, and the lock and socket would land there.
    // The folders above it are resolved, and checked as they are.
    QString folder = QDir::cleanPath(place);
    const QString above = QFileInfo(QFileInfo(folder).path()).canonicalFilePath();
    if (!above.isEmpty() && above != QDir::rootPath())
        folder = above + QLatin1Char('/') + QFileInfo(folder).fileName();
    QString reason;
    if (!IsPrivateFolder(folder, ::geteuid(), &reason)) {
        *why = QStringLiteral("%1 is not private (%2)").arg(folder, reason);
        return {};
    }
    if (!IsSafeParent(QFileInfo(folder).path(), ::geteuid(), &reason)) {
        *why = QStringLiteral("a folder above it is not safe: %1").arg(reason);
        return {};
    }
    if (const QString misfit = check ? check(folder) : QString(); !misfit.isEmpty()) {
        *why = misfit;
        return {};
    }
    return folder;
}

QString ChooseFolder(const QStringList& places, bool create, const FolderCheck& check,
                     QString* error) {
    QStringList reasons;
    for (const QString& place : places) {
        if (place.isEmpty())
            continue;
        QString why;
        const QString folder = TryPlace(place, create, check, &why);
        if (!folder.isEmpty())
            return folder;
        reasons << QStringLiteral("%1: %2").arg(place, why);
    }
    *error =
        reasons.isEmpty()
            ? QStringLiteral("no private runtime folder: neither XDG_RUNTIME_DIR nor a "
                             "home folder is set")
            : QStringLiteral("no private runtime folder: ") + reasons.join(QStringLiteral("; "));
    return {};
}

} // namespace platform::runtime
