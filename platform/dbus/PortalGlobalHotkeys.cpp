#include "platform/dbus/PortalGlobalHotkeys.h"

#include "platform/dbus/BusNames.h"
#include "platform/dbus/PortalRegistry.h"
#include "platform/dbus/PortalRemembered.h"
#include "platform/dbus/PortalShortcuts.h"
#include "platform/keys/KeyCodes.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace platform::portal {

namespace {

Q_LOGGING_CATEGORY(lcPortal, "quivra.hotkeys.portal", QtInfoMsg)

const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

constexpr uint16_t kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;

class PortalGlobalHotkeys : public GlobalHotkeys {
    Q_OBJECT
public:
    PortalGlobalHotkeys(std::unique_ptr<GlobalHotkeys> fallback, QDBusConnection bus,
                        QObject* parent, PortalOptions options)
        : GlobalHotkeys(parent), fallback_(std::move(fallback)), bus_(std::move(bus)),
          answerTimeoutMs_(options.answerTimeoutMs),
          statePath_(options.statePath.isEmpty() ? DefaultPortalStatePath() : options.statePath) {
        RegisterPortalShortcutTypes();
        lastError_ = fallback_->lastError();
        remembered_ = ReadRemembered(statePath_);
        wanted_ = remembered_.wanted;
        given_ = remembered_.bound;
        descriptions_ = remembered_.descriptions;
        connect(fallback_.get(), &GlobalHotkeys::activated, this, [this](int id) {
            if (route_ != Route::Portal)
                emit activated(id);
        });
        syncTimer_.setSingleShot(true);
        syncTimer_.setInterval(0); // a page's rows re-register one by one: bind once after them
        connect(&syncTimer_, &QTimer::timeout, this, [this] { Sync(); });
        if (!bus_.isConnected()) {
            Fall(QStringLiteral("there is no session bus"));
            return;
        }
        // Every request's answer, whichever request object it comes on (see Request()).
        bus_.connect(kPortalService, QString(), kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(OnResponseMessage(QDBusMessage)));
        // The program names itself before anything else is asked on this connection.
        registration_ = new PortalRegistration(bus_, QString::fromLatin1(bus::kService),
                                               answerTimeoutMs_, this);
        connect(registration_, &PortalRegistration::finished, this, [this] {
            if (!versionAsked_) {
                versionAsked_ = true;
                AskVersion();
            }
        });
        registration_->Start();
    }

    ~PortalGlobalHotkeys() override { CloseSession(); }

    bool Register(int id, uint16_t shortcut) override {
        keys_[id] = shortcut;
        wanted_[id] = shortcut;
        if (route_ != Route::Portal) {
            const bool ok = fallback_->Register(id, shortcut);
            lastError_ = fallback_->lastError();
            if (!session_.isEmpty())
                syncTimer_.start();
            return ok;
        }
        syncTimer_.start();
        return true;
    }

    void Unregister(int id) override {
        // The desktop keeps a released shortcut bound (an activation of it is ignored), so that
        // switching the bindings off and on again asks the desktop nothing.
        keys_.erase(id);
        fallback_->Unregister(id);
    }

    bool IsRegistered(int id) const override {
        if (route_ == Route::Portal)
            return keys_.count(id) != 0;
        return fallback_->IsRegistered(id);
    }

    bool PassOn(int id) override { return route_ == Route::Portal ? false : fallback_->PassOn(id); }

    uint8_t PhysicalVirtualKey(uint32_t nativeScanCode) const override {
        return fallback_->PhysicalVirtualKey(nativeScanCode);
    }

    QString backendName() const override {
        return route_ == Route::Portal ? QStringLiteral("portal") : fallback_->backendName();
    }

    bool DesktopDelivers() const override { return route_ == Route::Portal; }
    bool RouteDeciding() const override { return route_ == Route::Deciding && !interim_; }
    bool DesktopHoldsKeys() const override {
        return route_ == Route::Portal && !confirmed_.empty();
    }
    bool DesktopCannotIdentify() const override {
        return registration_ && registration_->state() != PortalRegistration::State::Registered &&
               registration_->state() != PortalRegistration::State::Asking &&
               !RunsUnderAppScope(QString::fromLatin1(bus::kService));
    }

