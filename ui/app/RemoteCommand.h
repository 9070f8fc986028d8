#pragma once
// quivra-cc's command mode: "--command NAME" asks the running instance to carry out a command
// and prints its one-line answer; "--help" lists the commands. Neither starts a window nor
// claims the single-instance name.

#include <QString>
#include <QStringList>

#include <cstdio>

struct TRemoteRequest {
    enum class Mode {
        Run,     // no command: start the program
        Command, // send `Command` to the running instance
        Help,    // print the usage
        Error,   // a bad command line: print `Error` and end with kRemoteUsage
    };
    Mode mode = Mode::Run;
    QString Command;
    QString Error;
};

inline constexpr int kRemoteDone = 0;   // the running instance carried the command out
inline constexpr int kRemoteFailed = 1; // no instance, no reply, refused or failed
inline constexpr int kRemoteUsage = 2;  // a bad command line

// Reads "--command NAME", "--command=NAME" and "--help" / "-h" from the arguments after the
// program name. A known NAME is required; with --command no other argument is allowed.
TRemoteRequest ParseRemoteRequest(const QStringList& arguments);

// The usage text, listing every command.
QString RemoteUsageText();

// Carries out `request` (Mode Command, Help or Error): sends the command to the instance of
// `executablePath` (its runtime folder `runtimeFolder`, empty: the default) and writes the
// answer as one line to `out` (done) or `err` (anything else). Returns the exit status.
int RunRemoteRequest(const TRemoteRequest& request, const QString& executablePath,
                     const QString& runtimeFolder, std::FILE* out, std::FILE* err);
