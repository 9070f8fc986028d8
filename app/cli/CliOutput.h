#pragma once
// What quivractl prints: lines and JSON on stdout, failures as one line on stderr, and the
// answers of the commands that both ways of reaching the devices share (directly, or through the
// running quivra-cc), so that both print exactly the same.

#include "devicelink/ParamBlock.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace cli {

void Out(const QString& text);
void OutLine(const QString& text);
void OutJson(const QJsonValue& value);
// "quivractl: <message>" on stderr as one line; returns kExitFailed.
int Fail(const QString& message);

// `status`: the two status lines and whether the tracker is on (nullopt: unknown).
void PrintStatus(const QString& tracker, const QString& indicator, std::optional<bool> on,
                 bool json);
// `params`: the parameter block image `raw` as fields (NAME=VALUE) or, with `rawBytes`, as
// hexadecimal rows.
void PrintParams(const ynq::TDataArray& raw, bool json, bool rawBytes);

} // namespace cli
