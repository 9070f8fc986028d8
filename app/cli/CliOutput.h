#pragma once
// What quivractl prints: lines and JSON on stdout, failures and notes as one line each on stderr,
// and the answers of the commands that both ways of reaching the devices share (directly, or
// through the running quivra-cc), so that both print exactly the same. Its own texts are written
// in the designed Russian and read in English from the program's catalogue under any other
// locale (lang/ProgramCatalogue.h); JSON keys and values never change with the locale.

#include "devicelink/ParamBlock.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QString>

#include <cstdio>
#include <optional>

namespace cli {

// quivractl's own texts, translated in the catalogue's context "quivractl".
class CliText {
    Q_DECLARE_TR_FUNCTIONS(quivractl)
};

// The streams quivractl writes to: stdout and stderr unless a test gives others (both must stay
// open while it writes).
void SetStreams(std::FILE* out, std::FILE* err);

// Text of quivractl's own making, as it stands.
void Out(const QString& text);
void OutLine(const QString& text);
void OutJson(const QJsonValue& value);

// A text quivractl does not control (a device's or a file's name, a path, another program's
// answer) as plain output shows it: control characters escaped (core/TerminalText.h), so that the
// terminal shows them instead of obeying them. JSON needs none of this: OutJson escapes them as
// JSON does.
QString Shown(const QString& text);

// "quivractl: <message>" on stderr as one line: line breaks become blanks, other control
// characters are escaped.
void Tell(const QString& message);
// Tell(message); returns kExitFailed.
int Fail(const QString& message);
// "log: <line>" on stderr, escaped as Tell does.
void TellLog(const QString& line);

// The failures both ways of reaching the devices word alike.
QString TrackerNotFound();
QString IndicatorNotFound();
// The partner device is missing for `what` (a translated phrase such as "reading the
// parameters").
QString TrackerNeededFor(const QString& what);
QString IndicatorNeededFor(const QString& what);
QString ReadingTheParameters();
QString HistogramNotAnswered();

// `status`: the two status lines (as the core writes them; shown in the interface's language)
// and whether the tracker is on (nullopt: unknown).
void PrintStatus(const QString& tracker, const QString& indicator, std::optional<bool> on,
                 bool json);
// `params`: the parameter block image `raw` as fields (NAME=VALUE) or, with `rawBytes`, as
// hexadecimal rows.
void PrintParams(const ynq::TDataArray& raw, bool json, bool rawBytes);

} // namespace cli
