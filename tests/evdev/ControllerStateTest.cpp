// The mapping of an evdev device's values to the joystick state: axis scaling from odd absinfo
// ranges, the joydev button order, and the limits of the 128 button bytes.
#include "MemoryDevice.h"

#include "platform/evdev/ControllerState.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace platform::evdev;
using evdevtest::CodeRange;
using evdevtest::MakeDevice;

// One axis value with its absinfo minimum and maximum, and the scaled result ScaleAxis must
// return.
struct ScaleCase {
    const char* name;
    int value;
    int minimum;
    int maximum;
    int32_t expected;
};

class AxisScaling : public testing::TestWithParam<ScaleCase> {};

// Worked numbers: Byte127 gives 127 * 65535 / 255 = 32639. LopsidedNegativeMinimum gives 100 *
// 65535 / 400 = 16383.75, rounded to 16384. A range with no extent or an inverted one yields
// 32767, and values outside the range are clamped to 0 or 65535.
TEST_P(AxisScaling, MapsTheRangeOntoZeroTo65535) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(ScaleAxis(c.value, c.minimum, c.maximum), c.expected);
}

// Expected values: (value - minimum) * 65535 / (maximum - minimum), rounded to the nearest.
INSTANTIATE_TEST_SUITE_P(
    Ranges, AxisScaling,
    testing::Values(ScaleCase{"Signed16Minimum", -32768, -32768, 32767, 0},
                    ScaleCase{"Signed16Zero", 0, -32768, 32767, 32768},
                    ScaleCase{"Signed16Maximum", 32767, -32768, 32767, 65535},
                    ScaleCase{"Byte0", 0, 0, 255, 0}, ScaleCase{"Byte127", 127, 0, 255, 32639},
                    ScaleCase{"Byte128", 128, 0, 255, 32896},
                    ScaleCase{"Byte255", 255, 0, 255, 65535}, ScaleCase{"TenBit1", 1, 0, 1023, 64},
                    ScaleCase{"TenBit512", 512, 0, 1023, 32800},
                    ScaleCase{"TenBit1023", 1023, 0, 1023, 65535},
                    ScaleCase{"LopsidedNegativeMinimum", 0, -100, 300, 16384},
                    ScaleCase{"FullIntRangeDoesNotOverflow", 0, INT_MIN, INT_MAX, 32768},
                    ScaleCase{"FullIntRangeTop", INT_MAX, INT_MIN, INT_MAX, 65535},
                    ScaleCase{"AboveTheRangeClamped", 300, 0, 255, 65535},
                    ScaleCase{"BelowTheRangeClamped", -5, 0, 255, 0},
                    ScaleCase{"FarBelowANegativeRange", INT_MIN, -512, 511, 0},
                    ScaleCase{"NoExtentGivesTheMiddle", 5, 5, 5, 32767},
                    ScaleCase{"NoExtentAtZero", 0, 0, 0, 32767},
                    ScaleCase{"InvertedRangeGivesTheMiddle", 3, 10, 0, 32767}),
    [](const testing::TestParamInfo<ScaleCase>& param) { return std::string(param.param.name); });

TEST(ControllerAxes, ReadsXAndYFromTheDevicesCurrentValues) {
    // Each axis entry gives code, minimum, maximum and current value, so X at 511 in -512..511
    // scales to 65535.
    const auto device = MakeDevice({{ABS_X, -512, 511, 511}, {ABS_Y, 0, 255, 0}}, {});
    ControllerState mapping(device.get());
    platform::JoystickState state;
    mapping.Fill(device.get(), state);
    EXPECT_EQ(state.x, 65535);
    EXPECT_EQ(state.y, 0);

    // The mapping is built once, yet the next Fill sees the changed values. Y at 128 in 0..255
    // gives 128 * 65535 / 255 = 32896.
    ASSERT_EQ(libevdev_set_event_value(device.get(), EV_ABS, ABS_X, -512), 0);
    ASSERT_EQ(libevdev_set_event_value(device.get(), EV_ABS, ABS_Y, 128), 0);
    mapping.Fill(device.get(), state);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 32896);
}

// X is absent, so x must be overwritten with 0 rather than left at 1234 or set to the middle
// value. ABS_Z feeds neither x nor y.
TEST(ControllerAxes, AMissingAxisReadsZeroNotTheMiddle) {
    const auto onlyY = MakeDevice({{ABS_Y, 0, 1023, 1023}, {ABS_Z, 0, 255, 200}}, {BTN_TRIGGER});
    platform::JoystickState state;
    state.x = 1234;
    ControllerState(onlyY.get()).Fill(onlyY.get(), state);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 65535);
}

