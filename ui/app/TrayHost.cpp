#include "ui/app/TrayHost.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// How long the watcher may take to say whether a host is there (it answers at once).
constexpr int kWatcherAnswerMs = 5000;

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
                    // Without a host yet, its registration (the signal below) tells.
                    if (!newOwner.isEmpty() && StatusNotifierPresent()) {
                        emit appeared();
                    }
                });
        bus_.connect(QString(), kWatcherPath, kWatcherName,
                     QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(HostRegistered()));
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
    return StatusNotifierPresent() || XEmbedPresent();
}

bool TrayHostWatcher::StatusNotifierPresent() const {
    const QDBusConnectionInterface* daemon = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!daemon || !daemon->isServiceRegistered(kWatcherName).value()) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherName, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(get, QDBus::Block, kWatcherAnswerMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

void TrayHostWatcher::HostRegistered() {
    emit appeared();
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
