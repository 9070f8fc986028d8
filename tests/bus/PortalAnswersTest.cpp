// The portal's global shortcuts against a portal that answers oddly (portal-frontend.py in place
// of xdg-desktop-portal on the test's private bus): whatever shape or silence comes back, the
// program keeps running, the keys stay with the fallback (the X11 grabs), the log says why and
// never claims the portal's shortcuts; and only the shortcut ids the desktop confirmed fire.
#include "BusTestSupport.h"
#include "GuiTestSupport.h"

#include "platform/dbus/PortalGlobalHotkeys.h"
#include "ui/app/CplMain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace bustest;
using platform::portal::CreatePortalGlobalHotkeys;
using platform::portal::PortalOptions;

// For the portals that never answer: the fallback follows the deadline, whatever its length.
constexpr int kImpatientMs = 500;

// The portal service's log lines while it lives.
class PortalLog {
public:
    PortalLog() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
        previous_ = qInstallMessageHandler(&PortalLog::Handle);
    }
    ~PortalLog() { qInstallMessageHandler(previous_); }
    QStringList Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category && QLatin1String(context.category) == "quivra.hotkeys.portal") {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_ << text;
        }
    }
    static inline std::mutex mutex_;
    static inline QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

// The odd portal, holding org.freedesktop.portal.Desktop on the test's bus.
std::unique_ptr<Background> StartPortal(const QStringList& answers) {
    auto portal = std::make_unique<Background>(QStringLiteral(QCC_PORTAL_FRONTEND), answers);
    if (!portal->WaitForOutput(QStringLiteral("ready"), 20000)) {
        ADD_FAILURE() << "the test portal did not start: " << portal->Errors().toStdString();
        return nullptr;
    }
    return portal;
}

ToolResult AskPortal(const QString& method, const QStringList& arguments = {}) {
    return RunTool(
        QStringLiteral("gdbus"),
        QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QStringLiteral("org.freedesktop.portal.Desktop"),
                    QStringLiteral("--object-path"),
                    QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("--method"),
                    QStringLiteral("org.example.quivra.TestDesktop.") + method}
            << arguments);
}

// The portal's hotkey service with a recording fallback in place of the X11 grabs.
struct Keys {
    explicit Keys(int answerTimeoutMs) {
        auto recording = std::make_unique<guitest::RecordingHotkeys>();
        fallback = recording.get();
        service = CreatePortalGlobalHotkeys(
            std::move(recording), QDBusConnection::sessionBus(), nullptr,
            PortalOptions{answerTimeoutMs, state.filePath(QStringLiteral("s.ini"))});
    }
    bool Decide() {
        service->StartingKeysRegistered();
        return guitest::WaitFor([this] { return !service->RouteDeciding(); }, kPatientMs + 5000);
    }
    QTemporaryDir state;
    guitest::RecordingHotkeys* fallback = nullptr;
    std::unique_ptr<platform::GlobalHotkeys> service;
};

struct OddPortal {
    const char* name;
    const char* answer;  // method=answer for portal-frontend.py
    int answerTimeoutMs; // kImpatientMs where no answer comes
    // In the log line that tells the fallback; where no answer comes, the deadline may end any
    // request first (a busy machine answers slowly), so only "did not answer" is certain.
    const char* reason;
};

void PrintTo(const OddPortal& odd, std::ostream* out) {
    *out << odd.name;
}

class PortalAnswers : public testing::TestWithParam<OddPortal> {};

