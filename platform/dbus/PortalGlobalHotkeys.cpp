#include "platform/dbus/PortalGlobalHotkeys.h"

#include "platform/dbus/PortalShortcuts.h"
#include "platform/keys/KeyCodes.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QLoggingCategory>
#include <QTimer>

#include <map>

namespace platform::portal {

namespace {

Q_LOGGING_CATEGORY(lcPortal, "quivra.hotkeys.portal", QtInfoMsg)

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

constexpr uint16_t kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;

// The shortcut id the desktop knows a registration by.
QString ShortcutId(int id) {
    return QStringLiteral("hotkey%1").arg(id);
}

// The registration id of a shortcut id; 0 when it is none of ours.
int IdOf(const QString& shortcutId) {
    if (!shortcutId.startsWith(QLatin1String("hotkey")))
        return 0;
    bool ok = false;
    const int id = shortcutId.mid(6).toInt(&ok);
    return ok && id > 0 ? id : 0;
}

class PortalGlobalHotkeys : public GlobalHotkeys {
    Q_OBJECT
public:
    PortalGlobalHotkeys(std::unique_ptr<GlobalHotkeys> fallback, QDBusConnection bus,
                        QObject* parent)
        : GlobalHotkeys(parent), fallback_(std::move(fallback)), bus_(std::move(bus)) {
        RegisterPortalShortcutTypes();
        lastError_ = fallback_->lastError();
        connect(fallback_.get(), &GlobalHotkeys::activated, this, [this](int id) {
            if (route_ != Route::Portal)
                emit activated(id);
        });
        bindTimer_.setSingleShot(true);
        bindTimer_.setInterval(0); // a page's rows re-register one by one: bind once after them
        connect(&bindTimer_, &QTimer::timeout, this, [this] { Bind(); });
        if (!bus_.isConnected()) {
            Fall(QStringLiteral("there is no session bus"));
            return;
        }
        AskVersion();
    }

    ~PortalGlobalHotkeys() override {
        if (!session_.isEmpty()) {
            bus_.asyncCall(QDBusMessage::createMethodCall(
                kPortalService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                QStringLiteral("Close")));
        }
    }

    bool Register(int id, uint16_t shortcut) override {
        keys_[id] = shortcut;
        if (route_ != Route::Portal) {
            const bool ok = fallback_->Register(id, shortcut);
            lastError_ = fallback_->lastError();
            return ok;
        }
        if (bound_.count(id) == 0 || bound_[id] != shortcut)
            bindTimer_.start();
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
    bool RouteDeciding() const override { return route_ == Route::Deciding; }

    QString AssignedTrigger(int id) const override {
        if (route_ != Route::Portal)
            return {};
        const auto it = triggers_.find(id);
        return it == triggers_.end() ? QString() : it->second;
    }

    void SetDescription(int id, const QString& text) override {
        if (descriptions_[id] == text)
            return;
        descriptions_[id] = text;
        if (route_ == Route::Portal && keys_.count(id) != 0)
            bindTimer_.start();
    }

private slots:
    void OnActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong time,
                     const QVariantMap& options) {
        (void)time;
        (void)options;
        if (route_ != Route::Portal || session.path() != session_)
            return;
        const int id = IdOf(shortcutId);
        qCDebug(lcPortal).noquote() << "activated:" << shortcutId;
        if (id != 0 && keys_.count(id) != 0)
            emit activated(id);
    }

    void OnShortcutsChanged(const QDBusObjectPath& session, const QDBusArgument& shortcuts) {
        if (session.path() != session_)
            return;
        PortalShortcutList list;
        shortcuts >> list;
        TakeTriggers(list);
    }

private:
    enum class Route { Deciding, Portal, Fallback };
    using Handler = std::function<void(uint, const QVariantMap&)>;

    // The portal answers requests with a Response signal on a path made of our unique name and
    // a token of ours; it is subscribed before the call so that no answer is missed.
    QString RequestPath(const QString& token) const {
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    }

    QString NextToken() { return QStringLiteral("quivra%1").arg(++tokens_); }

    // Calls `method` with `arguments` whose last one is the options (a handle_token is added);
    // `handler` gets the Response. A call the portal rejects at once ends in `failed`.
    void Request(const QString& method, QVariantList arguments,
                 const std::function<void(uint, const QVariantMap&)>& handler,
                 const std::function<void(const QString&)>& failed) {
        const QString token = NextToken();
        const QString path = RequestPath(token);
        QVariantMap options = arguments.takeLast().toMap();
        options.insert(QStringLiteral("handle_token"), token);
        arguments << options;
        pending_[path] = handler;
        bus_.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(OnResponseMessage(QDBusMessage)));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                           kShortcutsInterface, method);
        call.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, path, failed](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    if (!w->isError())
                        return;
                    pending_.erase(path);
                    bus_.disconnect(kPortalService, path, kRequestInterface,
                                    QStringLiteral("Response"), this,
                                    SLOT(OnResponseMessage(QDBusMessage)));
                    failed(w->error().message());
                });
    }

private slots:
    void OnResponseMessage(const QDBusMessage& signal) {
        const QVariantList args = signal.arguments();
        if (args.size() < 2)
            return;
        const auto it = pending_.find(signal.path());
        if (it == pending_.end())
            return;
        const Handler handler = std::move(it->second);
        pending_.erase(it);
        bus_.disconnect(kPortalService, signal.path(), kRequestInterface,
                        QStringLiteral("Response"), this, SLOT(OnResponseMessage(QDBusMessage)));
        QVariantMap results;
        const QVariant& second = args.at(1);
        if (second.canConvert<QDBusArgument>())
            second.value<QDBusArgument>() >> results;
        else
            results = second.toMap();
        handler(args.at(0).toUInt(), results);
    }

