// Tests that need a real X server (Xvfb): the X11 hotkey service with the key pass-through and
// the program's hotkeys against the simulated tracker. The tray: X11TrayTest.cpp.
#include "GuiTestSupport.h"
#include "X11Support.h"
#include "backends/PlatformServices.h"
#include "core/CplData.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"
#include "platform/x11/X11GlobalHotkeys.h"
#include "platform/x11/XConnection.h"
#include "sim/SimHid.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/pages/PageAbout.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/PageRavadOrora.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using guitest::FocusedClient;
using guitest::RunTool;
using guitest::WaitFor;

constexpr uint16_t kF9 = 0x78;
constexpr uint16_t kCtrlShiftA = 0x6041;

bool Press(const QString& keys) {
    return RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

class X11Hotkeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveXDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        QString reason;
        std::shared_ptr<platform::x11::XConnection> connection =
            platform::x11::XConnection::Open({}, &reason);
        ASSERT_NE(connection, nullptr) << reason.toStdString();
        service = platform::x11::CreateX11GlobalHotkeys(std::move(connection));
        client = std::make_unique<FocusedClient>();
        ASSERT_TRUE(client->ok());
        QObject::connect(service.get(), &platform::GlobalHotkeys::activated, [this](int id) {
            fired.push_back(id);
            if (passOn) {
                passedOk = service->PassOn(id);
            }
        });
    }
    std::unique_ptr<platform::GlobalHotkeys> service;
    std::unique_ptr<FocusedClient> client;
    std::vector<int> fired;
    bool passOn = true;
    bool passedOk = false;
};

TEST_F(X11Hotkeys, PressFiresAndThePassedKeyReachesTheFocusedClient) {
    ASSERT_TRUE(service->Register(1, kF9)) << service->lastError().toStdString();
    EXPECT_TRUE(service->IsRegistered(1));
    ASSERT_TRUE(Press(QStringLiteral("F9")));
    ASSERT_TRUE(WaitFor([&] { return !fired.empty(); }));
    EXPECT_EQ(fired.front(), 1);
    EXPECT_TRUE(passedOk);
    EXPECT_TRUE(WaitFor([&] { return client->PressesOf(XK_F9) == 1; }));
    EXPECT_FALSE(service->PassOn(1)) << "only while the press is being handled";
}

TEST_F(X11Hotkeys, APressNotPassedOnIsDropped) {
    passOn = false;
    ASSERT_TRUE(service->Register(2, kF9));
    ASSERT_TRUE(Press(QStringLiteral("F9")));
    ASSERT_TRUE(WaitFor([&] { return !fired.empty(); }));
    // A later ordinary key arrives, the dropped F9 never does.
    ASSERT_TRUE(Press(QStringLiteral("x")));
    ASSERT_TRUE(WaitFor([&] { return client->PressesOf(XK_x) == 1; }));
    EXPECT_EQ(client->PressesOf(XK_F9), 0);
}