TEST_P(PortalAnswers, TheKeysStayWithTheFallbackAndTheLogSaysWhy) {
    const OddPortal& odd = GetParam();
    const std::unique_ptr<Background> portal = StartPortal({QLatin1String(odd.answer)});
    ASSERT_TRUE(portal);
    PortalLog log;
    Keys keys(odd.answerTimeoutMs);
    QSignalSpy decided(keys.service.get(), &platform::GlobalHotkeys::routeDecided);
    ASSERT_TRUE(keys.service->Register(3, kCtrlO));
    ASSERT_TRUE(keys.Decide()) << log.Lines().join(QLatin1Char('\n')).toStdString();

    EXPECT_FALSE(keys.service->DesktopDelivers());
    EXPECT_NE(keys.service->backendName(), QStringLiteral("portal"));
    EXPECT_EQ(keys.fallback->keys, (std::map<int, uint16_t>{{3, kCtrlO}}));
    EXPECT_TRUE(keys.service->IsRegistered(3));
    EXPECT_EQ(decided.count(), 1);
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QLatin1String(odd.reason))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("portal's global shortcuts are in use")))
        << lines.toStdString();
    // Still working: a key changed later goes to the fallback, and the portal is still running
    // (it answers the test), so nothing ended it.
    ASSERT_TRUE(keys.service->Register(3, 0x7B));
    EXPECT_EQ(keys.fallback->keys.at(3), 0x7B);
    EXPECT_EQ(AskPortal(QStringLiteral("Calls")).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Odd, PortalAnswers,
    testing::Values(
        OddPortal{"VersionAText", "Version=string", kPatientMs,
                  "answered the version question with an unexpected reply"},
        OddPortal{"VersionZero", "Version=zero", kPatientMs,
                  "answered the version question with an unexpected reply"},
        OddPortal{"VersionMissing", "Version=none", kPatientMs,
                  "offers no global shortcuts (no such property)"},
        OddPortal{"SessionRefusedByError", "CreateSession=error", kPatientMs,
                  "refused a shortcuts session"},
        OddPortal{"SessionCallNeverAnswered", "CreateSession=no-reply", kImpatientMs,
                  "did not answer"},
        OddPortal{"SessionResponseNeverSent", "CreateSession=silent", kImpatientMs,
                  "did not answer"},
        OddPortal{"SessionResponseOfOneArgument", "CreateSession=one-arg", kPatientMs,
                  "answered a shortcuts session with an unexpected reply (signature u)"},
        OddPortal{"SessionResultsOfStrings", "CreateSession=sig:ua{ss}", kPatientMs,
                  "(signature ua{ss})"},
        OddPortal{"SessionResultsOfPairs", "CreateSession=sig:ua(ii)", kPatientMs,
                  "(signature ua(ii))"},
        OddPortal{"SessionRefused", "CreateSession=refuse", kPatientMs,
                  "refused a shortcuts session (response 2)"},
        OddPortal{"SessionHandleANumber", "CreateSession=session-u", kPatientMs,
                  "gave no usable session handle"},
        OddPortal{"ListOfPairs", "ListShortcuts=sig:ua(ii)", kPatientMs, "(signature ua(ii))"},
        OddPortal{"ListNeverSent", "ListShortcuts=silent", kImpatientMs, "did not answer"},
        // No deadline for a request that waits for the user: the keys stay with the fallback
        // meanwhile.
        OddPortal{"BindNeverSent", "BindShortcuts=silent", kImpatientMs,
                  "asks the user to confirm the shortcuts"},
        OddPortal{"BindCallNeverAnswered", "BindShortcuts=no-reply", kImpatientMs,
                  "did not answer"},
        OddPortal{"BindResponseOfOneArgument", "BindShortcuts=one-arg", kPatientMs,
                  "(signature u)"},
        OddPortal{"BindResultsAString", "BindShortcuts=sig:us", kPatientMs, "(signature us)"},
        OddPortal{"BindRefused", "BindShortcuts=refuse", kPatientMs,
                  "refused binding the shortcuts (response 2)"},
        OddPortal{"BindErrors", "BindShortcuts=error", kPatientMs,
                  "refused binding the shortcuts (refused by the test)"},
        OddPortal{"BindAnswersNothingBound", "BindShortcuts=empty", kPatientMs, "lacks hotkey3"},
        OddPortal{"BindAnswersOtherIds", "BindShortcuts=ids:hotkey03,hotkey 3", kPatientMs,
                  "lacks hotkey3"},
        OddPortal{"BindAnswersListOfStrings", "BindShortcuts=shortcuts-as", kPatientMs,
                  "lacks hotkey3"}),
    [](const testing::TestParamInfo<OddPortal>& param) { return std::string(param.param.name); });

