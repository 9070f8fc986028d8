// The program's interface on the session bus, driven by gdbus as scripts and desktop tools
// drive it: the slot actions under the master switch, the queries, the named errors, the
// properties' change signals, a command waiting behind a tracker exchange, and quivra-cc
// --command taking the bus.
#include "BusTestSupport.h"
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "sim/SimHid.h"
#include "ui/app/BusInterface.h"
#include "ui/app/CplMain.h"

#include <QAction>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using namespace bustest;

// Methods as "Name(in)(out)" and properties as "Name type access", read from introspection XML.
std::set<QString> InterfaceShape(const QString& xml) {
    // A set makes the comparison ignore the order in which members appear, and repeats collapse
    // into one entry; annotations and anything else outside the recorded members are never
    // recorded, so they cannot make two descriptions differ.
    std::set<QString> shape;
    QXmlStreamReader reader(xml);
    // Set again at each interface start element and kept until the next one, so members of every
    // other interface in the same XML are skipped by the branch that follows.
    bool ours = false;
    QString method, in, out;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        if (reader.isStartElement() && name == QLatin1String("interface")) {
            ours = reader.attributes().value(QLatin1String("name")) == kInterface;
        } else if (!ours) {
            continue;
        } else if (reader.isStartElement() && name == QLatin1String("method")) {
            // A non-empty method name is what lets arg elements be collected; signal args arrive
            // while it is empty, after the end of a method has cleared it, so they are never
            // counted as method args.
            method = reader.attributes().value(QLatin1String("name")).toString();
            in.clear();
            out.clear();
        } else if (reader.isStartElement() && name == QLatin1String("arg") && !method.isEmpty()) {
            // Any arg whose direction is not "out" counts as input, and each type is appended in
            // document order: a method with one input of type b and one output of type s becomes
            // "Name(b)(s)".
            const auto type = reader.attributes().value(QLatin1String("type")).toString();
            (reader.attributes().value(QLatin1String("direction")) == QLatin1String("out") ? out
                                                                                           : in) +=
                type;
        } else if (reader.isEndElement() && name == QLatin1String("method")) {
            // The entry is written only at the method's end element, once all of its args have
            // been read; a method with no args gives "Name()()".
            shape.insert(QStringLiteral("%1(%2)(%3)").arg(method, in, out));
            method.clear();
        } else if (reader.isStartElement() && name == QLatin1String("property")) {
            const auto a = reader.attributes();
            // Properties need no end tag: one start element already carries name, type and access,
            // for example "Name b read".
            shape.insert(QStringLiteral("%1 %2 %3")
                             .arg(a.value(QLatin1String("name")).toString(),
                                  a.value(QLatin1String("type")).toString(),
                                  a.value(QLatin1String("access")).toString()));
        } else if (reader.isStartElement() && name == QLatin1String("signal")) {
            // Only the signal's name is kept; its args are skipped because no method is open.
            shape.insert(QStringLiteral("signal ") +
                         reader.attributes().value(QLatin1String("name")).toString());
        }
    }
    return shape;
}

// Each test gets a freshly started program that has published itself on the bus, with recording
// hotkeys and the real runtime folder.
class BusInterface : public testing::Test {
protected:
    void SetUp() override {
        TStartOptions options;
        // The instance lock where quivra-cc --command looks: the bus is trusted only when the
        // lock's holder owns the name.
        options.RuntimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // The factory runs when the program starts and hands ownership to it; keys keeps only a
        // raw pointer, valid for as long as running holds the program.
        options.HotkeysFactory = [this] {
            auto service = std::make_unique<guitest::RecordingHotkeys>();
            keys = service.get();
            return service;
        };
        running = guitest::StartApp(std::move(options));
        // A failed ASSERT in SetUp stops the test before its body, so every test can rely on the
        // bus object and the tracker.
        ASSERT_TRUE(running.app->Bus()) << "the program did not publish itself on the bus";
        ASSERT_TRUE(core().Devices.TrackerPresent());
    }

    TDmTrackCpl& core() const { return *running.app->Core(); }
    TfmnoxQuivraCplMain& main() const { return *running.app->MainWindow(); }
    sim::SimHidController& sim() const { return *running.app->Simulator(); }