TEST_F(X11Hotkeys, LockVariantsAndModifiers) {
    ASSERT_TRUE(service->Register(3, kCtrlShiftA));
    struct Step {
        const char* keys;
        std::size_t firedAfter;
    };
    // Num Lock and Caps Lock are toggled around the presses; they must not matter.
    const Step steps[] = {{"ctrl+shift+a", 1}, {"a", 1},
                          {"Num_Lock", 1},     {"ctrl+shift+a", 2},
                          {"Caps_Lock", 2},    {"ctrl+shift+a", 3},
                          {"Num_Lock", 3},     {"ctrl+shift+a", 4},
                          {"Caps_Lock", 4},    {"ctrl+a", 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        ASSERT_TRUE(Press(QString::fromLatin1(s.keys)));
        if (fired.size() < s.firedAfter) {
            EXPECT_TRUE(WaitFor([&] { return fired.size() == s.firedAfter; }));
        }
    }
    // The ordinary "a" and "ctrl+a" went to the client, never to the hotkey.
    EXPECT_TRUE(WaitFor([&] { return client->PressesOf(XK_a) >= 6; }));
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(X11Hotkeys, ACombinationTakenByAnotherClientIsRefused) {
    ASSERT_TRUE(client->GrabOnRoot(XK_F10, ControlMask));
    EXPECT_FALSE(service->Register(4, 0x4079)); // Ctrl+F10
    EXPECT_TRUE(service->lastError().contains(QStringLiteral("taken by another application")))
        << service->lastError().toStdString();
    EXPECT_FALSE(service->IsRegistered(4));
    EXPECT_TRUE(service->Register(5, 0x79)) << "F10 alone is free";
}

TEST_F(X11Hotkeys, UnknownKeysAndDuplicatesAreRefused) {
    EXPECT_FALSE(service->Register(6, 0x07)); // no such virtual key
    EXPECT_FALSE(service->lastError().isEmpty());
    ASSERT_TRUE(service->Register(7, kF9));
    EXPECT_FALSE(service->Register(8, kF9)) << "one combination, one registration";
    service->Unregister(7);
    EXPECT_TRUE(service->Register(8, kF9));
}

// The server's key repeat on, at a fast rate, for the object's lifetime (the settings before it
// come back at its end); keys held and let go through XTest.
class RepeatingKeyboard {
public:
    RepeatingKeyboard() : display_(XOpenDisplay(nullptr)) {
        if (!display_) {
            return;
        }
        XKeyboardState state{};
        XGetKeyboardControl(display_, &state);
        wasOn_ = state.global_auto_repeat == AutoRepeatModeOn;
        XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay_, &interval_);
        XAutoRepeatOn(display_);
        XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, 150, 20);
        XSync(display_, False);
    }
    ~RepeatingKeyboard() {
        if (!display_) {
            return;
        }
        XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delay_, interval_);
        if (!wasOn_) {
            XAutoRepeatOff(display_);
        }
        XCloseDisplay(display_);
    }
    RepeatingKeyboard(const RepeatingKeyboard&) = delete;
    RepeatingKeyboard& operator=(const RepeatingKeyboard&) = delete;
    bool ok() const { return display_ != nullptr; }

    void Hold(KeySym key, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down ? True : False, 0);
        XSync(display_, False);
    }

private:
    Display* display_;
    bool wasOn_ = true;
    unsigned delay_ = 660;
    unsigned interval_ = 40;
};

// The server repeats a held key as more presses; the hotkey acts on the first one only, as a
// controller button does, while the repeats still go where the first press went.
TEST_F(X11Hotkeys, AHeldKeyFiresOnceAndItsRepeatsReachTheClient) {
    RepeatingKeyboard keyboard;
    ASSERT_TRUE(keyboard.ok());
    ASSERT_TRUE(service->Register(1, kF9)) << service->lastError().toStdString();
    keyboard.Hold(XK_F9, true);
    const bool repeated = WaitFor([&] { return client->PressesOf(XK_F9) >= 5; });
    keyboard.Hold(XK_F9, false);
    ASSERT_TRUE(repeated) << "the server did not repeat the held key";
    EXPECT_EQ(fired, std::vector<int>{1});
    // A new press acts again; it comes after every repeat, so nothing more may have fired.
    ASSERT_TRUE(Press(QStringLiteral("F9")));
    ASSERT_TRUE(WaitFor([&] { return fired.size() >= 2; }));
    EXPECT_EQ(fired, (std::vector<int>{1, 1}));
}

// Keys of the server's core keyboard (evdev numbering) pressed by their place through XTest, and
// the server's layouts switched with setxkbmap; "us" comes back when it goes.
class Keyboard {
public:
    static constexpr unsigned kKeyA = 38;     // Ф on a Russian layout
    static constexpr unsigned kKeyColon = 47; // ж
    static constexpr unsigned kKeyAltL = 64;
    static constexpr unsigned kKeyShiftL = 50;

    Keyboard() : display_(XOpenDisplay(nullptr)) {}
    ~Keyboard() {
        if (display_) {
            SetLayouts(QStringLiteral("us"), 0);
            XCloseDisplay(display_);
        }
    }
    bool ok() const { return display_ != nullptr; }

    // Loads `layouts` ("ru,us") and makes group `group` the active one.
    bool SetLayouts(const QString& layouts, int group) {
        if (!RunTool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layouts})) {
            return false;
        }
        XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned>(group));
        XSync(display_, False);
        XkbStateRec state{};
        return XkbGetState(display_, XkbUseCoreKbd, &state) == Success && state.group == group;
    }
    // Presses and releases `key` while `modifier` (a keycode, 0: none) is held.
    void Press(unsigned key, unsigned modifier = 0) {
        if (modifier) {
            XTestFakeKeyEvent(display_, modifier, True, 0);
        }
        XTestFakeKeyEvent(display_, key, True, 0);
        XTestFakeKeyEvent(display_, key, False, 0);
        if (modifier) {
            XTestFakeKeyEvent(display_, modifier, False, 0);
        }
        XSync(display_, False);
    }