    void StartingKeysRegistered() override {
        if (startingKeysKnown_)
            return;
        startingKeysKnown_ = true;
        if (versionKnown_)
            CreateSession();
    }

    QString AssignedTrigger(int id) const override {
        if (route_ != Route::Portal)
            return {};
        const auto it = triggers_.find(id);
        return it == triggers_.end() ? QString() : it->second;
    }

    void SetDescription(int id, const QString& text) override {
        // Given with the next binding; a description alone is nothing new for the desktop.
        descriptions_[id] = text;
    }

private slots:
    void OnActivated(const QDBusMessage& signal) {
        const QVariantList args = signal.arguments();
        if (route_ != Route::Portal || signal.signature() != QLatin1String("osta{sv}"))
            return;
        if (args.at(0).value<QDBusObjectPath>().path() != session_)
            return;
        const QString shortcutId = args.at(1).toString();
        qCDebug(lcPortal).noquote() << "activated:" << shortcutId;
        // Only an id the desktop confirmed, exactly as it was given, of a key registered now.
        const auto it = confirmed_.find(shortcutId);
        if (it != confirmed_.end() && keys_.count(it->second) != 0)
            emit activated(it->second);
    }

    void OnShortcutsChanged(const QDBusMessage& signal) {
        const QVariantList args = signal.arguments();
        if (signal.signature() != QLatin1String("oa(sa{sv})") ||
            args.at(0).value<QDBusObjectPath>().path() != session_ || route_ == Route::Fallback)
            return;
        const PortalShortcutList list = ShortcutsFromVariant(args.at(1));
        // What the desktop says it holds is the truth, whatever a pending answer will say: the
        // user may have bound the keys in a dialog whose answer is still to come.
        PortalShortcutList merged = listed_;
        for (const PortalShortcut& shortcut : list) {
            merged.erase(std::remove_if(merged.begin(), merged.end(),
                                        [&shortcut](const PortalShortcut& held) {
                                            return held.id == shortcut.id;
                                        }),
                         merged.end());
            merged.append(shortcut);
        }
        listed_ = merged;
        if (route_ != Route::Portal && binding_ && ListsAll(merged, bindingKeys_)) {
            Bound(bindingKeys_, merged);
            return;
        }
        for (const PortalShortcut& shortcut : list)
            if (const int id = IdOf(shortcut.id); id != 0 && route_ == Route::Portal)
                confirmed_[shortcut.id] = id;
        TakeTriggers(list);
    }

    void OnResponseMessage(const QDBusMessage& signal) {
        const auto it = pending_.find(signal.path());
        if (it == pending_.end()) {
            // Perhaps the answer on a request object the portal named itself, before its call
            // returned that name: kept (a few) until then.
            if (signal.path().startsWith(RequestPath(QString())) && route_ != Route::Fallback) {
                if (early_.size() >= 8)
                    early_.erase(early_.begin());
                early_[signal.path()] = signal;
            }
            return;
        }
        const Pending request = std::move(it->second);
        pending_.erase(it);
        Answer(request, signal);
    }

private:
    enum class Route { Deciding, Portal, Fallback };
    using Handler = std::function<void(const QVariantMap&)>;
    struct Pending {
        int id = 0;
        QString what; // for the log: "a shortcuts session", ...
        Handler handler;
        std::shared_ptr<QTimer> deadline;
        // Set for a request that waits for the user: it gets every answer, refusals included
        // (a desktop may refuse and bind all the same).
        std::function<void(uint, const QVariantMap&)> anyAnswer;
    };

