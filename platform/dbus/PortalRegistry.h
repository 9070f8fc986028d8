#pragma once
// Naming the program to the desktop's portal. A program outside a sandbox is known to the portal
// by the systemd scope it runs in (app-<desktop entry id>-<n>.scope when the desktop launches it
// from its entry); started otherwise it has no valid id, and some desktops then refuse what it
// asks. Newer portals let a host program say who it is (org.freedesktop.host.portal.Registry),
// once per bus connection and before any other portal call on it, and again after the portal
// service restarted. A portal without that interface is no error: the program goes on unnamed.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace platform::portal {

// The desktop portal's service and object, shared by the portal clients of this folder.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// True when `cgroup` (the text of /proc/self/cgroup) puts the process in a scope the portal reads
// as `appId`: "app-<appId>.scope", "app-<launcher>-<appId>.scope", with "-<n>" or "@<n>" after the
// id ("app-gnome-org.example.App-1234.scope").
bool ScopeNamesApp(const QString& cgroup, const QString& appId);
// ScopeNamesApp() for this process.
bool RunsUnderAppScope(const QString& appId);

class PortalRegistration : public QObject {
    Q_OBJECT
public:
    enum class State { Asking, Registered, Unsupported, Refused, Unreachable };

    // Watches the portal's name on `bus`; Start() asks for the first time.
    PortalRegistration(QDBusConnection bus, QString appId, int answerTimeoutMs,
                       QObject* parent = nullptr);

    // Registers `appId`; finished() follows once the portal answered, whatever it answered.
    void Start();

    State state() const { return state_; }
    // The portal's words when it refused or could not be reached.
    QString problem() const { return problem_; }

signals:
    void finished();

private:
    void OnOwnerChanged(const QString& name, const QString& before, const QString& after);

    QDBusConnection bus_;
    const QString appId_;
    const int answerTimeoutMs_;
    State state_ = State::Asking;
    QString problem_;
    int asked_ = 0;
};

} // namespace platform::portal
