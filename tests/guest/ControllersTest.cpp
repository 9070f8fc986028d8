// Game controllers through the kernel: a uinput gamepad in the core's controller list under its
// name, a bound button that centres the tracker, an unplug that rebuilds the list; and the
// tracker's own joystick, with the shipped udev rule, listed under the tracker's name and driving
// the indicator page's axis values.
#include "GuestFixture.h"

#include "../core/CoreFixture.h"

#include "platform/evdev/EvdevJoystickSource.h"
#include "platform/hid/linux/LinuxHid.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QString kGamepad = QStringLiteral("Quivra Sim Gamepad");
const QString kTracker = QStringLiteral("Quivra Tracker");
constexpr int kSouthButton = 2; // BTN_SOUTH, after BTN_TRIGGER and BTN_THUMB of the gamepad

class GuestControllers : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WriteConfig();
        source = platform::evdev::CreateEvdevJoystickSource();
        joysticks = source.get();
    }
    void TearDown() override {
        CoreTest::TearDown();
        devices.Stop();
        if (!ruleFile.isEmpty()) {
            QFile::remove(ruleFile);
            QProcess::execute(QStringLiteral("udevadm"),
                              {QStringLiteral("control"), QStringLiteral("--reload")});
        }
    }

    // The core over the system's hidraw nodes and evdev controllers.
    void StartReal() {
        TCoreOptions o;
        o.ExecutablePath = ExePath();
        o.Forms = &view;
        o.Waits = waits;
        o.HidFactory = [] { return createLinuxHidController(); };
        o.Joysticks = joysticks;
        core = std::make_unique<TDmTrackCpl>(std::move(o));
        view.Attach(*core);
        core->DataModuleCreate();
    }

    bool Listed(const QString& name) const {
        for (const TJoyStatus& joy : core->Bindings.AttachedJoylist)
            if (joy.JoyName == name)
                return true;
        return false;
    }

    // Installs the rule quivractl prints for the test's configuration, as the README says.
    void InstallUdevRule() {
        QProcess rule;
        rule.start(QStringLiteral(QCC_QUIVRACTL),
                   {QStringLiteral("udev-rule"), QStringLiteral("--config"),
                    dir.filePath(QStringLiteral("quivra-cc.ini"))});
        ASSERT_TRUE(rule.waitForFinished(60000));
        ASSERT_EQ(rule.exitCode(), 0);
        ruleFile = QStringLiteral("/etc/udev/rules.d/70-quivra-cc.rules");
        QFile file(ruleFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rule.readAllStandardOutput());
        file.close();
        QProcess::execute(QStringLiteral("udevadm"),
                          {QStringLiteral("control"), QStringLiteral("--reload")});
    }

    std::unique_ptr<platform::JoystickSource> source;
    guest::VirtualDevices devices;
    QString ruleFile;
};

// The slot's action here is the command itself; the bindings page's action, which also looks at
// the master switch, is exercised through the GUI (path-tests.sh, t_gui).
TEST_F(GuestControllers, ABoundGamepadButtonCentresTheTrackerAndAnUnplugRebuildsTheList) {
    QCC_REQUIRE_GUEST();
    ASSERT_TRUE(devices.Start({QStringLiteral("--gamepad")}));
    StartReal();
    ASSERT_TRUE(WaitFor([&] { return Listed(kGamepad); })) << "the uinput gamepad is not listed";

    HotKeyRec& slot = core->Bindings.HotKeys[0];
    slot.InputType = kGamepad;
    slot.Key = kSouthButton;
    slot.Active = false;
    core->SetHotkeyActive(slot);
    ASSERT_TRUE(slot.Active);
    slot.Action = [this] { core->TrackerSetCenter(); };

    const int before = devices.Field(QStringLiteral("centres")).toInt();
    core->SetActiveButtons(true);
    ASSERT_TRUE(devices.Command(QStringLiteral("press BTN_SOUTH")).startsWith(QLatin1String("ok")));
    EXPECT_TRUE(WaitFor([&] {
        return devices.Field(QStringLiteral("centres")).toInt() == before + 1;
    })) << "the bound button did not centre the tracker";
    devices.Command(QStringLiteral("release BTN_SOUTH"));

    ASSERT_TRUE(devices.Command(QStringLiteral("unplug gamepad")).startsWith(QLatin1String("ok")));
    EXPECT_TRUE(WaitFor([&] { return !Listed(kGamepad); })) << "the list was not rebuilt";
}

TEST_F(GuestControllers, TheTrackersJoystickDrivesTheAxisReadout) {
    QCC_REQUIRE_GUEST();
    InstallUdevRule();
    ASSERT_TRUE(devices.Start());
    ShowIndicatorPage(true);
    StartReal();
    ShowIndicatorPage(true);
    ASSERT_TRUE(WaitFor([&] { return Listed(kTracker); }))
        << "the tracker's own joystick is not among the controllers";
    EXPECT_EQ(core->Devices.TrackJoyName, kTracker);

    core->TrackerOn();
    ASSERT_EQ(devices.Field(QStringLiteral("on")), QStringLiteral("1"));
    ASSERT_TRUE(devices.Command(QStringLiteral("head 90 -45")).startsWith(QLatin1String("ok")));
    const std::string expected = "axis:" + devices.Field(QStringLiteral("x")).toStdString() + "," +
                                 devices.Field(QStringLiteral("y")).toStdString();
    EXPECT_NE(expected, "axis:32767,32767");
    EXPECT_TRUE(WaitFor([&] { return view.Called(expected); }))
        << "no " << expected << " on the indicator page";
}

} // namespace