// With a portal that works, an activation fires only for an id the desktop confirmed, exactly
// as it was given, of a key registered now.
TEST(PortalActivations, OnlyTheConfirmedIdsOfRegisteredKeysFire) {
    const std::unique_ptr<Background> portal =
        StartPortal({QStringLiteral("BindShortcuts=ids:hotkey1,hotkey2,hotkey3,hotkey5,hotkey03")});
    ASSERT_TRUE(portal);
    PortalLog log;
    Keys keys(kPatientMs);
    ASSERT_TRUE(keys.service->Register(3, kCtrlO));
    ASSERT_TRUE(keys.service->Register(1, 0x2000 | 0x7B));
    ASSERT_TRUE(keys.Decide());
    ASSERT_TRUE(keys.service->DesktopDelivers())
        << log.Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(keys.fallback->keys.empty()) << "the grabs were not handed to the desktop";
    EXPECT_EQ(keys.service->AssignedTrigger(3), QStringLiteral("Odd"));
    EXPECT_TRUE(log.Lines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("portal's global shortcuts are in use")));

    QSignalSpy fired(keys.service.get(), &platform::GlobalHotkeys::activated);
    // Each odd id, then slot 1's: the desktop's signals arrive in order, so once slot 1 fired
    // every odd id before it was seen, and must have fired nothing.
    const auto oddThenOne = [&fired](const QString& odd) {
        SCOPED_TRACE(odd.toStdString());
        ASSERT_EQ(AskPortal(QStringLiteral("EmitActivated"), {odd}).exitCode, 0);
        ASSERT_EQ(AskPortal(QStringLiteral("EmitActivated"), {QStringLiteral("hotkey1")}).exitCode,
                  0);
        ASSERT_TRUE(guitest::WaitFor([&fired] { return fired.count() > 0; }, kPatientMs));
        EXPECT_EQ(fired.takeFirst().at(0).toInt(), 1);
        EXPECT_EQ(fired.count(), 0);
        fired.clear();
    };
    // Not as given, not confirmed, or confirmed without a key registered now.
    for (const char* odd : {"hotkey03", "hotkey 3", "hotkey3 ", " hotkey3", "Hotkey3", "hotkey+3",
                            "hotkey4", "hotkey2", "hotkey", ""})
        oddThenOne(QLatin1String(odd));
    ASSERT_EQ(AskPortal(QStringLiteral("EmitActivated"), {QStringLiteral("hotkey3")}).exitCode, 0);
    ASSERT_TRUE(guitest::WaitFor([&fired] { return fired.count() > 0; }, kPatientMs));
    EXPECT_EQ(fired.takeFirst().at(0).toInt(), 3);
    // Released (its slot cleared): the desktop still has it, its activation does nothing.
    keys.service->Unregister(3);
    oddThenOne(QStringLiteral("hotkey3"));
    // Something new for the desktop is bound again, and its activation is delivered then.
    ASSERT_TRUE(keys.service->Register(5, 0x7B));
    ASSERT_TRUE(guitest::WaitFor(
        [] {
            return AskPortal(QStringLiteral("Calls")).out.count(QStringLiteral("BindShortcuts")) ==
                   2;
        },
        kPatientMs));
    ASSERT_EQ(AskPortal(QStringLiteral("EmitActivated"), {QStringLiteral("hotkey5")}).exitCode, 0);
    ASSERT_TRUE(guitest::WaitFor([&fired] { return fired.count() > 0; }, kPatientMs));
    EXPECT_EQ(fired.takeFirst().at(0).toInt(), 5);
}

// A portal that answers on request objects of its own naming (the handle its call returns) is
// understood all the same.
TEST(PortalActivations, AnswersOnTheRequestObjectThePortalNamed) {
    const std::unique_ptr<Background> portal = StartPortal(
        {QStringLiteral("CreateSession=own-path"), QStringLiteral("ListShortcuts=own-path"),
         QStringLiteral("BindShortcuts=own-path")});
    ASSERT_TRUE(portal);
    PortalLog log;
    Keys keys(kPatientMs);
    ASSERT_TRUE(keys.service->Register(3, kCtrlO));
    ASSERT_TRUE(keys.Decide());
    EXPECT_TRUE(keys.service->DesktopDelivers())
        << log.Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(keys.service->AssignedTrigger(3), QStringLiteral("Desktop+CTRL+o"));
}

