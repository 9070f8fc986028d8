// The instance channel's listener cleans up after itself only: when it stops, it removes the
// socket file it made, and leaves alone whatever another process has put at that path since
// (a socket of a newer instance, or any other file).
#include "platform/desktop/ChannelListener.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A Unix socket bound at `path` by this process, as another instance would bind one.
class ForeignSocket {
public:
    explicit ForeignSocket(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (fd_ < 0 || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
            return;
        std::copy(name.cbegin(), name.cend(), address.sun_path);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~ForeignSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ForeignSocket(const ForeignSocket&) = delete;
    ForeignSocket& operator=(const ForeignSocket&) = delete;
    bool bound() const { return bound_; }

private:
    int fd_ = -1;
    bool bound_ = false;
};

enum class Kind { Missing, Socket, RegularFile };

Kind KindAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    return S_ISSOCK(st.st_mode) ? Kind::Socket : Kind::RegularFile;
}

TEST(ChannelListener, RemovesOnlyTheSocketFileItMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("channel"));
    std::unique_ptr<ForeignSocket> foreign;
    const struct {
        const char* name;
        // What happens at the path while the listener listens.
        std::function<void()> meanwhile;
        Kind left; // what is at the path once the listener has stopped
    } cases[] = {
        {"its own socket", [] {}, Kind::Missing},
        {"a socket another instance bound there",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             foreign = std::make_unique<ForeignSocket>(path);
             ASSERT_TRUE(foreign->bound());
         },
         Kind::Socket},
        {"a file another program wrote there",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not ours");
         },
         Kind::RegularFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        foreign.reset();
        {
            platform::ChannelListener listener;
            QString error;
            ASSERT_TRUE(listener.Listen(path, &error)) << error.toStdString();
            ASSERT_EQ(KindAt(path), Kind::Socket);
            c.meanwhile();
        }
        EXPECT_EQ(KindAt(path), c.left);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not ours"));
}

// Listening again at another path stops the first listening: its socket file goes, and a file
// put at the first path meanwhile stays.
TEST(ChannelListener, ListeningElsewhereCleansUpTheFirstPathOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    platform::ChannelListener listener;
    QString error;
    ASSERT_TRUE(listener.Listen(first, &error)) << error.toStdString();
    ASSERT_TRUE(listener.Listen(second, &error)) << error.toStdString();
    EXPECT_EQ(KindAt(first), Kind::Missing);
    EXPECT_EQ(KindAt(second), Kind::Socket);

    ASSERT_TRUE(QFile::remove(second));
    ForeignSocket newer(second);
    ASSERT_TRUE(newer.bound());
    ASSERT_TRUE(listener.Listen(first, &error)) << error.toStdString();
    EXPECT_EQ(KindAt(second), Kind::Socket) << "another instance's socket was removed";
    EXPECT_TRUE(listener.IsListening());
}

} // namespace