    // Goes through the bus method, not the tray, and then checks that the core's own flag
    // followed, so both the D-Bus answer and its effect are verified.
    void SwitchBindings(bool on) {
        const ToolResult result =
            CallMethod(QStringLiteral("SetBindingsActive"),
                       {on ? QStringLiteral("true") : QStringLiteral("false")});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        ASSERT_EQ(core().ActiveButtons(), on);
    }

    // Properties.Get / GetAll of `interface` (and `name` for Get) as gdbus prints them.
    static ToolResult Properties(const QString& method, const QStringList& arguments) {
        // The method is appended to the standard properties interface, and the caller's arguments
        // (the interface, and the property name for Get) follow the fixed options.
        return RunTool(QStringLiteral("gdbus"),
                       QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                   QStringLiteral("--dest"), kService,
                                   QStringLiteral("--object-path"), kPath,
                                   QStringLiteral("--method"),
                                   QStringLiteral("org.freedesktop.DBus.Properties.") + method}
                           << arguments);
    }

    guitest::RecordingHotkeys* keys = nullptr;
    // Declared before running, so it is destroyed after the program and keeps answering modal
    // boxes for the program's whole lifetime.
    guitest::ModalAnswerer boxes;
    guitest::RunningApp running;
};

TEST_F(BusInterface, IntrospectionMatchesTheInstalledDescription) {
    const ToolResult live =
        RunTool(QStringLiteral("gdbus"),
                {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--xml"),
                 QStringLiteral("--dest"), kService, QStringLiteral("--object-path"), kPath});
    // The live shape comes from the running object, the described one from the installed XML file.
    ASSERT_EQ(live.exitCode, 0) << live.err.toStdString();
    QFile file(QStringLiteral(QCC_INTERFACE_XML));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::set<QString> described = InterfaceShape(QString::fromUtf8(file.readAll()));
    const std::set<QString> published = InterfaceShape(live.out);
    // If kInterface were missing from the file, both sets could be empty and still compare equal;
    // this check rules that out.
    EXPECT_FALSE(described.empty());
    EXPECT_EQ(published, described);
}

