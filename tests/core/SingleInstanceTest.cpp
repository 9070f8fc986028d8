// Single instance between real processes: a second start hands over and ends, a lock left by a
// killed process does not block a start, other names do not see each other; and in-process,
// only dwData = 1 counts as a hand-over. The folder must be private to the user; connections
// that never finish their message are dropped.
#include "platform/desktop/SingleInstance.h"

#include "devicelink/Utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The process id in the lock file names the running instance only while that process holds the
// lock: after an unclean end the file stays, and its id may be given to another process.
TEST_F(InstanceTest, ALockFilesProcessIdCountsOnlyWhileThatProcessHoldsTheLock) {
    platform::SingleInstance asker("quivra-ccMUTEX", dir.path());
    auto first = Launch("quivra-ccMUTEX");
    ASSERT_EQ(FirstLine(*first), "first");
    EXPECT_EQ(asker.RunningInstancePid(), first->processId());
    Stop(*first); // SIGKILL: the lock file stays behind
    EXPECT_EQ(asker.RunningInstancePid(), 0);

    // The id now belongs to a live process that holds no lock (this one).
    QFile lock(dir.filePath("quivra-ccMUTEX.lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = lock.readAll().split('\n');
    lock.close();
    ASSERT_GE(lines.size(), 3);
    lines[0] = QByteArray::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(lines.join('\n'));
    lock.close();
    EXPECT_EQ(asker.RunningInstancePid(), 0);

    // A new instance takes the lock over and is named again.
    auto next = Launch("quivra-ccMUTEX");
    ASSERT_EQ(FirstLine(*next), "first");
    EXPECT_EQ(asker.RunningInstancePid(), next->processId());
    Stop(*next);
}

// A place that is a symbolic link is never followed: in the temporary folder another user can
// plant one named as this user's place that points into this user's home, and the lock and the
// socket would be made there. Nothing is made behind the link.
TEST_F(InstanceTest, APlaceThatIsASymbolicLinkIsRefusedAndWhatItNamesLeftAlone) {
    const QString sticky = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(sticky));
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    const QString ssh = dir.filePath("home/.ssh");
    ASSERT_TRUE(QDir().mkpath(ssh));
    ASSERT_EQ(::chmod(QFile::encodeName(ssh).constData(), 0700), 0);
    const QString open = dir.filePath("open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const struct {
        const char* name;
        QString target;
    } cases[] = {
        {"to a private folder of this user's", ssh},
        {"to a folder open to others", open},
        {"dangling", dir.filePath("nowhere")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = sticky + QStringLiteral("/quivra-cc-%1").arg(::geteuid());
        QFile::remove(place);
        ASSERT_TRUE(QFile::link(c.target, place));
        platform::SingleInstance instance("quivra-ccMUTEX", place);
        EXPECT_EQ(instance.Claim(), platform::SingleInstance::Role::Failed);
        EXPECT_TRUE(instance.errorString().contains(QLatin1String("is a symbolic link")))
            << instance.errorString().toStdString();
        EXPECT_EQ(instance.RunningInstancePid(), 0);
        EXPECT_TRUE(
            QDir(c.target)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)
                .isEmpty())
            << c.target.toStdString();
    }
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

// Without XDG_RUNTIME_DIR the lock and the socket go to a folder under the user's home, not to
// a name in the shared temporary folder: there, another user who made <tmp>/runtime-<user> first
// switched the check off. The lock and the hand-over keep working, and nothing lands in <tmp>.
TEST_F(InstanceTest, WithoutARuntimeFolderTheCheckLivesUnderTheHomeAndStillWorks) {
    const QString tmp = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkdir(tmp));
    const QString perUser =
        tmp + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    ASSERT_TRUE(QDir().mkdir(perUser));
    ASSERT_EQ(::chmod(QFile::encodeName(perUser).constData(), 0755), 0); // another user's
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir().mkdir(home));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.remove("XDG_CACHE_HOME");
    env.insert("HOME", home);
    env.insert("TMPDIR", tmp);
    const auto launch = [&] {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(QCC_INSTANCE_HELPER), {"quivra-ccMUTEX", QString(), "20000"});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    };
    auto first = launch();
    ASSERT_EQ(FirstLine(*first), "first");
    auto second = launch();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(), "second");
    EXPECT_EQ(FirstLine(*first), "handover");
    Stop(*first);

    // One folder per computer, named by a short hash of the host name.
    const QStringList made =
        QDir(home + "/.cache/quivra-cc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression("^runtime-[0-9a-f]{8}$").match(made.constFirst()).hasMatch())
        << made.constFirst().toStdString();
    const QString runtime = home + "/.cache/quivra-cc/" + made.constFirst();
    EXPECT_EQ(Mode(runtime), "700");
    EXPECT_TRUE(QFileInfo::exists(runtime + "/quivra-ccMUTEX")) << "the socket";
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(perUser).fileName()});
    EXPECT_TRUE(QDir(perUser).isEmpty());
}

