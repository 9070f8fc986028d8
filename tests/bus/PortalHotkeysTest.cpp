// Global keys through the desktop portal, against Debian's xdg-desktop-portal on the test's
// private session bus with a small desktop backend (portal-backend.py) that implements
// org.freedesktop.impl.portal.GlobalShortcuts: the keyboard slots are bound with their
// descriptions and keys, an activation runs what the key runs (under the master switch), the
// bindings page shows the desktop's trigger; a cleared slot's activation runs nothing, a changed
// key is bound again, a later refusal hands the keys back to the X11 grabs (a recording service
// stands in for them); a desktop that, like Plasma 5.27, registers only the shortcuts given with
// the session is given them and not asked to bind again at the next start; without the portal
// the X11 path and the notice stay.
#include "BusTestSupport.h"
#include "GuiTestSupport.h"
#include "PortalTestStart.h"

#include "backends/PlatformServices.h"
#include "core/CplData.h"
#include "platform/dbus/PortalGlobalHotkeys.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/pages/PageButtons.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace bustest;

const QString kBackendName = QStringLiteral("org.freedesktop.impl.portal.desktop.quivratest");
const QString kDesktop = QStringLiteral("quivratest");

QProcessEnvironment WaylandSession() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    return environment;
}

// The program in a Wayland session with the portal's hotkey service; a recording service stands
// in for the X11 grabs behind it (`fallback`, owned by the service). `profile`: the text of the
// profile it starts with ("Default.ini"), if any.
guitest::RunningApp StartInWayland(guitest::RecordingHotkeys** fallback,
                                   const QByteArray& profile = {}) {
    TStartOptions options;
    options.Environment = WaylandSession();
    options.HotkeysFactory = [fallback] {
        auto recording = std::make_unique<guitest::RecordingHotkeys>();
        *fallback = recording.get();
        return platform::portal::CreatePortalGlobalHotkeys(
            std::move(recording), QDBusConnection::sessionBus(), nullptr,
            platform::portal::PortalOptions{60000, {}});
    };
    return StartWithProfile(std::move(options), profile);
}

// The hotkey service a Wayland session gets from the platform services.
guitest::RunningApp StartInWayland() {
    TStartOptions options;
    options.Environment = WaylandSession();
    options.HotkeysFactory = [] {
        backends::ServiceOptions services;
        services.Environment = WaylandSession();
        return backends::PlatformServices(std::move(services)).CreateHotkeys();
    };
    return guitest::StartApp(std::move(options));
}

ToolResult AskDesktop(const QString& method, const QStringList& arguments = {}) {
    return RunTool(
        QStringLiteral("gdbus"),
        QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    kBackendName, QStringLiteral("--object-path"),
                    QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("--method"),
                    QStringLiteral("org.example.quivra.TestDesktop.") + method}
            << arguments);
}

// Counts the portal's Activated signals that reach this process's bus connection (the program's
// too), so that a test knows an activation arrived before it looks at what it did.
class ActivationCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void Count() { ++count; }
};