// Properties are asked per interface: another interface's are not this one's.
TEST_F(BusInterface, PropertiesAnswerOnlyForTheirInterface) {
    // gdbus prints the returned dictionary as entries of the form 'Name': <value>, which the
    // substrings below match.
    const ToolResult all = Properties(QStringLiteral("GetAll"), {kInterface});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    for (const char* entry : {"'Simulated': <true>", "'CurrentProfile': <'Default'>",
                              "'BindingsActive': <false>", "'TrackerPresent': <true>"})
        EXPECT_TRUE(all.out.contains(QLatin1String(entry))) << entry << all.out.toStdString();

    // A made-up interface for both GetAll and Get, plus the standard Peer interface, which exists
    // on every connection but is not the one that owns these properties.
    const struct {
        const char* method;
        QStringList arguments;
    } unknown[] = {
        {"GetAll", {QStringLiteral("org.example.NoSuchInterface")}},
        {"Get", {QStringLiteral("org.example.NoSuchInterface"), QStringLiteral("Simulated")}},
        {"GetAll", {QStringLiteral("org.freedesktop.DBus.Peer")}},
    };
    for (const auto& c : unknown) {
        SCOPED_TRACE(c.method + (QLatin1Char(' ') + c.arguments.constFirst()).toStdString());
        const ToolResult result = Properties(QLatin1String(c.method), c.arguments);
        EXPECT_NE(result.exitCode, 0);
        // An empty stdout shows that no partial dictionary was printed alongside the error.
        EXPECT_EQ(result.out, QString());
        EXPECT_TRUE(
            result.err.contains(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface")))
            << result.err.toStdString();
    }
}

// Switching the bindings to the state they are in keeps them there and succeeds.
TEST_F(BusInterface, SetBindingsActiveToTheCurrentStateKeepsIt) {
    // Each state is requested twice in a row, so the second call of each pair switches to the
    // state already in effect and must still succeed.
    for (const bool on : {true, true, false, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        SwitchBindings(on);
        EXPECT_EQ(main().TrayOnOff->isChecked(), on);
        // Get returns the property as a variant inside a one-element tuple, which gdbus prints as
        // "(<true>,)".
        EXPECT_EQ(GetProperty(QStringLiteral("BindingsActive")).out.trimmed(),
                  on ? QStringLiteral("(<true>,)") : QStringLiteral("(<false>,)"));
    }
}

// The slot actions run only while the bindings are on, as their keys do.
TEST_F(BusInterface, SlotActionsObeyTheMasterSwitch) {
    struct Case {
        const char* method;
        std::function<int()> count; // what the tracker did
    };
    // OnOff is counted by the tracker's on flag as 0 or 1, so the +1 check further down only holds
    // because the tracker starts off.
    const std::vector<Case> cases{
        {"SetCentre", [this] { return sim().tracker().centreCount; }},
        {"ResetCentre", [this] { return sim().tracker().resetCentreCount; }},
        {"OnOff", [this] { return sim().tracker().on ? 1 : 0; }},
    };
    // The master switch starts off, so every call in the first loop must be refused.
    ASSERT_FALSE(core().ActiveButtons());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const int before = c.count();
        const ToolResult refused = CallMethod(QString::fromLatin1(c.method));
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_TRUE(refused.err.contains(
            QStringLiteral("org.example.quivra.ControlCenter.Error.Refused: refused: the "
                           "bindings are off")))
            << refused.err.toStdString();
        // A refused call must not reach the simulated tracker at all.
        EXPECT_EQ(c.count(), before);
    }
    SwitchBindings(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const int before = c.count();
        const ToolResult done = CallMethod(QString::fromLatin1(c.method));
        EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
        // With the bindings on, each call reaches the tracker exactly once; for OnOff the flag
        // goes from 0 to 1.
        EXPECT_EQ(c.count(), before + 1);
    }
    // OnOff answers the state it left the tracker in.
    EXPECT_EQ(CallMethod(QStringLiteral("OnOff")).out.trimmed(), QStringLiteral("(false,)"));
    // The loop left the tracker on, so the first call above turned it off ("(false,)") and this
    // one turns it back on.
    EXPECT_EQ(CallMethod(QStringLiteral("OnOff")).out.trimmed(), QStringLiteral("(true,)"));
    EXPECT_TRUE(core().TrackerOnState());
    SwitchBindings(false);
    // Switching the bindings off over the bus also unchecks the tray's action.
    EXPECT_TRUE(main().TrayOnOff->isChecked() == false);
}

TEST_F(BusInterface, QueriesAnswerWhatTheDevicesHold) {
    const ToolResult status = CallMethod(QStringLiteral("GetStatus"));
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    for (const char* entry : {"'TrackerPresent': <true>", "'IndicatorPresent': <true>",
                              "'TrackerProduct': <'Quivra Tracker'>", "'TrackerOn': <false>",
                              "'TrackerRelease': <uint16 258>", "'TrackerNeedsUpdate': <false>"})
        EXPECT_TRUE(status.out.contains(QLatin1String(entry))) << entry << status.out.toStdString();

    const ToolResult block = CallMethod(QStringLiteral("GetParameters"));
    ASSERT_EQ(block.exitCode, 0) << block.err.toStdString();
    QString expected = QStringLiteral("([byte ");
    // The expected text is built from the simulated EEPROM as gdbus prints a byte array: bytes 5
    // and 255 would give "([byte 0x05, 0xff],)", two lowercase hex digits each, and exactly
    // kParamBlockSize of them.
    for (std::size_t i = 0; i < ynq::kParamBlockSize; ++i) {
        if (i > 0)
            expected += QStringLiteral(", ");
        expected += QStringLiteral("0x") +
                    QStringLiteral("%1").arg(sim().tracker().eeprom[i], 2, 16, QLatin1Char('0'));
    }
    EXPECT_EQ(block.out.trimmed(), expected + QStringLiteral("],)"));

    const ToolResult histogram = CallMethod(QStringLiteral("ReadHistogram"));
    EXPECT_EQ(histogram.out.trimmed(), QStringLiteral("(%1,)").arg(sim().tracker().histogram));

    EXPECT_EQ(GetProperty(QStringLiteral("CurrentProfile")).out.trimmed(),
              QStringLiteral("(<'Default'>,)"));
    EXPECT_EQ(GetProperty(QStringLiteral("Simulated")).out.trimmed(), QStringLiteral("(<true>,)"));
    // The property must carry the same line the core produces, so the expected value is taken from
    // the core at the moment of the call.
    EXPECT_EQ(GetProperty(QStringLiteral("TrackerStatus")).out.trimmed(),
              QStringLiteral("(<'%1'>,)").arg(core().TrackerStatusLine()));
    // Successful queries must not raise any message box on the desktop.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
}

// Each device's update hint follows its own configuration section: the tracker's [Dest], the
// indicator's [Source].
TEST_F(BusInterface, UpdateHintsFollowEachDevicesOwnConfiguration) {
    // Each case raises the boot value of one device only, so exactly one hint may become true; a
    // hint that read the other device's section would flip the wrong entry.
    const struct {
        const char* name;
        uint16_t trackerBoot, indicatorBoot;
        const char *trackerHint, *indicatorHint;
    } cases[] = {
        {"tracker only", 1, 0, "'TrackerNeedsUpdate': <true>", "'IndicatorNeedsUpdate': <false>"},
        {"indicator only", 0, 1, "'TrackerNeedsUpdate': <false>", "'IndicatorNeedsUpdate': <true>"},
    };
    // The configuration is edited in place on the running core, and GetStatus reads it at each
    // call, so no restart is needed between cases.
    core::TCplConfig& config = core().Config;
    // Both devices run 01.02; the configuration expects another version of each.
    config.DestFmwVer = QStringLiteral("01.07");
    config.SrcFmwVer = QStringLiteral("01.07");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.DestBootButton = c.trackerBoot;
        config.SrcBootButton = c.indicatorBoot;
        const ToolResult status = CallMethod(QStringLiteral("GetStatus"));
        ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
        for (const char* entry : {c.trackerHint, c.indicatorHint})
            EXPECT_TRUE(status.out.contains(QLatin1String(entry)))
                << entry << status.out.toStdString();
    }
}

// A command or a core notice that leaves every property as it was announces nothing: an empty
// change set would only wake every watcher.
TEST_F(BusInterface, NoChangeIsNeverAnnounced) {
    Background monitor(QStringLiteral("gdbus"),
                       {QStringLiteral("monitor"), QStringLiteral("--session"),
                        QStringLiteral("--dest"), kService});
    // Calls are made only after the monitor reports the name's owner, so no signal sent later can
    // be missed.
    ASSERT_TRUE(monitor.WaitForOutput(QStringLiteral("is owned by")))
        << monitor.Errors().toStdString();
    // Read-only queries, which must leave every property unchanged.
    for (const char* method : {"GetParameters", "ReadHistogram", "GetStatus"}) {
        const ToolResult result = CallMethod(QString::fromLatin1(method));
        EXPECT_EQ(result.exitCode, 0) << method << result.err.toStdString();
    }
    // The core's notices are emitted by hand with nothing changed, to check that the interface
    // compares values instead of forwarding every notice.
    emit core().statusLinesChanged();
    emit core().stateChanged();
    // A real change last: once its signal is seen, any sent before it was seen too.
    main().TrayOnOff->trigger();
    ASSERT_TRUE(monitor.WaitForOutput(QStringLiteral("{'BindingsActive': <true>}")))
        << monitor.Output().toStdString();
    const QString output = monitor.Output();
    // Exactly one PropertiesChanged: the one caused by the tray switch.
    EXPECT_EQ(output.count(QStringLiteral("PropertiesChanged")), 1) << output.toStdString();
    // This is how gdbus prints an empty changed-properties dictionary.
    EXPECT_FALSE(output.contains(QStringLiteral("@a{sv} {}"))) << output.toStdString();
}

TEST_F(BusInterface, ShowWindowBringsTheWindowForward) {
    main().hide(); // as in the tray (without a tray the window starts on screen)
    ASSERT_FALSE(main().isVisible());
    const ToolResult shown = CallMethod(QStringLiteral("ShowWindow"));
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(main().isVisible());
}

// Every failure is a named error with one line, never an empty success.
TEST_F(BusInterface, FailuresAreNamedErrors) {
    // With the bindings on, slot actions get past the master switch and fail for device reasons
    // only.
    SwitchBindings(true);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::pair<const char*, const char*>> expected; // method, error text
    };
    // The cases run in order and their state carries over: the third still has the indicator
    // unplugged, yet GetParameters reports the missing tracker, so that check comes first.
    const std::vector<Case> cases{
        {"tracker does not answer",
         [this] {
             sim().faults().target = sim::FaultTarget::Tracker;
             sim().faults().getFails = -1;
         },
         {{"SetCentre", "Error.ExchangeFailed: failed: the tracker did not confirm the new centre"},
          {"OnOff", "Error.ExchangeFailed: failed: the tracker did not confirm the switch"},
          {"GetParameters", "Error.ExchangeFailed: the parameter read failed: "},
          {"ReadHistogram",
           "Error.ExchangeFailed: the tracker did not answer the histogram request"}}},
        {"indicator unplugged",
         [this] {
             // Clearing the faults leaves the unplugged device as the only cause of each error.
             sim().faults() = sim::Faults{};
             sim().plugIndicator(false);
             // The core notices an unplugged device asynchronously, so the calls wait until it
             // does.
             ASSERT_TRUE(guitest::WaitFor([this] { return !core().Devices.IndicatorPresent(); }));
         },
         {{"GetParameters", "Error.DeviceMissing: the indicator is not connected: reading the "
                            "parameters needs both devices attached"}}},
        {"tracker unplugged",
         [this] {
             sim().faults() = sim::Faults{};
             sim().plugTracker(false);
             ASSERT_TRUE(guitest::WaitFor([this] { return !core().Devices.TrackerPresent(); }));
         },
         {{"SetCentre", "Error.DeviceMissing: refused: the tracker is not connected"},
          {"GetParameters", "Error.DeviceMissing: the tracker is not connected"},
          {"ReadHistogram", "Error.DeviceMissing: the tracker is not connected"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Texts are matched with contains after the interface's error prefix, so an expected text
        // ending in ": " checks only the start of the message.
        for (const auto& [method, text] : c.expected) {
            SCOPED_TRACE(method);
            const ToolResult result = CallMethod(QString::fromLatin1(method));
            EXPECT_NE(result.exitCode, 0);
            EXPECT_TRUE(result.err.contains(QStringLiteral("org.example.quivra.ControlCenter.") +
                                            QLatin1String(text)))
                << result.err.toStdString();
            // A failure must leave stdout empty, never print an empty success.
            EXPECT_EQ(result.out, QString());
        }
    }
    // The failed read went back to the caller, not into a message box on the desktop.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
}

// A command that arrives during a tracker exchange waits for its end and is answered then; past
// a bound, more are answered Busy at once.
TEST_F(BusInterface, CommandsWaitBehindATrackerExchange) {
    SwitchBindings(true);
    const int before = sim().tracker().centreCount;
    std::vector<std::unique_ptr<QProcess>> calls;
    {
        // While this scope lives the tracker channel counts as busy; leaving the block ends the
        // exchange and releases the waiting commands.
        core::ExchangeGuard::Scope exchange(core().Exchanges(), core::Channel::Tracker);
        // Starts gdbus without waiting for it, so its call stays queued in the program while the
        // exchange lasts.
        const auto start = [&calls] {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("gdbus"),
                           {QStringLiteral("call"), QStringLiteral("--session"),
                            QStringLiteral("--dest"), kService, QStringLiteral("--object-path"),
                            kPath, QStringLiteral("--method"),
                            kInterface + QStringLiteral(".SetCentre")});
            calls.push_back(std::move(process));
        };
        for (int i = 0; i < TBusInterface::kMaxWaiting; ++i)
            start();
        // Waiting until all kMaxWaiting calls are queued makes the next call the one over the
        // bound, instead of racing the earlier ones.
        ASSERT_TRUE(guitest::WaitFor([this] {
            return core().Exchanges().Pending(core::Channel::Tracker) ==
                   std::size_t(TBusInterface::kMaxWaiting);
        }));
        // One more than the bound is turned away at once.
        const ToolResult busy = CallMethod(QStringLiteral("SetCentre"));
        // The synchronous call returns while the exchange is still held, which shows Busy is
        // answered at once rather than queued.
        EXPECT_TRUE(busy.err.contains(
            QStringLiteral("Error.Busy: busy: too many commands wait for the tracker")))
            << busy.err.toStdString();
        // None of the queued calls may have been answered while the exchange was held.
        for (const auto& call : calls)
            EXPECT_EQ(call->state(), QProcess::Running) << "answered before the exchange ended";
        EXPECT_EQ(sim().tracker().centreCount, before);
    }
    // The wait starts only after the scope above has closed; the long timeout gives every queued
    // call time to finish.
    ASSERT_TRUE(guitest::WaitFor(
        [&calls] {
            return std::all_of(calls.begin(), calls.end(), [](const auto& call) {
                return call->state() == QProcess::NotRunning;
            });
        },
        20000));
    for (const auto& call : calls) {
        EXPECT_EQ(call->exitCode(), 0) << call->readAllStandardError().toStdString();
        // "()" is gdbus's print of an empty reply.
        EXPECT_EQ(call->readAllStandardOutput().trimmed(), QByteArray("()"));
    }
    // Every queued call centred once and the turned-away call did not.
    EXPECT_EQ(sim().tracker().centreCount, before + TBusInterface::kMaxWaiting);
}

// PropertiesChanged tells a watcher what the tray's switch and a hotkey did.
TEST_F(BusInterface, PropertiesChangedFollowTheTrayAndAHotkey) {
    Background monitor(QStringLiteral("gdbus"),
                       {QStringLiteral("monitor"), QStringLiteral("--session"),
                        QStringLiteral("--dest"), kService});
    ASSERT_TRUE(monitor.WaitForOutput(QStringLiteral("is owned by")))
        << monitor.Errors().toStdString();
    // Turns the bindings on; without this the hotkey below would not act.
    main().TrayOnOff->trigger(); // the tray's "Включить / Выключить"
    ASSERT_TRUE(monitor.WaitForOutput(QStringLiteral("{'BindingsActive': <true>}")))
        << monitor.Output().toStdString();
    // The first press turns the tracker on and the second turns it off, each producing its own
    // signal.
    keys->Fire(3); // slot 3's key: tracker on
    ASSERT_TRUE(monitor.WaitForOutput(QStringLiteral("{'TrackerOn': <true>}")))
        << monitor.Output().toStdString();
    keys->Fire(3);
    ASSERT_TRUE(monitor.WaitForOutput(QStringLiteral("{'TrackerOn': <false>}")))
        << monitor.Output().toStdString();
    // The full line shows the interface name, a change set holding only TrackerOn, and an empty
    // list of invalidated properties ("@as []").
    EXPECT_TRUE(monitor.Output().contains(
        QStringLiteral("/org/example/quivra/ControlCenter: "
                       "org.freedesktop.DBus.Properties.PropertiesChanged "
                       "('org.example.quivra.ControlCenter', {'TrackerOn': <true>}, @as [])")))
        << monitor.Output().toStdString();
    // Copies what the monitor saw into the test log.
    std::printf("gdbus monitor saw:\n%s", monitor.Output().toUtf8().constData());
}

// quivra-cc --command reaches the program over the bus: the instance channel's socket is taken
// away (its lock stays), so only the bus can carry the commands.
TEST_F(BusInterface, CommandLineGoesOverTheBus) {
    const QString socket =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/quivra-ccMUTEX");
    // Checking first proves that the instance channel's socket existed, so removing it really cuts
    // that channel off.
    ASSERT_TRUE(QFile::exists(socket));
    ASSERT_TRUE(QFile::remove(socket));
    struct Case {
        const char* command;
        int exitCode;
        const char* out;
        const char* err;
    };
    // The cases run in order on one program: set-centre is refused while the bindings start off,
    // the two on-offs turn the tracker on and then off, and bindings-off restores the starting
    // state checked at the end.
    const Case cases[] = {
        {"set-centre", 1, "", "refused: the bindings are off"},
        {"bindings-on", 0, "Bindings on.\n", ""},
        {"set-centre", 0, "Centre set.\n", ""},
        {"on-off", 0, "Tracker on.\n", ""},
        {"on-off", 0, "Tracker off.\n", ""},
        {"bindings-off", 0, "Bindings off.\n", ""},
        {"show", 0, "Window shown.\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ToolResult result = RunTool(QStringLiteral(QCC_GUI_BINARY),
                                          {QStringLiteral("--command"), QLatin1String(c.command)});
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out.toStdString(), c.out);
        // The answer's line; a sanitizer build's own reports may follow it.
        EXPECT_EQ(result.err.section(QLatin1Char('\n'), 0, 0).toStdString(), c.err);
    }
    // The last bindings-off left the switch off, and the final "show" left the window on screen.
    EXPECT_FALSE(core().ActiveButtons());
    EXPECT_TRUE(main().isVisible());
}

} // namespace
