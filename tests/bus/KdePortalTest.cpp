// Global keys through Plasma's own portal: xdg-desktop-portal with xdg-desktop-portal-kde and
// kglobalaccel on the test's private bus (a bus configuration of its own that can start nothing;
// the test starts each service itself, with their bus side on the offscreen platform). The
// program's shortcuts land in kglobalaccel with the profile's keys; kglobalaccel's invocation of
// the on/off shortcut runs the slot only while the bindings are on; and a start with nothing new
// asks the desktop to bind nothing, which is what opens Plasma's system settings.
#include "BusTestSupport.h"
#include "GuiTestSupport.h"
#include "PortalTestStart.h"

#include "backends/PlatformServices.h"
#include "core/CplData.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace bustest;

// Counts the portal's Activated signals on this process's connection (the program's too).
class KdeActivations : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void Count() { ++count; }
};

bool NameOwned(const QString& name) {
    return RunTool(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                    QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                    QStringLiteral("org.freedesktop.DBus.NameHasOwner"), name})
               .out.trimmed() == QLatin1String("(true,)");
}

ToolResult Call(const QString& dest, const QString& path, const QString& method,
                const QStringList& arguments = {}) {
    return RunTool(QStringLiteral("gdbus"),
                   QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                               QStringLiteral("--dest"), dest, QStringLiteral("--object-path"),
                               path, QStringLiteral("--method"), method}
                       << arguments);
}

class KdePortal : public testing::Test {
protected:
    void SetUp() override {
        for (const QTemporaryDir* dir : {&portals, &home, &state})
            ASSERT_TRUE(dir->isValid());
        // Only Plasma's backend, for global shortcuts only.
        QFile file(portals.filePath(QStringLiteral("kde.portal")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[portal]\nDBusName=org.freedesktop.impl.portal.desktop.kde\n"
                   "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts\nUseIn=KDE\n");
        file.close();
        QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
        desktop.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        desktop.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        desktop.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        desktop.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        desktop.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        desktop.remove(QStringLiteral("DISPLAY"));
        desktop.remove(QStringLiteral("WAYLAND_DISPLAY"));
        kglobalaccel =
            std::make_unique<Background>(QStringLiteral(QCC_KGLOBALACCEL), QStringList{}, desktop);
        ASSERT_TRUE(guitest::WaitFor(
            [] { return NameOwned(QStringLiteral("org.kde.kglobalaccel")); }, kPatientMs))
            << kglobalaccel->Errors().toStdString();
        kde = std::make_unique<Background>(QStringLiteral(QCC_DESKTOP_PORTAL_KDE), QStringList{},
                                           desktop);
        ASSERT_TRUE(guitest::WaitFor(
            [] { return NameOwned(QStringLiteral("org.freedesktop.impl.portal.desktop.kde")); },
            kPatientMs))
            << kde->Errors().toStdString();
        desktop.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals.path());
        portal = std::make_unique<Background>(QStringLiteral(QCC_DESKTOP_PORTAL), QStringList{},
                                              desktop);
        ASSERT_TRUE(guitest::WaitFor(
            [] {
                return NameOwned(QStringLiteral("org.freedesktop.portal.Desktop")) &&
                       PortalOffersGlobalShortcuts();
            },
            kPatientMs))
            << portal->Errors().toStdString();
        QDBusConnection::sessionBus().connect(
            QString(), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"),
            &activations, SLOT(Count()));
        monitor = std::make_unique<Background>(
            QStringLiteral("dbus-monitor"),
            QStringList{
                QStringLiteral("--session"),
                QStringLiteral("type='method_call',destination='org.freedesktop.impl.portal."
                               "desktop.kde',member='BindShortcuts'"),
                QStringLiteral("type='method_call',destination='org.freedesktop.impl.portal."
                               "desktop.kde',member='CreateSession'")});
        ASSERT_TRUE(monitor->WaitForOutput(QStringLiteral("NameAcquired"), kPatientMs))
            << monitor->Errors().toStdString();
        previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    }

    void TearDown() override {
        running = {};
        qputenv("XDG_STATE_HOME", previousState);
        QDBusConnection::sessionBus().disconnect(
            QString(), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"),
            &activations, SLOT(Count()));
    }

    // Plasma's backend opens its shortcut settings for every BindShortcuts it is asked (on the
    // offscreen platform nothing shows): the calls that reach it, as the bus monitor saw them.
    int BindCalls() { return monitor->Output().count(QStringLiteral("member=BindShortcuts")); }

