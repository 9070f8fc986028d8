// Single instance between real processes: a second start hands over and ends, a lock left by a
// killed process does not block a start, other names do not see each other; and in-process,
// only dwData = 1 counts as a hand-over. The folder must be private to the user; connections
// that never finish their message are dropped.
#include "platform/desktop/SingleInstance.h"

#include "devicelink/Utils.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Starts the helper; for a first instance, waits until it has claimed the name.
    std::unique_ptr<QProcess> Launch(const QString& name, int holdMs = 20000) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(QCC_INSTANCE_HELPER), {name, dir.path(), QString::number(holdMs)});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    static QString FirstLine(QProcess& p) {
        for (int i = 0; i < 200 && !p.canReadLine(); ++i)
            p.waitForReadyRead(100);
        return QString::fromUtf8(p.readLine()).trimmed();
    }
    static void Stop(QProcess& p) {
        p.kill();
        p.waitForFinished(10000);
    }

    QTemporaryDir dir;
};

TEST_F(InstanceTest, SecondStartHandsOverAndEnds) {
    auto first = Launch("quivra-ccMUTEX");
    ASSERT_EQ(FirstLine(*first), "first");
    auto second = Launch("quivra-ccMUTEX");
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(), "second");
    EXPECT_EQ(FirstLine(*first), "handover");
    Stop(*first);
}

TEST_F(InstanceTest, OtherNamesDoNotSeeEachOther) {
    auto a = Launch("quivra-ccMUTEX");
    ASSERT_EQ(FirstLine(*a), "first");
    auto b = Launch("copy-of-quivra-ccMUTEX");
    EXPECT_EQ(FirstLine(*b), "first");
    Stop(*a);
    Stop(*b);
}

TEST_F(InstanceTest, LockOfAKilledInstanceDoesNotBlock) {
    auto crashed = Launch("quivra-ccMUTEX");
    ASSERT_EQ(FirstLine(*crashed), "first");
    Stop(*crashed); // SIGKILL: lock file and socket stay behind
    auto next = Launch("quivra-ccMUTEX");
    EXPECT_EQ(FirstLine(*next), "first");
    Stop(*next);
}

TEST_F(InstanceTest, OnlyDwDataOneIsAHandOver) {
    platform::SingleInstance first("inprocMUTEX", dir.path());
    ASSERT_EQ(first.Claim(), platform::SingleInstance::Role::First);
    int handOvers = 0;
    QObject::connect(&first, &platform::SingleInstance::handOverRequested, [&] { ++handOvers; });

    platform::SingleInstance sender("inprocMUTEX", dir.path());
    // Sending blocks until written; the first instance reads it from the event loop.
    ASSERT_TRUE(sender.Send(2, QByteArray()));
    ASSERT_TRUE(sender.Send(1, QByteArray("data")));
    ASSERT_TRUE(sender.Send(7, QByteArray()));
    for (int i = 0; i < 200 && handOvers == 0; ++i)
        YnqUtils::Delay(10);
    YnqUtils::Delay(100); // let the other two arrive as well
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(platform::SingleInstance::InstanceNameFor("/opt/q/quivra-cc"), "quivra-ccMUTEX");
}

// Pumps events until `done` holds or `timeoutMs` passes; returns `done()`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    for (int waited = 0; !done() && waited < timeoutMs; waited += 10)
        YnqUtils::Delay(10);
    return done();
}

QString Mode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QString::number(st.st_mode & 07777, 8);
}

