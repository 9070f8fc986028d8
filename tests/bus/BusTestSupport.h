#pragma once
// Helpers of the session-bus tests: outside programs (gdbus, quivractl, quivra-cc) run while this
// process's event loop keeps serving the bus, each with a deadline; and a hotkey service the test
// fires by hand.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace bustest {

inline const QString kService = QStringLiteral("org.example.quivra.ControlCenter");
inline const QString kPath = QStringLiteral("/org/example/quivra/ControlCenter");
inline const QString kInterface = QStringLiteral("org.example.quivra.ControlCenter");

// Ctrl+O as a shortcut value (Ctrl 0x4000, key 'O'): the key the portal tests bind.
inline constexpr uint16_t kCtrlO = 0x404F;
// A desktop service that answers at all answers well within this; it only ends a test that hangs.
inline constexpr int kPatientMs = 60000;

struct ToolResult {
    bool finished = false; // false: still running at the deadline (then killed)
    int exitCode = -1;
    QString out, err;
};

// Every program started here runs in a process group of its own and is killed with this process
// if the test dies: whatever it leaves (a child it forked) is ended with it, so nothing outlives
// the test.

// Runs `program` with `arguments` (and `environment`, default: this process's) to its end or
// `timeoutMs`, serving this process's events meanwhile; its process group is ended after it.
ToolResult
RunTool(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        int timeoutMs = 20000);

// A started tool that keeps running (gdbus monitor, a portal); it and its process group are
// ended when it goes.
class Background {
public:
    Background(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~Background();
    // Waits (serving events) until its standard output holds `text`; false at the deadline.
    bool WaitForOutput(const QString& text, int timeoutMs = 10000);
    QString Output();
    QString Errors();

private:
    QProcess process_;
    qint64 leader_ = 0; // its process id, which names its group
    QString out_;
};

// Whether the desktop portal on the session bus offers global shortcuts (gdbus introspect).
bool PortalOffersGlobalShortcuts();

// gdbus call of the program's `method` with `arguments` (gdbus's text form).
ToolResult CallMethod(const QString& method, const QStringList& arguments = {});
// The program's property `name` as gdbus prints it ("(<true>,)").
ToolResult GetProperty(const QString& name);

} // namespace bustest
