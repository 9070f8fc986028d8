// quivra-cc --command show where the running instance cannot be reached on the session bus (the
// test has none): the command falls back to the instance channel and takes the activation token
// the command mode was started with along, as a second start's hand-over does, so that the
// window may come forward under Wayland. An unfit token is not passed on, and no other command
// carries one.
#include "platform/desktop/SingleInstance.h"
#include "ui/app/RemoteCommand.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using platform::SingleInstance;
using platform::instance::Command;
using platform::instance::CommandRequest;
using platform::instance::ReplyStatus;

// Everything written to `file`, from its start.
QString Written(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char chunk[512];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file))
        bytes.append(chunk, qsizetype(n));
    return QString::fromUtf8(bytes);
}

TEST(ShowOverTheChannel, TheCallersActivationTokenGoesWithTheRequest) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString executable = folder.filePath(QStringLiteral("token-over-channel"));
    SingleInstance first(SingleInstance::InstanceNameFor(executable), folder.path());
    ASSERT_EQ(first.Claim(), SingleInstance::Role::First);
    std::vector<CommandRequest> received;
    first.SetCommandHandler(
        [&](const CommandRequest& request, const SingleInstance::Respond& respond) {
            received.push_back(request);
            respond({ReplyStatus::Done, QStringLiteral("Done here.")});
        });

    const QByteArray before = qgetenv("XDG_ACTIVATION_TOKEN");
    const struct {
        const char* command;
        const char* environment; // nullptr: not set
        Command expectedCommand;
        QString expectedToken;
    } cases[] = {
        // GNOME names the launched application in its tokens, in the session's language.
        {"show", "gnome-shell/Центр управления Quivra/11-0-host_TIME42", Command::Show,
         QStringLiteral("gnome-shell/Центр управления Quivra/11-0-host_TIME42")},
        {"show", "kwin-17", Command::Show, QStringLiteral("kwin-17")},
        {"show", "tok\tab", Command::Show, QString()},
        {"show", nullptr, Command::Show, QString()},
        {"bindings-on", "kwin-17", Command::BindingsOn, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + (c.environment ? c.environment : "(none)"));
        if (c.environment)
            qputenv("XDG_ACTIVATION_TOKEN", c.environment);
        else
            qunsetenv("XDG_ACTIVATION_TOKEN");
        received.clear();
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        const TRemoteRequest request =
            ParseRemoteRequest({QStringLiteral("--command"), QString::fromLatin1(c.command)});
        EXPECT_EQ(RunRemoteRequest(request, executable, folder.path(), out, err), kRemoteDone);
        EXPECT_EQ(Written(out), QStringLiteral("Done here.\n"));
        EXPECT_EQ(Written(err), QString());
        std::fclose(out);
        std::fclose(err);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received.front().command, c.expectedCommand);
        EXPECT_EQ(received.front().activationToken, c.expectedToken);
    }
    if (before.isNull())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    else
        qputenv("XDG_ACTIVATION_TOKEN", before);
}

} // namespace
