// The size limit of the guarded file reader: a file of exactly the limit is read, one byte more
// is refused, and a file whose size the system does not tell in advance (it says 0, as /proc
// does, or the file grows while it is read) is measured by what the reads bring.
#include "platform/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Pattern(qint64 size) {
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

QString TooLarge(qint64 size, qint64 limit) {
    return QStringLiteral("too large (%1 bytes, at most %2)").arg(size).arg(limit);
}

TEST(RegularFile, SizeLimitHoldsAtTheBoundary) {
    const struct {
        qint64 size, limit;
        bool accepted;
    } cases[] = {
        {0, 0, true},        {1, 0, false},         {99, 100, true},
        {100, 100, true},    {101, 100, false},     {4096, 4096, true},
        {4097, 4096, false}, {65537, 65536, false}, {65536, 65536, true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, limit " << c.limit);
        const QString path = dir.filePath(QStringLiteral("file"));
        const QByteArray content = Pattern(c.size);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(content), c.size);
        }
        QString reason;
        const std::optional<QByteArray> read = platform::ReadRegularFile(path, c.limit, &reason);
        if (c.accepted) {
            ASSERT_TRUE(read.has_value()) << reason.toStdString();
            EXPECT_EQ(*read, content);
        } else {
            EXPECT_FALSE(read.has_value());
            EXPECT_EQ(reason.toStdString(), TooLarge(c.size, c.limit).toStdString());
        }
    }
}

// /proc/self/cmdline says it holds 0 bytes and holds this program's command line: the reader
// grows its buffer read by read and still stops at the limit, refusing what lies beyond it.
TEST(RegularFile, ContentBeyondTheAnnouncedSizeIsMeasuredByTheReads) {
    const QString path = QStringLiteral("/proc/self/cmdline");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.size(), 0) << "procfs announces no size";
    const QByteArray content = file.readAll();
    const qint64 length = content.size();
    ASSERT_GT(length, 8);

    const struct {
        const char* name;
        qint64 limit;
        bool accepted;
    } cases[] = {
        {"exactly the limit", length, true},       {"well within", 4 * length + 3, true},
        {"one byte more", length - 1, false},      {"far more", 3, false},
        {"one byte in a buffer of one", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        const std::optional<QByteArray> read = platform::ReadRegularFile(path, c.limit, &reason);
        if (c.accepted) {
            ASSERT_TRUE(read.has_value()) << reason.toStdString();
            EXPECT_EQ(*read, content);
        } else {
            EXPECT_FALSE(read.has_value()) << "read " << read->size() << " bytes";
            EXPECT_EQ(reason.toStdString(), TooLarge(c.limit + 1, c.limit).toStdString())
                << "reading stops one byte past the limit";
        }
    }
}

} // namespace
