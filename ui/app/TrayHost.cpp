/*
 * Tracks whether a system tray can take the program's icon. Each Properties.Get to the
 * StatusNotifierWatcher is asked without waiting and gets a number from questions_, and Answered
 * drops every answer except the newest. Owner changes of the watcher's name and the host
 * registration signals each send a new question. Answered stores the state, applies an IconMade
 * that came too early, and emits appeared or disappeared depending on where the icon is shown; it
 * emits settled only once. XEmbed events are passed on, filtered by the same icon kind.
 */
#include "ui/app/TrayHost.h"

#include "platform/tray/XEmbedTrayWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <utility>

namespace {

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

TrayHostWatcher::TrayHostWatcher(const QDBusConnection& bus,
                                 std::unique_ptr<platform::XEmbedTrayWatcher> xembed,
                                 QObject* parent)
    : QObject(parent), bus_(bus), xembed_(std::move(xembed)) {
    if (bus_.isConnected()) {
        // Fires when the name gains, loses or changes its owner.
        watcher_ = new QDBusServiceWatcher(kWatcherName, bus_,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    if (newOwner.isEmpty()) {
                        // Raising questions_ turns any question still under way into a stale one
                        // and gives this made-up answer the current number, so it passes the check
                        // in Answered.
                        Answered(++questions_, false, false); // the panel went
                    } else {
                        AskWatcher(); // without a host yet, its registration tells
                    }
                });
        // An empty service matches these signals from any sender on the path, so a new owner of
        // the watcher name reaches HostChanged without connecting again.
        for (const char* change :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
            bus_.connect(QString(), kWatcherPath, kWatcherName, QString::fromLatin1(change), this,
                         SLOT(HostChanged()));
        }
        AskWatcher();
    } else {
        // Answered never runs here, so settled is never emitted; Known() is true from the start.
        known_ = true; // no bus: no StatusNotifier tray
    }
    if (xembed_) {
        connect(xembed_.get(), &platform::XEmbedTrayWatcher::appeared, this,
                &TrayHostWatcher::XEmbedAppeared);
        connect(xembed_.get(), &platform::XEmbedTrayWatcher::gone, this,
                &TrayHostWatcher::XEmbedGone);
    }
}

TrayHostWatcher::~TrayHostWatcher() = default;

bool TrayHostWatcher::ToolkitDecidesOnce() {
    const QString platform = QGuiApplication::platformName();
    // The prefix also covers platform names that start with "wayland" but add more, such as
    // "wayland-egl".
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

bool TrayHostWatcher::Present() const {
    return hostRegistered_ || XEmbedPresent();
}

void TrayHostWatcher::AskWatcher() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherName, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    // The watcher is not started by the bus on demand: a missing owner comes back as an error.
    get.setAutoStartService(false);
    const quint64 question = ++questions_;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, kWatcherAnswerMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* done) {
                // The watcher is deleted later because this lambda runs inside its own finished
                // signal.
                done->deleteLater();
                const QDBusMessage reply = done->reply();
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    const bool host =
                        !reply.arguments().isEmpty() &&
                        reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
                    Answered(question, true, host);
                    return;
                }
                // Nobody holds the name, or a watcher that is there did not answer in time.
                const QString error = reply.errorName();
                // Only these two errors mean nobody owns the name. Any other error, such as no
                // answer within kWatcherAnswerMs, counts as a watcher that is there with no host.
                const bool owned =
                    error != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
                    error != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
                Answered(question, owned, false);
            });
}

void TrayHostWatcher::HostChanged() {
    AskWatcher();
}

void TrayHostWatcher::Answered(quint64 question, bool watcherOwned, bool hostRegistered) {
    // Example: question 3 is under way, then the owner goes and Answered(4, ...) runs; when the
    // reply to 3 arrives, 3 is not 4, so it is dropped.
    if (question != questions_) {
        return; // a newer question is under way
    }
    const bool hadHost = hostRegistered_;
    const bool wasKnown = known_;
    watcherPresent_ = watcherOwned;
    hostRegistered_ = hostRegistered;
    known_ = true;
    // known_ is now true, so the delayed IconMade chooses the icon's kind from the answer just
    // stored.
    if (std::exchange(iconBeforeAnswer_, false)) {
        IconMade();
    }
    // Emitted only when the host goes from absent to present. An icon already in the XEmbed tray
    // ignores StatusNotifier hosts.
    if (hostRegistered_ && !hadHost && iconKind_ != IconKind::XEmbed) {
        emit appeared();
    } else if (!hostRegistered_ && hadHost &&
               (iconKind_ == IconKind::StatusNotifier ||
                (iconKind_ == IconKind::Either && !XEmbedPresent()))) {
        emit disappeared();
    }
    // Only the first answer emits settled.
    if (!wasKnown) {
        emit settled();
    }
}

bool TrayHostWatcher::XEmbedPresent() const {
    return xembed_ && xembed_->Present();
}

void TrayHostWatcher::IconMade() {
    if (!known_) {
        // Qt asked the bus itself as it made the icon; the first answer here tells what it heard.
        iconBeforeAnswer_ = true;
        return;
    }
    // A registered host comes first, then an XEmbed tray; with neither, the kind stays Either.
    iconKind_ = hostRegistered_   ? IconKind::StatusNotifier
                : XEmbedPresent() ? IconKind::XEmbed
                                  : IconKind::Either;
}

void TrayHostWatcher::XEmbedAppeared() {
    // Emitted while the icon is XEmbed or not yet made.
    if (iconKind_ != IconKind::StatusNotifier) {
        emit appeared();
    }
}

void TrayHostWatcher::XEmbedGone() {
    // Emitted when the icon is in the XEmbed tray, or when no icon exists yet and no
    // StatusNotifier host is left.
    if (iconKind_ == IconKind::XEmbed || (iconKind_ == IconKind::Either && !hostRegistered_)) {
        emit disappeared();
    }
}
