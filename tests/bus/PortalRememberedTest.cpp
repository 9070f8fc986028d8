// What the program remembers of the desktop's shortcuts between runs: written and read back
// as it was; a file edited by hand or damaged gives only the entries that are sound; a file that
// cannot be written says so.
#include "platform/dbus/PortalRemembered.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::portal::DefaultPortalStatePath;
using platform::portal::ReadRemembered;
using platform::portal::RememberedShortcuts;
using platform::portal::WriteRemembered;

TEST(PortalRemembered, WhatIsWrittenIsReadBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("state/quivra-cc/portal-shortcuts.ini"));
    const RememberedShortcuts written{
        {{1, 0x207B}, {3, 0x404F}},
        {{3, 0x404F}},
        {{1, QStringLiteral("Центровка")}, {3, QStringLiteral("Вкл. / Выкл.")}}};
    ASSERT_TRUE(WriteRemembered(path, written));
    const RememberedShortcuts read = ReadRemembered(path);
    EXPECT_EQ(read.wanted, written.wanted);
    EXPECT_EQ(read.bound, written.bound);
    EXPECT_EQ(read.descriptions, written.descriptions);
}

TEST(PortalRemembered, OnlySoundEntriesAreTaken) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("portal-shortcuts.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[wanted]\nhotkey3=16463\nhotkey03=16463\nhotkey4=70000\nhotkey5=abc\n"
               "hotkey2=0\nother=1\nhotkey0=5\nhotkey-1=5\n"
               "[bound]\nhotkey1=8315\nhotkey%201=8315\n\x01\xff=3\n"
               "[descriptions]\nhotkey3=On\nhotkeyX=Off\n");
    file.close();
    const RememberedShortcuts read = ReadRemembered(path);
    EXPECT_EQ(read.wanted, (std::map<int, uint16_t>{{3, 16463}}));
    EXPECT_EQ(read.bound, (std::map<int, uint16_t>{{1, 8315}}));
    EXPECT_EQ(read.descriptions, (std::map<int, QString>{{3, QStringLiteral("On")}}));
    // Nothing there, or not a file at all: nothing remembered.
    for (const QString& missing : {dir.filePath(QStringLiteral("none.ini")), dir.path()}) {
        SCOPED_TRACE(missing.toStdString());
        const RememberedShortcuts none = ReadRemembered(missing);
        EXPECT_TRUE(none.wanted.empty() && none.bound.empty() && none.descriptions.empty());
    }
}

TEST(PortalRemembered, AFileThatCannotBeWrittenSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Its folder is a file.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(WriteRemembered(dir.filePath(QStringLiteral("blocker/portal-shortcuts.ini")),
                                 RememberedShortcuts{{{3, 0x404F}}, {}, {}}));
}

// The file lies in $XDG_STATE_HOME; where that is unset, empty or not an absolute path (which
// the base directory rules say to ignore), in ~/.local/state.
TEST(PortalRemembered, TheFileLiesInTheUsersStateFolder) {
    const QByteArray home = qgetenv("HOME");
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    const bool stateSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("HOME", "/home/tester");
    const struct {
        const char* state; // nullptr: unset
        const char* path;
    } cases[] = {
        {"/var/tester/state", "/var/tester/state/quivra-cc/portal-shortcuts.ini"},
        {nullptr, "/home/tester/.local/state/quivra-cc/portal-shortcuts.ini"},
        {"", "/home/tester/.local/state/quivra-cc/portal-shortcuts.ini"},
        {"state", "/home/tester/.local/state/quivra-cc/portal-shortcuts.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "unset");
        if (c.state)
            qputenv("XDG_STATE_HOME", c.state);
        else
            qunsetenv("XDG_STATE_HOME");
        EXPECT_EQ(DefaultPortalStatePath(), QLatin1String(c.path));
    }
    qputenv("HOME", home);
    if (stateSet)
        qputenv("XDG_STATE_HOME", state);
    else
        qunsetenv("XDG_STATE_HOME");
}

} // namespace
