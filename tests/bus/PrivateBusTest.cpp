// What a bus test's surroundings hold: its private bus starts none of the machine's own services
// on demand, and the helpers leave no process of theirs behind.
#include "BusTestSupport.h"
#include "GuiTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace bustest;

// Whether process `pid` still runs (a zombie nobody reaps has ended).
bool Runs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2; // after "pid (name) "
    return state < line.size() && line.at(state) != 'Z';
}

TEST(PrivateBus, OffersNoServiceToStartButTheBusItself) {
    const ToolResult names =
        RunTool(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                 QStringLiteral("org.freedesktop.DBus.ListActivatableNames")});
    ASSERT_EQ(names.exitCode, 0) << names.err.toStdString();
    EXPECT_EQ(names.out.trimmed().toStdString(), "(['org.freedesktop.DBus'],)");
    // Asking for a portal starts nothing: the call fails at once instead of starting the
    // machine's portal, which would outlive the test.
    const ToolResult asked = RunTool(
        QStringLiteral("gdbus"),
        {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
         QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("--object-path"),
         QStringLiteral("/org/freedesktop/portal/desktop")});
    ASSERT_TRUE(asked.finished);
    EXPECT_NE(asked.exitCode, 0);
    EXPECT_TRUE(asked.err.contains(QStringLiteral("ServiceUnknown"))) << asked.err.toStdString();
}

// A helper's process that left a child running: the child ends with it, whether the helper was
// still running (a background tool the test let go) or had ended already (a finished tool).
TEST(PrivateBus, WhatAHelperStartedEndsWithIt) {
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"still running", "sleep 600 & echo \"child $!\"; wait"},
        {"ended, its child left", "sleep 600 >/dev/null 2>&1 & echo \"child $!\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 child = 0;
        {
            Background tool(QStringLiteral("sh"),
                            {QStringLiteral("-c"), QString::fromLatin1(c.script)});
            ASSERT_TRUE(tool.WaitForOutput(QStringLiteral("\n"))) << tool.Errors().toStdString();
            child = tool.Output().section(QLatin1Char(' '), 1).trimmed().toLongLong();
            ASSERT_GT(child, 0);
            ASSERT_TRUE(Runs(child));
        }
        EXPECT_TRUE(guitest::WaitFor([child] { return !Runs(child); }, 10000))
            << "process " << child << " outlived its helper";
    }
    // A tool run to its end: the child it left goes too.
    const ToolResult ran =
        RunTool(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("sleep 600 >/dev/null 2>&1 & echo $!")});
    ASSERT_TRUE(ran.finished);
    const qint64 child = ran.out.trimmed().toLongLong();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(guitest::WaitFor([child] { return !Runs(child); }, 10000))
        << "process " << child << " outlived the tool";
}

} // namespace