class PortalHotkeys : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(portals.isValid());
        // xdg-desktop-portal 1.16 reads the backends' .portal files from $XDG_DESKTOP_PORTAL_DIR
        // and takes the one whose UseIn names a desktop of $XDG_CURRENT_DESKTOP.
        QFile file(portals.filePath(kDesktop + QStringLiteral(".portal")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[portal]\nDBusName=%1\n"
                                  "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts\n"
                                  "UseIn=%2\n")
                       .arg(kBackendName, kDesktop)
                       .toUtf8());
        file.close();
        backend = std::make_unique<Background>(QStringLiteral(QCC_PORTAL_BACKEND),
                                               QStringList{kBackendName});
        ASSERT_TRUE(backend->WaitForOutput(QStringLiteral("ready")))
            << backend->Errors().toStdString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals.path());
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), kDesktop);
        portal = std::make_unique<Background>(QStringLiteral(QCC_DESKTOP_PORTAL), QStringList{},
                                              environment);
        // Asked only once it holds its name: asking sooner would have the bus start the
        // system's portal, which offers no global shortcuts here.
        ASSERT_TRUE(guitest::WaitFor(
            [] {
                return RunTool(QStringLiteral("gdbus"),
                               {QStringLiteral("call"), QStringLiteral("--session"),
                                QStringLiteral("--dest"), QStringLiteral("org.freedesktop.DBus"),
                                QStringLiteral("--object-path"),
                                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                QStringLiteral("org.freedesktop.portal.Desktop")})
                               .out.trimmed() == QLatin1String("(true,)") &&
                       PortalOffersGlobalShortcuts();
            },
            20000))
            << "xdg-desktop-portal offers no GlobalShortcuts: " << portal->Errors().toStdString();

        QDBusConnection::sessionBus().connect(
            QString(), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"),
            &counter, SLOT(Count()));
        // What the program remembers of the desktop between runs stays in the test's folder.
        ASSERT_TRUE(state.isValid());
        previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        PrepareDesktop();
        if (IsSkipped())
            return;
        Start();
    }

    void TearDown() override {
        running = {};
        qputenv("XDG_STATE_HOME", previousState);
    }

    // Before the program starts: the desktop's behaviour, what the program remembers.
    virtual void PrepareDesktop() {}
    // The profile the program starts with; none by default.
    virtual QByteArray StartingProfile() const { return {}; }

    void Start() {
        running = StartInWayland(&fallback, StartingProfile());
        ASSERT_TRUE(running.app);
        ASSERT_TRUE(guitest::WaitFor([this] { return !keys().RouteDeciding(); }, 60000));
        // The tracker found, so that a slot that runs would show.
        ASSERT_TRUE(guitest::WaitFor([this] { return core().Devices.TrackerReady(); }, 60000));
        ASSERT_TRUE(keys().DesktopDelivers()) << "the portal was not taken";
        // Slot 3 on Ctrl+O, to be bound when the bindings go on.
        HotKeyRec& slot = core().Bindings.HotKeys[2];
        slot.InputType = QStringLiteral("Keyboard");
        slot.Key = kCtrlO;
        core().SetHotkeyActive(slot);
    }

    // Bindings on from the tray; returns once the desktop bound slot 3.
    void BindingsOn() {
        main().TrayOnOff->trigger();
        ASSERT_TRUE(core().ActiveButtons());
        ASSERT_TRUE(guitest::WaitFor([] {
            return AskDesktop(QStringLiteral("Bound")).out.contains(QStringLiteral("hotkey3"));
        }));
        ASSERT_TRUE(guitest::WaitFor([this] { return keys().DesktopDelivers(); }));
    }

    TfmnoxQuivraCplButtons& page() const { return *running.app->View()->Buttons(); }

    TDmTrackCpl& core() const { return *running.app->Core(); }
    TfmnoxQuivraCplMain& main() const { return *running.app->MainWindow(); }
    platform::GlobalHotkeys& keys() const { return main().Hotkeys(); }

    // The desktop fires a slot's shortcut; returns once the program got it.
    void Activate(const QString& shortcutId = QStringLiteral("hotkey3")) {
        const int before = counter.count;
        const ToolResult fired = AskDesktop(QStringLiteral("EmitActivated"), {shortcutId});
        ASSERT_EQ(fired.exitCode, 0) << fired.err.toStdString();
        ASSERT_TRUE(guitest::WaitFor([this, before] { return counter.count > before; }))
            << "the portal did not pass the activation on";
        // The program's receiver got the same signal queued beside the counter's: deliver it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir portals;
    QTemporaryDir state;
    QByteArray previousState;
    guitest::RecordingHotkeys* fallback = nullptr;
    std::unique_ptr<Background> backend;
    std::unique_ptr<Background> portal;
    guitest::ModalAnswerer boxes;
    guitest::RunningApp running;
    ActivationCounter counter;
};

TEST_F(PortalHotkeys, ActivationRunsTheSlotUnderTheMasterSwitch) {
    // Bindings off: the desktop's activation changes nothing.
    ASSERT_FALSE(core().ActiveButtons());
    Activate();
    // A command of the test's after it: once the tracker answered that, anything the activation
    // had started was done too.
    core().TrackerSetCenter();
    ASSERT_TRUE(
        guitest::WaitFor([this] { return running.app->Simulator()->tracker().centreCount == 1; }));
    EXPECT_FALSE(core().TrackerOnState());
    EXPECT_FALSE(running.app->Simulator()->tracker().on);

    main().TrayOnOff->trigger(); // bindings on: slot 3 is bound at the desktop
    ASSERT_TRUE(core().ActiveButtons());
    ASSERT_TRUE(guitest::WaitFor([] {
        return AskDesktop(QStringLiteral("Bound")).out.contains(QStringLiteral("hotkey3"));
    }));
    Activate();
    EXPECT_TRUE(guitest::WaitFor([this] { return core().TrackerOnState(); }));
    EXPECT_TRUE(running.app->Simulator()->tracker().on);
    Activate();
    EXPECT_TRUE(guitest::WaitFor([this] { return !core().TrackerOnState(); }));
    // The desktop's keys are not handed on: there is nothing to hand on.
    EXPECT_FALSE(keys().PassOn(3));
}

