/*
 * Tells the desktop portal which app id this bus connection belongs to, and checks whether the
 * process already runs in a systemd scope that names that id. Start() sends Register
 * asynchronously, sorts the answer into a State (with the portal's message in problem_ when it
 * refused or could not be reached), then emits finished(). A counter ties each answer to the
 * latest ask, so answers to earlier asks are dropped. A service watcher calls Start() again when
 * the portal's owner changes after a first ask, but not for a first start that our own question
 * caused.
 */
#include "platform/dbus/PortalRegistry.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace platform::portal {

namespace {

// With QtInfoMsg as the default level, the qCInfo line below shows, but the qCDebug line stays
// silent unless the category is enabled for debug.
Q_LOGGING_CATEGORY(lcRegistry, "quivra.hotkeys.portal", QtInfoMsg)

const QString kRegistryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");

// The portal has no such interface (older portals; it may be withdrawn one day).
bool Unsupported(const QDBusError& error) {
    const QString name = error.name();
    // Either the classified type or the raw error name may match; any other error means the
    // interface exists.
    return error.type() == QDBusError::UnknownMethod ||
           error.type() == QDBusError::UnknownInterface ||
           error.type() == QDBusError::UnknownObject ||
           name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
           name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
}

} // namespace

bool ScopeNamesApp(const QString& cgroup, const QString& appId) {
    // Escaped so the id's dots match only dots: for "org.example.App", a unit
    // "app-orgXexampleXApp.scope" does not match.
    const QString id = QRegularExpression::escape(appId);
    // The last path element of the unified hierarchy's line ("0::/user.slice/.../x.scope").
    static const QRegularExpression line(QStringLiteral("^0::(.*)$"),
                                         QRegularExpression::MultilineOption);
    // Without a "0::" line (no unified hierarchy) the process is not in any app scope.
    const QRegularExpressionMatch match = line.match(cgroup);
    if (!match.hasMatch())
        return false;
    // section(-1) keeps the last element: "/user.slice/app-gnome-org.example.App-1234.scope" gives
    // "app-gnome-org.example.App-1234.scope".
    const QString unit = match.captured(1).section(QLatin1Char('/'), -1);
    // Trace: "app-gnome-org.example.App-1234.scope" matches with "gnome-" as the launcher and
    // "-1234" as the suffix; "app-org.example.Apps.scope" does not, since the "s" after the id is
    // neither "-", "@" nor ".scope".
    const QRegularExpression scope(
        QStringLiteral("^app-(?:[^-.]+-)?%1(?:[-@][^/]*)?\\.scope$").arg(id));
    return scope.match(unit).hasMatch();
}

bool RunsUnderAppScope(const QString& appId) {
    QFile file(QStringLiteral("/proc/self/cgroup"));
    // An unreadable file counts as not being in the app's scope.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ScopeNamesApp(QString::fromUtf8(file.readAll()), appId);
}

PortalRegistration::PortalRegistration(QDBusConnection bus, QString appId, int answerTimeoutMs,
                                       QObject* parent)
    : QObject(parent), bus_(std::move(bus)), appId_(std::move(appId)),
      answerTimeoutMs_(answerTimeoutMs) {
    // A portal that restarts knows this connection no more: it is told again.
    auto* watcher = new QDBusServiceWatcher(kPortalService, bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &PortalRegistration::OnOwnerChanged);
}

void PortalRegistration::Start() {
    // Reset first, so a new ask after a portal restart does not keep the previous outcome or
    // message.
    state_ = State::Asking;
    problem_.clear();
    // The lambda captures this number and compares it with asked_ when the answer comes, so only
    // the latest ask's answer counts.
    const int asked = ++asked_;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, kRegistryInterface, QStringLiteral("Register"));
    call.setArguments({appId_, QVariantMap()});
    // The call's own timeout is answerTimeoutMs_, so a silent portal ends as a NoReply or Timeout
    // error, which is sorted as Unreachable.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerTimeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asked](QDBusPendingCallWatcher* w) {
                // deleteLater because the watcher is still emitting finished.
                w->deleteLater();
                if (asked != asked_)
                    return; // asked again meanwhile (the portal restarted)
                const QDBusError error = w->error();
                if (!w->isError()) {
                    state_ = State::Registered;
                    qCDebug(lcRegistry).noquote()
                        << QStringLiteral("global keys: the desktop portal knows the program as %1")
                               .arg(appId_);
                } else if (Unsupported(error)) {
                    // problem_ stays empty here: the program just goes on unnamed.
                    state_ = State::Unsupported;
                } else if (error.message().contains(QLatin1String("already associated"))) {
                    // Something in this process (the toolkit) named the connection first.
                    state_ = State::Registered;
                } else if (error.type() == QDBusError::ServiceUnknown ||
                           error.type() == QDBusError::NoReply ||
                           error.type() == QDBusError::Timeout ||
                           error.type() == QDBusError::Disconnected) {
                    // Failures of the connection: the portal is missing or silent rather than
                    // refusing.
                    state_ = State::Unreachable;
                    problem_ = error.message();
                } else {
                    state_ = State::Refused;
                    problem_ = error.message();
                    qCInfo(lcRegistry).noquote()
                        << QStringLiteral("global keys: the desktop portal did not take the "
                                          "program's id %1 (%2)")
                               .arg(appId_, problem_);
                }
                // Emitted for every outcome of the latest ask, including an ask made after a
                // portal restart, so listeners may get finished() more than once.
                emit finished();
            });
}

void PortalRegistration::OnOwnerChanged(const QString& name, const QString& before,
                                        const QString& after) {
    (void)name;
    // The first start of the portal (our own question may have started it) is answered by that
    // question; a portal that comes back after one that went, or replaces it, is asked again.
    if (after.isEmpty() || asked_ == 0 || (before.isEmpty() && state_ == State::Asking))
        return;
    // Start() bumps asked_, so an answer still pending from the old portal is ignored.
    Start();
}

} // namespace platform::portal
