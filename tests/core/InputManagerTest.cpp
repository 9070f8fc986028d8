// The input manager: slots, the device mask, reads with one re-acquire, and the results.
#include "FakeJoysticks.h"
#include "bindings/UdxInputManager.h"

#include <gtest/gtest.h>

namespace coretest {
namespace {

// Every test gets a fresh fake source and a manager reading from it, switched to the extended
// joystick format before any test code runs.
class InputManagerTest : public ::testing::Test {
protected:
    FakeJoystickSource source;
    TdxInputManager input{&source};
    void SetUp() override { input.SetExtendedJoystickFormat(); }
};

// With no source, Initialize still returns S_OK, no controllers are found, and reading slot 0
// fails.
TEST(InputManagerNoSource, ListsNothingAndEveryReadFails) {
    TdxInputManager input;
    input.SetExtendedJoystickFormat();
    EXPECT_EQ(input.Initialize(), S_OK);
    input.SetDeviceMask(TdxInputManager::kMaskJoystick);
    EXPECT_EQ(input.JoystickCount(), 0);
    DIJOYSTATE2 state{};
    EXPECT_EQ(input.GetJoystickState2(0, &state), E_FAIL);
}

TEST_F(InputManagerTest, ReadsAcquiredControllersIntoTheExtendedState) {
    auto pad = source.Add(QStringLiteral("Pad"));
    pad->state.x = 100;
    pad->state.y = 65535;
    pad->state.buttons[7] = 0x80;
    ASSERT_EQ(input.Initialize(), S_OK);
    ASSERT_EQ(input.JoystickCount(), 1);
    QString name;
    ASSERT_TRUE(input.GetDeviceInfo(0, name));
    EXPECT_EQ(name, QStringLiteral("Pad"));

    DIJOYSTATE2 state{};
    // Initialised but not acquired: not readable.
    EXPECT_EQ(input.GetJoystickState2(0, &state), E_FAIL);
    input.SetDeviceMask(TdxInputManager::kMaskJoystick);
    ASSERT_EQ(input.GetJoystickState2(0, &state), S_OK);
    EXPECT_EQ(state.lX, 100);
    EXPECT_EQ(state.lY, 65535);
    EXPECT_EQ(state.rgbButtons[7], 0x80);
    EXPECT_EQ(state.rgbButtons[6], 0);

    // The keyboard and mouse are never opened; the controllers are released by the mask.
    TdxKeyboardState keys{};
    DIMOUSESTATE mouse{};
    EXPECT_EQ(input.GetKeyboardState(&keys), E_FAIL);
    EXPECT_EQ(input.GetMouseState(&mouse), E_FAIL);
    // A mask without the joystick bit releases the controllers, so the read that just succeeded
    // now fails.
    input.SetDeviceMask(TdxInputManager::kMaskKeyboard | TdxInputManager::kMaskMouse);
    EXPECT_EQ(input.GetJoystickState2(0, &state), E_FAIL);
}

TEST_F(InputManagerTest, AnIndexOutsideTheControllersFailsWithoutTouchingTheBuffer) {
    source.Add(QStringLiteral("Pad"));
    input.Initialize();
    input.SetDeviceMask(TdxInputManager::kMaskJoystick);
    // Slot 1 is past the single controller, -1 is negative, and kMaxJoysticks is one past the last
    // slot.
    for (int id : {1, -1, TdxInputManager::kMaxJoysticks}) {
        SCOPED_TRACE(id);
        DIJOYSTATE2 state{};
        state.lX = 4242;
        EXPECT_EQ(input.GetJoystickState2(id, &state), E_FAIL);
        // The failed read leaves the caller's marker value in lX untouched.
        EXPECT_EQ(state.lX, 4242);
    }
}

TEST_F(InputManagerTest, ALostControllerIsAcquiredAgainAndReadOnceMore) {
    auto pad = source.Add(QStringLiteral("Pad"));
    input.Initialize();
    input.SetDeviceMask(TdxInputManager::kMaskJoystick);
    const int acquiresBefore = pad->acquires;
    DIJOYSTATE2 state{};

    pad->readFailures = 1; // one lost read: the retry succeeds
    EXPECT_EQ(input.GetJoystickState2(0, &state), S_OK);
    EXPECT_EQ(pad->acquires, acquiresBefore + 1);

    // -1 makes every read fail. Exactly two reads (the first and one retry after re-acquiring)
    // show that there is no further retry.
    pad->readFailures = -1; // keeps failing: the second result is returned
    const int readsBefore = pad->reads;
    EXPECT_LT(input.GetJoystickState2(0, &state), 0);
    EXPECT_EQ(pad->reads, readsBefore + 2);

    pad->readFailures = 0;
    // With the pad unplugged, the re-acquire fails too, and the read still returns a failure.
    pad->plugged = false; // unplugged: acquiring fails too
    EXPECT_LT(input.GetJoystickState2(0, &state), 0);
}

TEST_F(InputManagerTest, TakesTheFirstTenControllersOnly) {
    // Eleven controllers: the manager keeps the first ten, and the eleventh is never opened.
    for (int i = 0; i < 11; ++i)
        source.Add(QStringLiteral("Pad %1").arg(i));
    input.Initialize();
    input.SetDeviceMask(TdxInputManager::kMaskJoystick);
    EXPECT_EQ(input.JoystickCount(), 10);
    EXPECT_EQ(source.controllers[10]->openDevices, 0);
    QString name;
    EXPECT_TRUE(input.GetDeviceInfo(9, name));
    EXPECT_EQ(name, QStringLiteral("Pad 9"));
    EXPECT_FALSE(input.GetDeviceInfo(10, name));
}

// A second Initialize must not open the devices again. After B is unplugged, a third one drops B,
// closes it, and keeps A.
TEST_F(InputManagerTest, InitialisingTwiceKeepsOneSetOfDevices) {
    auto a = source.Add(QStringLiteral("A"));
    auto b = source.Add(QStringLiteral("B"));
    input.Initialize();
    input.Initialize();
    EXPECT_EQ(a->openDevices, 1);
    EXPECT_EQ(b->openDevices, 1);
    b->plugged = false;
    input.Initialize();
    EXPECT_EQ(input.JoystickCount(), 1);
    EXPECT_EQ(b->openDevices, 0);
}

TEST_F(InputManagerTest, TheStateAskedForMustBeTheFormatDelivered) {
    source.Add(QStringLiteral("Pad"));
    // Without SetExtendedJoystickFormat the manager delivers DIJOYSTATE. Asking it for a
    // DIJOYSTATE2 returns DIERR_INVALIDPARAM, while the matching DIJOYSTATE read succeeds.
    TdxInputManager standard(&source); // as created: the standard format
    standard.Initialize();
    standard.SetDeviceMask(TdxInputManager::kMaskJoystick);
    DIJOYSTATE small{};
    DIJOYSTATE2 large{};
    EXPECT_EQ(standard.GetJoystickState(0, &small), S_OK);
    EXPECT_EQ(standard.GetJoystickState2(0, &large), DIERR_INVALIDPARAM);
}

} // namespace
} // namespace coretest