TEST_F(PortalHotkeys, SlotsAreBoundWithTheirDescriptionAndKey) {
    main().TrayOnOff->trigger();
    ASSERT_TRUE(guitest::WaitFor([] {
        return AskDesktop(QStringLiteral("Bound")).out.contains(QStringLiteral("hotkey3"));
    }));
    EXPECT_EQ(AskDesktop(QStringLiteral("Bound")).out.trimmed(),
              QStringLiteral("(['hotkey3=Вкл. / Выкл.=CTRL+o'],)"));
    // The bindings page shows the trigger the desktop assigned.
    TfmnoxQuivraCplButtons* page = running.app->View()->Buttons();
    ASSERT_TRUE(page);
    EXPECT_TRUE(guitest::WaitFor([page] {
        return page->lbOnBtn->text() == QStringLiteral("Desktop+CTRL+o");
    })) << page->lbOnBtn->text().toStdString();
    // Another key for the slot is bound again, with the other slots' keys.
    core().Bindings.HotKeys[0].InputType = QStringLiteral("Keyboard");
    core().Bindings.HotKeys[0].Key = 0x2000 | 0x7B; // Shift+F12
    core().SetHotkeyActive(core().Bindings.HotKeys[0]);
    core().Bindings.HotKeys[2].Key = 0xC041; // Ctrl+Alt+A
    page->UpdateSettings(false);
    EXPECT_TRUE(guitest::WaitFor([] {
        return AskDesktop(QStringLiteral("Bound")).out.trimmed() ==
               QStringLiteral("(['hotkey1=Центровка=SHIFT+F12', 'hotkey3=Вкл. / "
                              "Выкл.=CTRL+ALT+a'],)");
    })) << AskDesktop(QStringLiteral("Bound")).out.toStdString();
    EXPECT_TRUE(guitest::WaitFor(
        [page] { return page->lbOnBtn->text() == QStringLiteral("Desktop+CTRL+ALT+a"); }));
}

// A slot cleared while the bindings are on: the desktop keeps its shortcut, and an activation
// of it runs nothing, while another slot's still runs.
TEST_F(PortalHotkeys, AnActivationOfAClearedSlotRunsNothing) {
    HotKeyRec& centre = core().Bindings.HotKeys[0];
    centre.InputType = QStringLiteral("Keyboard");
    centre.Key = 0x2000 | 0x7B; // Shift+F12
    core().SetHotkeyActive(centre);
    BindingsOn();
    ASSERT_TRUE(guitest::WaitFor([] {
        return AskDesktop(QStringLiteral("Bound")).out.contains(QStringLiteral("hotkey1"));
    }));
    HotKeyRec& onOff = core().Bindings.HotKeys[2];
    onOff.Key = 0;
    core().SetHotkeyActive(onOff);
    page().UpdateSettings(false);
    ASSERT_FALSE(keys().IsRegistered(3));
    Activate(QStringLiteral("hotkey3"));
    // The slot still bound runs; what the cleared one would have done came before it.
    Activate(QStringLiteral("hotkey1"));
    ASSERT_TRUE(
        guitest::WaitFor([this] { return running.app->Simulator()->tracker().centreCount == 1; }));
    EXPECT_FALSE(core().TrackerOnState());
    EXPECT_FALSE(running.app->Simulator()->tracker().on);
}

// Only the key of an already bound slot changes: the desktop is asked to bind it again.
TEST_F(PortalHotkeys, AKeyChangedOnABoundSlotIsBoundAgain) {
    BindingsOn();
    core().Bindings.HotKeys[2].Key = 0xC041; // Ctrl+Alt+A
    page().UpdateSettings(false);
    EXPECT_TRUE(guitest::WaitFor([] {
        return AskDesktop(QStringLiteral("Bound")).out.trimmed() ==
               QStringLiteral("(['hotkey3=Вкл. / Выкл.=CTRL+ALT+a'],)");
    })) << AskDesktop(QStringLiteral("Bound")).out.toStdString();
    EXPECT_TRUE(guitest::WaitFor([this] {
        return page().lbOnBtn->text() == QStringLiteral("Desktop+CTRL+ALT+a");
    })) << page().lbOnBtn->text().toStdString();
    EXPECT_TRUE(keys().DesktopDelivers());
}