    void Answer(const Pending& request, const QDBusMessage& signal) {
        // Anything but (response, results) is not an answer we can read: reading it as one
        // would take the program down with it.
        if (signal.signature() != QLatin1String("ua{sv}")) {
            Fall(QStringLiteral("the desktop portal answered %1 with an unexpected reply (%2)")
                     .arg(request.what, Signature(signal)));
            return;
        }
        const QVariantList args = signal.arguments();
        const uint response = args.at(0).toUInt();
        if (request.anyAnswer) {
            QVariantMap results;
            args.at(1).value<QDBusArgument>() >> results;
            request.anyAnswer(response, results);
            return;
        }
        if (response != 0) {
            Fall(QStringLiteral("the desktop portal refused %1 (response %2)")
                     .arg(request.what)
                     .arg(response));
            return;
        }
        QVariantMap results;
        args.at(1).value<QDBusArgument>() >> results;
        request.handler(results);
    }

    static QString Signature(const QDBusMessage& message) {
        return message.signature().isEmpty()
                   ? QStringLiteral("no arguments")
                   : QStringLiteral("signature %1").arg(message.signature());
    }

    QString NoAnswer(const QString& what) const {
        return QStringLiteral("the desktop portal did not answer %1 within %2 ms")
            .arg(what)
            .arg(answerTimeoutMs_);
    }

    // The portal answers requests with a Response signal on a path made of our unique name and
    // a token of ours (every such signal is subscribed from the start, so no answer is missed).
    QString RequestPath(const QString& token) const {
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    }

    QString NextToken() { return QStringLiteral("quivra%1").arg(++tokens_); }

