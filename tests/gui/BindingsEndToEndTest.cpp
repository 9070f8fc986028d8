// End to end on a real X server: a profile binds slot 3 (on/off) to F9, the bindings are switched
// on from the tray menu, and F9 pressed with xdotool switches the simulated tracker on and off
// again by the profile's off-mode — while the key still reaches the application in the focus.
#include "GuiTestSupport.h"
#include "X11Support.h"
#include "backends/PlatformServices.h"
#include "core/CplData.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "sim/SimHid.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/app/CplMain.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

// Xlib last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace {

using guitest::RunTool;
using guitest::WaitFor;

TEST(BindingsEndToEnd, AProfileKeySwitchesTheTrackerOnAndOffByItsOffMode) {
    if (!guitest::HaveXDisplay())
        GTEST_SKIP() << "no X display";
    guitest::TrayHost host;
    ASSERT_TRUE(host.ok()) << "trayer did not provide a tray";

    // The profile: slot 3 on F9 (0x78), off keeping the current value.
    guitest::RunningApp running;
    running.folder = std::make_unique<guitest::InstallFolder>();
    {
        QFile profile(running.folder->Path() + QStringLiteral("/Profiles/Default.ini"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("[Hotkey3]\nInputType=Keyboard\nKey=120\n[OffValue]\nCenter=0\n");
    }
    TStartOptions options;
    options.ExecutablePath = running.folder->ExecutablePath();
    options.Simulate = true;
    options.SingleInstance = false;
    options.Waits = TCoreWaits::Short();
    options.HotkeysFactory = [] { return backends::PlatformServices().CreateHotkeys(); };
    running.app = std::make_unique<TQuivraApp>(std::move(options));
    ASSERT_EQ(running.app->Start(), TQuivraApp::StartResult::Running);
    TDmTrackCpl& core = *running.app->Core();
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    sim::SimHidController& sim = *running.app->Simulator();

    ASSERT_EQ(core.Bindings.HotKeys[2].InputType, QStringLiteral("Keyboard"));
    ASSERT_FALSE(core.FlgOffCenter());
    ASSERT_FALSE(core.ActiveButtons()) << "every run starts with the bindings off";
    EXPECT_FALSE(main.JvApplicationHotKey3->Registered()) << "switching off released it";
    ASSERT_TRUE(WaitFor([&] { return host.IconCentre().x() >= 0; }, 10000));

    // The tray menu's "Включить / Выключить".
    const QPoint icon = host.IconCentre();
    ASSERT_TRUE(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(icon.x()),
                         QString::number(icon.y()), QStringLiteral("click"), QStringLiteral("3")}));
    ASSERT_TRUE(WaitFor([&] { return main.popTrayIcon->isVisible(); }));
    const QPoint item =
        main.popTrayIcon->mapToGlobal(main.popTrayIcon->actionGeometry(main.TrayOnOff).center());
    ASSERT_TRUE(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(item.x()),
                         QString::number(item.y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(WaitFor([&] { return core.ActiveButtons(); }));
    EXPECT_TRUE(main.TrayOnOff->isChecked());
    ASSERT_TRUE(main.JvApplicationHotKey3->Registered())
        << main.Hotkeys().lastError().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !main.popTrayIcon->isVisible(); }));

    guitest::FocusedClient client;
    ASSERT_TRUE(client.ok());
    client.Focus();
    ASSERT_FALSE(sim.tracker().on);

    ASSERT_TRUE(RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F9")}));
    ASSERT_TRUE(WaitFor([&] { return sim.tracker().on; }));
    EXPECT_TRUE(WaitFor([&] { return client.PressesOf(XK_F9) == 1; }));

    ASSERT_TRUE(RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F9")}));
    ASSERT_TRUE(WaitFor([&] { return !sim.tracker().on; }));
    EXPECT_TRUE(sim.tracker().offKeepsValue) << "the profile's off-mode keeps the value";
    EXPECT_TRUE(WaitFor([&] { return client.PressesOf(XK_F9) == 2; }));
}

} // namespace