    // Whether the portal passed the shortcut `id` on to Plasma's backend with the session (older
    // portals do, which lets Plasma 5 register it there; 1.20 passes none, so binding is the
    // only way in). Waits until the monitor has seen the backend's CreateSession.
    bool SessionCarried(const QString& id) {
        const QString create = QStringLiteral("member=CreateSession");
        if (!guitest::WaitFor([&] { return monitor->Output().contains(create); }, kPatientMs))
            return false;
        const QString output = monitor->Output();
        const qsizetype start = output.indexOf(create);
        const qsizetype end = output.indexOf(QStringLiteral("method call"), start);
        return output.mid(start, end < 0 ? -1 : end - start)
            .contains(QLatin1Char('"') + id + QLatin1Char('"'));
    }

    // The program as a Wayland session starts it, with slot 3 on Ctrl+O in its profile: given by
    // the test after the start, or with `profile` the profile it starts with.
    void Start(const QByteArray& profile = {}) {
        TStartOptions options;
        options.Environment = QProcessEnvironment::systemEnvironment();
        options.Environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        options.Environment.remove(QStringLiteral("DISPLAY"));
        const QProcessEnvironment environment = options.Environment;
        options.HotkeysFactory = [environment] {
            backends::ServiceOptions services;
            services.Environment = environment;
            return backends::PlatformServices(std::move(services)).CreateHotkeys();
        };
        running = StartWithProfile(std::move(options), profile);
        ASSERT_TRUE(running.app);
        platform::GlobalHotkeys& keys = running.app->MainWindow()->Hotkeys();
        ASSERT_TRUE(guitest::WaitFor([&keys] { return !keys.RouteDeciding(); }, kPatientMs));
        // The tracker found, so that a slot that runs would show.
        ASSERT_TRUE(guitest::WaitFor([this] { return core().Devices.TrackerReady(); }, 60000));
        HotKeyRec& slot = running.app->Core()->Bindings.HotKeys[2];
        slot.InputType = QStringLiteral("Keyboard");
        slot.Key = kCtrlO;
        running.app->Core()->SetHotkeyActive(slot);
    }

    TDmTrackCpl& core() const { return *running.app->Core(); }
    platform::GlobalHotkeys& keys() const { return running.app->MainWindow()->Hotkeys(); }

    // kglobalaccel's component that holds the shortcut `id`, and its shortcut infos.
    std::pair<QString, QString> ComponentWith(const QString& id) const {
        const QString components =
            Call(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                 QStringLiteral("org.kde.KGlobalAccel.allComponents"))
                .out;
        static const QRegularExpression path(QStringLiteral("'(/component/[^']+)'"));
        for (auto it = path.globalMatch(components); it.hasNext();) {
            const QString component = it.next().captured(1);
            const QString infos = Call(QStringLiteral("org.kde.kglobalaccel"), component,
                                       QStringLiteral("org.kde.kglobalaccel.Component."
                                                      "allShortcutInfos"))
                                      .out;
            if (infos.contains(QLatin1Char('\'') + id + QLatin1Char('\'')))
                return {component, infos};
        }
        return {};
    }

