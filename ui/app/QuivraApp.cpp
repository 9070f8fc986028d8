#include "ui/app/QuivraApp.h"

#include "backends/PlatformServices.h"
#include "core/CplData.h"
#include "platform/dbus/BusNames.h"
#include "platform/dbus/ProgramBus.h"
#include "platform/desktop/SessionEnd.h"
#include "platform/desktop/SessionKind.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/joystick/JoystickSource.h"
#include "platform/tray/XEmbedTrayWatcher.h"
#include "platform/windows/WindowWatcher.h"
#include "sim/SimHid.h"
#include "sim/SimStateKeeper.h"
#include "ui/app/BusInterface.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/InstanceCommands.h"
#include "ui/app/QtTranslations.h"
#include "ui/app/Splash.h"
#include "ui/app/TrayHost.h"
#include "ui/pages/PageSets.h"
#include "ui/sim/SimPanel.h"
#include "ui/skin/Skin.h"
#include "view3d/OrientationView.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The started program whose devices the process's end must still reach; null once it ended
// normally (or before it started).
TQuivraApp* runningProgram = nullptr;

// An exit handler: the toolkit ends the process with exit() from inside the event loop when the
// display connection breaks, so neither the loop's end nor the program's destructor ever runs.
void EndRunningProgramAtExit() {
    if (TQuivraApp* program = std::exchange(runningProgram, nullptr)) {
        program->EndWithoutEventLoop();
    }
}

} // namespace

TQuivraApp::TQuivraApp(TStartOptions options) : options_(std::move(options)) {
    if (options_.ExecutablePath.isEmpty()) {
        options_.ExecutablePath = QCoreApplication::applicationFilePath();
    }
    backends::ServiceOptions services;
    services.Simulate = options_.Simulate;
    services.Sim.wireLimit = options_.SimWireLimit;
    services.Environment = options_.Environment;
    services_ = std::make_unique<backends::PlatformServices>(std::move(services));
}

TQuivraApp::~TQuivraApp() {
    bus_.reset(); // nothing may reach a core that shuts down
    if (instance_) {
        instance_->SetCommandHandler(nullptr); // nothing may reach a core that shuts down
    }
    simPanel_.reset();
    if (main_) {
        main_->SetCore(nullptr);
    }
    sessionEnd_.reset();
    // Its shutdown still writes into the window and the pages. Its device waits run the event
    // loop, where the process may end (the display goes, as at logout): until the shutdown is
    // over, the exit handler finishes it.
    if (core_) {
        core_->DataModuleDestroy();
    }
    if (runningProgram == this) {
        runningProgram = nullptr;
    }
    core_.reset();
    view_.reset();
    splash_.reset();
    main_.reset();
}

std::unique_ptr<platform::HidController> TQuivraApp::CreateHid() {
    QString reason;
    auto controller = services_->CreateHid(&reason);
    if (!controller) {
        qWarning().noquote() << reason + QStringLiteral(": no devices will be found");
    }
    sim_ = services_->Simulator();
    simState_.reset();
    if (sim_ && !options_.SimStateFile.isEmpty()) {
        // Before the first scan, so that the core finds the devices as the file left them.
        simState_ = std::make_unique<sim::SimStateKeeper>(*sim_, options_.SimStateFile);
        QString error;
        if (!simState_->Start(&error)) {
            if (!simState_->Keeping()) {
                error += QStringLiteral("; the simulated devices start afresh and the file is "
                                        "left as it is");
            }
            qWarning().noquote() << error;
        }
    } else if (!options_.SimStateFile.isEmpty()) {
        qWarning().noquote() << "--sim-state is for the simulated devices (--simulate); ignored";
    }
    if (sim_ && options_.PrepareSimulator) {
        options_.PrepareSimulator(*sim_);
    }
    return controller;
}

std::unique_ptr<platform::XEmbedTrayWatcher> TQuivraApp::CreateXEmbedTrayWatcher() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr; // no XEmbed tray can show the icon: Qt uses one on X11 only
    }
    QString reason;
    auto watcher = services_->CreateXEmbedTrayWatcher(&reason);
    if (!watcher) {
        qWarning().noquote() << reason;
    }
    return watcher;
}

