// Reading the waiting events: a scripted reader stands in for libevdev_next_event and applies
// its events to a device built in memory, as libevdev would.
#include "MemoryDevice.h"

#include "platform/evdev/EventDrain.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>

namespace {

using namespace platform::evdev;
using evdevtest::Event;

// The two flags the reader is called with: normal reading, and reading the resynchronisation after
// SYN_DROPPED.
constexpr unsigned kNormal = LIBEVDEV_READ_FLAG_NORMAL;
constexpr unsigned kSync = LIBEVDEV_READ_FLAG_SYNC;

// One answer of the reader: a status and, for SUCCESS and SYNC, the event it delivers.
struct Step {
    // A libevdev read status, or a negative errno, as the reader returns it.
    int status;
    // Zero for steps built by Status, which deliver no event.
    input_event event{};
};

Step Success(unsigned type, unsigned code, int value) {
    return {LIBEVDEV_READ_STATUS_SUCCESS, Event(type, code, value)};
}
Step Sync(unsigned type, unsigned code, int value) {
    return {LIBEVDEV_READ_STATUS_SYNC, Event(type, code, value)};
}
Step Status(int status) {
    return {status};
}

class ScriptedReading : public testing::Test {
protected:
    // After the script, the reader answers -EAGAIN (nothing waiting).
    NextEvent Reader() {
        // Each call records its flags before anything else, so the tests see when the drain
        // switches to sync reading and back; an empty script ends the drain.
        return [this](unsigned flags, input_event& event) {
            flagsSeen.push_back(flags);
            if (script.empty()) {
                return -EAGAIN;
            }
            const Step step = script.front();
            script.pop_front();
            // SUCCESS and SYNC are not negative and carry an event; errors such as -EAGAIN or
            // -ENODEV touch neither the event nor the device.
            if (step.status >= 0) {
                event = step.event;
                // The device takes the value as libevdev would, so ControllerState later reads
                // what the events left behind.
                evdevtest::Apply(device.get(), event);
            }
            return step.status;
        };
    }

    // KEY_A: a keyboard key, no button.
    LibevdevPtr device = evdevtest::MakeDevice({{ABS_X, 0, 255, 0}, {ABS_Y, 0, 255, 0}},
                                               {BTN_TRIGGER, BTN_THUMB, KEY_A});
    // Declared after device, so the device exists when the mapping is built from it.
    ControllerState mapping{device.get()};
    std::deque<Step> script;
    std::vector<unsigned> flagsSeen;
};

TEST_F(ScriptedReading, TakesInEverythingWaitingThenFillsTheState) {
    // Two reports: ABS_X to 255 and BTN_THUMB down, then ABS_Y to 128.
    script = {Success(EV_ABS, ABS_X, 255), Success(EV_KEY, BTN_THUMB, 1),
              Success(EV_SYN, SYN_REPORT, 0), Success(EV_ABS, ABS_Y, 128),
              Success(EV_SYN, SYN_REPORT, 0)};
    platform::JoystickState state;
    // Starts non-zero to show that a successful read sets the error to 0.
    int error = 1;
    ASSERT_TRUE(ReadControllerState(device.get(), mapping, Reader(), state, &error));
    EXPECT_EQ(error, 0);
    // On this 0–255 axis each expected output is the raw value × 257: 255 → 65535, 128 → 32896.
    EXPECT_EQ(state.x, 65535);
    EXPECT_EQ(state.y, 32896);
    // BTN_TRIGGER shows as button 0 and BTN_THUMB as button 1; the trigger was never pressed.
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], platform::kJoystickPressed);
    EXPECT_EQ(flagsSeen, std::vector<unsigned>(6, kNormal)); // five events, then -EAGAIN
}

TEST_F(ScriptedReading, NothingWaitingStillGivesTheCurrentState) {
    // With an empty script the drain reads once, gets -EAGAIN, and the state still comes from the
    // device's current values.
    ASSERT_EQ(libevdev_set_event_value(device.get(), EV_KEY, BTN_TRIGGER, 1), 0);
    platform::JoystickState state;
    ASSERT_TRUE(ReadControllerState(device.get(), mapping, Reader(), state));
    EXPECT_EQ(state.buttons[0], platform::kJoystickPressed);
    EXPECT_EQ(flagsSeen, std::vector<unsigned>{kNormal});
}

