// The files of the profiles folder outside a load or save: the profiles list, and the copies
// (import, export) and renames of profile files, which never replace a file.
#include "FileSizeLimit.h"

#include "core/IniDocument.h"
#include "profiles/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace {

// Copies of profile files (import, export) read their source as every outside file is read:
// a regular file of at most the INI size limit, opened without waiting. A named pipe, a device,
// a link to one or a huge file is refused with its reason before anything is written; copies
// never replace a file, and a failed copy leaves nothing behind.
TEST(ProfileFileCopy, RefusesWhatIsNoProfileFileAndExistingTargetsAndLeavesNothingBehind) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    QByteArray big;
    for (int i = 0; i < 2000; ++i)
        big += "Note" + QByteArray::number(i) + "=some text\n";
    const QString fifo = tmp.filePath(QStringLiteral("pipe.txq"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = tmp.filePath(QStringLiteral("zero.txq"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString huge = tmp.filePath(QStringLiteral("huge.txq"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(core::kMaxIniFileBytes + 1));
    }
    const QString folder = tmp.filePath(QStringLiteral("folder.txq"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString plain = tmp.filePath(QStringLiteral("plain.txq"));
    write(plain, "[A]\nx=1\n");
    const QString plainLink = tmp.filePath(QStringLiteral("plain-link.txq"));
    ASSERT_TRUE(QFile::link(plain, plainLink));
    const QString bigSource = tmp.filePath(QStringLiteral("big.txq"));
    write(bigSource, big);

    const auto system = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    struct Case {
        const char* name;
        QString source;
        const char* target;      // null: no target file before
        bool writeLimit4096;     // writes fail beyond 4096 bytes (a full disk)
        QString reason;          // empty: copied
        const char* targetAfter; // the target's bytes afterwards; null: none
    };
    const Case cases[] = {
        {"copies", plain, nullptr, false, {}, "[A]\nx=1\n"},
        {"a link to a file", plainLink, nullptr, false, {}, "[A]\nx=1\n"},
        {"target exists", plain, "[B]\n", false, system(EEXIST), "[B]\n"},
        {"source missing, target exists", tmp.filePath("absent.txq"), "[B]\n", false,
         tmp.filePath("absent.txq") + ": " + system(ENOENT), "[B]\n"},
        {"source missing", tmp.filePath("absent.txq"), nullptr, false,
         tmp.filePath("absent.txq") + ": " + system(ENOENT), nullptr},
        {"a folder", folder, nullptr, false, folder + ": not a regular file (a folder)", nullptr},
        {"a named pipe", fifo, nullptr, false, fifo + ": not a regular file (a named pipe)",
         nullptr},
        {"/dev/zero", "/dev/zero", nullptr, false,
         "/dev/zero: not a regular file (a character device)", nullptr},
        {"a link to /dev/zero", zeroLink, nullptr, false,
         zeroLink + ": not a regular file (a character device)", nullptr},
        {"too large", huge, nullptr, false,
         huge + QStringLiteral(": too large (%1 bytes, at most %2)")
                    .arg(core::kMaxIniFileBytes + 1)
                    .arg(core::kMaxIniFileBytes),
         nullptr},
        {"write fails part-way", bigSource, nullptr, true, system(EFBIG), nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = tmp.filePath(QStringLiteral("target%1.ini").arg(n++));
        if (c.target)
            write(target, c.target);
        bool copied = false;
        QString reason;
        {
            // Also keeps a copy that would not stop (from /dev/zero) from filling the disk.
            coretest::FileSizeLimit limit(c.writeLimit4096 ? 4096 : 4 * core::kMaxIniFileBytes);
            ASSERT_TRUE(limit.ok());
            copied = TProfileStore::CopyFileNoReplace(c.source, target, &reason);
        }
        EXPECT_EQ(copied, c.reason.isEmpty());
        EXPECT_EQ(reason, c.reason);
        if (c.targetAfter) {
            EXPECT_EQ(read(target), c.targetAfter);
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
    EXPECT_EQ(read(plain), "[A]\nx=1\n");
    EXPECT_EQ(read(bigSource), big);
}

// The list takes the files a profile name opens: "<name>.ini" directly in the folder, with that
// extension's exact case.
TEST(ProfileList, TakesTheIniFilesDirectlyInTheFolderInTheirExactCase) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.path() + u'/';
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
    for (const char* name : {"Default.ini", "Game.INI", "notes.Ini", "work.ini", "Work.ini.bak",
                             "readme.txt", "sub/Inner.ini"}) {
        QFile f(folder + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    }
    QStringList names;
    for (const TProfileListEntry& entry : TProfileStore::ListProfiles(folder)) {
        names << entry.Name;
        EXPECT_EQ(entry.FilePath, folder + entry.Name + QStringLiteral(".ini"));
        EXPECT_EQ(entry.Application, "SIM.EXE");
        EXPECT_TRUE(entry.AutoPower);
    }
    EXPECT_EQ(names, QStringList({"Default", "work"}));
}

// What the system's no-replace rename answers in the move test below.
int gRenameError = 0;
int FailingRename(const char*, const char*) {
    errno = gRenameError;
    return -1;
}

// Renames never replace a file. Where the system's no-replace rename is missing (an old kernel,
// a file system or a sandbox without it), the move checks the target and renames plainly.
TEST(ProfileFileMove, FallsBackWhereTheNoReplaceRenameIsMissing) {
    struct Case {
        const char* name;
        int renameError; // 0: the system's own no-replace rename
        bool targetExists;
        int error;
        bool moved;
    };
    const Case cases[] = {
        {"system rename", 0, false, 0, true},
        {"system rename, target exists", 0, true, EEXIST, false},
        {"not supported by the file system", EINVAL, false, 0, true},
        {"no such system call", ENOSYS, false, 0, true},
        {"refused by a sandbox", EPERM, false, 0, true},
        {"fallback, target exists", ENOSYS, true, EEXIST, false},
        {"other errors are reported", EACCES, false, EACCES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString from = tmp.filePath(QStringLiteral("Work.ini"));
        const QString to = tmp.filePath(QStringLiteral("Office.ini"));
        for (const auto& [path, bytes] :
             {std::pair{from, QByteArray("[A]\n")}, std::pair{to, QByteArray("[B]\n")}}) {
            if (path == to && !c.targetExists)
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        gRenameError = c.renameError;
        EXPECT_EQ(
            TProfileStore::MoveFileNoReplace(from, to, c.renameError ? FailingRename : nullptr),
            c.error);
        EXPECT_EQ(QFileInfo::exists(from), !c.moved);
        QFile target(to);
        const QByteArray after = target.open(QIODevice::ReadOnly) ? target.readAll() : "";
        EXPECT_EQ(after, c.moved ? "[A]\n" : c.targetExists ? "[B]\n" : "");
    }
}

} // namespace