    // Calls `method` with `arguments` whose last one is the options (a handle_token is added);
    // `handler` gets the results of a successful Response. Whatever else comes (an error, a
    // reply or Response of another shape, a refusal, no answer within the deadline) ends in the
    // fallback, with `what` in the log line. With `anyAnswer` the request waits for the user: it
    // has no deadline (after the usual time the keys stay with the fallback meanwhile, and the
    // way is decided for now), and every Response of the right shape goes to `anyAnswer`.
    void Request(const QString& what, const QString& method, QVariantList arguments,
                 Handler handler, std::function<void(uint, const QVariantMap&)> anyAnswer = {}) {
        const QString token = NextToken();
        const QString path = RequestPath(token);
        QVariantMap options = arguments.takeLast().toMap();
        options.insert(QStringLiteral("handle_token"), token);
        arguments << options;
        auto deadline = std::make_shared<QTimer>();
        deadline->setSingleShot(true);
        const int id = ++requests_;
        const bool waitsForUser = static_cast<bool>(anyAnswer);
        connect(deadline.get(), &QTimer::timeout, this, [this, what, id, waitsForUser] {
            const auto it = std::find_if(pending_.begin(), pending_.end(),
                                         [id](const auto& entry) { return entry.second.id == id; });
            if (it == pending_.end())
                return;
            if (waitsForUser) {
                WaitForUser();
                return;
            }
            pending_.erase(it);
            Fall(NoAnswer(what));
        });
        pending_[path] = Pending{id, what, std::move(handler), deadline, std::move(anyAnswer)};
        // A request that waits for the user is let wait once the portal has taken it.
        if (!waitsForUser)
            deadline->start(answerTimeoutMs_);
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                           kShortcutsInterface, method);
        call.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerTimeoutMs_), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, path, what](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    auto it = pending_.find(path);
                    if (it == pending_.end())
                        return; // answered already, or given up
                    const QDBusMessage reply = w->reply();
                    QString problem;
                    if (w->isError() && (w->error().type() == QDBusError::NoReply ||
                                         w->error().type() == QDBusError::Timeout))
                        problem = NoAnswer(what);
                    else if (w->isError())
                        problem = QStringLiteral("the desktop portal refused %1 (%2)")
                                      .arg(what, w->error().message());
                    else if (reply.signature() != QLatin1String("o"))
                        problem = QStringLiteral("the desktop portal answered %1 with an "
                                                 "unexpected reply (%2)")
                                      .arg(what, Signature(reply));
                    if (!problem.isEmpty()) {
                        pending_.erase(it);
                        Fall(problem);
                        return;
                    }
                    if (it->second.anyAnswer)
                        it->second.deadline->start(answerTimeoutMs_);
                    // An older portal may answer on a request object of its own naming.
                    const QString handle = reply.arguments().at(0).value<QDBusObjectPath>().path();
                    if (handle != path && !handle.isEmpty() && pending_.count(handle) == 0) {
                        Pending request = std::move(it->second);
                        pending_.erase(it);
                        const auto early = early_.find(handle);
                        if (early == early_.end()) {
                            pending_[handle] = std::move(request);
                        } else {
                            const QDBusMessage signal = early->second;
                            early_.erase(early);
                            Answer(request, signal);
                        }
                    }
                });
    }

    // 1. Does the portal offer global shortcuts at all? (Asking starts it when the bus can.)
    void AskVersion() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get.setArguments({kShortcutsInterface, QStringLiteral("version")});
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get, answerTimeoutMs_), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    if (route_ == Route::Fallback)
                        return;
                    if (w->isError() && (w->error().type() == QDBusError::NoReply ||
                                         w->error().type() == QDBusError::Timeout)) {
                        Fall(NoAnswer(QStringLiteral("the version question")));
                        return;
                    }
                    if (w->isError()) {
                        Fall(QStringLiteral("the desktop portal offers no global shortcuts (%1)")
                                 .arg(w->error().message()));
                        return;
                    }
                    const QDBusMessage reply = w->reply();
                    const QVariant version =
                        reply.signature() == QLatin1String("v")
                            ? reply.arguments().at(0).value<QDBusVariant>().variant()
                            : QVariant();
                    if (version.typeId() != QMetaType::UInt || version.toUInt() == 0) {
                        Fall(QStringLiteral("the desktop portal answered the version question "
                                            "with an unexpected reply (%1)")
                                 .arg(Signature(reply)));
                        return;
                    }
                    versionKnown_ = true;
                    if (startingKeysKnown_)
                        CreateSession();
                });
    }

    // Our shortcuts as the portal takes them: the id, the description and the key as the
    // preferred trigger.
    PortalShortcutList ShortcutList(const std::map<int, uint16_t>& keys) const {
        PortalShortcutList list;
        for (const auto& [id, key] : keys) {
            QVariantMap properties;
            const auto description = descriptions_.find(id);
            properties.insert(QStringLiteral("description"),
                              description == descriptions_.end() || description->second.isEmpty()
                                  ? ShortcutId(id)
                                  : description->second);
            const QString trigger = PreferredTrigger(key);
            if (!trigger.isEmpty())
                properties.insert(QStringLiteral("preferred_trigger"), trigger);
            list.append({ShortcutId(id), properties});
        }
        return list;
    }

    // 2. A session for our shortcuts, given every shortcut known so far: some desktops register
    // shortcuts only from here and open their settings for BindShortcuts.
    void CreateSession() {
        // The same token at every start: some desktops name the shortcuts' group after it, and
        // a new name each time would lose what the user set there. One session per run.
        QVariantMap options{{QStringLiteral("session_handle_token"), QStringLiteral("quivra_cc")}};
        const std::map<int, uint16_t> given = wanted_;
        if (!given.empty())
            options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(ShortcutList(given)));
        Request(QStringLiteral("a shortcuts session"), QStringLiteral("CreateSession"), {options},
                [this, given](const QVariantMap& results) {
                    const QVariant handle = results.value(QStringLiteral("session_handle"));
                    QString session;
                    if (handle.typeId() == QMetaType::QString)
                        session = handle.toString();
                    else if (handle.canConvert<QDBusObjectPath>())
                        session = handle.value<QDBusObjectPath>().path();
                    if (!session.startsWith(QLatin1Char('/'))) {
                        Fall(QStringLiteral("the desktop portal gave no usable session handle"));
                        return;
                    }
                    session_ = session;
                    // What the new session was given counts as given once the desktop lists it.
                    for (const auto& [id, key] : given)
                        offered_[id] = key;
                    bus_.connect(kPortalService, kPortalPath, kShortcutsInterface,
                                 QStringLiteral("Activated"), this,
                                 SLOT(OnActivated(QDBusMessage)));
                    bus_.connect(kPortalService, kPortalPath, kShortcutsInterface,
                                 QStringLiteral("ShortcutsChanged"), this,
                                 SLOT(OnShortcutsChanged(QDBusMessage)));
                    listing_ = true;
                    ListShortcuts();
                });
    }

    // 3. What the desktop holds for the session already.
    void ListShortcuts() {
        Request(QStringLiteral("the shortcuts list"), QStringLiteral("ListShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap()},
                [this](const QVariantMap& results) {
                    listing_ = false;
                    listed_ = ShortcutsFromVariant(results.value(QStringLiteral("shortcuts")));
                    for (const auto& [id, key] : offered_)
                        if (Lists(listed_, id))
                            given_[id] = key;
                    Sync();
                });
    }

    static bool Lists(const PortalShortcutList& list, int id) {
        return std::any_of(list.begin(), list.end(), [id](const PortalShortcut& shortcut) {
            return shortcut.id == ShortcutId(id);
        });
    }

    // 4. Binds what is new for the desktop (an id it does not list, a key other than the one it
    // was given); with nothing new, what it lists is confirmed as it is.
    void Sync() {
        if (session_.isEmpty() || route_ == Route::Fallback || listing_)
            return;
        if (binding_) {
            rebind_ = true;
            return;
        }
        const std::map<int, uint16_t> wanted = wanted_;
        const bool fresh = std::any_of(wanted.begin(), wanted.end(), [this](const auto& entry) {
            const auto given = given_.find(entry.first);
            return !Lists(listed_, entry.first) || given == given_.end() ||
                   given->second != entry.second;
        });
        if (!fresh) {
            Confirm(listed_);
            return;
        }
        binding_ = true;
        bindingKeys_ = wanted;
        // Ids the desktop holds already with another key: a listing afterwards cannot tell
        // whether the new key was taken.
        QStringList rekeyed;
        for (const auto& [id, key] : wanted)
            if (Lists(listed_, id) && given_.count(id) != 0 && given_.at(id) != key)
                rekeyed << ShortcutId(id);
        Request(QStringLiteral("binding the shortcuts"), QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(session_)),
                 QVariant::fromValue(ShortcutList(wanted)), QString(), QVariantMap()},
                {}, [this, wanted, rekeyed](uint response, const QVariantMap& results) {
                    // Not the response code alone: a desktop may refuse and list the shortcuts
                    // bound all the same, or answer without binding. What it lists decides.
                    const PortalShortcutList list =
                        ShortcutsFromVariant(results.value(QStringLiteral("shortcuts")));
                    if (ListsAll(list, wanted)) {
                        Bound(wanted, list);
                        return;
                    }
                    const QString reason =
                        response != 0
                            ? QStringLiteral("the desktop portal refused binding the shortcuts "
                                             "(response %1)")
                                  .arg(response)
                            : QStringLiteral("the desktop did not bind the shortcuts (its answer "
                                             "lacks %1)")
                                  .arg(Missing(list, wanted).join(QStringLiteral(", ")));
                    if (!rekeyed.isEmpty())
                        Fall(reason);
                    else
                        Verify(wanted, reason);
                });
    }

    // After an answer that lacks shortcuts: what the desktop lists for the session decides.
    void Verify(const std::map<int, uint16_t>& wanted, const QString& reason) {
        Request(QStringLiteral("the shortcuts list"), QStringLiteral("ListShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap()},
                [this, wanted, reason](const QVariantMap& results) {
                    const PortalShortcutList list =
                        ShortcutsFromVariant(results.value(QStringLiteral("shortcuts")));
                    if (ListsAll(list, wanted)) {
                        Bound(wanted, list);
                        return;
                    }
                    // Some desktops answer without binding anything (and open their settings
                    // instead): the keys stay where they work.
                    Fall(reason);
                });
    }

    static bool ListsAll(const PortalShortcutList& list, const std::map<int, uint16_t>& keys) {
        return !keys.empty() && Missing(list, keys).isEmpty();
    }

    static QStringList Missing(const PortalShortcutList& list,
                               const std::map<int, uint16_t>& keys) {
        QStringList missing;
        for (const auto& [id, key] : keys)
            if (!Lists(list, id))
                missing << ShortcutId(id);
        return missing;
    }

    // The desktop holds `wanted` (it listed them in `list`).
    void Bound(const std::map<int, uint16_t>& wanted, const PortalShortcutList& list) {
        binding_ = false;
        for (auto it = pending_.begin(); it != pending_.end();)
            it = it->second.anyAnswer ? pending_.erase(it) : std::next(it); // answered already
        for (const auto& [id, key] : wanted)
            given_[id] = key;
        listed_ = list;
        Confirm(list);
        if (rebind_) {
            rebind_ = false;
            Sync();
        }
    }

    // The desktop waits for the user (a dialog) longer than it takes to answer by itself: the
    // keys stay with the fallback meanwhile, and the way is decided for now.
    void WaitForUser() {
        if (route_ != Route::Deciding || interim_)
            return;
        interim_ = true;
        qCInfo(lcPortal).noquote()
            << QStringLiteral("global keys: the desktop asks the user to confirm the shortcuts; "
                              "until it answers, %1")
                   .arg(HotkeyRoute(*fallback_));
        emit routeDecided();
    }

    // The desktop holds `list`: its ids of ours are what activations may name, and the keys go
    // to the desktop (said once).
    void Confirm(const PortalShortcutList& list) {
        confirmed_.clear();
        for (const PortalShortcut& shortcut : list)
            if (const int id = IdOf(shortcut.id))
                confirmed_[shortcut.id] = id;
        Remember();
        TakeTriggers(list);
        // Said when the way is decided, and again when the first of our keys is confirmed
        // ("in use" only then).
        const bool newlyHeld = !confirmed_.empty() && !saidHeld_;
        if (route_ == Route::Portal && !newlyHeld)
            return;
        saidHeld_ = !confirmed_.empty();
        if (route_ != Route::Portal) {
            for (const auto& [id, key] : keys_)
                fallback_->Unregister(id);
            route_ = Route::Portal;
            interim_ = false;
        }
        qCInfo(lcPortal).noquote() << QStringLiteral("global keys: %1").arg(HotkeyRoute(*this));
        emit routeDecided();
    }

    void Remember() {
        if (remembered_.wanted == wanted_ && remembered_.bound == given_ &&
            remembered_.descriptions == descriptions_)
            return;
        remembered_ = {wanted_, given_, descriptions_};
        if (!WriteRemembered(statePath_, remembered_))
            qCWarning(lcPortal).noquote()
                << QStringLiteral("global keys: %1 cannot be written; the desktop will be asked "
                                  "to bind the shortcuts again at the next start")
                       .arg(statePath_);
    }

    void TakeTriggers(const PortalShortcutList& list) {
        for (const PortalShortcut& shortcut : list) {
            const int id = IdOf(shortcut.id);
            const QVariant trigger =
                shortcut.properties.value(QStringLiteral("trigger_description"));
            if (id != 0)
                triggers_[id] =
                    trigger.typeId() == QMetaType::QString ? trigger.toString() : QString();
        }
        emit triggersChanged();
    }

    void CloseSession() {
        if (session_.isEmpty())
            return;
        QDBusMessage close = QDBusMessage::createMethodCall(
            kPortalService, session_, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close"));
        close.setAutoStartService(false); // a portal that is gone has no session to close
        bus_.asyncCall(close);
        bus_.disconnect(kPortalService, kPortalPath, kShortcutsInterface,
                        QStringLiteral("Activated"), this, SLOT(OnActivated(QDBusMessage)));
        bus_.disconnect(kPortalService, kPortalPath, kShortcutsInterface,
                        QStringLiteral("ShortcutsChanged"), this,
                        SLOT(OnShortcutsChanged(QDBusMessage)));
        session_.clear();
    }

    // The portal is missing, refused or answered oddly: the fallback keeps (or takes back) every
    // key, for good; said once.
    void Fall(const QString& reason) {
        if (route_ == Route::Fallback)
            return;
        const bool wasPortal = route_ == Route::Portal;
        route_ = Route::Fallback;
        interim_ = false;
        QString why = reason;
        if (why.contains(QLatin1String("refused")) && DesktopCannotIdentify())
            why += QStringLiteral(" (the desktop cannot tell which program asks: the portal "
                                  "took no program id, and the program does not run under its "
                                  "desktop entry)");
        syncTimer_.stop();
        pending_.clear();
        early_.clear();
        if (!session_.isEmpty())
            Remember(); // the keys wanted are given to the next run's session
        CloseSession();
        confirmed_.clear();
        triggers_.clear();
        if (wasPortal) {
            for (const auto& [id, key] : keys_)
                fallback_->Register(id, key);
            emit triggersChanged();
        }
        lastError_ = fallback_->lastError();
        qCInfo(lcPortal).noquote()
            << QStringLiteral("global keys: %1; %2").arg(why, HotkeyRoute(*fallback_));
        emit routeDecided();
    }

    std::unique_ptr<GlobalHotkeys> fallback_;
    QDBusConnection bus_;
    const int answerTimeoutMs_;
    const QString statePath_;
    Route route_ = Route::Deciding;
    PortalRegistration* registration_ = nullptr;
    bool versionAsked_ = false;      // the first registration answer came
    bool versionKnown_ = false;      // the portal offers global shortcuts
    bool startingKeysKnown_ = false; // the profile's keys are registered
    bool interim_ = false;           // the fallback holds the keys while the desktop asks the user
    bool saidHeld_ = false;          // "in use" was said
    std::map<int, uint16_t> bindingKeys_; // what the pending binding asked for
    bool binding_ = false;
    bool rebind_ = false;
    bool listing_ = false;
    QString session_;
    int tokens_ = 0;
    QTimer syncTimer_;
    std::map<int, uint16_t> keys_;     // registered now
    std::map<int, uint16_t> wanted_;   // the last key of every id, kept when released
    std::map<int, uint16_t> offered_;  // given to this session when it was created
    std::map<int, uint16_t> given_;    // the keys the desktop confirmed, per id
    PortalShortcutList listed_;        // what the desktop holds for the session
    std::map<QString, int> confirmed_; // shortcut ids the desktop confirmed -> id
    RememberedShortcuts remembered_;   // as the state file holds them
    std::map<int, QString> descriptions_;
    std::map<int, QString> triggers_;
    std::map<QString, Pending> pending_;    // request path -> what waits for its Response
    std::map<QString, QDBusMessage> early_; // answers on paths no request holds yet
    int requests_ = 0;
};

} // namespace

