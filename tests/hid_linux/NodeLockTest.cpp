// The one-owner lock on a device node, with real files: a second holder (another descriptor in
// this process, or another process) is refused with EBUSY until the first lets go; a node that
// cannot be opened gives the open's reason.
#include "platform/hid/linux/NodeLock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::hidraw::NodeLock;

class NodeLockTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        node = dir.filePath("hidraw7");
        QFile file(node);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    QString node;
};

TEST_F(NodeLockTest, OneHolderAtATime) {
    int error = -1;
    NodeLock first = NodeLock::acquire(node, &error);
    ASSERT_TRUE(first.held());
    EXPECT_EQ(error, 0);

    NodeLock second = NodeLock::acquire(node, &error);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(error, EBUSY);

    // Moving hands the lock on: the object moved from does not let it go when it ends.
    NodeLock moved;
    {
        NodeLock leaving = std::move(first);
        moved = std::move(leaving);
    }
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(NodeLock::acquire(node, &error).held());

    moved = NodeLock(); // let go
    NodeLock third = NodeLock::acquire(node, &error);
    EXPECT_TRUE(third.held());
    EXPECT_EQ(error, 0);
}

TEST_F(NodeLockTest, AnotherProcessIsRefusedWhileWeHoldIt) {
    int error = -1;
    NodeLock mine = NodeLock::acquire(node, &error);
    ASSERT_TRUE(mine.held());
    const QByteArray path = QFile::encodeName(node);

    // The child tries for itself; its exit status is the errno it got (0: it got the lock).
    const auto childResult = [&path] {
        const pid_t child = ::fork();
        if (child == 0) {
            int childError = -1;
            const NodeLock lock = NodeLock::acquire(QFile::decodeName(path), &childError);
            ::_exit(lock.held() ? 0 : childError);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(childResult(), EBUSY);
    mine = NodeLock();
    EXPECT_EQ(childResult(), 0);
}

TEST_F(NodeLockTest, ANodeThatCannotBeOpenedGivesTheReason) {
    int error = -1;
    EXPECT_FALSE(NodeLock::acquire(dir.filePath("absent"), &error).held());
    EXPECT_EQ(error, ENOENT);

    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens every file";
    ASSERT_EQ(::chmod(QFile::encodeName(node).constData(), 0), 0);
    EXPECT_FALSE(NodeLock::acquire(node, &error).held());
    EXPECT_EQ(error, EACCES);
}

} // namespace