// Fill must clear every field it owns, so a device with nothing to report still zeroes x, y and
// all kJoystickButtons button bytes.
TEST(ControllerAxes, ADeviceWithoutAxesOrButtonsClearsAStaleState) {
    const auto device = MakeDevice({}, {});
    platform::JoystickState state;
    state.x = 7;
    state.y = 9;
    state.buttons.fill(platform::kJoystickPressed);
    ControllerState mapping(device.get());
    mapping.Fill(device.get(), state);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
    EXPECT_TRUE(mapping.buttonCodes().empty());
    for (int i = 0; i < platform::kJoystickButtons; ++i) {
        ASSERT_EQ(state.buttons[i], 0) << "button " << i;
    }
}

// The indexes of the pressed buttons in `state`.
std::vector<int> PressedButtons(const platform::JoystickState& state) {
    // Any button byte other than kJoystickPressed or 0 also fails the test here.
    std::vector<int> pressed;
    for (int i = 0; i < platform::kJoystickButtons; ++i) {
        if (state.buttons[i] == platform::kJoystickPressed) {
            pressed.push_back(i);
        } else {
            EXPECT_EQ(state.buttons[i], 0) << "button " << i;
        }
    }
    return pressed;
}

TEST(ControllerButtons, NumberedAsJoydevDoesJoystickBlockFirstThenMisc) {
    // Given out of order, with a keyboard key that is no button.
    const auto device = MakeDevice({}, {BTN_9, KEY_A, BTN_TRIGGER_HAPPY1, BTN_0, BTN_SOUTH, KEY_MAX,
                                        BTN_TRIGGER, BTN_TRIGGER_HAPPY40});
    ControllerState mapping(device.get());
    // The order runs from BTN_JOYSTICK up through KEY_MAX ascending, then the misc block from
    // BTN_0. KEY_A is dropped because it lies in neither block.
    const std::vector<unsigned> expected{
        BTN_TRIGGER, BTN_SOUTH, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40, KEY_MAX, BTN_0, BTN_9};
    EXPECT_EQ(mapping.buttonCodes(), expected);
    EXPECT_EQ(JoydevButtonCodes(device.get()), expected);

    // Each code is released again after its check, so every pass sees exactly one pressed button
    // at that code's index.
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << expected[index]);
        ASSERT_EQ(libevdev_set_event_value(device.get(), EV_KEY, expected[index], 1), 0);
        platform::JoystickState state;
        mapping.Fill(device.get(), state);
        EXPECT_EQ(PressedButtons(state), std::vector<int>{int(index)});
        ASSERT_EQ(libevdev_set_event_value(device.get(), EV_KEY, expected[index], 0), 0);
    }
}

TEST(ControllerButtons, SeveralPressedAtOnceAndAKeyboardKeyIgnored) {
    const auto device = MakeDevice({}, {KEY_A, BTN_TRIGGER, BTN_THUMB, BTN_TRIGGER_HAPPY2, BTN_5});
    ControllerState mapping(device.get());
    for (const unsigned code : {KEY_A, BTN_THUMB, BTN_5}) {
        ASSERT_EQ(libevdev_set_event_value(device.get(), EV_KEY, code, 1), 0);
    }
    platform::JoystickState state;
    mapping.Fill(device.get(), state);
    // BTN_THUMB is index 1 after BTN_TRIGGER, BTN_TRIGGER_HAPPY2 is index 2, and BTN_5 is index 3
    // because misc buttons follow the joystick block. KEY_A has no index.
    EXPECT_EQ(PressedButtons(state), (std::vector<int>{1, 3}));
}

TEST(ControllerButtons, OnlyTheFirst128ButtonsAreShown) {
    std::vector<unsigned> keys = CodeRange(BTN_JOYSTICK, BTN_JOYSTICK + 129); // 130 buttons
    keys.push_back(BTN_0);                                                    // button 130
    const auto device = MakeDevice({}, keys);
    ControllerState mapping(device.get());
    // buttonCodes keeps all 131 codes, even though the state has only 128 button bytes.
    ASSERT_EQ(mapping.buttonCodes().size(), 131u);
    EXPECT_EQ(mapping.buttonCodes().back(), unsigned(BTN_0));

    for (const unsigned code : {unsigned(BTN_JOYSTICK + 127), unsigned(BTN_JOYSTICK + 128),
                                unsigned(BTN_JOYSTICK + 129), unsigned(BTN_0)}) {
        ASSERT_EQ(libevdev_set_event_value(device.get(), EV_KEY, code, 1), 0);
    }
    platform::JoystickState state;
    mapping.Fill(device.get(), state);
    // Indexes 128, 129 and 130 (BTN_JOYSTICK + 128, BTN_JOYSTICK + 129 and BTN_0) fall outside the
    // 128 bytes and are dropped. Only index 127 shows as pressed.
    EXPECT_EQ(PressedButtons(state), std::vector<int>{127});
}

} // namespace
