#pragma once
// The command line of quivractl:
//   quivractl [--simulate] [--sim-state FILE] [--sim-report-length N] [--config FILE] [--json]
//             [--verbose | DEBUG] COMMAND [ARGS...]
//   quivractl help | --version
// Options may stand before or after the command; "DEBUG" in any letter case is --verbose.

#include <QString>
#include <QStringList>

namespace cli {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // a device is missing or an exchange failed
constexpr int kExitUsage = 2;

struct Options {
    bool simulate = false;
    QString simState;        // --sim-state FILE (implies nothing without --simulate)
    int simReportLength = 0; // 0: the simulator's default
    QString config;          // --config FILE, as ConfigArgument gives it
    bool json = false;
    bool verbose = false; // diagnostic log lines to stderr
    QString command;
    QStringList args; // the command's own arguments, options removed
};

// Parses `arguments` (without the program name). False with a one-line message in `error` on a
// usage error (unknown option, missing value, no command, a --config that exists but is not a
// regular file).
bool ParseOptions(const QStringList& arguments, Options& options, QString& error);

// The configuration path as the core must receive it: a relative name beginning with "-", or
// "DEBUG" in any letter case, gets "./" in front (the core would take the first for an option
// and fall back to the default configuration, the second for the log switch).
QString ConfigArgument(const QString& path);

// The usage text.
QString UsageText();

} // namespace cli
