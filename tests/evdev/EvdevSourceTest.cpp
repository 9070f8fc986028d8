// The evdev source: how controllers are named and ordered, which udev events change the list,
// that a burst of them is announced once, and an enumeration of the real system.
#include "platform/evdev/EvdevSource.h"
#include "platform/evdev/EvdevJoystickSource.h"
#include "platform/evdev/UdevControllers.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform::evdev;

// One row of the naming table: the udev facts of a node, and the name and ids DescribeController
// must give for them; name becomes the test's suffix.
struct NamingCase {
    const char* name;
    NodeFacts facts;
    const char* productName;
    uint16_t vendorId;
    uint16_t productId;
};

class ControllerNaming : public testing::TestWithParam<NamingCase> {};

// Every row checks all four fields, and the instance id must equal the node path whichever name is
// chosen.
TEST_P(ControllerNaming, NamesAsTheHidSideDoes) {
    const NamingCase& c = GetParam();
    const platform::JoystickInfo info = DescribeController(c.facts);
    EXPECT_EQ(info.productName, QString::fromUtf8(c.productName));
    EXPECT_EQ(info.instanceId, c.facts.devnode);
    EXPECT_EQ(info.vendorId, c.vendorId);
    EXPECT_EQ(info.productId, c.productId);
}

// Every row gets the node /dev/input/event5, so only the naming and id rules differ between rows;
// the USB fields come first, then the input node's.
NodeFacts Facts(bool onUsb, const char* usbProduct, const char* inputName, uint16_t usbVendor,
                uint16_t usbProduct_, uint16_t inputVendor, uint16_t inputProduct) {
    NodeFacts facts;
    facts.devnode = QStringLiteral("/dev/input/event5");
    facts.onUsb = onUsb;
    facts.usbProduct = QString::fromUtf8(usbProduct);
    facts.inputName = QString::fromUtf8(inputName);
    facts.usbVendorId = usbVendor;
    facts.usbProductId = usbProduct_;
    facts.inputVendorId = inputVendor;
    facts.inputProductId = inputProduct;
    return facts;
}

// The expectations: on USB the trimmed USB product string wins, and an empty one falls back to the
// input name trimmed only at its ends ("Generic   USB Joystick" keeps its inner spaces); off USB
// the input name and ids are kept even when USB fields are filled, as for a controller behind a
// Bluetooth adapter; input ids of zero are replaced by the USB ones; with nothing known every
// field stays empty or zero.
INSTANTIATE_TEST_SUITE_P(
    Devices, ControllerNaming,
    testing::Values(
        // The kernel names a USB HID input device manufacturer + " " + product.
        NamingCase{"UsbProductStringNotTheEvdevName",
                   Facts(true, " Quivra Tracker  ", "Tarvex Quivra Tracker", 0x1209, 0x7a01, 0x1209,
                         0x7a01),
                   "Quivra Tracker", 0x1209, 0x7a01},
        NamingCase{"UsbWithoutProductStringFallsBackToTheEvdevName",
                   Facts(true, "", "  Generic   USB Joystick ", 0x0079, 0x0006, 0x0079, 0x0006),
                   "Generic   USB Joystick", 0x0079, 0x0006},
        NamingCase{
            "BluetoothBehindAUsbAdapterKeepsItsOwnName",
            Facts(false, "Bluetooth Radio", "Wireless Controller", 0x0a12, 0x0001, 0x054c, 0x09cc),
            "Wireless Controller", 0x054c, 0x09cc},
        NamingCase{"VirtualDeviceHasOnlyTheEvdevName",
                   Facts(false, "", "Virtual Gamepad", 0, 0, 0x045e, 0x028e), "Virtual Gamepad",
                   0x045e, 0x028e},
        NamingCase{"InputWithoutIdentifiersTakesTheUsbOnes",
                   Facts(true, "Stick", "Maker Stick", 0x16c0, 0x05e1, 0, 0), "Stick", 0x16c0,
                   0x05e1},
        NamingCase{"NothingKnown", Facts(false, "", "", 0, 0, 0, 0), "", 0, 0}),
    [](const testing::TestParamInfo<NamingCase>& param) { return std::string(param.param.name); });

// DevicePathLess must compare the trailing number by value, so event9 precedes event10 and
// event100, where plain string order would put event10 before event2; by-id/x, which has no such
// number, must sort ahead of every eventN here.
TEST(DevicePathOrder, NumbersCompareByValue) {
    std::vector<QString> paths{
        QStringLiteral("/dev/input/event10"), QStringLiteral("/dev/input/event2"),
        QStringLiteral("/dev/input/event1"),  QStringLiteral("/dev/input/event100"),
        QStringLiteral("/dev/input/event9"),  QStringLiteral("/dev/input/by-id/x")};
    std::sort(paths.begin(), paths.end(), DevicePathLess);
    const std::vector<QString> expected{
        QStringLiteral("/dev/input/by-id/x"), QStringLiteral("/dev/input/event1"),
        QStringLiteral("/dev/input/event2"),  QStringLiteral("/dev/input/event9"),
        QStringLiteral("/dev/input/event10"), QStringLiteral("/dev/input/event100")};
    EXPECT_EQ(paths, expected);
    // std::sort needs a strict ordering, so a path must never be less than itself.
    EXPECT_FALSE(
        DevicePathLess(QStringLiteral("/dev/input/event3"), QStringLiteral("/dev/input/event3")));
}

// One udev event: its action, its node, whether udev marks that node as a joystick, and whether it
// must count as a change of the controller list.
struct NodeEventCase {
    const char* action;
    const char* devnode;
    bool joystick;
    bool changes;
};