TQuivraApp::StartResult TQuivraApp::Start() {
    // Only one instance: a second start hands over to the first one and ends unseen.
    if (options_.SingleInstance) {
        instance_ =
            services_->CreateSingleInstance(options_.ExecutablePath, options_.RuntimeFolder);
        switch (instance_->Claim()) {
        case platform::SingleInstance::Role::Second:
            return StartResult::SecondInstance;
        case platform::SingleInstance::Role::Failed:
            qWarning().noquote() << "single instance check unavailable:"
                                 << instance_->errorString();
            startNotices_ << QCoreApplication::translate(
                                 "TQuivraApp",
                                 "Проверка единственного экземпляра отключена: второй запуск "
                                 "не передаст управление этому. Причина: %1")
                                 .arg(instance_->errorString());
            break;
        case platform::SingleInstance::Role::First:
            break;
        }
    }

    // 1. The application.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quivra Control Center"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
    QApplication::setQuitOnLastWindowClosed(false); // the program lives in the tray
    ui::InstallQtTranslations();                    // Qt's own texts in the user's language
    ui::InstallProgramTranslations();               // and the program's
    qApp->setStyleSheet(Skin::StyleSheet());

    // 2. The main window.
    main_ = std::make_unique<TfmnoxQuivraCplMain>(
        options_.HotkeysFactory ? options_.HotkeysFactory() : services_->CreateHotkeys(),
        services_->CreateAutostart(),
        std::make_unique<TrayHostWatcher>(platform::bus::SessionBus(), CreateXEmbedTrayWatcher()));
    if (std::any_of(options_.Arguments.cbegin(), options_.Arguments.cend(), [](const QString& a) {
            return a.compare(QLatin1String("-TRAY"), Qt::CaseInsensitive) == 0;
        })) {
        main_->SetTrayWait(options_.TrayWait); // the autostart entry's start, at login
    }
    // The session ending (log-out, shutdown) allows the close, so the core's shutdown runs.
    sessionEnd_ = std::make_unique<platform::SessionEndWatcher>();
    QObject::connect(sessionEnd_.get(), &platform::SessionEndWatcher::sessionEnding, main_.get(),
                     [this] { main_->WMQueryEndSession(); });
    if (instance_) {
        QObject::connect(instance_.get(), &platform::SingleInstance::handOverRequested, main_.get(),
                         [this](const QString& activationToken) {
                             main_->ShowWindowOnRequest(activationToken);
                         });
    }

    // 3. The splash, painted at once and at every progress step.
    splash_ = std::make_unique<TfmnoxSplash>(nullptr, options_.SplashDraw);
    splash_->ShowProgress(0);

    // 4. The core; its creation handler finds the devices.
    view_ = std::make_unique<TGuiView>(*main_);
    windows_ = options_.WindowWatcherFactory ? options_.WindowWatcherFactory()
                                             : services_->CreateWindowWatcher();
    view_->SetWindowWatcher(windows_.get());
    view_->SetCreateOrientationView(options_.OrientationView);
    TCoreOptions coreOptions;
    coreOptions.ExecutablePath = options_.ExecutablePath;
    coreOptions.Arguments = options_.Arguments;
    // The controllers exist before the core (the simulated ones appear once the core's first
    // scan has made the simulator).
    joysticks_ = services_->CreateJoysticks();
    coreOptions.HidFactory = [this] { return CreateHid(); };
    coreOptions.Joysticks = joysticks_.get();
    coreOptions.Forms = view_.get();
    coreOptions.Waits = options_.Waits;
    core_ = std::make_unique<TDmTrackCpl>(coreOptions);
    view_->Attach(*core_, splash_.get());
    main_->SetCore(core_.get());
    ConnectNotices();
    core_->DataModuleCreate();
    // From now on the devices are left as designed however the process ends through exit().
    static std::once_flag exitHandler;
    std::call_once(exitHandler, [] { std::atexit(EndRunningProgramAtExit); });
    runningProgram = this;
    HoldShutdownForTests();

    // 5. Done loading.
    splash_->ShowProgress(100);
    splash_->hide();
    view_->SetSplash(nullptr);

    // 6. The orientation view, shown this once; closing it hides it for the rest of the run.
    if (TfmnoxQuivraCplOpenGL* openGL = view_->OpenGL()) {
        openGL->show();
    }

    // 7. The indicator page.
    main_->JvImageTrackClick();

    // 8. Every run starts with the bindings switched off.
    core_->SetActiveButtons(false);
    main_->SetTrayOnOffChecked(core_->ActiveButtons());

    if (sim_) {
        ShowSimPanel();
    }

    // 9. Into the tray.
    main_->HideApplication();

    // 10. A device in bootloader mode: the program does not run.
    if (core_->YNQ_BOOT) {
        view_->ShowMessage(core::kBootModeMessage);
        return StartResult::EndNow;
    }

    // Global keys grabbed through X11 reach only X11 windows under Wayland: unless the desktop
    // delivers them, say once where the commands are.
    platform::GlobalHotkeys& keys = main_->Hotkeys();
    QObject::connect(&keys, &platform::GlobalHotkeys::routeDecided, main_.get(),
                     [this] { TellHotkeyRoute(); });
    // The profile's keys are registered by now: a desktop that takes keys only when the portal's
    // session is made gets them all at the first start.
    keys.StartingKeysRegistered();
    if (!keys.RouteDeciding())
        TellHotkeyRoute();
    PublishOnBus();
    if (!startNotices_.isEmpty()) {
        // Below a notice already shown (the Wayland one), not instead of it.
        QStringList lines = startNotices_;
        if (const QString shown = main_->lbNotice->text(); !shown.isEmpty())
            lines.prepend(shown);
        main_->ShowNotice(lines.join(QLatin1Char('\n')));
    }
    // Commands from desktop shortcuts and scripts, now that everything they use exists.
    if (instance_ && instance_->role() == platform::SingleInstance::Role::First) {
        instance_->SetDeviceKind(QLatin1String(sim_ ? platform::instance::kKindSimulated
                                                    : platform::instance::kKindDevices));
        instance_->SetCommandHandler([this](const platform::instance::CommandRequest& request,
                                            const platform::SingleInstance::Respond& respond) {
            RunInstanceCommand(*main_, *core_, request, respond);
        });
    }
    return StartResult::Running;
}

