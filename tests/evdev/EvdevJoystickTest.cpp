// The joystick over an event node: its readiness announcement, reading, unplugging and
// re-acquiring. A pipe stands in for the node (the kernel's evdev needs real hardware or
// uinput): the test writes input_event records into it, and closing the writing end is the
// unplug, which the reader answers with -ENODEV as libevdev does.
#include "MemoryDevice.h"

#include "platform/evdev/EvdevJoystick.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace platform::evdev;
using evdevtest::Event;

constexpr char kPath[] = "/dev/input/event42";
constexpr uint16_t kVendor = 0x1234;
constexpr uint16_t kProduct = 0x5678;

// A controller behind a pipe; "plugged" while its writing end is open.
class PipeController {
public:
    ~PipeController() { Unplug(); }

    void Plug() {
        Unplug();
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        readEnd = fds[0];
        writeEnd = fds[1];
    }
    // A joystick holding its own descriptor of the node reads what was sent, then end of file.
    void Unplug() {
        if (writeEnd >= 0) {
            ::close(writeEnd);
            writeEnd = -1;
        }
        if (readEnd >= 0) {
            ::close(readEnd);
            readEnd = -1;
        }
    }
    bool plugged() const { return writeEnd >= 0; }

    void Send(std::initializer_list<input_event> events) {
        for (const input_event& event : events) {
            ASSERT_EQ(::write(writeEnd, &event, sizeof event), ssize_t(sizeof event));
        }
    }

    NodeAccess Access() {
        NodeAccess access;
        access.present = [this](const QString& path) { return path == kPath && plugged(); };
        access.open = [this](const QString& path) -> std::optional<OpenedNode> {
            ++opens;
            if (path != kPath || !plugged()) {
                return std::nullopt;
            }
            return OpenedNode(::fcntl(readEnd, F_DUPFD_CLOEXEC, 0),
                              evdevtest::MakeDevice({{ABS_X, 0, 255, 0}}, {BTN_TRIGGER, BTN_THUMB},
                                                    openedVendor, openedProduct));
        };
        access.next = [](const OpenedNode& node, unsigned, input_event& event) {
            const ssize_t n = ::read(node.fd(), &event, sizeof event);
            if (n == ssize_t(sizeof event)) {
                evdevtest::Apply(node.device(), event);
                return int(LIBEVDEV_READ_STATUS_SUCCESS);
            }
            if (n < 0) {
                return -errno; // -EAGAIN when nothing is waiting
            }
            return -ENODEV; // end of file: the device is gone
        };
        return access;
    }

    int readEnd = -1;
    int writeEnd = -1;
    int opens = 0;
    uint16_t openedVendor = kVendor; // the input identifiers of what the node holds now
    uint16_t openedProduct = kProduct;
};

class JoystickOverPipe : public testing::Test {
protected:
    void SetUp() override { controller.Plug(); }

    // Runs the event loop for a moment: a watched readable descriptor is announced within it.
    static void Settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    PipeController controller;
    EvdevJoystick joystick{platform::JoystickInfo{QStringLiteral("Pad"), QString::fromLatin1(kPath),
                                                  kVendor, kProduct},
                           controller.Access()};
    QSignalSpy pending{&joystick, &platform::Joystick::inputPending};
};

TEST_F(JoystickOverPipe, AnnouncesWaitingInputOnceUntilItIsRead) {
    ASSERT_TRUE(joystick.Acquire());
    EXPECT_TRUE(joystick.Acquire()) << "acquiring again only answers true";
    EXPECT_EQ(controller.opens, 1);
    Settle();
    EXPECT_EQ(pending.count(), 0) << "nothing waits yet";

    controller.Send({Event(EV_KEY, BTN_THUMB, 1), Event(EV_SYN, SYN_REPORT, 0)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 1; }, 5000));
    controller.Send({Event(EV_ABS, ABS_X, 255), Event(EV_SYN, SYN_REPORT, 0)});
    Settle();
    EXPECT_EQ(pending.count(), 1) << "announced again before it was read";

    platform::JoystickState state;
    ASSERT_TRUE(joystick.ReadState(state));
    EXPECT_EQ(state.x, 65535);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], platform::kJoystickPressed);
    Settle();
    EXPECT_EQ(pending.count(), 1) << "announced with nothing waiting";

    controller.Send({Event(EV_KEY, BTN_THUMB, 0), Event(EV_SYN, SYN_REPORT, 0)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 2; }, 5000));
    ASSERT_TRUE(joystick.ReadState(state));
    EXPECT_EQ(state.buttons[1], 0);
}

TEST_F(JoystickOverPipe, AClickWhileTheReaderWasBusyIsSeenAndASecondOneIsAnnouncedAgain) {
    ASSERT_TRUE(joystick.Acquire());
    const input_event down = Event(EV_KEY, BTN_TRIGGER, 1);
    const input_event up = Event(EV_KEY, BTN_TRIGGER, 0);
    const input_event report = Event(EV_SYN, SYN_REPORT, 0);
    // Pressed and released before the reader came: the node's current value is "released".
    controller.Send({down, report, up, report});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 1; }, 5000));
    platform::JoystickState state;
    ASSERT_TRUE(joystick.ReadState(state));
    EXPECT_EQ(state.buttons[0], platform::kJoystickPressed);

    // Clicked again while the reader still shows the first press: this read shows the release,
    // and the new press is announced without any further input on the node.
    controller.Send({down, report, up, report});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 2; }, 5000));
    ASSERT_TRUE(joystick.ReadState(state));
    EXPECT_EQ(state.buttons[0], 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 3; }, 5000));
    ASSERT_TRUE(joystick.ReadState(state));
    EXPECT_EQ(state.buttons[0], platform::kJoystickPressed);
    ASSERT_TRUE(joystick.ReadState(state));
    EXPECT_EQ(state.buttons[0], 0);
    Settle();
    EXPECT_EQ(pending.count(), 3) << "announced with nothing waiting";
}

