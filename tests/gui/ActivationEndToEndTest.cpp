// End to end on a real X server: a profile bound to an application with automatic activation
// becomes the current one when a program of that name, started from another folder, makes its
// first window — found through the X-Resource extension and /proc, as on a desktop.
#include "GuiTestSupport.h"
#include "X11Support.h"
#include "core/CplData.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/pages/profiles/PageProfiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using guitest::WaitFor;

TEST(ActivationEndToEnd, AProfileBecomesCurrentWhenItsApplicationsFirstWindowAppears) {
    if (!guitest::HaveXDisplay())
        GTEST_SKIP() << "no X display";

    guitest::RunningApp running;
    running.folder = std::make_unique<guitest::InstallFolder>();
    {
        QFile profile(running.folder->Path() + QStringLiteral("/Profiles/Sim.ini"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("[Common]\nApplication=SIMAPP\nAutoPower=1\n");
    }
    TStartOptions options;
    options.ExecutablePath = running.folder->ExecutablePath();
    options.Simulate = true;
    options.SingleInstance = false;
    options.Waits = TCoreWaits::Short();
    options.HotkeysFactory = [] {
        return platform::CreateNullGlobalHotkeys(QStringLiteral("test"));
    };
    running.app = std::make_unique<TQuivraApp>(std::move(options));
    ASSERT_EQ(running.app->Start(), TQuivraApp::StartResult::Running);
    TDmTrackCpl& core = *running.app->Core();
    ASSERT_EQ(core.Profile.GetCurrentProfileName(), QStringLiteral("Default"));

    // The page's list load switches the watching on.
    running.app->MainWindow()->ShowApplication();
    running.app->MainWindow()->JvImageProfilesClick();
    ASSERT_TRUE(WaitFor([&] { return running.app->View()->Profiles()->isVisible(); }));
    guitest::Pump(100);

    // A program named like the bound application ("SimApp"), started from another folder.
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("SimApp"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QCC_WINDOW_CLIENT), copy));
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess client;
    client.setWorkingDirectory(elsewhere.path());
    client.start(copy, {QStringLiteral("window")});
    ASSERT_TRUE(client.waitForStarted(5000));

    EXPECT_TRUE(WaitFor([&] { return core.Profile.GetCurrentProfileName() == "Sim"; }, 10000))
        << "current: " << core.Profile.GetCurrentProfileName().toStdString();

    client.closeWriteChannel(); // the client ends when its stdin closes
    if (!client.waitForFinished(5000))
        client.kill();
}

} // namespace