void TQuivraApp::ShowSimPanel() {
    simPanel_ = std::make_unique<TSimPanel>(*sim_);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Beside the main window as it will show itself (centred; room for a frame around
        // it) and away from the orientation view.
        const QRect desktop = screen->availableGeometry();
        const QSize frame(4, 40); // a title bar; side borders are thin
        QRect mainWindow(QPoint(), main_->size() + frame);
        mainWindow.moveCenter(desktop.center());
        QList<QRect> avoid;
        if (const TfmnoxQuivraCplOpenGL* openGL = view_->OpenGL()) {
            avoid << openGL->frameGeometry().adjusted(0, 0, frame.width(), frame.height());
        }
        if (const QRect tray = main_->JvTrayIcon1 ? main_->JvTrayIcon1->geometry() : QRect();
            tray.isValid()) {
            avoid << tray.adjusted(-8, -8, 8, 8);
        }
        const QRect place =
            TSimPanel::PlaceBeside(desktop, mainWindow, avoid, simPanel_->sizeHint() + frame);
        // Never narrower than its column: then it keeps to the screen's edge instead.
        const QSize size = (place.size() - frame).expandedTo(simPanel_->minimumSizeHint());
        const int x = std::min(place.x(), desktop.right() + 1 - size.width() - frame.width());
        simPanel_->move(x, place.y());
        simPanel_->resize(size);
    }
    // Once closed it comes back from the tray menu, just above "Выход".
    auto* item =
        new QAction(QCoreApplication::translate("TQuivraApp", "Симулятор устройств"), main_.get());
    item->setObjectName(QStringLiteral("TraySimPanel"));
    QObject::connect(item, &QAction::triggered, simPanel_.get(), [this] {
        simPanel_->showNormal();
        simPanel_->raise();
        simPanel_->activateWindow();
    });
    main_->popTrayIcon->insertAction(main_->TrayExit, item);
    if (simState_) {
        // A state file that cannot be written is told once, in the panel and the log.
        QObject::connect(simState_.get(), &sim::SimStateKeeper::writeFailed, simPanel_.get(),
                         [this](const QString& message) {
                             simPanel_->ShowNotice(message);
                             core_->LogMessage(message);
                         });
    }
    simPanel_->show();
}

void TQuivraApp::TellHotkeyRoute() {
    const platform::GlobalHotkeys& keys = main_->Hotkeys();
    core_->LogMessage(QStringLiteral("global keys: %1").arg(platform::HotkeyRoute(keys)));
    // The keys' notice lasts while the desktop does not deliver them: a binding the user
    // confirms later takes it away, and the program's other notices stay.
    QStringList said;
    if (platform::IsWaylandSession(options_.Environment) && !keys.DesktopDelivers()) {
        // One of them: the line has room for one such notice.
        said << (keys.DesktopCannotIdentify() ? UnidentifiedNotice() : WaylandNotice());
    }
    const QStringList keysNotices{WaylandNotice(), UnidentifiedNotice()};
    QStringList shown = main_->lbNotice->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList kept;
    QStringList before;
    for (const QString& line : shown)
        (keysNotices.contains(line) ? before : kept) << line;
    if (before == said)
        return;
    for (const QString& line : said) {
        if (!before.contains(line)) {
            qInfo().noquote() << line;
            core_->LogMessage(line);
        }
    }
    main_->ShowNotice((said + kept).join(QLatin1Char('\n')));
}