private:
    Display* display_;
};

// Layouts with a non-Latin group, with each group active in turn.
struct LayoutCase {
    const char* layouts;
    int group;
};
constexpr LayoutCase kLayoutCases[] = {
    {"ru", 0}, {"ru,us", 0}, {"ru,us", 1}, {"us,ru", 1}, {"us,ru", 0}};

TEST_F(X11Hotkeys, KeysAreKnownAndGrabbedByTheirPlaceUnderEveryLayout) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.ok());
    constexpr uint16_t kAltA = 0x8041;
    constexpr uint16_t kColon = 0xBA; // the key of ";" (ж)
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(std::string(c.layouts) + ", group " + std::to_string(c.group));
        ASSERT_TRUE(keyboard.SetLayouts(QString::fromLatin1(c.layouts), c.group));
        EXPECT_EQ(service->PhysicalVirtualKey(Keyboard::kKeyA), 'A');
        EXPECT_EQ(service->PhysicalVirtualKey(Keyboard::kKeyColon), kColon);
        EXPECT_EQ(service->PhysicalVirtualKey(9), 0x1B) << "Escape, by its own symbol";
        EXPECT_EQ(service->PhysicalVirtualKey(0), 0) << "no such key";
        ASSERT_TRUE(service->Register(20, kAltA)) << service->lastError().toStdString();
        ASSERT_TRUE(service->Register(21, kColon)) << service->lastError().toStdString();
        fired.clear();
        keyboard.Press(Keyboard::kKeyA, Keyboard::kKeyAltL);
        EXPECT_TRUE(WaitFor([&] { return fired == std::vector<int>{20}; }, 2000));
        keyboard.Press(Keyboard::kKeyColon);
        EXPECT_TRUE(WaitFor([&] { return fired == std::vector<int>{20, 21}; }, 2000));
        service->Unregister(20);
        service->Unregister(21);
    }
}

// The program's first hotkey (slot 1, set centre) against the simulated tracker.
class AppHotkeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveXDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        TStartOptions options;
        options.HotkeysFactory = [] { return backends::PlatformServices().CreateHotkeys(); };
        running = guitest::StartApp(std::move(options));
        core = running.app->Core();
        sim = running.app->Simulator();
        main = running.app->MainWindow();
        ASSERT_EQ(main->Hotkeys().backendName(), QStringLiteral("x11"));
        client = std::make_unique<FocusedClient>();
        ASSERT_TRUE(client->ok());
        core->Bindings.HotKeys[0].InputType = QStringLiteral("Keyboard");
        core->Bindings.HotKeys[0].Key = kF9;
        core->SetHotkeyActive(core->Bindings.HotKeys[0]);
        running.app->View()->Buttons()->UpdateSettings(false);
        ASSERT_TRUE(main->JvApplicationHotKey1->Registered());
        client->Focus();
    }
    guitest::RunningApp running;
    TDmTrackCpl* core = nullptr;
    sim::SimHidController* sim = nullptr;
    TfmnoxQuivraCplMain* main = nullptr;
    std::unique_ptr<FocusedClient> client;
};

TEST_F(AppHotkeys, SetCentreRunsAndTheKeyStillReachesTheForegroundApplication) {
    core->SetActiveButtons(true);
    ASSERT_TRUE(main->JvApplicationHotKey1->Registered()) << "switching on registers again";
    const int before = sim->tracker().centreCount;
    ASSERT_TRUE(Press(QStringLiteral("F9")));
    ASSERT_TRUE(WaitFor([&] { return sim->tracker().centreCount == before + 1; }));
    EXPECT_TRUE(WaitFor([&] { return client->PressesOf(XK_F9) == 1; }));
}