// The desktop refuses a later binding: the keys go back to the X11 grabs, which then run the
// slots, and the notice says so.
TEST_F(PortalHotkeys, ARefusalAfterThePortalWasInUseHandsTheKeysBack) {
    BindingsOn();
    ASSERT_TRUE(fallback->keys.empty()) << "the grabs were not released for the desktop";
    ASSERT_EQ(AskDesktop(QStringLiteral("SetBehaviour"), {QStringLiteral("refuse")}).exitCode, 0);
    core().Bindings.HotKeys[2].Key = 0xC041; // Ctrl+Alt+A
    page().UpdateSettings(false);
    ASSERT_TRUE(guitest::WaitFor([this] { return !keys().DesktopDelivers(); }));
    EXPECT_EQ(fallback->keys, (std::map<int, uint16_t>{{3, 0xC041}}));
    EXPECT_TRUE(keys().IsRegistered(3));
    // A portal that took no program id may have refused for want of one: the notice says so.
    EXPECT_TRUE(guitest::WaitFor([this] {
        return main().lbNotice->text() == (keys().DesktopCannotIdentify()
                                               ? TQuivraApp::UnidentifiedNotice()
                                               : TQuivraApp::WaylandNotice());
    })) << main().lbNotice->text().toStdString();
    // The desktop's trigger is gone from the page: the key is the grab's again.
    EXPECT_TRUE(guitest::WaitFor([this] {
        return !page().lbOnBtn->text().startsWith(QStringLiteral("Desktop+"));
    })) << page().lbOnBtn->text().toStdString();
    fallback->Fire(3);
    EXPECT_TRUE(guitest::WaitFor([this] { return core().TrackerOnState(); }));
}

// A desktop like Plasma 5.27's: it registers only the shortcuts given when the session is
// created, and its BindShortcuts binds nothing and opens its settings.
class PortalHotkeysLikePlasma : public PortalHotkeys {
protected:
    void PrepareDesktop() override {
        ASSERT_EQ(AskDesktop(QStringLiteral("SetBehaviour"), {QStringLiteral("kde")}).exitCode, 0);
        // Newer portals (Debian 13's 1.20) pass no shortcuts on with CreateSession, so a desktop
        // that registers only those can bind nothing behind them (Plasma 6, shipped with them,
        // binds through BindShortcuts, as the other tests' desktop does). Asked of the portal
        // itself with a session of the test's own.
        const ToolResult probe = RunTool(
            QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
             QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("--object-path"),
             QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("--method"),
             QStringLiteral("org.freedesktop.portal.GlobalShortcuts.CreateSession"),
             QStringLiteral("{'handle_token': <'probe'>, 'session_handle_token': <'probe'>, "
                            "'shortcuts': <[('probe', {'description': <'probe'>})]>}")});
        ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
        ASSERT_TRUE(guitest::WaitFor([] { return Count(QStringLiteral("CreateSession")) == 1; },
                                     kPatientMs));
        if (!AskDesktop(QStringLiteral("SessionShortcuts")).out.contains(QStringLiteral("probe")))
            GTEST_SKIP() << "this xdg-desktop-portal passes no shortcuts on with CreateSession";
    }
    static int Count(const QString& method) {
        return AskDesktop(QStringLiteral("Calls")).out.count(method);
    }
};