// The program behind a portal that never answers: the notice that the keys reach X11 windows
// only is shown, as with no portal at all.
TEST(PortalActivations, ASilentPortalLeavesTheNotice) {
    const std::unique_ptr<Background> portal =
        StartPortal({QStringLiteral("CreateSession=silent")});
    ASSERT_TRUE(portal);
    QTemporaryDir state;
    TStartOptions options;
    options.Environment = QProcessEnvironment::systemEnvironment();
    options.Environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    const QString statePath = state.filePath(QStringLiteral("s.ini"));
    options.HotkeysFactory = [statePath] {
        return CreatePortalGlobalHotkeys(std::make_unique<guitest::RecordingHotkeys>(),
                                         QDBusConnection::sessionBus(), nullptr,
                                         PortalOptions{kImpatientMs, statePath});
    };
    guitest::RunningApp running = guitest::StartApp(std::move(options));
    platform::GlobalHotkeys& keys = running.app->MainWindow()->Hotkeys();
    ASSERT_TRUE(guitest::WaitFor([&keys] { return !keys.RouteDeciding(); }, kPatientMs));
    EXPECT_FALSE(keys.DesktopDelivers());
    EXPECT_TRUE(guitest::WaitFor([&running] {
        return running.app->MainWindow()->lbNotice->text() == TQuivraApp::WaylandNotice();
    }));
}

// The program names itself to the portal before anything else is asked on its connection, so
// that a desktop can tell which program asks; a portal without that interface, or one that
// refuses the name, still gives the keys.
struct Naming {
    const char* name;
    const char* registry; // Registry=... for portal-frontend.py
    const char* firstCall;
    const char* logged; // in the log, or "" for nothing at all about the name
};

void PrintTo(const Naming& naming, std::ostream* out) {
    *out << naming.name;
}

class PortalRegistry : public testing::TestWithParam<Naming> {};

TEST_P(PortalRegistry, TheProgramIsNamedBeforeAnythingElseIsAsked) {
    const Naming& naming = GetParam();
    const std::unique_ptr<Background> portal =
        StartPortal({QStringLiteral("Registry=") + QLatin1String(naming.registry)});
    ASSERT_TRUE(portal);
    PortalLog log;
    Keys keys(kPatientMs);
    ASSERT_TRUE(keys.service->Register(3, kCtrlO));
    ASSERT_TRUE(keys.Decide());
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(keys.service->DesktopDelivers()) << lines.toStdString();
    const QString calls = AskPortal(QStringLiteral("Calls")).out;
    EXPECT_TRUE(calls.startsWith(QStringLiteral("(['") + QLatin1String(naming.firstCall) +
                                 QLatin1Char('\'')))
        << calls.toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("Register:")),
              QLatin1String(naming.registry) == QLatin1String("missing") ? 0 : 1)
        << calls.toStdString();
    if (*naming.logged)
        EXPECT_TRUE(lines.contains(QLatin1String(naming.logged))) << lines.toStdString();
    else
        EXPECT_FALSE(lines.contains(QStringLiteral("program's id"))) << lines.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Portals, PortalRegistry,
    testing::Values(Naming{"Registered", "ok", "Register:org.example.quivra.ControlCenter", ""},
                    Naming{"NoSuchInterface", "missing", "Version", ""},
                    Naming{"Refused", "refuse", "Register:org.example.quivra.ControlCenter",
                           "did not take the program's id org.example.quivra.ControlCenter"}),
    [](const testing::TestParamInfo<Naming>& param) { return std::string(param.param.name); });

// The user is told that the desktop could not tell which program asked only where the portal
// refused the keys and took no program id (nor does the program run under its desktop entry, as
// a test never does): not for a refusal with the id taken, nor for keys just not bound.
struct Identity {
    const char* name;
    QStringList answers; // for portal-frontend.py
    bool cannotIdentify;
};

