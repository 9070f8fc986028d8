#include "profiles/ProfileStore.h"

void TProfileStore::ResetToDefaults() {
    CurrentProfile.reset();
    FProfileChanged = false;
    BrightLedBlue = 255;
    BrightLedRed = 255;
    BrightLedIR = 125;
}

void TProfileStore::SetBrightLed(Led led, int value) {
    switch (led) {
    case Led::Blue:
        BrightLedBlue = value;
        break;
    case Led::Red:
        BrightLedRed = value;
        break;
    case Led::IR:
        BrightLedIR = value;
        break;
    }
}

void TProfileStore::LoadProfile(const QString& ProfileName) {
    // Profile files are not read yet: the creation's defaults stay.
    (void)ProfileName;
}

int TProfileStore::SaveProfile(bool Ask, const QString& Caller) {
    // Nothing is kept in files yet, so there is nothing to write ("yes").
    (void)Ask;
    (void)Caller;
    return 6;
}