TEST_F(ScriptedReading, UnpluggedMidReadFailsAndLeavesTheStateUntouched) {
    // Each of these errors must stop the read as a failure, unlike -EAGAIN, which only ends it.
    for (const int failure : {-ENODEV, -EIO, -EINVAL}) {
        SCOPED_TRACE(testing::Message() << "errno " << -failure);
        script = {Success(EV_ABS, ABS_X, 200), Success(EV_KEY, BTN_TRIGGER, 1), Status(failure),
                  Success(EV_KEY, BTN_THUMB, 1)};
        platform::JoystickState state;
        // Values no read here could produce, so any overwrite would show.
        state.x = 1234;
        state.y = 4321;
        state.buttons[5] = platform::kJoystickPressed;
        const platform::JoystickState before = state;
        int error = 0;
        EXPECT_FALSE(ReadControllerState(device.get(), mapping, Reader(), state, &error));
        EXPECT_EQ(error, failure);
        // The device already took ABS_X 200 and the trigger before the failure; only the caller's
        // state must be kept as it was.
        EXPECT_EQ(state.x, before.x);
        EXPECT_EQ(state.y, before.y);
        EXPECT_EQ(state.buttons, before.buttons);
        EXPECT_EQ(script.size(), 1u) << "reading went on after the failure";
        script.clear();
    }
}

TEST_F(ScriptedReading, SynDroppedIsFollowedByTheResynchronisationThenNormalReading) {
    // The first two reads are normal; the one returning SYNC with SYN_DROPPED switches the drain
    // to sync flags until -EAGAIN ends the resynchronisation, then normal reading resumes and ends
    // on the empty script's -EAGAIN: 2 + 4 + 3 = 9 calls.
    script = {
        Success(EV_KEY, BTN_TRIGGER, 1),
        Sync(EV_SYN, SYN_DROPPED, 0), // the kernel's buffer overflowed
        Sync(EV_ABS, ABS_X, 64),      // the resynchronisation: what changed meanwhile
        Sync(EV_KEY, BTN_TRIGGER, 0),
        Sync(EV_SYN, SYN_REPORT, 0),
        Status(-EAGAIN),               // resynchronised
        Success(EV_KEY, BTN_THUMB, 1), // newer input, read normally again
        Success(EV_SYN, SYN_REPORT, 0),
    };
    platform::JoystickState state;
    ASSERT_TRUE(ReadControllerState(device.get(), mapping, Reader(), state));
    const std::vector<unsigned> expectedFlags{kNormal, kNormal, kSync,   kSync,  kSync,
                                              kSync,   kNormal, kNormal, kNormal};
    EXPECT_EQ(flagsSeen, expectedFlags);
    // ABS_X 64 × 257 = 16448; the trigger pressed first was released by the resynchronisation.
    EXPECT_EQ(state.x, 16448);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], platform::kJoystickPressed);
}

TEST_F(ScriptedReading, UnpluggedDuringTheResynchronisationFails) {
    // A failure inside the resynchronisation fails like one in normal reading: x keeps 99 although
    // the device already took ABS_X 64.
    script = {Sync(EV_SYN, SYN_DROPPED, 0), Sync(EV_ABS, ABS_X, 64), Status(-ENODEV)};
    platform::JoystickState state;
    state.x = 99;
    int error = 0;
    EXPECT_FALSE(ReadControllerState(device.get(), mapping, Reader(), state, &error));
    EXPECT_EQ(error, -ENODEV);
    EXPECT_EQ(state.x, 99);
}

// Presses taken from the event stream: what a reader that compares each read with the one
// before sees, read after read, while input arrives between the reads.
struct PressRead {
    std::vector<Step> events; // what arrived since the read before
    uint8_t trigger;          // BTN_TRIGGER (button 0) as this read shows it
    uint8_t thumb;            // BTN_THUMB (button 1)
    bool waiting;             // a press is kept for the next read
};
// A named sequence of reads that share one PressMemory.
struct PressCase {
    const char* name;
    std::vector<PressRead> reads;
};