    // kglobalaccel fires the shortcut as a key press would; returns once the portal passed it on.
    // The context is named: Plasma 6's kglobalaccel fires nothing for an empty one.
    void Invoke(const QString& component, const QString& id) {
        const int before = activations.count;
        const ToolResult invoked =
            Call(QStringLiteral("org.kde.kglobalaccel"), component,
                 QStringLiteral("org.kde.kglobalaccel.Component.invokeShortcut"),
                 {id, QStringLiteral("default")});
        ASSERT_EQ(invoked.exitCode, 0) << invoked.err.toStdString();
        ASSERT_TRUE(
            guitest::WaitFor([this, before] { return activations.count > before; }, kPatientMs))
            << "the portal did not pass the activation on";
        // The program's receiver got the same signal queued beside the counter's: deliver it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir portals, home, state;
    QByteArray previousState;
    std::unique_ptr<Background> kglobalaccel, kde, portal, monitor;
    guitest::ModalAnswerer boxes;
    guitest::RunningApp running;
    KdeActivations activations;
};

TEST_F(KdePortal, ShortcutsLandInKGlobalAccelAndRunTheSlotUnderTheMasterSwitch) {
    // First start: the key is new once the session exists, so the desktop is asked to bind it.
    Start();
    running.app->MainWindow()->TrayOnOff->trigger();
    ASSERT_TRUE(core().ActiveButtons());
    ASSERT_TRUE(guitest::WaitFor([this] { return BindCalls() == 1; }, kPatientMs))
        << monitor->Output().toStdString();
    // Plasma versions answer that differently: Plasma 5 binds nothing (the keys stay with the
    // X11 grabs, here none, and the program remembers them for the next start's session);
    // Plasma 6 registers the shortcut with kglobalaccel and lists it, and the desktop delivers
    // the keys from now on. Whichever it did, the program follows what kglobalaccel holds.
    ASSERT_TRUE(guitest::WaitFor(
        [this] { return !keys().DesktopDelivers() || keys().DesktopHoldsKeys(); }, kPatientMs));
    const bool boundAtOnce = !ComponentWith(QStringLiteral("hotkey3")).first.isEmpty();
    std::cout << "the first binding registered the shortcut: " << boundAtOnce << std::endl;
    EXPECT_EQ(keys().DesktopDelivers(), boundAtOnce);
    EXPECT_EQ(keys().DesktopHoldsKeys(), boundAtOnce);

    // Next start: the session is given the shortcut, which Plasma registers with kglobalaccel
    // (or holds already).
    running = {};
    Start();
    ASSERT_TRUE(keys().DesktopDelivers());
    const auto [component, infos] = ComponentWith(QStringLiteral("hotkey3"));
    ASSERT_FALSE(component.isEmpty()) << "no component of kglobalaccel holds the shortcut";
    std::cout << "kglobalaccel " << component.toStdString() << ": " << infos.toStdString()
              << std::endl;
    EXPECT_TRUE(infos.contains(QStringLiteral("Вкл. / Выкл."))) << infos.toStdString();
    EXPECT_TRUE(infos.contains(QString::number(0x04000000 | 0x4f))) // Qt's Ctrl+O
        << infos.toStdString();

    // Bindings off (as after every start): the invocation runs nothing.
    ASSERT_FALSE(core().ActiveButtons());
    Invoke(component, QStringLiteral("hotkey3"));
    // A command of the test's after it: once the tracker answered that, anything the invocation
    // had started was done too.
    core().TrackerSetCenter();
    ASSERT_TRUE(guitest::WaitFor(
        [this] { return running.app->Simulator()->tracker().centreCount == 1; }, kPatientMs));
    EXPECT_FALSE(running.app->Simulator()->tracker().on);
    EXPECT_FALSE(core().TrackerOnState());
    running.app->MainWindow()->TrayOnOff->trigger();
    ASSERT_TRUE(core().ActiveButtons());
    Invoke(component, QStringLiteral("hotkey3"));
    EXPECT_TRUE(guitest::WaitFor([this] { return core().TrackerOnState(); }));
    std::cout << "TrackerOn after the invocation with the bindings on: " << core().TrackerOnState()
              << std::endl;
    Invoke(component, QStringLiteral("hotkey3"));
    EXPECT_TRUE(guitest::WaitFor([this] { return !core().TrackerOnState(); }));
    std::cout << "TrackerOn after the next one: " << core().TrackerOnState() << std::endl;
    EXPECT_TRUE(keys().DesktopDelivers());
    // Nothing was new: the desktop was not asked to bind, so its settings were not opened. (The
    // monitor has seen the activations' traffic, which came after any such call.)
    EXPECT_EQ(BindCalls(), 1) << monitor->Output().toStdString();
}

// A new user's first start (nothing remembered of the desktop) with a profile that binds slot 3
// to Ctrl+O: the session is made with the profile's keys, and kglobalaccel holds the shortcut
// before the user did anything; the invocation runs the slot. Where the portal passed the keys
// on with the session, Plasma registered them there and was never asked to bind (which opens
// Plasma 5's settings); where it did not, one binding brought them in.
TEST_F(KdePortal, TheFirstStartRegistersTheProfilesKeys) {
    Start(QByteArray("[Hotkey3]\nInputType=Keyboard\nKey=") + QByteArray::number(kCtrlO) + "\n");
    ASSERT_TRUE(keys().DesktopDelivers());
    const auto [component, infos] = ComponentWith(QStringLiteral("hotkey3"));
    ASSERT_FALSE(component.isEmpty()) << "no component of kglobalaccel holds the shortcut";
    std::cout << "kglobalaccel at the first start " << component.toStdString() << ": "
              << infos.toStdString() << std::endl;
    EXPECT_TRUE(infos.contains(QString::number(0x04000000 | 0x4f))) << infos.toStdString();
    running.app->MainWindow()->TrayOnOff->trigger();
    ASSERT_TRUE(core().ActiveButtons());
    Invoke(component, QStringLiteral("hotkey3"));
    EXPECT_TRUE(guitest::WaitFor([this] { return core().TrackerOnState(); }));
    const bool carried = SessionCarried(QStringLiteral("hotkey3"));
    std::cout << "the session carried the shortcut to the desktop: " << carried << std::endl;
    EXPECT_EQ(BindCalls(), carried ? 0 : 1) << monitor->Output().toStdString();
}

} // namespace

#include "KdePortalTest.moc"
