#pragma once
// The udev rule that lets the logged-in user open the hidraw nodes of the configured tracker and
// indicator: one line per device with TAG+="uaccess" (access follows the seat's active user;
// nothing is made world-writable), and one that makes the tracker's event node a joystick. The
// package installs the rule made from the shipped configuration; `quivractl udev-rule` prints the
// one for a user's own identifiers.

#include "CliOptions.h"

#include <QString>

#include <optional>

namespace core {
class IniDocument;
}

namespace cli {

// The file name under which the rule takes effect: below 73, where udev applies "uaccess".
inline constexpr char kUdevRuleFileName[] = "70-quivra-cc.rules";

// The rule for the identifiers in `config` ("Dest" and "Source", keys "VID" and "PID", read as
// the program reads them: decimal, "0x" or "$" hexadecimal). Nothing, with a one-line reason in
// `error`, when a section or key is missing or a value is not an identifier from 1 to 0xFFFF.
std::optional<QString> UdevRuleText(const core::IniDocument& config, QString& error);

// The configuration the program itself would read for `configArgument` (empty: the default),
// or its installed sample when the user's copy does not exist yet.
QString UdevRuleConfigPath(const QString& executablePath, const QString& configArgument);

// `quivractl udev-rule`: prints the rule for the configuration `options` name (the program's own
// when none). Needs no device. Returns the exit status; a missing or unreadable configuration,
// or one without the identifiers, fails with one line on stderr.
int PrintUdevRule(const Options& options);

} // namespace cli