// A press remembered for the next read belongs to that acquisition: acquired again, the node is
// read afresh and the old press is not shown.
TEST_F(JoystickOverPipe, ARememberedPressIsForgottenWhenTheNodeIsAcquiredAgain) {
    ASSERT_TRUE(joystick.Acquire());
    const input_event down = Event(EV_KEY, BTN_TRIGGER, 1);
    const input_event up = Event(EV_KEY, BTN_TRIGGER, 0);
    const input_event report = Event(EV_SYN, SYN_REPORT, 0);
    controller.Send({down, report, up, report});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 1; }, 5000));
    platform::JoystickState state;
    ASSERT_TRUE(joystick.ReadState(state));
    ASSERT_EQ(state.buttons[0], platform::kJoystickPressed);
    // Clicked again: this read shows the release and keeps the new press for the next one.
    controller.Send({down, report, up, report});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 2; }, 5000));
    ASSERT_TRUE(joystick.ReadState(state));
    ASSERT_EQ(state.buttons[0], 0);

    joystick.Unacquire();
    ASSERT_TRUE(joystick.Acquire());
    ASSERT_TRUE(joystick.ReadState(state));
    EXPECT_EQ(state.buttons[0], 0);
}

TEST_F(JoystickOverPipe, UnpluggedMidReadReleasesTheNodeUntilItIsBack) {
    ASSERT_TRUE(joystick.Acquire());
    controller.Send({Event(EV_KEY, BTN_TRIGGER, 1)});
    controller.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 1; }, 5000));

    platform::JoystickState state;
    state.x = 777;
    state.buttons[3] = platform::kJoystickPressed;
    const platform::JoystickState before = state;
    EXPECT_FALSE(joystick.ReadState(state));
    EXPECT_EQ(state.x, before.x);
    EXPECT_EQ(state.buttons, before.buttons);
    EXPECT_FALSE(joystick.Acquired());
    EXPECT_FALSE(joystick.ReadState(state));
    EXPECT_FALSE(joystick.Acquire()) << "the node is gone";
    Settle();
    EXPECT_EQ(pending.count(), 1);

    controller.Plug();
    ASSERT_TRUE(joystick.Acquire());
    controller.Send({Event(EV_KEY, BTN_TRIGGER, 1), Event(EV_SYN, SYN_REPORT, 0)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() == 2; }, 5000));
    ASSERT_TRUE(joystick.ReadState(state));
    EXPECT_EQ(state.buttons[0], platform::kJoystickPressed);
    EXPECT_EQ(state.buttons[3], 0);
}

TEST_F(JoystickOverPipe, RefusesANodeThatNowHoldsAnotherDevice) {
    struct Case {
        uint16_t vendor;
        uint16_t product;
        bool accepted;
    };
    const Case cases[] = {
        {kVendor, kProduct + 1, false},
        {kVendor + 1, kProduct, false},
        {0, 0, true}, // no identifiers to compare (described by its USB device)
        {kVendor, kProduct, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.product);
        controller.openedVendor = c.vendor;
        controller.openedProduct = c.product;
        EXPECT_EQ(joystick.Acquire(), c.accepted);
        EXPECT_EQ(joystick.Acquired(), c.accepted);
        joystick.Unacquire();
    }
    controller.openedProduct = kProduct + 1;
    ASSERT_FALSE(joystick.Acquire());
    controller.Send({Event(EV_KEY, BTN_TRIGGER, 1)});
    Settle();
    EXPECT_EQ(pending.count(), 0);
}

TEST_F(JoystickOverPipe, UnacquiredItNeitherAnnouncesNorReads) {
    platform::JoystickState state;
    EXPECT_FALSE(joystick.ReadState(state)) << "never acquired";
    ASSERT_TRUE(joystick.Acquire());
    joystick.Unacquire();
    EXPECT_FALSE(joystick.Acquired());
    controller.Send({Event(EV_KEY, BTN_TRIGGER, 1)});
    Settle();
    EXPECT_EQ(pending.count(), 0);
    EXPECT_FALSE(joystick.ReadState(state));
}

TEST(SystemNodeAccess, RefusesWhatIsNoEventNode) {
    const NodeAccess access = SystemNodeAccess();
    EXPECT_TRUE(access.present(QStringLiteral("/dev/null")));
    EXPECT_FALSE(access.present(QStringLiteral("/dev/input/no-such-event-node")));
    EXPECT_FALSE(access.present(QCoreApplication::applicationFilePath())) << "a regular file";
    for (const char* path : {"/dev/null", "/dev/input/no-such-event-node"}) {
        SCOPED_TRACE(path);
        EvdevJoystick joystick(
            platform::JoystickInfo{QStringLiteral("Pad"), QString::fromLatin1(path), 0, 0}, access);
        EXPECT_FALSE(joystick.Acquire());
        EXPECT_FALSE(joystick.Acquired());
    }
}

} // namespace
