// libFuzzer entry for the simulator's state file. The input is the file's text. It is either
// refused, with a message naming the file and the fault, and the models stay exactly as they
// were; or applied, and then the state written out and read into other models gives the same
// state and the same text.
#include "sim/SimHid.h"
#include "sim/SimState.h"

#include "FuzzCheck.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace {

using sim::IndicatorModel;
using sim::TrackerModel;

// What a state file carries (and so what a refused file must leave alone).
struct Snapshot {
    std::array<uint8_t, sim::kBlockSize> eeprom, ram;
    bool on;
    uint8_t mask;
    bool irOn, blueOn, redOn;
    uint8_t irLevel, blueLevel, redLevel;
    std::optional<bool> gamepad;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TrackerModel& t, const IndicatorModel& i, std::optional<bool> gamepad) {
    return {t.eeprom, t.ram,     t.on,        i.mask,     i.irOn, i.blueOn,
            i.redOn,  i.irLevel, i.blueLevel, i.redLevel, gamepad};
}

// Models that differ from the factory state wherever a file can say something.
void Scramble(TrackerModel& t, IndicatorModel& i, uint8_t seed) {
    for (std::size_t k = 0; k < t.eeprom.size(); ++k) {
        t.eeprom[k] = static_cast<uint8_t>(seed + k);
        t.ram[k] = static_cast<uint8_t>(seed ^ k);
    }
    t.on = (seed & 1) != 0;
    i.applyLeds(static_cast<uint8_t>(seed | 0x07), static_cast<uint8_t>(seed | 1), 2, 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString name = QStringLiteral("fuzz.json");

    TrackerModel tracker;
    IndicatorModel indicator;
    Scramble(tracker, indicator, 0x5A);
    std::optional<bool> gamepad;
    const Snapshot before = Take(tracker, indicator, gamepad);

    QString error;
    if (!sim::applyModelStateText(text, name, tracker, indicator, &gamepad, &error)) {
        FUZZ_CHECK(error.startsWith(QStringLiteral("state file fuzz.json: ")) &&
                   error.size() > QStringLiteral("state file fuzz.json: ").size());
        FUZZ_CHECK(Take(tracker, indicator, gamepad) == before);
        return 0;
    }
    FUZZ_CHECK(error.isEmpty());
    // A lit LED always has a level.
    FUZZ_CHECK(!(indicator.irOn && indicator.irLevel == 0) &&
               !(indicator.blueOn && indicator.blueLevel == 0) &&
               !(indicator.redOn && indicator.redLevel == 0));

    // Written out and read into other models: the same state, the same text.
    const QByteArray written = sim::modelStateText(tracker, indicator, gamepad.value_or(false));
    TrackerModel otherTracker;
    IndicatorModel otherIndicator;
    Scramble(otherTracker, otherIndicator, 0xA3);
    std::optional<bool> otherGamepad = !gamepad.value_or(false);
    FUZZ_CHECK(sim::applyModelStateText(written, name, otherTracker, otherIndicator, &otherGamepad,
                                        &error));
    FUZZ_CHECK(Take(otherTracker, otherIndicator, otherGamepad) ==
               Take(tracker, indicator, gamepad.value_or(false)));
    FUZZ_CHECK(sim::modelStateText(otherTracker, otherIndicator, *otherGamepad) == written);
    return 0;
}