TEST_F(PortalHotkeysLikePlasma, NotBoundFirstThenRegisteredWithTheSessionAtTheNextStart) {
    // First run: the keys are new when the session exists already; the desktop's answer lacks
    // them, so they stay with the X11 grabs and the notice says so.
    main().TrayOnOff->trigger();
    ASSERT_TRUE(guitest::WaitFor([this] { return !keys().DesktopDelivers(); }));
    EXPECT_EQ(fallback->keys, (std::map<int, uint16_t>{{3, kCtrlO}}));
    EXPECT_TRUE(guitest::WaitFor(
        [this] { return main().lbNotice->text() == TQuivraApp::WaylandNotice(); }));
    EXPECT_EQ(AskDesktop(QStringLiteral("SettingsOpened")).out.trimmed(),
              QStringLiteral("(uint32 1,)"));

    // Next start: the session is given the shortcut and registers it; nothing is new, so the
    // desktop is not asked to bind (its settings stay closed), and the shortcut works.
    running = {};
    Start();
    EXPECT_EQ(AskDesktop(QStringLiteral("Bound")).out.trimmed(),
              QStringLiteral("(['hotkey3=Вкл. / Выкл.=CTRL+o'],)"));
    main().TrayOnOff->trigger();
    ASSERT_TRUE(core().ActiveButtons());
    EXPECT_TRUE(keys().DesktopDelivers());
    EXPECT_TRUE(fallback->keys.empty());
    EXPECT_TRUE(guitest::WaitFor([this] {
        return page().lbOnBtn->text() == QStringLiteral("Desktop+CTRL+o");
    })) << page().lbOnBtn->text().toStdString();
    Activate();
    EXPECT_TRUE(guitest::WaitFor([this] { return core().TrackerOnState(); }));
    EXPECT_EQ(Count(QStringLiteral("BindShortcuts")), 1);
    EXPECT_EQ(AskDesktop(QStringLiteral("SettingsOpened")).out.trimmed(),
              QStringLiteral("(uint32 1,)"));
    EXPECT_FALSE(main().lbNotice->isVisible() &&
                 main().lbNotice->text() == TQuivraApp::WaylandNotice());
}

// A new user's first start with a profile that binds slot 3 to Ctrl+O: the session is made once
// the profile's keys are registered and is given them, so a desktop that registers only those
// binds the key at once, without being asked to bind (its settings stay closed).
class PortalHotkeysLikePlasmaFirstStart : public PortalHotkeysLikePlasma {
protected:
    QByteArray StartingProfile() const override {
        return QByteArray("[Hotkey3]\nInputType=Keyboard\nKey=") + QByteArray::number(kCtrlO) +
               "\n";
    }
};

TEST_F(PortalHotkeysLikePlasmaFirstStart, TheProfilesKeysAreBoundWithTheSession) {
    EXPECT_EQ(AskDesktop(QStringLiteral("Bound")).out.trimmed(),
              QStringLiteral("(['hotkey3=Вкл. / Выкл.=CTRL+o'],)"));
    EXPECT_TRUE(keys().DesktopDelivers());
    EXPECT_TRUE(keys().DesktopHoldsKeys());
    EXPECT_TRUE(fallback->keys.empty()) << "the grabs were not handed to the desktop";
    main().TrayOnOff->trigger();
    ASSERT_TRUE(core().ActiveButtons());
    Activate();
    EXPECT_TRUE(guitest::WaitFor([this] { return core().TrackerOnState(); }));
    EXPECT_EQ(Count(QStringLiteral("BindShortcuts")), 0);
    EXPECT_EQ(AskDesktop(QStringLiteral("SettingsOpened")).out.trimmed(),
              QStringLiteral("(uint32 0,)"));
}

TEST_F(PortalHotkeys, NoNoticeWhileTheDesktopDeliversTheKeys) {
    EXPECT_FALSE(main().lbNotice->isVisible() &&
                 main().lbNotice->text() == TQuivraApp::WaylandNotice());
    EXPECT_EQ(keys().backendName(), QStringLiteral("portal"));
}

// Without a portal that offers global shortcuts the X11 grabs (or none) stay, and so does the
// notice. Runs on a bus of its own (its ctest entry), where no portal was started.
TEST(PortalMissing, TheFallbackAndTheNoticeStay) {
    guitest::RunningApp running = StartInWayland();
    platform::GlobalHotkeys& keys = running.app->MainWindow()->Hotkeys();
    ASSERT_TRUE(guitest::WaitFor([&keys] { return !keys.RouteDeciding(); }, 30000));
    EXPECT_FALSE(keys.DesktopDelivers());
    EXPECT_NE(keys.backendName(), QStringLiteral("portal"));
    EXPECT_EQ(running.app->MainWindow()->lbNotice->text(), TQuivraApp::WaylandNotice());
}

TEST(PortalTrigger, ShortcutValuesBecomeThePortalsTriggerText) {
    const std::pair<uint16_t, const char*> cases[] = {
        {0x7B, "F12"},          {0x2000 | 0x7B, "SHIFT+F12"}, {0x4041, "CTRL+a"},
        {0xC041, "CTRL+ALT+a"}, {0x6031, "CTRL+SHIFT+1"},
    };
    for (const auto& [shortcut, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::portal::PreferredTrigger(shortcut), QLatin1String(text));
    }
}

} // namespace

#include "PortalHotkeysTest.moc"