private:
    // 1. Does the portal offer global shortcuts at all? (Asking starts it when the bus can.)
    void AskVersion() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get.setArguments({kShortcutsInterface, QStringLiteral("version")});
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    if (w->isError()) {
                        Fall(QStringLiteral("the desktop portal offers no global shortcuts (%1)")
                                 .arg(w->error().message()));
                        return;
                    }
                    CreateSession();
                });
    }

    // 2. A session for our shortcuts.
    void CreateSession() {
        const QVariantMap options{{QStringLiteral("session_handle_token"), NextToken()}};
        Request(
            QStringLiteral("CreateSession"), {options},
            [this](uint response, const QVariantMap& results) {
                const QString session = results.value(QStringLiteral("session_handle")).toString();
                if (response != 0 || session.isEmpty()) {
                    Fall(QStringLiteral("the desktop portal refused a shortcuts session "
                                        "(response %1)")
                             .arg(response));
                    return;
                }
                session_ = session;
                bus_.connect(kPortalService, kPortalPath, kShortcutsInterface,
                             QStringLiteral("Activated"), this,
                             SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
                bus_.connect(kPortalService, kPortalPath, kShortcutsInterface,
                             QStringLiteral("ShortcutsChanged"), this,
                             SLOT(OnShortcutsChanged(QDBusObjectPath, QDBusArgument)));
                // The keys move from the fallback to the desktop.
                for (const auto& [id, key] : keys_)
                    fallback_->Unregister(id);
                route_ = Route::Portal;
                Bind();
            },
            [this](const QString& error) {
                Fall(QStringLiteral("the desktop portal refused a shortcuts session (%1)")
                         .arg(error));
            });
    }

    // 3. Our shortcuts, with the key of each as the preferred trigger.
    void Bind() {
        if (route_ != Route::Portal)
            return;
        if (binding_) {
            rebind_ = true;
            return;
        }
        if (keys_.empty() && bound_.empty()) {
            Decided(); // nothing to bind yet: the desktop is asked once there is
            return;
        }
        PortalShortcutList list;
        for (const auto& [id, key] : keys_) {
            QVariantMap properties;
            const QString description = descriptions_.count(id) ? descriptions_.at(id) : QString();
            properties.insert(QStringLiteral("description"),
                              description.isEmpty() ? ShortcutId(id) : description);
            const QString trigger = PreferredTrigger(key);
            if (!trigger.isEmpty())
                properties.insert(QStringLiteral("preferred_trigger"), trigger);
            list.append({ShortcutId(id), properties});
        }
        binding_ = true;
        const std::map<int, uint16_t> asked = keys_;
        Request(
            QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(list), QString(),
             QVariantMap()},
            [this, asked](uint response, const QVariantMap& results) {
                binding_ = false;
                if (response != 0) {
                    Fall(QStringLiteral("the desktop did not bind the shortcuts (response %1)")
                             .arg(response));
                    return;
                }
                bound_ = asked;
                TakeTriggers(ShortcutsFromVariant(results.value(QStringLiteral("shortcuts"))));
                Decided();
                if (rebind_) {
                    rebind_ = false;
                    Bind();
                }
            },
            [this](const QString& error) {
                binding_ = false;
                Fall(QStringLiteral("the desktop did not bind the shortcuts (%1)").arg(error));
            });
    }

    // The portal is in use: said once.
    void Decided() {
        if (decided_)
            return;
        decided_ = true;
        qCInfo(lcPortal).noquote() << QStringLiteral("global keys: %1").arg(HotkeyRoute(*this));
        emit routeDecided();
    }

    void TakeTriggers(const PortalShortcutList& list) {
        for (const PortalShortcut& shortcut : list) {
            if (const int id = IdOf(shortcut.id))
                triggers_[id] =
                    shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        }
        emit triggersChanged();
    }

    // The portal is missing or refused: the fallback keeps (or takes back) every key.
    void Fall(const QString& reason) {
        const bool wasPortal = route_ == Route::Portal;
        route_ = Route::Fallback;
        bindTimer_.stop();
        triggers_.clear();
        if (wasPortal) {
            for (const auto& [id, key] : keys_)
                fallback_->Register(id, key);
            emit triggersChanged();
        }
        lastError_ = fallback_->lastError();
        qCInfo(lcPortal).noquote()
            << QStringLiteral("global keys: %1; %2").arg(reason, HotkeyRoute(*fallback_));
        decided_ = true;
        emit routeDecided();
    }

    std::unique_ptr<GlobalHotkeys> fallback_;
    QDBusConnection bus_;
    Route route_ = Route::Deciding;
    bool decided_ = false;
    bool binding_ = false;
    bool rebind_ = false;
    QString session_;
    int tokens_ = 0;
    QTimer bindTimer_;
    std::map<int, uint16_t> keys_;  // registered now
    std::map<int, uint16_t> bound_; // as the desktop last bound them
    std::map<int, QString> descriptions_;
    std::map<int, QString> triggers_;
    std::map<QString, Handler> pending_; // request path -> its Response handler
};

} // namespace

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
                                                         QDBusConnection bus, QObject* parent) {
    return std::make_unique<PortalGlobalHotkeys>(std::move(fallback), std::move(bus), parent);
}

} // namespace platform::portal

#include "PortalGlobalHotkeys.moc"
