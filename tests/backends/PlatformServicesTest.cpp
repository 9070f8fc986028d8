// The one place that picks backends: the simulator when asked, the system's devices otherwise,
// the X11 hotkeys when a display opens and the null ones, with the reason, when none does.
#include "backends/PlatformServices.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/joystick/JoystickSource.h"
#include "sim/SimHid.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

using backends::PlatformServices;
using backends::ServiceOptions;

// Sets or unsets an environment variable for one scope.
class EnvironmentValue {
public:
    // Remembers whether the variable was set and its value, so the destructor can unset it again
    // instead of leaving an empty value; the DisplayEmpty case depends on telling these apart.
    EnvironmentValue(const char* name, const std::optional<QByteArray>& value)
        : name_(name),
          saved_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                 : std::nullopt) {
        Apply(value);
    }
    ~EnvironmentValue() { Apply(saved_); }

private:
    void Apply(const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name_, *value);
        } else {
            qunsetenv(name_);
        }
    }
    const char* name_;
    std::optional<QByteArray> saved_;
};

// Runs the event loop until `done` holds, for at most two seconds.
template <typename Pred> bool WaitForChange(Pred done) {
    // 200 turns of up to 10 ms each make the two seconds.
    for (int i = 0; i < 200 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Product names and feature-report lengths of the devices a controller lists.
std::vector<std::pair<QString, int>> Listed(platform::HidController& hid) {
    std::vector<std::pair<QString, int>> listed;
    // Returning true goes on through every device; the int argument is not used.
    hid.enumerate([&](platform::HidDevice& device, int) {
        listed.emplace_back(device.productName(), device.featureReportLength());
        return true;
    });
    return listed;
}

TEST(PlatformServicesHid, TheSimulatorWhenAskedWithItsConfiguration) {
    // Two report lengths, so the listed length must follow the configuration rather than match one
    // fixed value.
    for (int reportLength : {65, 10}) {
        SCOPED_TRACE(reportLength);
        ServiceOptions options;
        options.Simulate = true;
        options.Sim.reportLength = reportLength;
        // Without the indicator only the tracker is listed, which is why `expected` holds a single
        // entry.
        options.Sim.indicatorPlugged = false;
        PlatformServices services(options);
        QString reason;
        auto hid = services.CreateHid(&reason);
        ASSERT_NE(hid, nullptr) << reason.toStdString();
        EXPECT_EQ(hid->backendName(), QStringLiteral("simulator"));
        ASSERT_NE(services.Simulator(), nullptr);
        // Cast so both pointers have the same type; the simulator and the returned controller must
        // be one object.
        EXPECT_EQ(static_cast<platform::HidController*>(services.Simulator()), hid.get());
        hid->deviceChange();
        const std::vector<std::pair<QString, int>> expected{
            {options.Sim.tracker.product, reportLength}};
        EXPECT_EQ(Listed(*hid), expected);
    }
}

TEST(PlatformServicesHid, TheSystemsDevicesOtherwiseAndNoSimulator) {
    // Default options do not simulate, so the system's hidraw backend is chosen.
    PlatformServices services; // the test main forbids opening real devices; listing is fine
    QString reason;
    auto hid = services.CreateHid(&reason);
    ASSERT_NE(hid, nullptr) << reason.toStdString();
    EXPECT_EQ(hid->backendName(), QStringLiteral("hidraw"));
    EXPECT_EQ(services.Simulator(), nullptr);
}

TEST(PlatformServicesHid, EachCallMakesFreshSimulatedDevices) {
    ServiceOptions options;
    options.Simulate = true;
    PlatformServices services(options);
    auto first = services.CreateHid();
    auto second = services.CreateHid();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each CreateHid call makes a new controller, and Simulator() then follows the newest one.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(static_cast<platform::HidController*>(services.Simulator()), second.get())
        << "Simulator() names the devices of the last call";
}

struct NoDisplayCase {
    const char* name;
    std::optional<QByteArray> displayVariable; // $DISPLAY; nullopt: unset
    QString displayOption;                     // ServiceOptions::XDisplay
    QString reason;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformServicesNoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(PlatformServicesNoDisplay, NullHotkeysThatSayWhy) {
    const NoDisplayCase& c = GetParam();
    // DISPLAY holds the case's value for this test only and is restored when `display` goes out of
    // scope.
    EnvironmentValue display("DISPLAY", c.displayVariable);
    ServiceOptions options;
    options.XDisplay = c.displayOption;
    PlatformServices services(options);
    auto hotkeys = services.CreateHotkeys();
    ASSERT_NE(hotkeys, nullptr);
    EXPECT_EQ(hotkeys->backendName(), QStringLiteral("none"));
    EXPECT_EQ(hotkeys->lastError(), c.reason);
    // The null backend refuses any registration, and the reason from creation must survive that
    // refusal.
    EXPECT_FALSE(hotkeys->Register(1, 0x78)); // F9
    EXPECT_FALSE(hotkeys->IsRegistered(1));
    EXPECT_EQ(hotkeys->lastError(), c.reason) << "a refused registration keeps the reason";
    // A second service from the same object tells the same story.
    EXPECT_EQ(services.CreateHotkeys()->lastError(), c.reason);
}

// Unset and empty $DISPLAY give the same reason; a display named in the variable and one named
// through ServiceOptions::XDisplay (variable unset) both appear in the message. The last lambda
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformServicesNoDisplay,
    ::testing::Values(
        NoDisplayCase{"DisplayUnset", std::nullopt, {}, "no X display ($DISPLAY is not set)"},
        NoDisplayCase{"DisplayEmpty", QByteArray(), {}, "no X display ($DISPLAY is not set)"},
        NoDisplayCase{
            "NoServerAtDisplay", QByteArray(":4711"), {}, "cannot open the X display :4711"},
        NoDisplayCase{"NoServerAtTheNamedDisplay", std::nullopt, QStringLiteral(":4712"),
                      "cannot open the X display :4712"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& instance) { return instance.param.name; });

TEST(PlatformServicesHotkeys, X11WhenTheDisplayOpens) {
    // Unset or empty DISPLAY would select the null backend, so there is nothing to check.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "no X display";
    }
    PlatformServices services;
    auto hotkeys = services.CreateHotkeys();
    ASSERT_NE(hotkeys, nullptr);
    EXPECT_EQ(hotkeys->backendName(), QStringLiteral("x11")) << hotkeys->lastError().toStdString();
    EXPECT_TRUE(hotkeys->lastError().isEmpty());
}

TEST(PlatformServicesJoysticks, TheSimulatorsControllersAppearOnceItExists) {
    ServiceOptions options;
    options.Simulate = true;
    options.Sim.gamepadPlugged = true;
    PlatformServices services(options);
    // Made before the simulator, as the program does (the core makes the simulator later).
    auto joysticks = services.CreateJoysticks();
    int changes = 0;
    QObject::connect(joysticks.get(), &platform::JoystickSource::controllersChanged,
                     [&] { ++changes; });
    // No simulator exists yet, so nothing is listed.
    EXPECT_TRUE(joysticks->Enumerate().empty());

    auto hid = services.CreateHid();
    ASSERT_NE(services.Simulator(), nullptr);
    // Creating the simulator sends exactly one controllersChanged to the source that was made
    // before it.
    EXPECT_EQ(changes, 1);
    const auto listed = joysticks->Enumerate();
    // The tracker comes first, then the gamepad.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].productName, options.Sim.tracker.product);
    EXPECT_EQ(listed[1].productName, options.Sim.gamepad.product);
    EXPECT_EQ(joysticks->backendName(), QStringLiteral("simulator"));

    // The simulator's own notifications come through.
    services.Simulator()->plugGamepad(false);
    // The unplug notice reaches the source through the event loop, so the test waits up to two
    // seconds for it.
    EXPECT_TRUE(WaitForChange([&] { return changes > 1; }));
    EXPECT_EQ(joysticks->Enumerate().size(), 1u);
}

TEST(PlatformServicesJoysticks, TheSystemsControllersOtherwise) {
    PlatformServices services;
    auto joysticks = services.CreateJoysticks();
    EXPECT_EQ(joysticks->backendName(), QStringLiteral("evdev"));
}

TEST(PlatformServicesAutostart, TheEntryLivesInTheConfiguredFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ServiceOptions options;
    // ConfigHome points the autostart folder into the temporary directory, so the entry lands at
    // home/autostart/NAME.desktop and no real user folder is touched.
    options.ConfigHome = home.path();
    PlatformServices services(options);
    platform::Autostart autostart = services.CreateAutostart();
    EXPECT_EQ(autostart.EntryPath(QStringLiteral("noxQuivraCPL")),
              home.path() + QStringLiteral("/autostart/noxQuivraCPL.desktop"));
    ASSERT_TRUE(autostart.SetAutoRun(QStringLiteral("noxQuivraCPL"), true,
                                     QStringLiteral("/opt/quivra/quivra-cc")))
        << autostart.lastError().toStdString();
    // A fresh Autostart object reads the entry back, so the setting is kept in the file rather
    // than in the object that wrote it.
    EXPECT_TRUE(services.CreateAutostart().IsAutoRun(QStringLiteral("noxQuivraCPL")));
}

} // namespace