TEST(ControllerListChanges, OnlyJoystickNodesComingOrGoing) {
    // event7 plays a node already listed by an earlier enumeration.
    const QSet<QString> listed{QStringLiteral("/dev/input/event7")};
    // Only add and remove count, and only for joystick nodes or a listed node: the removal of
    // event7 carries no joystick property yet still counts because it is listed, while change and
    // bind count for nothing.
    const NodeEventCase cases[] = {
        {"add", "/dev/input/event8", true, true},      {"remove", "/dev/input/event8", true, true},
        {"add", "/dev/input/event3", false, false},    // a keyboard
        {"remove", "/dev/input/event3", false, false}, // a keyboard
        {"remove", "/dev/input/event7", false, true},  // listed, removal without properties
        {"change", "/dev/input/event7", true, false},  {"bind", "/dev/input/event8", true, false},
    };
    for (const NodeEventCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.devnode << " " << c.joystick);
        const InputNodeEvent event{QString::fromLatin1(c.action), QString::fromLatin1(c.devnode),
                                   c.joystick};
        EXPECT_EQ(ChangesControllerList(event, listed), c.changes);
    }
}

// Drives an EvdevSource without udev or real devices: Enumerate returns whatever controllers
// holds, a path is present only if it is in present, opening never yields a node and every read
// reports -ENODEV.
class ScriptedSource : public testing::Test {
protected:
    NodeAccess Access() {
        NodeAccess access;
        access.present = [this](const QString& path) { return present.contains(path); };
        access.open = [](const QString&) { return std::optional<OpenedNode>(); };
        access.next = [](const OpenedNode&, unsigned, input_event&) { return -ENODEV; };
        return access;
    }

    // controllers and present are declared before source, so they are built before it and
    // destroyed after it while its callbacks still reach them through this.
    std::vector<platform::JoystickInfo> controllers;
    QSet<QString> present;
    EvdevSource source{[this] { return controllers; }, Access(), false};
    // Declared after source so the source exists when the spy connects; it counts
    // controllersChanged emissions.
    QSignalSpy changed{&source, &platform::JoystickSource::controllersChanged};
};

TEST_F(ScriptedSource, ABurstOfChangesIsAnnouncedOnce) {
    const QString pad = QStringLiteral("/dev/input/event8");
    // Three changes in one go, as from a single udev read.
    source.noteNodeEvent({QStringLiteral("add"), pad, true});
    source.noteNodeEvent({QStringLiteral("add"), QStringLiteral("/dev/input/event9"), true});
    source.noteNodeEvent({QStringLiteral("remove"), pad, true});
    EXPECT_EQ(changed.count(), 0) << "announced from the event loop, not inside the udev read";
    // The three must merge into one emission; the extra processEvents rounds give a stray second
    // emission the chance to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(changed.count(), 1);

    source.noteNodeEvent({QStringLiteral("add"), QStringLiteral("/dev/input/event3"), false});
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(changed.count(), 1) << "a keyboard is no controller";
    // event9 was added and never removed, so its removal is a new change and must give the second
    // emission.
    source.noteNodeEvent({QStringLiteral("remove"), QStringLiteral("/dev/input/event9"), true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, 5000));
}

TEST_F(ScriptedSource, RemembersTheListedNodesForRemovalsWithoutProperties) {
    const QString pad = QStringLiteral("/dev/input/event8");
    controllers = {platform::JoystickInfo{QStringLiteral("Pad"), pad, 1, 2}};
    // This enumeration records event8 as listed, which is what lets the property-less removal
    // below count.
    ASSERT_EQ(source.Enumerate().size(), 1u);
    source.noteNodeEvent({QStringLiteral("remove"), pad, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));

    // After an enumeration that finds nothing, event8 is no longer listed, so the same removal
    // must announce nothing.
    controllers.clear();
    EXPECT_TRUE(source.Enumerate().empty());
    source.noteNodeEvent({QStringLiteral("remove"), pad, false});
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ScriptedSource, OpensOnlyANodeThatIsThere) {
    const platform::JoystickInfo pad{QStringLiteral("Pad"), QStringLiteral("/dev/input/event8"), 1,
                                     2};
    // Nothing is present yet, and an empty info has no path, so both opens must fail.
    EXPECT_EQ(source.Open(pad), nullptr);
    EXPECT_EQ(source.Open(platform::JoystickInfo{}), nullptr);
    // Once present reports the path, Open must succeed although this open callback yields no node;
    // the joystick is only expected not to be acquired yet.
    present.insert(pad.instanceId);
    const std::unique_ptr<platform::Joystick> joystick = source.Open(pad);
    ASSERT_NE(joystick, nullptr);
    EXPECT_FALSE(joystick->Acquired()) << "opened, not acquired yet";
}

// The machine may have no controller at all (CI has none); listing must work either way.
TEST(SystemControllers, EnumerationWorksWithOrWithoutControllers) {
    // Uses the machine's real udev and /dev/input, so the count and order depend on the machine.
    const std::unique_ptr<platform::JoystickSource> source = CreateEvdevJoystickSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->backendName(), QStringLiteral("evdev"));
    const std::vector<platform::JoystickInfo> controllers = source->Enumerate();
    // Enumerate must list exactly as many controllers as a direct scan finds.
    EXPECT_EQ(ScanControllers().size(), controllers.size());
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        SCOPED_TRACE(controllers[i].instanceId.toStdString());
        EXPECT_TRUE(controllers[i].instanceId.startsWith(QStringLiteral("/dev/input/event")));
        EXPECT_EQ(controllers[i].productName, controllers[i].productName.trimmed());
        if (i > 0) {
            // Each path must be strictly after the one before: sorted by DevicePathLess, with no
            // path listed twice.
            EXPECT_TRUE(DevicePathLess(controllers[i - 1].instanceId, controllers[i].instanceId));
        }
    }
}

} // namespace
