// Tests that need a real X server (Xvfb): the tray, with trayer as the tray host: the program
// started hidden in it, the close box, a tray that goes away and returns, the tray menu's exit,
// a second start, and the real program's exit from the tray menu.
#include "GuiTestSupport.h"
#include "X11Support.h"
#include "backends/PlatformServices.h"
#include "core/CplData.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/PageRavadOrora.h"

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

using guitest::RunTool;
using guitest::WaitFor;

// The tray, with trayer as the host.
class Tray : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveXDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        host = std::make_unique<guitest::TrayHost>();
        ASSERT_TRUE(host->ok()) << "trayer did not provide a tray";
    }
    void StartApp(TStartOptions options = {}) {
        running = guitest::StartApp(std::move(options));
        main = running.app->MainWindow();
        // trayer docks the icon in its own time: on a loaded machine that may take a while.
        ASSERT_TRUE(WaitFor([this] { return host->IconCentre().x() >= 0; }, 30000))
            << "the tray icon is docked";
    }
    bool ClickIcon(int button) {
        const QPoint at = host->IconCentre();
        return RunTool(QStringLiteral("xdotool"),
                       {QStringLiteral("mousemove"), QString::number(at.x()),
                        QString::number(at.y()), QStringLiteral("click"), QString::number(button)});
    }
    std::unique_ptr<guitest::TrayHost> host;
    guitest::RunningApp running;
    TfmnoxQuivraCplMain* main = nullptr;
};

TEST_F(Tray, StartsHiddenAndATrayClickShowsTheIndicatorPage) {
    StartApp();
    EXPECT_TRUE(main->TrayAvailable());
    EXPECT_FALSE(main->isVisible()) << "start-up ends hidden in the tray";
    EXPECT_TRUE(main->findChildren<QWidget*>(QStringLiteral("NoTrayMessage")).isEmpty());
    running.app->MainWindow()->JvImageSetsClick(); // leave the indicator page meanwhile
    ASSERT_TRUE(ClickIcon(1));
    ASSERT_TRUE(WaitFor([this] { return main->isVisible(); }));
    EXPECT_EQ(main->HostedPage(), running.app->View()->RavadOrora());
    EXPECT_TRUE(running.app->Simulator()->tracker().on) << "indicator test mode";
}

TEST_F(Tray, TheCloseBoxHidesAndTheProgramGoesOn) {
    StartApp();
    main->ShowApplication();
    ASSERT_TRUE(WaitFor([this] { return main->isVisible(); }));
    // What the window manager sends for the close box.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = main->winId();
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, main->winId(), False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    ASSERT_TRUE(WaitFor([this] { return !main->isVisible(); }));
    EXPECT_FALSE(main->AllowClose);
    EXPECT_TRUE(main->JvTrayIcon1->isVisible());
    EXPECT_NE(running.app->Core(), nullptr);
    EXPECT_TRUE(running.app->Core()->tmCheckUSB.isActive());
}

// The tray that holds the hidden window's icon goes away, ending or crashing: the window comes
// back with the notice why, and its close box ends the program; a tray started again takes the
// icon, and the window goes back into it.
TEST_F(Tray, ATrayThatGoesAwayBringsTheHiddenWindowBackAndOneThatReturnsTakesItAgain) {
    StartApp();
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "trayer crashes" : "trayer ends");
        ASSERT_TRUE(WaitFor([this] { return main->isHidden() && main->TrayAvailable(); }));
        if (crash) {
            host->Crash();
        } else {
            host.reset();
        }
        ASSERT_TRUE(WaitFor([this] { return main->isVisible(); }, 30000))
            << "the window stayed hidden with no tray to bring it back";
        EXPECT_FALSE(main->TrayAvailable()) << "the close box must end the program now";
        EXPECT_TRUE(main->lbNotice->isVisibleTo(main));
        EXPECT_TRUE(main->lbNotice->text().contains(QStringLiteral("пропал")))
            << main->lbNotice->text().toStdString();

        host = std::make_unique<guitest::TrayHost>();
        ASSERT_TRUE(host->ok()) << "trayer did not provide a tray again";
        EXPECT_TRUE(
            WaitFor([this] { return host->IconCentre().x() >= 0 && main->isHidden(); }, 30000))
            << "the tray that returned did not take the icon and the window";
        EXPECT_TRUE(main->TrayAvailable());
        EXPECT_FALSE(main->lbNotice->text().contains(QStringLiteral("пропал")))
            << main->lbNotice->text().toStdString();
    }
}