// A tool asks which devices the instance uses before it sends a command meant for one kind.
TEST_F(InstanceTest, TheKindOfDevicesIsAnsweredOnceSet) {
    platform::SingleInstance first("inprocMUTEX", dir.path());
    ASSERT_EQ(first.Claim(), platform::SingleInstance::Role::First);
    platform::SingleInstance sender("inprocMUTEX", dir.path());
    using platform::instance::ReplyStatus;
    const struct {
        QString kind;
        ReplyStatus status;
        QString text;
    } cases[] = {
        {QString(), ReplyStatus::Refused, "refused: the program is not ready"},
        {platform::instance::kKindSimulated, ReplyStatus::Done, "simulated"},
        {platform::instance::kKindDevices, ReplyStatus::Done, "devices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        first.SetDeviceKind(c.kind);
        const auto result = sender.SendMessage(platform::instance::kAskKind, {}, 10000);
        ASSERT_EQ(result.outcome, platform::SingleInstance::CommandResult::Outcome::Replied)
            << result.error.toStdString();
        EXPECT_EQ(result.reply.status, c.status);
        EXPECT_EQ(result.reply.text, c.text);
    }
}

// Sets environment variables for its lifetime (an empty value removes one), then restores them.
class EnvironmentScope {
public:
    explicit EnvironmentScope(const std::vector<std::pair<const char*, QString>>& values) {
        for (const auto& [name, value] : values) {
            saved_.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }
    ~EnvironmentScope() {
        for (const auto& [name, value, set] : saved_) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::tuple<const char*, QByteArray, bool>> saved_;
};

// A place that cannot be used is passed over for the next one, so the check stays on. Each case
// spoils places (DefaultRuntimeFolders(), in order) and names the one that must be used (-1:
// none, every place refused) and the reason a refused place gives when it is tried alone.
TEST_F(InstanceTest, ARefusedPlaceIsPassedOverForTheNextSafeOne) {
    const uint me = ::geteuid();
    const QString root = dir.filePath("t");
    const QString home = root + "/home";
    const QString tmp = root + "/tmp";
    const auto make = [](const QString& path, mode_t mode) {
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const QString longRuntime = root + "/" + QString(100, QLatin1Char('r'));
    struct Case {
        const char* name;
        QString runtime; // XDG_RUNTIME_DIR, empty: unset
        QString cache;   // XDG_CACHE_HOME, empty: unset (~/.cache)
        std::function<void(const QStringList& places)> spoil;
        int used;           // index of the place that must be used; -1: none
        int refused;        // index of a refused place tried alone; -1: none
        const char* reason; // its reason
        bool needsRoot = false;
    };
    const std::vector<Case> cases{
        {"runtime folder open to others", root + "/run", QString(),
         [&](const QStringList& p) { make(p[0], 0755); }, 1, 0, "mode 755"},
        {"runtime folder whose socket path is too long", longRuntime, QString(),
         [&](const QStringList& p) { make(p[0], 0700); }, 1, 0, "more than 107"},
        {"cache folder a symbolic link to an open folder", QString(), root + "/cache",
         [&](const QStringList& p) {
             make(QFileInfo(p[0]).path(), 0700);
             make(root + "/open", 0755);
             EXPECT_TRUE(QFile::link(root + "/open", p[0]));
         },
         1, 0, "symbolic link"},
        {"cache folder open to others", QString(), root + "/cache",
         [&](const QStringList& p) { make(p[0], 0755); }, 1, 0, "mode 755"},
        {"cache folder of another user", QString(), root + "/cache",
         [&](const QStringList& p) {
             make(p[0], 0700);
             EXPECT_EQ(::chown(QFile::encodeName(p[0]).constData(), 4242, 4242), 0);
         },
         1, 0, "owned by user id 4242", true},
        {"cache under a folder everybody may change", QString(), root + "/shared/cache",
         [&](const QStringList&) { make(root + "/shared", 0777); }, 1, 0, "every user may change"},
        {"cache under a sticky folder everybody may change", QString(), root + "/sticky/cache",
         [&](const QStringList&) { make(root + "/sticky", 01777); }, 0, -1, ""},
        {"both caches refused: the temporary folder", QString(), root + "/cache",
         [&](const QStringList& p) {
             make(p[0], 0755);
             make(p[1], 0750);
         },
         2, 1, "mode 750"},
        {"every place refused", root + "/run", QString(),
         [&](const QStringList& p) {
             make(p[0], 0755);
             make(p[1], 0755);
             make(p[2], 0755);
         },
         -1, 2, "mode 755"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && me != 0)
            continue; // only root can give a folder to another user
        QDir(root).removeRecursively();
        make(home, 0700);
        make(tmp, 01777);
        const EnvironmentScope environment({{"XDG_RUNTIME_DIR", c.runtime},
                                            {"XDG_CACHE_HOME", c.cache},
                                            {"HOME", home},
                                            {"TMPDIR", tmp}});
        const QStringList places = platform::SingleInstance::DefaultRuntimeFolders();
        ASSERT_EQ(places.size(), 3) << places.join(' ').toStdString();
        c.spoil(places);
        platform::SingleInstance first("quivra-ccMUTEX");
        if (c.used < 0) {
            EXPECT_EQ(first.Claim(), platform::SingleInstance::Role::Failed);
            for (const QString& place : places)
                EXPECT_TRUE(first.errorString().contains(place + ": "))
                    << first.errorString().toStdString();
        } else {
            ASSERT_EQ(first.Claim(), platform::SingleInstance::Role::First)
                << first.errorString().toStdString();
            EXPECT_EQ(first.folder(), places[c.used]);
            EXPECT_EQ(Mode(first.folder()), "700");
            // A second start finds the same place and hands over.
            platform::SingleInstance second("quivra-ccMUTEX");
            EXPECT_EQ(second.RunningInstancePid(), QCoreApplication::applicationPid());
            EXPECT_EQ(second.Claim(), platform::SingleInstance::Role::Second)
                << second.errorString().toStdString();
        }
        if (c.refused >= 0) {
            platform::SingleInstance alone("quivra-ccMUTEX", places[c.refused]);
            EXPECT_EQ(alone.Claim(), platform::SingleInstance::Role::Failed);
            EXPECT_TRUE(alone.errorString().contains(QLatin1String(c.reason)))
                << alone.errorString().toStdString();
        }
    }
    QDir(root).removeRecursively();
}

// The host name only enters the place as a short hash: a long one cannot push the socket's
// path past its limit.
TEST_F(InstanceTest, TheHostNameEntersThePlaceAsAShortHash) {
    const EnvironmentScope environment(
        {{"XDG_RUNTIME_DIR", QString()}, {"XDG_CACHE_HOME", dir.filePath("c")}});
    const QStringList places = platform::SingleInstance::DefaultRuntimeFolders();
    ASSERT_FALSE(places.isEmpty());
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(dir.filePath("c")) +
                                   "/quivra-cc/runtime-[0-9a-f]{8}$")
                    .match(places.constFirst())
                    .hasMatch())
        << places.constFirst().toStdString();
}

// Every folder above the place counts: one that another user owns, or that everybody may change
// without the sticky bit, could be replaced under the place.
TEST_F(InstanceTest, EveryFolderAboveThePlaceMustBeSafe) {
    const uint me = ::geteuid();
    const QString root = dir.path();
    const auto make = [](const QString& path, mode_t mode) {
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    // As root a folder can belong to another user; otherwise the user's own folder is judged
    // for another user id (its owner then is neither that user nor root).
    const QString foreign = make(root + "/foreign", 0755);
    uint judgedFor = me + 1;
    if (me == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
        judgedFor = 0;
    }
    const struct {
        QString path;
        uint uid;
        bool safe;
        const char* reason;
    } cases[] = {
        {make(root + "/mine/deeper", 0700), me, true, ""},
        {make(root + "/sticky/inner", 0700), me, true, ""},
        {make(root + "/open/inner", 0700), me, false, "every user may change"},
        {make(foreign + "/inner", 0700), judgedFor, false, "owned by user id"},
        {root + "/absent/inner", me, false, "No such file"},
    };
    make(root + "/sticky", 01777);
    make(root + "/open", 0777);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        EXPECT_EQ(platform::SingleInstance::IsSafeParent(c.path, c.uid, &why), c.safe);
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
}

// A place that cannot be made is refused with the system's own reason for the level that
// failed, not the "No such file or directory" of the level below it. Root may write anywhere,
// so the case needs an ordinary user.
TEST_F(InstanceTest, APlaceThatCannotBeMadeSaysWhy) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may create folders in a read-only folder";
    const QString readOnly = dir.filePath("cache");
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
    platform::SingleInstance instance("quivra-ccMUTEX", readOnly + "/quivra-cc/runtime");
    EXPECT_EQ(instance.Claim(), platform::SingleInstance::Role::Failed);
    EXPECT_TRUE(instance.errorString().contains(
        readOnly + "/quivra-cc: " + QString::fromLocal8Bit(std::strerror(EACCES))))
        << instance.errorString().toStdString();
    ::chmod(QFile::encodeName(readOnly).constData(), 0700);
}

// Out of descriptors, an accept fails. The channel must not close itself over it and delete its
// socket (as QLocalServer does): once descriptors are free again, the waiting connection is
// taken, and later ones find the socket too.
TEST_F(InstanceTest, AnAcceptWithoutDescriptorsLeftPausesTheChannelAndDoesNotEndIt) {
    platform::SingleInstance first("inprocMUTEX", dir.path());
    ASSERT_EQ(first.Claim(), platform::SingleInstance::Role::First);
    int handOvers = 0;
    QObject::connect(&first, &platform::SingleInstance::handOverRequested, [&] { ++handOvers; });

    // The client's socket is made while descriptors are left.
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(dir.filePath("inprocMUTEX"));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    {
        // No descriptor left: the lowest free number is over the limit.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lowestFree, 0);
        ::close(lowestFree);
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
        rlimit none = old;
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        const bool connected =
            ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        const bool failed = WaitFor([&] { return first.AcceptFailures() > 0; });
        ::setrlimit(RLIMIT_NOFILE, &old);
        ASSERT_TRUE(connected);
        ASSERT_TRUE(failed);
    }
    const QByteArray handOver =
        platform::instance::EncodeMessage(platform::instance::kHandOver, {});
    ASSERT_EQ(::send(client, handOver.constData(), static_cast<std::size_t>(handOver.size()),
                     MSG_NOSIGNAL),
              handOver.size());
    EXPECT_TRUE(WaitFor([&] { return handOvers == 1; }));
    ::close(client);

    platform::SingleInstance second("inprocMUTEX", dir.path());
    ASSERT_TRUE(second.Send(platform::instance::kHandOver, QByteArray()));
    EXPECT_TRUE(WaitFor([&] { return handOvers == 2; }));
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
    // Beyond the cap they are answered "busy" and closed at once; the others wait for their
    // message.
    constexpr int kCap = platform::SingleInstance::kMaxPendingConnections;
    ASSERT_TRUE(WaitFor([&] { return dropped() >= kClients - kCap; }));
    EXPECT_EQ(first.PendingConnections(), kCap);
    platform::instance::Reply busy;
    ASSERT_EQ(platform::instance::DecodeReply(clients.back()->readAll(), &busy),
              platform::instance::Parse::Complete);
    EXPECT_EQ(busy.text, platform::SingleInstance::kBusyText);
    // Those are dropped when their time is up.
    EXPECT_TRUE(WaitFor([&] { return dropped() == kClients; }));
    EXPECT_EQ(first.PendingConnections(), 0);

    platform::SingleInstance second("inprocMUTEX", dir.path());
    ASSERT_TRUE(second.Send(1, QByteArray()));
    EXPECT_TRUE(WaitFor([&] { return handOvers == 1; }));
}

// ---- Commands ---------------------------------------------------------------------------------

using platform::SingleInstance;
using platform::instance::Command;
using platform::instance::CommandRequest;
using platform::instance::ReplyStatus;
using Outcome = SingleInstance::CommandResult::Outcome;

TEST_F(InstanceTest, CommandsTravelToTheFirstInstanceAndTheirRepliesBack) {
    SingleInstance first("inprocMUTEX", dir.path());
    ASSERT_EQ(first.Claim(), SingleInstance::Role::First);
    SingleInstance sender("inprocMUTEX", dir.path());

    // Without a handler (the program is still starting) every command is refused.
    SingleInstance::CommandResult early = sender.SendCommand("set-centre");
    ASSERT_EQ(early.outcome, Outcome::Replied) << early.error.toStdString();
    EXPECT_EQ(early.reply.status, ReplyStatus::Refused);
    EXPECT_EQ(early.reply.text, "refused: the program is not ready for commands");

    std::vector<Command> ran;
    first.SetCommandHandler([&](const CommandRequest& request, SingleInstance::Respond respond) {
        const Command command = request.command;
        ran.push_back(command);
        if (command == Command::OnOff) {
            respond({ReplyStatus::Failed, QStringLiteral("failed: no\nanswer")});
            respond({ReplyStatus::Done, QStringLiteral("a second answer is not sent")});
        } else if (command == Command::Show) {
            // An answer that comes later, from the event loop.
            QTimer::singleShot(50, [respond] {
                respond({ReplyStatus::Done, QStringLiteral("show done later")});
            });
        } else {
            YnqUtils::Delay(20); // the handler may run the event loop, as device exchanges do
            respond({ReplyStatus::Done, platform::instance::CommandName(command) + " done"});
        }
    });
    for (const Command command : platform::instance::kAllCommands) {
        const QString name = platform::instance::CommandName(command);
        SCOPED_TRACE(name.toStdString());
        const SingleInstance::CommandResult result = sender.SendCommand(name.toUtf8());
        ASSERT_EQ(result.outcome, Outcome::Replied) << result.error.toStdString();
        if (command == Command::OnOff) {
            EXPECT_EQ(result.reply.status, ReplyStatus::Failed);
            EXPECT_EQ(result.reply.text, "failed: no answer"); // one line
        } else if (command == Command::Show) {
            EXPECT_EQ(result.reply.text, "show done later");
        } else {
            EXPECT_EQ(result.reply.status, ReplyStatus::Done);
            EXPECT_EQ(result.reply.text, name + " done");
        }
    }
    EXPECT_EQ(ran, std::vector<Command>(platform::instance::kAllCommands.begin(),
                                        platform::instance::kAllCommands.end()));

    // A name the instance does not know is refused without reaching the handler.
    for (const QByteArray& name : {QByteArray("dance"), QByteArray(), QByteArray("show\0", 5)}) {
        const SingleInstance::CommandResult result = sender.SendCommand(name);
        ASSERT_EQ(result.outcome, Outcome::Replied);
        EXPECT_EQ(result.reply.status, ReplyStatus::Refused);
        EXPECT_EQ(result.reply.text, "unknown command");
    }
    EXPECT_EQ(ran.size(), platform::instance::kAllCommands.size());
}

TEST_F(InstanceTest, MalformedMessagesAreIgnoredAndTheChannelKeepsWorking) {
    SingleInstance first("inprocMUTEX", dir.path());
    ASSERT_EQ(first.Claim(), SingleInstance::Role::First);
    int handOvers = 0;
    int commands = 0;
    QObject::connect(&first, &SingleInstance::handOverRequested, [&] { ++handOvers; });
    first.SetCommandHandler([&](const CommandRequest&, const SingleInstance::Respond& respond) {
        ++commands;
        respond({ReplyStatus::Done, QStringLiteral("ok")});
    });

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"unknown dwData", platform::instance::EncodeMessage(7, "set-centre")},
        {"dwData 0", platform::instance::EncodeMessage(0, {})},
        {"oversized", QByteArray("\x02\0\0\0\xff\xff\xff\x7f", 8) + "set-centre"},
        {"all ones", QByteArray(64, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket client;
        client.connectToServer(dir.filePath("inprocMUTEX"));
        ASSERT_TRUE(client.waitForConnected(3000));
        client.write(c.bytes);
        ASSERT_TRUE(client.waitForBytesWritten(3000));
        // The instance closes the connection without a word.
        ASSERT_TRUE(WaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_TRUE(client.readAll().isEmpty());
    }
    EXPECT_EQ(handOvers, 0);
    EXPECT_EQ(commands, 0);

    SingleInstance sender("inprocMUTEX", dir.path());
    ASSERT_TRUE(sender.Send(platform::instance::kHandOver, QByteArray()));
    EXPECT_TRUE(WaitFor([&] { return handOvers == 1; }));
    const SingleInstance::CommandResult result = sender.SendCommand("show");
    EXPECT_EQ(result.outcome, Outcome::Replied) << result.error.toStdString();
    EXPECT_EQ(commands, 1);
}

TEST_F(InstanceTest, ASenderWithoutAnInstanceSaysSoAndClaimsNothing) {
    SingleInstance sender("inprocMUTEX", dir.path());
    SingleInstance::CommandResult result = sender.SendCommand("set-centre", 2000);
    EXPECT_EQ(result.outcome, Outcome::NoInstance);
    EXPECT_EQ(result.error, "no running instance");
    EXPECT_FALSE(sender.InstanceRunning());
    EXPECT_TRUE(QDir(dir.path()).isEmpty()); // no lock file, no socket

    // A socket left behind by a crashed instance: nobody listens.
    {
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(dir.filePath("inprocMUTEX")));
        EXPECT_TRUE(sender.InstanceRunning());
    }
    QFile::remove(dir.filePath("inprocMUTEX"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("inprocMUTEX")).constData(), 0600), 0);
    result = sender.SendCommand("set-centre", 2000);
    EXPECT_EQ(result.outcome, Outcome::NoInstance);

    // A folder that is not private is not used to send either.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    result = sender.SendCommand("set-centre", 2000);
    EXPECT_EQ(result.outcome, Outcome::NoInstance);
    EXPECT_TRUE(result.error.contains("not private")) << result.error.toStdString();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

// Commands that wait for their answer (behind a device exchange) are capped: beyond
// kMaxWaitingCommands the answer is "busy" at once, without the handler. A command counts until it
// is answered or dropped; one whose sender left says so, and answering it sends nothing.
TEST_F(InstanceTest, WaitingCommandsAreCappedAndKnowWhenTheirSenderLeft) {
    SingleInstance first("inprocMUTEX", dir.path());
    ASSERT_EQ(first.Claim(), SingleInstance::Role::First);
    std::vector<SingleInstance::Respond> waiting;
    first.SetCommandHandler([&](const CommandRequest&, const SingleInstance::Respond& respond) {
        waiting.push_back(respond);
    });
    const auto send = [&] {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(dir.filePath("inprocMUTEX"));
        EXPECT_TRUE(client->waitForConnected(3000));
        client->write(platform::instance::EncodeMessage(platform::instance::kCommand, "on-off"));
        EXPECT_TRUE(client->waitForBytesWritten(3000));
        return client;
    };
    const auto reply = [](QLocalSocket& client) {
        EXPECT_TRUE(WaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }));
        platform::instance::Reply r{ReplyStatus::Failed, QStringLiteral("<none>")};
        platform::instance::DecodeReply(client.readAll(), &r);
        return r;
    };
    constexpr int kCap = SingleInstance::kMaxWaitingCommands;
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < kCap; ++i) {
        clients.push_back(send());
        ASSERT_TRUE(WaitFor([&] { return waiting.size() == std::size_t(i + 1); }));
    }
    EXPECT_EQ(first.WaitingCommands(), kCap);

    auto beyond = send();
    const platform::instance::Reply busy = reply(*beyond);
    EXPECT_EQ(busy.status, ReplyStatus::Refused);
    EXPECT_EQ(busy.text, SingleInstance::kBusyText);
    EXPECT_EQ(waiting.size(), std::size_t(kCap));

    // A sender leaves: its command says so and still counts until it is answered.
    clients[0]->abort();
    ASSERT_TRUE(WaitFor([&] { return waiting[0].SenderGone(); }));
    EXPECT_FALSE(waiting[1].SenderGone());
    EXPECT_EQ(first.WaitingCommands(), kCap);
    waiting[0]({ReplyStatus::Done, QStringLiteral("to nobody")});
    EXPECT_EQ(first.WaitingCommands(), kCap - 1);

    waiting[1]({ReplyStatus::Done, QStringLiteral("one")});
    EXPECT_EQ(reply(*clients[1]).text, "one");
    EXPECT_EQ(first.WaitingCommands(), kCap - 2);
    // A command dropped unanswered (its last copy gone) frees its place too.
    waiting.erase(waiting.begin() + 2);
    EXPECT_EQ(first.WaitingCommands(), kCap - 3);

    auto next = send();
    EXPECT_TRUE(WaitFor([&] { return waiting.size() == std::size_t(kCap); }));
    EXPECT_EQ(first.WaitingCommands(), kCap - 2);
    waiting.clear();
    EXPECT_EQ(first.WaitingCommands(), 0);
}

TEST_F(InstanceTest, NoReplyOrAnUnreadableOneIsNoAnswer) {
    // Something listens on the instance's socket but does not answer as the program does.
    QLocalServer listener;
    ASSERT_TRUE(listener.listen(dir.filePath("inprocMUTEX")));
    QByteArray answer;
    QObject::connect(&listener, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = listener.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, &answer] {
            socket->readAll();
            if (!answer.isEmpty())
                socket->write(answer);
        });
    });
    SingleInstance sender("inprocMUTEX", dir.path());
    const struct {
        const char* name;
        QByteArray answer;
        const char* error;
    } cases[] = {
        {"silence", {}, "no reply from the running instance within 300 ms"},
        {"another version", QByteArray("\x09\0\0\0", 4), "cannot read"},
        {"half a reply", QByteArray("\x01\0\x05\0ab", 6), "within 300 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        const SingleInstance::CommandResult result = sender.SendCommand("show", 300);
        EXPECT_EQ(result.outcome, Outcome::NoReply);
        EXPECT_TRUE(result.error.contains(c.error)) << result.error.toStdString();
    }
}

} // namespace
