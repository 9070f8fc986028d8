// The input manager over the platform's joystick source.
#include "bindings/UdxInputManager.h"

#include <QObject>

#include <algorithm>
#include <cstring>

TdxInputManager::TdxInputManager(platform::JoystickSource* source, quintptr windowHandle)
    : source_(source), FHandle(windowHandle) {}

TdxInputManager::~TdxInputManager() {
    CloseAll();
}

void TdxInputManager::CloseAll() {
    // Every one of the kMaxJoysticks slots is reset, not just the first joystickCount_, so no
    // stale device survives a shrinking list.
    for (Slot& slot : FJoysticks) {
        if (slot.device) {
            // No notification of a controller being closed reaches the manager any more.
            QObject::disconnect(slot.device.get(), &platform::Joystick::inputPending, nullptr,
                                nullptr);
            // Released before the slot reset below destroys the device through its unique_ptr.
            slot.device->Unacquire();
        }
        // Also clears the product name, so GetDeviceInfo sees an empty slot.
        slot = Slot{};
    }
    joystickCount_ = 0;
}

HRESULT TdxInputManager::Initialize() {
    // A repeated call starts from nothing: the slots and the count describe only this listing.
    CloseAll();
    if (!source_)
        return S_OK; // no controllers to list: not a failure
    const std::vector<platform::JoystickInfo> found = source_->Enumerate();
    // A source listing 12 controllers fills slots 0 … 9; the last two are never opened.
    joystickCount_ = static_cast<int>(std::min<size_t>(found.size(), kMaxJoysticks));
    // Slot i holds found[i]; a failed Open leaves a gap that still counts in joystickCount_.
    for (int i = 0; i < joystickCount_; ++i) {
        Slot& slot = FJoysticks[i];
        slot.device = source_->Open(found[i]);
        if (!slot.device)
            continue; // gone meanwhile: the slot stays empty and reads answer E_FAIL
        slot.productName = found[i].productName;
        // The lambda captures this, which is why CloseAll disconnects it before the manager or the
        // slot goes.
        QObject::connect(slot.device.get(), &platform::Joystick::inputPending, [this] {
            if (OnInputPending)
                OnInputPending();
        });
    }
    return S_OK;
}

// Each bit is tested on its own: mask 5 sets the keyboard and controller flags. Only the
// controller flag opens or releases anything.
void TdxInputManager::SetDeviceMask(uint32_t DeviceMask) {
    FAcquireKeyboard = (DeviceMask & kMaskKeyboard) != 0;
    FAcquireMouse = (DeviceMask & kMaskMouse) != 0;
    FAcquireJoystick = (DeviceMask & kMaskJoystick) != 0;
    // Acquire's result is ignored here; a controller that failed to acquire is retried by ReadSlot
    // on its first read.
    for (int i = 0; i < joystickCount_; ++i) {
        platform::Joystick* device = FJoysticks[i].device.get();
        if (!device)
            continue;
        if (FAcquireJoystick)
            device->Acquire();
        else
            device->Unacquire();
    }
}

HRESULT TdxInputManager::ReadSlot(int JoyID, platform::JoystickState& state) {
    // With no controllers found, joystickCount_ is 0 and every index fails here.
    if (JoyID < 0 || JoyID > joystickCount_ - 1 || !FAcquireJoystick || !FJoysticks[JoyID].device)
        return E_FAIL;
    platform::Joystick& device = *FJoysticks[JoyID].device;
    if (device.ReadState(state))
        return S_OK;
    // Lost (unplugged and back, or never acquired): acquire once more and read again.
    if (device.Acquire() && device.ReadState(state))
        return S_OK;
    // Both the read and the retry failed; the slot keeps its device for a later attempt.
    return DIERR_INPUTLOST;
}

HRESULT TdxInputManager::GetJoystickState2(int JoyID, DIJOYSTATE2* JoyBuffer) {
    return ReadInto(JoyID, JoyBuffer, true);
}

HRESULT TdxInputManager::GetJoystickState(int JoyID, DIJOYSTATE* JoyBuffer) {
    return ReadInto(JoyID, JoyBuffer, false);
}

template <typename State>
HRESULT TdxInputManager::ReadInto(int JoyID, State* buffer, bool extended) {
    if (!buffer)
        return DIERR_INVALIDPARAM;
    platform::JoystickState state;
    const HRESULT result = ReadSlot(JoyID, state);
    if (result != S_OK)
        return result;
    // Checked after the read, so a call with the wrong format still reads, and may reacquire, the
    // device before failing.
    if (extendedFormat_ != extended)
        return DIERR_INVALIDPARAM; // the controllers deliver the other state
    // Zeroes every axis, slider and POV except the X and Y axes, and buttons the controller does
    // not report.
    std::memset(buffer, 0, sizeof(State));
    buffer->lX = state.x;
    buffer->lY = state.y;
    // Copies as many bytes as the record holds: 32 for DIJOYSTATE, 128 for DIJOYSTATE2. The state
    // must hold at least that many buttons.
    std::copy_n(state.buttons.begin(), buffer->rgbButtons.size(), buffer->rgbButtons.begin());
    return S_OK;
}

HRESULT TdxInputManager::GetKeyboardState(TdxKeyboardState* KeyboardBuffer) {
    (void)KeyboardBuffer;
    return E_FAIL;
}

HRESULT TdxInputManager::GetMouseState(DIMOUSESTATE* MouseBuffer) {
    (void)MouseBuffer;
    return E_FAIL;
}

bool TdxInputManager::GetDeviceInfo(int JoyID, QString& ProductName) const {
    // Unlike the reads, this ignores the device mask: names can be read before the controllers are
    // acquired.
    if (JoyID < 0 || JoyID >= joystickCount_ || !FJoysticks[JoyID].device)
        return false;
    ProductName = FJoysticks[JoyID].productName;
    return true;
}
