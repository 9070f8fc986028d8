/*
 * Runs outside programs for the bus tests and reports how they ended. RunTool waits for a program
 * to finish, and Background keeps one running for the life of the object. Both place the child in
 * its own process group through OwnGroup, then end that whole group through EndGroup. CallMethod,
 * GetProperty and PortalOffersGlobalShortcuts build gdbus command lines and pass them to RunTool.
 */
#include "BusTestSupport.h"

#include "GuiTestSupport.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace bustest {

namespace {

// The child leads a process group of its own and gets SIGKILL when this process ends, however
// it ends (a crash, ctest's timeout).
void OwnGroup(QProcess& process) {
    // Read in the parent: inside the modifier getpid would give the child's own id, and getppid is
    // compared with it to catch a parent that died before the death signal was armed.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) // the test ended before the line above
            ::_exit(127);
    });
}

// Ends what is left of the group `leader` started (itself, if still running, and its children).
void EndGroup(QProcess& process, qint64 leader) {
    // A failed start leaves processId at 0, and kill(-0) would signal this test's own process
    // group.
    if (leader <= 0)
        return;
    // The group gets SIGTERM and 3 s to finish, then SIGKILL and 2 s more.
    if (process.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(-leader), SIGTERM);
        if (!process.waitForFinished(3000)) {
            ::kill(static_cast<pid_t>(-leader), SIGKILL);
            process.waitForFinished(2000);
        }
    }
    ::kill(static_cast<pid_t>(-leader), SIGKILL); // children it left behind
}

} // namespace

ToolResult RunTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    OwnGroup(process);
    process.start(program, arguments);
    const qint64 leader = process.processId();
    ToolResult result;
    // WaitFor serves this process's events while waiting, so the tool's bus calls back into this
    // process are answered.
    result.finished =
        guitest::WaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    EndGroup(process, leader);
    // A crash or a kill at the deadline gives -1, so such a run never reads as exit code 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

Background::Background(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment) {
    process_.setProcessEnvironment(environment);
    OwnGroup(process_);
    process_.start(program, arguments);
    leader_ = process_.processId();
}

Background::~Background() {
    EndGroup(process_, leader_);
}

bool Background::WaitForOutput(const QString& text, int timeoutMs) {
    return guitest::WaitFor([this, &text] { return Output().contains(text); }, timeoutMs);
}

QString Background::Output() {
    // readAllStandardOutput drains QProcess's buffer, so the text is kept in out_. Each call then
    // returns everything seen so far, whereas Errors returns only what arrived since its last
    // call.
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    return out_;
}

QString Background::Errors() {
    return QString::fromUtf8(process_.readAllStandardError());
}

ToolResult CallMethod(const QString& method, const QStringList& arguments) {
    return RunTool(QStringLiteral("gdbus"),
                   QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                               QStringLiteral("--dest"), kService, QStringLiteral("--object-path"),
                               kPath, QStringLiteral("--method"),
                               kInterface + QLatin1Char('.') + method}
                       << arguments);
}

ToolResult GetProperty(const QString& name) {
    return RunTool(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    kService, QStringLiteral("--object-path"), kPath, QStringLiteral("--method"),
                    QStringLiteral("org.freedesktop.DBus.Properties.Get"), kInterface, name});
}

// A failed introspection leaves out empty, which gives false.
bool PortalOffersGlobalShortcuts() {
    return RunTool(QStringLiteral("gdbus"),
                   {QStringLiteral("introspect"), QStringLiteral("--session"),
                    QStringLiteral("--dest"), QStringLiteral("org.freedesktop.portal.Desktop"),
                    QStringLiteral("--object-path"),
                    QStringLiteral("/org/freedesktop/portal/desktop")})
        .out.contains(QStringLiteral("org.freedesktop.portal.GlobalShortcuts"));
}

} // namespace bustest