void TQuivraApp::PublishOnBus() {
    if (!options_.SessionBus)
        return;
    const QDBusConnection bus = platform::bus::SessionBus();
    if (!bus.isConnected())
        return; // no session bus: the commands come over the instance channel only
    bus_ = std::make_unique<TBusInterface>(*main_, *core_, sim_ != nullptr);
    QString error;
    platform::bus::NameOwner holder;
    if (!bus_->Publish(bus, &error, &holder)) {
        const QString line = QStringLiteral("session bus: the program's interface is not "
                                            "published: %1")
                                 .arg(error);
        qWarning().noquote() << line;
        core_->LogMessage(line);
        // Scripts and desktop tools would reach whoever holds the name instead: say who.
        const QString notice =
            holder.uniqueName.isEmpty()
                ? QCoreApplication::translate("TQuivraApp", "Интерфейс программы на шине сеанса не "
                                                            "опубликован: %1")
                      .arg(error)
                : QCoreApplication::translate("TQuivraApp",
                                              "Интерфейс программы на шине сеанса не "
                                              "опубликован: имя %1 занято другой программой "
                                              "(%2, процесс %3).")
                      .arg(QLatin1String(platform::bus::kService), holder.uniqueName)
                      .arg(holder.pid);
        startNotices_ << notice;
        bus_.reset();
    }
}

void TQuivraApp::EndWithoutEventLoop() {
    if (runningProgram == this) {
        runningProgram = nullptr;
    }
    if (!core_ || !core_->IsCreated()) {
        return;
    }
    qInfo("the program ends without its event loop: the devices are switched off now");
    core_->DataModuleDestroyWithoutEventLoop();
    if (simState_) {
        QString error;
        if (!simState_->Flush(&error)) {
            qWarning().noquote() << error;
        }
    }
}

void TQuivraApp::HoldShutdownForTests() {
    const QString mark = options_.Environment.value(QLatin1String(kHoldShutdownVariable));
    if (!sim_ || mark.isEmpty()) {
        return;
    }
    auto shuttingDown = std::make_shared<bool>(false);
    QObject::connect(core_.get(), &TDmTrackCpl::shutdownStarted, core_.get(),
                     [shuttingDown] { *shuttingDown = true; });
    sim::SimHidController* sim = sim_;
    QObject::connect(sim, &sim::SimHidController::modelChanged, sim, [sim, shuttingDown, mark] {
        if (!*shuttingDown || sim->tracker().on) {
            return;
        }
        *shuttingDown = false; // once
        // Noted during the off command's report; held in the wait for its reply.
        QMetaObject::invokeMethod(
            sim,
            [mark] {
                QFile file(mark);
                if (!file.open(QIODevice::WriteOnly)) {
                    qWarning().noquote() << "cannot create" << mark;
                }
                for (;;) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents |
                                                    QEventLoop::WaitForMoreEvents);
                }
            },
            Qt::QueuedConnection);
    });
}

QString TQuivraApp::UnidentifiedNotice() {
    return QCoreApplication::translate(
        "TQuivraApp", "Рабочий стол не может определить, какая программа просит глобальные "
                      "клавиши: запустите её из ярлыка меню (org.example.quivra.ControlCenter) "
                      "или назначьте сочетания клавиш рабочего стола командам "
                      "«quivra-cc --command …».");
}

QString TQuivraApp::WaylandNotice() {
    return QCoreApplication::translate(
        "TQuivraApp", "Это сеанс Wayland: глобальные клавиши работают только в окнах X11. "
                      "Назначьте вместо них сочетания клавиш рабочего стола командам "
                      "«quivra-cc --command set-centre» и другим (их список выводит "
                      "quivra-cc --help).");
}

void TQuivraApp::ConnectNotices() {
    // Device problems reach the notice line once each, not at every rescan.
    QObject::connect(core_.get(), &TDmTrackCpl::deviceProblem, main_.get(),
                     [this](const QString& message) { main_->ShowNotice(message, true); });
    QObject::connect(core_.get(), &TDmTrackCpl::deviceProblemsResolved, main_.get(),
                     [this] { main_->ClearDeviceNotice(); });
}

int TQuivraApp::Exec() {
    // "Выход" chosen while the start-up still ran (its device waits handle events) closed the
    // window before any loop could end: the program ends now instead of running on unseen.
    if (main_ && main_->Closed()) {
        return 0;
    }
    return QApplication::exec();
}
