#pragma once
// The simulated devices' memory on disk: a small JSON file with the tracker's EEPROM and RAM in
// hexadecimal, its on state, the indicator's LED states and levels, and whether the gamepad is
// plugged. The gamepad entry is optional, so files written before it existed still load.

#include "sim/SimHid.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace sim {

// The file's text for this state.
QByteArray modelStateText(const TrackerModel& tracker, const IndicatorModel& indicator,
                          bool gamepadPlugged);

// Writes `text` through a temporary file that is renamed over `path`, so a crash never leaves
// half a file. False with a message in `error` when the file cannot be written.
bool writeModelState(const QString& path, const QByteArray& text, QString* error);

// Reads and checks the whole file first; only a file without any fault changes the models and
// `gamepadPlugged` (set when the file says, left alone when it does not). False with a message
// in `error` (naming the file and the fault) otherwise.
bool loadModelState(const QString& path, TrackerModel& tracker, IndicatorModel& indicator,
                    std::optional<bool>* gamepadPlugged, QString* error);

// The same for the text of a state file already read; `name` stands for the file in messages.
bool applyModelStateText(const QByteArray& text, const QString& name, TrackerModel& tracker,
                         IndicatorModel& indicator, std::optional<bool>* gamepadPlugged,
                         QString* error);

} // namespace sim