TEST(PortalIdentity, SaidOnlyForARefusalWithoutTheProgramsId) {
    const Identity cases[] = {
        {"refused, no id taken", {"Registry=missing", "BindShortcuts=refuse"}, true},
        {"refused, the id taken", {"BindShortcuts=refuse"}, false},
        {"not bound, no id taken", {"Registry=missing", "BindShortcuts=empty"}, false},
        {"no global shortcuts, no id taken", {"Registry=missing", "Version=none"}, false},
    };
    for (const Identity& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Background> portal = StartPortal(c.answers);
        ASSERT_TRUE(portal);
        Keys keys(kPatientMs);
        ASSERT_TRUE(keys.service->Register(3, kCtrlO));
        ASSERT_TRUE(keys.Decide());
        EXPECT_FALSE(keys.service->DesktopDelivers());
        EXPECT_EQ(keys.service->DesktopCannotIdentify(), c.cannotIdentify);
    }
}

// A portal that restarts knows the connection no more: the program names itself again.
TEST(PortalRegistryRestart, ANewPortalIsToldTheNameAgain) {
    std::unique_ptr<Background> portal = StartPortal({});
    ASSERT_TRUE(portal);
    Keys keys(kPatientMs);
    ASSERT_TRUE(keys.service->Register(3, kCtrlO));
    ASSERT_TRUE(keys.Decide());
    portal.reset();
    portal = StartPortal({});
    ASSERT_TRUE(portal);
    // Before anything else asked of it.
    EXPECT_TRUE(guitest::WaitFor(
        [] {
            return AskPortal(QStringLiteral("Calls"))
                .out.startsWith(QStringLiteral("(['Register:org.example.quivra.ControlCenter'"));
        },
        kPatientMs))
        << AskPortal(QStringLiteral("Calls")).out.toStdString();
}

// A portal that restarts has lost the program's session with it: a new session is made, given
// the keys, and a key press on the new portal reaches the program; the X11 grabs are not taken.
// The log tells the restart, and only the restart: the first portal is no restart.
TEST(PortalRestart, TheKeysKeepWorkingThroughANewSession) {
    std::unique_ptr<Background> portal = StartPortal({});
    ASSERT_TRUE(portal);
    PortalLog log;
    const auto restarts = [&log] {
        return log.Lines().filter(QStringLiteral("the desktop portal restarted")).size();
    };
    Keys keys(kPatientMs);
    ASSERT_TRUE(keys.service->Register(3, kCtrlO));
    ASSERT_TRUE(keys.Decide());
    ASSERT_TRUE(keys.service->DesktopDelivers());
    EXPECT_EQ(restarts(), 0) << log.Lines().join(QLatin1Char('\n')).toStdString();
    QSignalSpy activated(keys.service.get(), &platform::GlobalHotkeys::activated);
    portal.reset();
    portal = StartPortal({});
    ASSERT_TRUE(portal);
    // The new portal has a session only once the program made one there.
    EXPECT_TRUE(guitest::WaitFor(
        [&activated] {
            AskPortal(QStringLiteral("EmitActivated"), {QStringLiteral("hotkey3")});
            return !activated.isEmpty();
        },
        kPatientMs))
        << AskPortal(QStringLiteral("Calls")).out.toStdString();
    ASSERT_FALSE(activated.isEmpty());
    EXPECT_EQ(activated.first().at(0).toInt(), 3);
    EXPECT_EQ(AskPortal(QStringLiteral("SessionShortcuts")).out.trimmed(),
              QStringLiteral("(['hotkey3'],)"));
    EXPECT_TRUE(keys.service->DesktopDelivers());
    EXPECT_TRUE(keys.fallback->keys.empty());
    EXPECT_EQ(restarts(), 1) << log.Lines().join(QLatin1Char('\n')).toStdString();
}

