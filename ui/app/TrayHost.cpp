#include "ui/app/TrayHost.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The X screen the program's display names (":0.1" -> 1); 0 when it names none.
int ScreenNumber() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    return colon >= 0 && dot > colon ? display.mid(dot + 1).toInt() : 0;
}

} // namespace

TrayHostWatcher::TrayHostWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    if (bus_.isConnected()) {
        watcher_ = new QDBusServiceWatcher(kWatcherName, bus_,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    if (newOwner.isEmpty()) {
                        Answered(++questions_, false, false); // the panel went
                    } else {
                        AskWatcher(); // without a host yet, its registration tells
                    }
                });
        for (const char* change :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
            bus_.connect(QString(), kWatcherPath, kWatcherName, QString::fromLatin1(change), this,
                         SLOT(HostChanged()));
        }
        AskWatcher();
    } else {
        known_ = true; // no bus: no StatusNotifier tray
    }
    if (xcb_connection_t* connection = X11Connection()) {
        trayAtom_ = Atom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(ScreenNumber()));
        managerAtom_ = Atom(connection, "MANAGER");
        // Qt listens to the root window's structure events (for its own tray code), which
        // carry the announcement.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

TrayHostWatcher::~TrayHostWatcher() {
    if (trayAtom_ != 0 && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool TrayHostWatcher::ToolkitDecidesOnce() {
    const QString platform = QGuiApplication::platformName();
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
    get.setAutoStartService(false);
    const quint64 question = ++questions_;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, kWatcherAnswerMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* done) {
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
    if (question != questions_) {
        return; // a newer question is under way
    }
    const bool hadHost = hostRegistered_;
    const bool wasKnown = known_;
    watcherPresent_ = watcherOwned;
    hostRegistered_ = hostRegistered;
    known_ = true;
    if (hostRegistered_ && !hadHost) {
        emit appeared();
    } else if (!hostRegistered_ && hadHost && !XEmbedPresent()) {
        emit disappeared();
    }
    if (!wasKnown) {
        emit settled();
    }
}

bool TrayHostWatcher::XEmbedPresent() const {
    xcb_connection_t* connection = trayAtom_ != 0 ? X11Connection() : nullptr;
    if (!connection) {
        return false;
    }
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, trayAtom_), nullptr);
    const bool owned = reply && reply->owner != xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return owned;
}

bool TrayHostWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format == 32 && client->type == managerAtom_ &&
        client->data.data32[1] == trayAtom_) {
        // After Qt's own tray code has seen the new tray.
        QMetaObject::invokeMethod(this, &TrayHostWatcher::appeared, Qt::QueuedConnection);
    }
    return false;
}
