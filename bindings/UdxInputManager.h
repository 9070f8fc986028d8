#pragma once
// TdxInputManager: the game controllers as the bindings read them — up to ten controllers in
// slots 0 … 9, each acquired for reading and read on demand into the extended joystick state
// (DIJOYSTATE2: X and Y axes in 0 … 65535 and 128 button bytes). Results are HRESULT-style
// codes: 0 success, negative failure (E_FAIL for a bad index or an unacquired controller).
//
// The controllers come from a platform::JoystickSource (evdev, the simulator, or none). The
// keyboard and the mouse of the device mask are never opened: the program reads controllers
// only, so their reads answer E_FAIL.
//
// Nothing here polls: an acquired controller with new input calls OnInputPending, and the
// core's controller poll then reads all of them.

#include "platform/joystick/JoystickSource.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
inline constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);

// The standard joystick state (80 bytes).
struct DIJOYSTATE {
    int32_t lX, lY, lZ, lRx, lRy, lRz;
    std::array<int32_t, 2> rglSlider;
    std::array<uint32_t, 4> rgdwPOV;
    std::array<uint8_t, 32> rgbButtons;
};
static_assert(sizeof(DIJOYSTATE) == 80);

// The extended joystick state (272 bytes); the program uses lX, lY and rgbButtons.
struct DIJOYSTATE2 {
    int32_t lX, lY, lZ, lRx, lRy, lRz;
    std::array<int32_t, 2> rglSlider;
    std::array<uint32_t, 4> rgdwPOV;
    std::array<uint8_t, 128> rgbButtons; // 0x80 pressed, 0 released
    int32_t lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    std::array<int32_t, 2> rglVSlider;
    int32_t lAX, lAY, lAZ, lARx, lARy, lARz;
    std::array<int32_t, 2> rglASlider;
    int32_t lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    std::array<int32_t, 2> rglFSlider;
};
static_assert(sizeof(DIJOYSTATE2) == 272);

using TdxKeyboardState = std::array<uint8_t, 256>;
struct DIMOUSESTATE {
    int32_t lX, lY, lZ;
    std::array<uint8_t, 4> rgbButtons;
};

class TdxInputManager {
public:
    static constexpr int kMaxJoysticks = 10;
    // Bits of SetDeviceMask.
    static constexpr uint32_t kMaskKeyboard = 1, kMaskMouse = 2, kMaskJoystick = 4;

    // `source` lists and opens the controllers (not owned, may be null: no controllers).
    // `windowHandle` is the main window's handle in the design; unused here. Opens nothing.
    explicit TdxInputManager(platform::JoystickSource* source = nullptr, quintptr windowHandle = 0);
    // Unacquires and closes every controller.
    virtual ~TdxInputManager();

    TdxInputManager(const TdxInputManager&) = delete;
    TdxInputManager& operator=(const TdxInputManager&) = delete;

    // The controllers deliver the extended state (DIJOYSTATE2) from now on; as created they
    // deliver the standard one (DIJOYSTATE).
    void SetExtendedJoystickFormat() { extendedFormat_ = true; }

    // Lists the attached controllers (the first kMaxJoysticks of the source's list; the rest
    // are not used) and opens each into its slot, closing the ones of a previous call.
    // Acquires nothing. 0 on success, negative on failure.
    virtual HRESULT Initialize();
    // Bit 0 keyboard, bit 1 mouse, bit 2 controllers: acquires or releases accordingly.
    void SetDeviceMask(uint32_t DeviceMask);

    // Reads controller `JoyID` (0-based slot). E_FAIL for an index outside the controllers
    // found, controllers not in the mask, or an empty slot; a failed read is retried once after
    // acquiring the controller again. DIERR_INVALIDPARAM when the state asked for is not the
    // format the controllers deliver.
    HRESULT GetJoystickState2(int JoyID, DIJOYSTATE2* JoyBuffer);
    HRESULT GetJoystickState(int JoyID, DIJOYSTATE* JoyBuffer);
    // The keyboard and the mouse are never opened: E_FAIL.
    HRESULT GetKeyboardState(TdxKeyboardState* KeyboardBuffer);
    HRESULT GetMouseState(DIMOUSESTATE* MouseBuffer);

    // Controllers found by the last Initialize (at most kMaxJoysticks).
    int JoystickCount() const { return joystickCount_; }
    // The product name of slot `JoyID` (its device information): false for an empty slot.
    bool GetDeviceInfo(int JoyID, QString& ProductName) const;

    // Called when an acquired controller has new input waiting (once until it is read).
    std::function<void()> OnInputPending;

private:
    // Reads one controller's state; false when it cannot be read.
    HRESULT ReadSlot(int JoyID, platform::JoystickState& state);
    // One controller's state into the standard or the extended state record.
    template <typename State> HRESULT ReadInto(int JoyID, State* buffer, bool extended);
    void CloseAll();

    platform::JoystickSource* source_;
    [[maybe_unused]] quintptr FHandle; // kept for the designed constructor; nothing uses it
    bool FAcquireKeyboard = false;
    bool FAcquireMouse = false;
    bool FAcquireJoystick = false;
    bool extendedFormat_ = false;
    int joystickCount_ = 0;
    struct Slot {
        std::unique_ptr<platform::Joystick> device;
        QString productName;
    };
    std::array<Slot, kMaxJoysticks> FJoysticks;
};