// The session is made once the profile's keys are registered, and is given them: some desktops
// register only the shortcuts a session is made with.
TEST(PortalSession, IsMadeWithTheKeysTheProgramStartsWith) {
    const std::unique_ptr<Background> portal = StartPortal({});
    ASSERT_TRUE(portal);
    Keys keys(kPatientMs);
    // The portal has answered the version question before the profile's keys are registered:
    // asked on the program's own connection, its list of calls comes after that answer, which
    // is then delivered first.
    ASSERT_TRUE(guitest::WaitFor(
        [] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.portal.Desktop"),
                QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.example.quivra.TestDesktop"), QStringLiteral("Calls"));
            const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
            return reply.arguments().value(0).toStringList().contains(QStringLiteral("Version"));
        },
        kPatientMs));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(AskPortal(QStringLiteral("Calls")).out.contains(QStringLiteral("CreateSession")));
    ASSERT_TRUE(keys.service->Register(1, 0x7B));
    ASSERT_TRUE(keys.service->Register(3, kCtrlO));
    ASSERT_TRUE(keys.Decide());
    EXPECT_EQ(AskPortal(QStringLiteral("SessionShortcuts")).out.trimmed(),
              QStringLiteral("(['hotkey1', 'hotkey3'],)"));
}

// A binding that waits for the user: no deadline; the keys stay with the fallback meanwhile; a
// late answer is taken, and the desktop's word decides, not the response code alone.
struct Verdict {
    const char* name;
    const char* answer;  // BindShortcuts=... for portal-frontend.py
    const char* control; // what the desktop does later ("" for nothing)
};

void PrintTo(const Verdict& verdict, std::ostream* out) {
    *out << verdict.name;
}

class PortalBinding : public testing::TestWithParam<Verdict> {};

TEST_P(PortalBinding, TheDesktopsWordDecides) {
    const Verdict& verdict = GetParam();
    const std::unique_ptr<Background> portal =
        StartPortal({QStringLiteral("BindShortcuts=") + QLatin1String(verdict.answer)});
    ASSERT_TRUE(portal);
    PortalLog log;
    Keys keys(kImpatientMs);
    ASSERT_TRUE(keys.service->Register(3, kCtrlO));
    ASSERT_TRUE(keys.Decide()) << log.Lines().join(QLatin1Char('\n')).toStdString();
    if (*verdict.control) {
        // Still waiting, long after the questions the desktop answers by itself: the keys work
        // through the fallback.
        EXPECT_FALSE(keys.service->DesktopDelivers());
        EXPECT_EQ(keys.fallback->keys, (std::map<int, uint16_t>{{3, kCtrlO}}));
        EXPECT_TRUE(log.Lines()
                        .join(QLatin1Char('\n'))
                        .contains(QStringLiteral("asks the user to confirm the shortcuts")));
        const ToolResult done = AskPortal(QLatin1String(verdict.control));
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    }
    ASSERT_TRUE(guitest::WaitFor([&keys] { return keys.service->DesktopDelivers(); }, kPatientMs))
        << log.Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(keys.fallback->keys.empty()) << "the grabs were not handed to the desktop";
    EXPECT_TRUE(keys.service->DesktopHoldsKeys());
    EXPECT_EQ(keys.service->AssignedTrigger(3), QStringLiteral("Desktop+CTRL+o"));
    EXPECT_TRUE(log.Lines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("portal's global shortcuts are in use")));
    // An activation of the bound key is delivered.
    QSignalSpy fired(keys.service.get(), &platform::GlobalHotkeys::activated);
    ASSERT_EQ(AskPortal(QStringLiteral("EmitActivated"), {QStringLiteral("hotkey3")}).exitCode, 0);
    ASSERT_TRUE(guitest::WaitFor([&fired] { return fired.count() > 0; }, kPatientMs));
    EXPECT_EQ(fired.takeFirst().at(0).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, PortalBinding,
    testing::Values(Verdict{"AnsweredLate", "held", "Release"},
                    Verdict{"ListedWhileTheAnswerIsPending", "held", "EmitShortcutsChanged"},
                    Verdict{"RefusedWithTheShortcutsBound", "refuse-bound", ""},
                    Verdict{"RefusedButListedAfterwards", "refuse-listed", ""}),
    [](const testing::TestParamInfo<Verdict>& param) { return std::string(param.param.name); });

} // namespace