TEST_F(Tray, ExitFromTheTrayMenuAllowsTheClose) {
    StartApp();
    ASSERT_TRUE(ClickIcon(3));
    ASSERT_TRUE(WaitFor([this] { return main->popTrayIcon->isVisible(); }));
    const QRect item = main->popTrayIcon->actionGeometry(main->TrayExit);
    const QPoint at = main->popTrayIcon->mapToGlobal(item.center());
    ASSERT_TRUE(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(WaitFor([this] { return main->AllowClose; }));
    EXPECT_FALSE(main->isVisible());
}

TEST_F(Tray, ASecondStartBringsTheWindowForwardOnTheBindingsPage) {
    QTemporaryDir runtime;
    TStartOptions options;
    options.RuntimeFolder = runtime.path();
    running.folder = std::make_unique<guitest::InstallFolder>();
    options.ExecutablePath = running.folder->ExecutablePath();
    options.Simulate = true;
    options.HotkeysFactory = [] {
        return platform::CreateNullGlobalHotkeys(QStringLiteral("test"));
    };
    running.app = std::make_unique<TQuivraApp>(std::move(options));
    ASSERT_EQ(running.app->Start(), TQuivraApp::StartResult::Running);
    main = running.app->MainWindow();
    ASSERT_FALSE(main->isVisible());

    // The real program, started a second time under the same name and runtime folder.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QCC_GUI_BINARY), {QStringLiteral("--simulate")});
    ASSERT_TRUE(second.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
        << "the second instance ends";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(WaitFor([this] { return main->isVisible(); }));
    EXPECT_EQ(main->HostedPage(), running.app->View()->Buttons());
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(3000);
    }
    running.app.reset(); // before its runtime folder goes
}

// A small viewable window of the program that is not its tray icon: the tray menu.
QRect ProgramPopup() {
    QString tree;
    RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, &tree);
    static const QRegularExpression geometry(QStringLiteral(
        "^\\s*(0x[0-9a-f]+) .*\\(\"quivra-cc\" "
        "\"quivra-cc\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        const auto m = geometry.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        const int w = m.captured(2).toInt();
        const int h = m.captured(3).toInt();
        if (w < 60 || w > 400 || h < 40 || h > 200) {
            continue;
        }
        QString info;
        RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)}, &info);
        if (info.contains(QStringLiteral("IsViewable"))) {
            return QRect(m.captured(4).toInt(), m.captured(5).toInt(), w, h);
        }
    }
    return {};
}

// The real program: started under a tray host it ends hidden with its icon docked, and "Выход"
// in the tray menu ends the process with status 0.
TEST_F(Tray, TheProgramLivesInTheTrayAndExitsWithStatusZero) {
    QTemporaryDir runtime;
    QTemporaryDir config;
    QProcess program;
    guitest::PrepareRealProgram(program, runtime.path(), config.path());
    program.start(QStringLiteral(QCC_GUI_BINARY), {QStringLiteral("--simulate")});
    ASSERT_TRUE(program.waitForStarted(5000));
    const bool docked = WaitFor([this] { return host->IconCentre().x() >= 0; }, 30000);
    QString windows;
    RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
            &windows);
    bool exited = false;
    std::ostringstream attemptsLog;
    if (docked) {
        // The main window (763 x 559) is not on screen (it may not even have been mapped yet).
        for (const QString& line : windows.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("763x559"))) {
                QString info;
                RunTool(QStringLiteral("xwininfo"),
                        {QStringLiteral("-id"), line.trimmed().section(QLatin1Char(' '), 0, 0)},
                        &info);
                EXPECT_FALSE(info.contains(QStringLiteral("IsViewable"))) << info.toStdString();
            }
        }
        // Right click opens the menu; its last item is "Выход". (The icon docks before the
        // start-up has ended; a choice made that early must end the program too.) On a loaded
        // machine a click may come before the icon or the menu takes the pointer, which opens
        // no menu or only closes it, so the menu is opened and the item chosen again, at most
        // three times.
        for (int attempt = 0; attempt < 3 && !exited; ++attempt) {
            if (!ClickIcon(3)) {
                attemptsLog << "attempt " << attempt + 1 << ": the icon could not be clicked; ";
                continue;
            }
            QRect menu;
            QRect seen;
            WaitFor(
                [&] {
                    const QRect now = ProgramPopup();
                    const bool steady = now.isValid() && now == seen; // it moves to fit the screen
                    seen = now;
                    if (steady) {
                        menu = now;
                    }
                    return steady;
                },
                15000);
            if (!menu.isValid()) {
                attemptsLog << "attempt " << attempt + 1 << ": no menu opened; ";
                continue;
            }
            const QString x = QString::number(menu.center().x());
            const QString y = QString::number(menu.bottom() - 14);
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), x, y});
            guitest::Pump(200);
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
            exited = program.waitForFinished(10000);
            if (!exited) {
                attemptsLog << "attempt " << attempt + 1 << ": the choice did not end it; ";
            }
        }
    }
    EXPECT_TRUE(docked) << "the tray icon is docked";
    EXPECT_TRUE(exited) << "\"Выход\" ends the program: " << attemptsLog.str();
    if (!exited) {
        program.kill();
        program.waitForFinished(5000);
    } else {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

} // namespace