// A flood of presses of the bound key while the tracker is busy: each press reaches the focused
// client and fires the hotkey (none is taken for a repeat), but together they ask for one more
// set centre, and a status request made after the last press is answered right after it.
TEST_F(AppHotkeys, AFloodOfPressesDuringAnExchangeCentresOnceMore) {
    constexpr int kPresses = 2000;
    core->SetActiveButtons(true);
    int activations = 0;
    QObject::connect(&main->Hotkeys(), &platform::GlobalHotkeys::activated, main,
                     [&activations](int id) { activations += id == 1 ? 1 : 0; });
    const int before = sim->tracker().centreCount;
    int centresWhenAnswered = -1;
    bool answered = false;
    {
        core::ExchangeGuard::Scope exchange(core->Exchanges(), core::Channel::Tracker);
        QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
        for (int i = 0; i < kPresses; ++i) {
            args << QStringLiteral("F9");
        }
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), args);
        const bool allArrived =
            WaitFor([&] { return client->PressesOf(XK_F9) == kPresses; }, 120000);
        xdotool.waitForFinished(10000);
        ASSERT_TRUE(allArrived) << client->PressesOf(XK_F9) << " of " << kPresses;
        EXPECT_EQ(activations, kPresses);
        EXPECT_EQ(core->Exchanges().Pending(core::Channel::Tracker), 1u);
        core->Exchanges().RunOrDefer(core::Channel::Tracker, [&] {
            centresWhenAnswered = sim->tracker().centreCount;
            int value = 0;
            answered = core->TrackerReadHistogram(value);
        });
    }
    EXPECT_TRUE(answered) << "the status request was not answered";
    EXPECT_EQ(centresWhenAnswered, before + 1);
    EXPECT_EQ(sim->tracker().centreCount, before + 1);
}

TEST_F(AppHotkeys, WithTheBindingsOffTheKeyOnlyPassesThrough) {
    core->SetActiveButtons(false);
    running.app->View()->Buttons()->UpdateSettings(
        false); // registered whatever the master switch says
    ASSERT_TRUE(main->JvApplicationHotKey1->Registered());
    const int before = sim->tracker().centreCount;
    ASSERT_TRUE(Press(QStringLiteral("F9")));
    ASSERT_TRUE(WaitFor([&] { return client->PressesOf(XK_F9) == 1; }));
    EXPECT_EQ(sim->tracker().centreCount, before);
    // Switching the bindings off releases every hotkey.
    core->SetActiveButtons(true);
    core->SetActiveButtons(false);
    EXPECT_FALSE(main->JvApplicationHotKey1->Registered());
}

TEST_F(AppHotkeys, ARefusedRegistrationIsSilentButLogged) {
    ASSERT_TRUE(client->GrabOnRoot(XK_F8, 0)); // another application holds F8
    const QStringList& log = running.app->View()->About()->LogLines();
    const qsizetype logBefore = log.size();
    core->Bindings.HotKeys[1].InputType = QStringLiteral("Keyboard");
    core->Bindings.HotKeys[1].Key = 0x77; // F8
    core->SetHotkeyActive(core->Bindings.HotKeys[1]);
    running.app->View()->Buttons()->UpdateSettings(false);
    EXPECT_FALSE(main->JvApplicationHotKey2->Registered());
    EXPECT_TRUE(main->JvApplicationHotKey2->Active());
    const QStringList logged = log.mid(logBefore);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith(
        QStringLiteral("JvApplicationHotKey2: hotkey 119 not registered")))
        << logged.first().toStdString();
    EXPECT_TRUE(main->JvApplicationHotKey1->Registered()) << "the others are not affected";
}

TEST_F(AppHotkeys, TheDebuggerKeyIsNeverRegistered) {
    core->Bindings.HotKeys[1].InputType = QStringLiteral("Keyboard");
    core->Bindings.HotKeys[1].Key = core->Bindings.HotKeySystemDebug; // F12
    core->SetHotkeyActive(core->Bindings.HotKeys[1]);
    running.app->View()->Buttons()->UpdateSettings(false);
    EXPECT_FALSE(main->JvApplicationHotKey2->Registered());
    EXPECT_EQ(main->JvApplicationHotKey2->HotKeyValue(), core->Bindings.HotKeySystemDebug);
}