QString DefaultPortalStatePath() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/quivra-cc/portal-shortcuts.ini");
}

QString PreferredTrigger(uint16_t shortcut) {
    const auto vk = static_cast<uint8_t>(shortcut & 0xFF);
    const unsigned long keysym = keys::KeysymFromVirtualKey(vk);
    QString key;
    if (keysym >= 0x21 && keysym <= 0x7e) {
        key = QChar(static_cast<char16_t>(keysym)).toLower();
    } else if (keysym >= 0xffbe && keysym <= 0xffe0) { // F1 ... F35
        key = QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    } else {
        const QString text = keys::ShortCutToText(vk);
        key = text;
        key.replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    if (key.isEmpty())
        return {};
    QString trigger;
    if (shortcut & kCtrl)
        trigger += QLatin1String("CTRL+");
    if (shortcut & kShift)
        trigger += QLatin1String("SHIFT+");
    if (shortcut & kAlt)
        trigger += QLatin1String("ALT+");
    return trigger + key;
}

std::unique_ptr<GlobalHotkeys> CreatePortalGlobalHotkeys(std::unique_ptr<GlobalHotkeys> fallback,
                                                         QDBusConnection bus, QObject* parent,
                                                         PortalOptions options) {
    return std::make_unique<PortalGlobalHotkeys>(std::move(fallback), std::move(bus), parent,
                                                 std::move(options));
}

} // namespace platform::portal

#include "PortalGlobalHotkeys.moc"
