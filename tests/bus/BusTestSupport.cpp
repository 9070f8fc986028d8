#include "BusTestSupport.h"

#include "GuiTestSupport.h"

namespace bustest {

ToolResult RunTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolResult result;
    result.finished =
        guitest::WaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

Background::Background(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment) {
    process_.setProcessEnvironment(environment);
    process_.start(program, arguments);
}

Background::~Background() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

bool Background::WaitForOutput(const QString& text, int timeoutMs) {
    return guitest::WaitFor([this, &text] { return Output().contains(text); }, timeoutMs);
}

QString Background::Output() {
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

} // namespace bustest