// The capture dialog with real key events: the X server's keysyms, Qt's modifier reporting for a
// modifier key pressed alone, and a key bound as a hotkey that must reach the dialog.
TEST_F(AppHotkeys, TheCaptureDialogTakesKeysFromTheServer) {
    core->SetActiveButtons(true);
    TfmnoxQuivraCplButtons* page = running.app->View()->Buttons();
    TfmNewBtnDlg* dialog = page->Dialog();
    main->ShowApplication();
    main->JvImageHotkeyClick();
    struct Step {
        const char* keys; // xdotool's key names
        uint16_t value;
    };
    const Step steps[] = {
        {"ctrl", 0x11}, {"F9", kF9}, {"shift+a", 0x2041}, {"ctrl+shift+a", 0x6041}};
    std::vector<uint16_t> captured;
    bool focused = false;
    guitest::ExpectModals expected; // the capture dialog, answered below
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog->isVisible()) {
            return;
        }
        poll.stop();
        dialog->activateWindow();
        focused = WaitFor([&] { return dialog->isActiveWindow(); });
        for (const Step& step : steps) {
            const uint16_t before = dialog->PrKey();
            if (focused && Press(QString::fromLatin1(step.keys))) {
                WaitFor([&] { return dialog->PrKey() != before; }, 2000);
            }
            captured.push_back(dialog->PrKey());
        }
        dialog->JvMbOkClick();
    });
    poll.start();
    page->JvHotkeyClick(2);
    ASSERT_TRUE(focused) << "the dialog never had the keyboard";
    ASSERT_EQ(captured.size(), std::size(steps));
    for (size_t i = 0; i < captured.size(); ++i) {
        SCOPED_TRACE(steps[i].keys);
        EXPECT_EQ(captured[i], steps[i].value);
    }
    EXPECT_EQ(core->Bindings.HotKeys[2].Key, 0x6041);
    EXPECT_EQ(page->lbOnBtn->text(), QStringLiteral("Shift+Ctrl+A"));
    EXPECT_TRUE(main->JvApplicationHotKey3->Registered());
    EXPECT_TRUE(main->JvApplicationHotKey1->Registered()) << "F9 is bound again after the capture";
}

// Under a layout with a non-Latin group, letters and punctuation are captured by their place:
// Alt+Ф is Alt+A, ж is ";" (the key's US label), and the binding is stored and registered.
TEST_F(AppHotkeys, TheCaptureDialogTakesKeysByTheirPlaceUnderANonLatinLayout) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.ok());
    TfmnoxQuivraCplButtons* page = running.app->View()->Buttons();
    TfmNewBtnDlg* dialog = page->Dialog();
    main->ShowApplication();
    main->JvImageHotkeyClick();
    struct Step {
        unsigned key, modifier;
        uint16_t value;
        const char* text;
    };
    const Step steps[] = {{Keyboard::kKeyA, Keyboard::kKeyAltL, 0x8041, "Alt+A"},
                          {Keyboard::kKeyA, 0, 'A', "A"},
                          {Keyboard::kKeyA, Keyboard::kKeyShiftL, 0x2041, "Shift+A"},
                          {Keyboard::kKeyColon, 0, 0xBA, ";"},
                          {Keyboard::kKeyA, Keyboard::kKeyAltL, 0x8041, "Alt+A"}};
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(std::string(c.layouts) + ", group " + std::to_string(c.group));
        ASSERT_TRUE(keyboard.SetLayouts(QString::fromLatin1(c.layouts), c.group));
        std::vector<uint16_t> captured;
        QStringList texts;
        bool focused = false;
        guitest::ExpectModals expected; // the capture dialog, answered below
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog->isVisible()) {
                return;
            }
            poll.stop();
            dialog->activateWindow();
            focused = WaitFor([&] { return dialog->isActiveWindow(); });
            for (const Step& step : steps) {
                dialog->SetCapturedKey(0);
                if (focused) {
                    keyboard.Press(step.key, step.modifier);
                    WaitFor([&] { return dialog->PrKey() != 0; }, 2000);
                }
                captured.push_back(dialog->PrKey());
                texts << dialog->JvLabel2->text();
            }
            dialog->JvMbOkClick();
        });
        poll.start();
        page->JvHotkeyClick(1);
        ASSERT_TRUE(focused) << "the dialog never had the keyboard";
        ASSERT_EQ(captured.size(), std::size(steps));
        for (size_t i = 0; i < captured.size(); ++i) {
            SCOPED_TRACE(steps[i].text);
            EXPECT_EQ(captured[i], steps[i].value);
            EXPECT_EQ(texts[i].toStdString(), steps[i].text);
        }
        EXPECT_EQ(core->Bindings.HotKeys[1].Key, 0x8041);
        EXPECT_EQ(page->lbResetCenterBtn->text(), QStringLiteral("Alt+A"));
        EXPECT_TRUE(main->JvApplicationHotKey2->Registered());
    }
}

} // namespace
