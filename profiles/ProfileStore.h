#pragma once
// The profile store: the current profile document, its unsaved-changes flag and the LED
// brightness it keeps. Loading and saving profile files arrive with the profiles work; until
// then the creation's defaults stay and there is never anything to save.

#include "core/IniDocument.h"

#include <QString>

#include <memory>

class TDmTrackCpl;

class TProfileStore {
public:
    // The store fills the core's bindings and asks through its dialogs; `core` outlives it.
    explicit TProfileStore(TDmTrackCpl& core) : core_(core) {}
    TProfileStore(const TProfileStore&) = delete;
    TProfileStore& operator=(const TProfileStore&) = delete;

    std::unique_ptr<core::IniDocument> CurrentProfile;
    int BrightLedBlue = 255, BrightLedRed = 255, BrightLedIR = 125;

    enum class Led { Blue, Red, IR };
    // A new brightness from the indicator page's slider; the caller marks the profile changed.
    void SetBrightLed(Led led, int value);

    // Unsaved changes of the current profile.
    bool ProfileChanged() const { return FProfileChanged; }
    void SetProfileChanged(bool value) { FProfileChanged = value; }

    // The creation's defaults: no document, nothing changed, the default brightness.
    void ResetToDefaults();

    // Fills the bindings, the off-mode and the brightness from the named profile.
    void LoadProfile(const QString& ProfileName);
    // Writes pending changes (asking first when `Ask`); 6 = written or nothing to write,
    // 7 = not written, 2 = cancelled.
    int SaveProfile(bool Ask, const QString& Caller);

private:
    TDmTrackCpl& core_;
    bool FProfileChanged = false;
};