TEST_F(ScriptedReading, EveryPressShowsOnceEvenWhenReleasedBeforeTheRead) {
    constexpr uint8_t P = platform::kJoystickPressed;
    const Step report = Success(EV_SYN, SYN_REPORT, 0);
    // A press must show on exactly one read even if released before it; while a button still shows
    // pressed from the read before, a new click is kept (waiting) and appears on a later read
    // after a released one; value 2, the kernel's key auto-repeat, is no new press; a press inside
    // a resynchronisation counts; KEY_A, no button, never shows.
    const PressCase cases[] = {
        {"a click between two reads shows pressed, then released",
         {{{Success(EV_KEY, BTN_TRIGGER, 1), report, Success(EV_KEY, BTN_TRIGGER, 0), report},
           P,
           0,
           false},
          {{}, 0, 0, false}}},
        {"a held button shows once; released and pressed again before the read, it shows the "
         "release first and the new press on the read after",
         {{{Success(EV_KEY, BTN_THUMB, 1), report}, 0, P, false},
          {{}, 0, P, false},
          {{Success(EV_KEY, BTN_THUMB, 0), report, Success(EV_KEY, BTN_THUMB, 1), report},
           0,
           0,
           true},
          {{}, 0, P, false},
          {{Success(EV_KEY, BTN_THUMB, 0), report}, 0, 0, false}}},
        {"a second click while the first one is still shown is not lost",
         {{{Success(EV_KEY, BTN_TRIGGER, 1), report, Success(EV_KEY, BTN_TRIGGER, 0), report},
           P,
           0,
           false},
          {{Success(EV_KEY, BTN_TRIGGER, 1), report, Success(EV_KEY, BTN_TRIGGER, 0), report},
           0,
           0,
           true},
          {{}, P, 0, false},
          {{}, 0, 0, false}}},
        {"auto-repeat is no new press",
         {{{Success(EV_KEY, BTN_TRIGGER, 1), report}, P, 0, false},
          {{Success(EV_KEY, BTN_TRIGGER, 2), report, Success(EV_KEY, BTN_TRIGGER, 2), report},
           P,
           0,
           false}}},
        {"two buttons clicked at once both show",
         {{{Success(EV_KEY, BTN_TRIGGER, 1), Success(EV_KEY, BTN_THUMB, 1), report,
            Success(EV_KEY, BTN_TRIGGER, 0), Success(EV_KEY, BTN_THUMB, 0), report},
           P,
           P,
           false}}},
        {"a press in a resynchronisation counts",
         {{{Sync(EV_SYN, SYN_DROPPED, 0), Sync(EV_KEY, BTN_THUMB, 1), Status(-EAGAIN),
            Success(EV_KEY, BTN_THUMB, 0), report},
           0,
           P,
           false}}},
        {"a key that is no button of the device is no press",
         {{{Success(EV_KEY, KEY_A, 1), report}, 0, 0, false}}},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh PressMemory per case, so no waiting press carries over between cases.
        PressMemory presses;
        // The device is shared by all cases and keeps the values the last case left, so both
        // buttons are released first.
        ASSERT_EQ(libevdev_set_event_value(device.get(), EV_KEY, BTN_TRIGGER, 0), 0);
        ASSERT_EQ(libevdev_set_event_value(device.get(), EV_KEY, BTN_THUMB, 0), 0);
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "read " << i + 1);
            const PressRead& read = c.reads[i];
            // Only this read's events are scripted; after them the reader answers -EAGAIN.
            script.assign(read.events.begin(), read.events.end());
            platform::JoystickState state;
            // No error output is wanted here; the press memory goes in the last argument.
            ASSERT_TRUE(
                ReadControllerState(device.get(), mapping, Reader(), state, nullptr, &presses));
            EXPECT_EQ(state.buttons[0], read.trigger);
            EXPECT_EQ(state.buttons[1], read.thumb);
            EXPECT_EQ(presses.Waiting(), read.waiting);
        }
    }
}

// A reader that never runs dry must not hang the drain: with a limit of 10 it is called exactly
// ten times and the drain still returns 0.
TEST(EventDrain, AFloodIsCutAtTheLimitWithoutFailing) {
    int calls = 0;
    const NextEvent endless = [&calls](unsigned, input_event& event) {
        ++calls;
        // Each event carries the call count, so every one is a new value.
        event = Event(EV_ABS, ABS_X, calls);
        return int(LIBEVDEV_READ_STATUS_SUCCESS);
    };
    EXPECT_EQ(DrainEvents(endless, 10), 0);
    EXPECT_EQ(calls, 10);
}

} // namespace