TEST_F(InstanceTest, OnlyAPrivateFolderOfOurOwnIsUsed) {
    const uint me = ::geteuid();
    const auto folder = [&](const char* name, mode_t mode) {
        QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkdir(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    const QString mine = folder("mine", 0700);
    const QString file = dir.filePath("file");
    QFile(file).open(QIODevice::WriteOnly);
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(mine, link));
    const struct {
        QString path;
        uint uid;
        bool accepted;
        const char* reason;
    } cases[] = {
        {mine, me, true, ""},
        {folder("shared", 0755), me, false, "mode"},
        {folder("group", 0770), me, false, "mode"},
        {folder("others_enter", 0701), me, false, "mode"},
        {folder("sticky_tmp", 01777), me, false, "mode"},
        {mine, me + 1, false, "owned"},
        {link, me, false, "symbolic link"},
        {file, me, false, "not a folder"},
        {dir.filePath("absent"), me, false, "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        EXPECT_EQ(platform::SingleInstance::IsPrivateFolder(c.path, c.uid, &why), c.accepted)
            << Mode(c.path).toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
}

TEST_F(InstanceTest, AFolderOthersCanWriteIsRefusedAndLeftAlone) {
    const QString shared = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    platform::SingleInstance instance("quivra-ccMUTEX", shared);
    EXPECT_EQ(instance.Claim(), platform::SingleInstance::Role::Failed);
    EXPECT_TRUE(instance.errorString().contains(shared)) << instance.errorString().toStdString();
    EXPECT_TRUE(QDir(shared).isEmpty()); // no lock file, no socket
    // Another start on the same folder does not think it is second either.
    platform::SingleInstance other("quivra-ccMUTEX", shared);
    EXPECT_EQ(other.Claim(), platform::SingleInstance::Role::Failed);

    // A folder that does not exist yet is made private.
    const QString fresh = dir.filePath("fresh/runtime");
    platform::SingleInstance made("quivra-ccMUTEX", fresh);
    EXPECT_EQ(made.Claim(), platform::SingleInstance::Role::First)
        << made.errorString().toStdString();
    EXPECT_EQ(Mode(fresh), "700");
}

TEST_F(InstanceTest, WithoutARuntimeFolderNothingGoesToTheSharedTemporaryFolder) {
    // No XDG_RUNTIME_DIR, and the per-user folder in the temporary folder is not private (as
    // when another user made it first).
    const QString tmp = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkdir(tmp));
    const QString perUser =
        tmp + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    ASSERT_TRUE(QDir().mkdir(perUser));
    ASSERT_EQ(::chmod(QFile::encodeName(perUser).constData(), 0755), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.insert("TMPDIR", tmp);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QCC_INSTANCE_HELPER), {"quivra-ccMUTEX", QString(), "0"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("failed")) << out.toStdString();
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(perUser).fileName()});
    EXPECT_TRUE(QDir(perUser).isEmpty());
}

TEST_F(InstanceTest, HalfOpenConnectionsAreDroppedAndAHandOverStillWorks) {
    platform::SingleInstance first("inprocMUTEX", dir.path());
    ASSERT_EQ(first.Claim(), platform::SingleInstance::Role::First);
    int handOvers = 0;
    QObject::connect(&first, &platform::SingleInstance::handOverRequested, [&] { ++handOvers; });

    // Each client sends less than a header and then waits for ever.
    constexpr int kClients = 40;
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < kClients; ++i) {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(dir.filePath("inprocMUTEX"));
        ASSERT_TRUE(client->waitForConnected(3000));
        client->write("\x01\x00\x00", 3);
        ASSERT_TRUE(client->waitForBytesWritten(3000));
        clients.push_back(std::move(client));
    }
    const auto dropped = [&] {
        return std::count_if(clients.begin(), clients.end(), [](const auto& c) {
            return c->state() == QLocalSocket::UnconnectedState;
        });
    };
    // Beyond the cap they are closed at once; the others wait for their message.
    constexpr int kCap = platform::SingleInstance::kMaxPendingConnections;
    ASSERT_TRUE(WaitFor([&] { return dropped() >= kClients - kCap; }));
    EXPECT_EQ(first.PendingConnections(), kCap);
    // Those are dropped when their time is up.
    EXPECT_TRUE(WaitFor([&] { return dropped() == kClients; }));
    EXPECT_EQ(first.PendingConnections(), 0);

    platform::SingleInstance second("inprocMUTEX", dir.path());
    ASSERT_TRUE(second.Send(1, QByteArray()));
    EXPECT_TRUE(WaitFor([&] { return handOvers == 1; }));
}

} // namespace
