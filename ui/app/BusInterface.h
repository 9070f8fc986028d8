#pragma once
// The running program on the session bus: the name org.example.quivra.ControlCenter with one
// object and interface (described by data/dbus/org.example.quivra.ControlCenter.xml). Its
// methods drive the core as the hotkeys, the tray and quivractl do; its properties follow the
// core and are announced with org.freedesktop.DBus.Properties.PropertiesChanged. Failures are
// named errors (platform/dbus/BusNames.h) with one plain line, never a plain reply.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class TDmTrackCpl;
namespace platform::bus {
struct NameOwner;
}
class TfmnoxQuivraCplMain;

// The object's methods and properties reach the bus through its adaptor (TBusAdaptor below), so
// that the bus library keeps interfaces apart: Properties.GetAll of another interface answers
// UnknownInterface instead of this one's properties.
class TBusInterface : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    // `main` and `core` must outlive the interface; `simulated` is what Simulated answers.
    TBusInterface(TfmnoxQuivraCplMain& main, TDmTrackCpl& core, bool simulated);
    ~TBusInterface() override;

    // Takes the name and registers the object on `bus`. False, with the reason in `error`, when
    // the bus is not connected or another program holds the name (then `holder`, if given, says
    // who).
    bool Publish(QDBusConnection bus, QString* error, platform::bus::NameOwner* holder = nullptr);

    bool TrackerPresent() const;
    bool IndicatorPresent() const;
    bool TrackerOn() const;
    bool BindingsActive() const;
    QString CurrentProfile() const;
    QString TrackerStatus() const;
    QString IndicatorStatus() const;
    bool Simulated() const { return simulated_; }

    // Commands that may wait behind a tracker exchange at the same time; one more is answered
    // Busy, so that a flood cannot keep the tracker occupied long after.
    static constexpr int kMaxWaiting = 16;

public slots:
    void SetCentre();
    void ResetCentre();
    bool OnOff();
    void SetBindingsActive(bool active);
    void ShowWindow();
    // ShowWindow with the caller's platform data: "activation-token" (s), the desktop's token
    // that lets the window come forward under Wayland. Answers what showing amounted to.
    QString ShowWindowWith(const QVariantMap& platformData);
    QVariantMap GetStatus();
    QByteArray GetParameters();
    int ReadHistogram();

private:
    // What the properties answered when last announced.
    QVariantMap Snapshot() const;
    // Announces the properties that changed since the last announcement.
    void AnnounceChanges();
    // Runs `work` now, or right after the tracker's exchange in progress, and answers the call
    // then with what `work` gives (a reply or an error made from the call's message).
    void RunOnTracker(const std::function<QDBusMessage(const QDBusMessage& call)>& work);
    void RunSlot(int slot);

    TfmnoxQuivraCplMain& main_;
    QPointer<TDmTrackCpl> core_;
    bool simulated_;
    QDBusConnection bus_;
    bool published_ = false;
    int waiting_ = 0;
    QVariantMap announced_;
};

// The interface as the bus sees it: every call is handed to the object, which answers it (at
// once or, behind a tracker exchange, later).
class TBusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.quivra.ControlCenter")
    Q_PROPERTY(bool TrackerPresent READ TrackerPresent)
    Q_PROPERTY(bool IndicatorPresent READ IndicatorPresent)
    Q_PROPERTY(bool TrackerOn READ TrackerOn)
    Q_PROPERTY(bool BindingsActive READ BindingsActive)
    Q_PROPERTY(QString CurrentProfile READ CurrentProfile)
    Q_PROPERTY(QString TrackerStatus READ TrackerStatus)
    Q_PROPERTY(QString IndicatorStatus READ IndicatorStatus)
    Q_PROPERTY(bool Simulated READ Simulated)

public:
    explicit TBusAdaptor(TBusInterface& object) : QDBusAbstractAdaptor(&object), object_(object) {}

    bool TrackerPresent() const { return object_.TrackerPresent(); }
    bool IndicatorPresent() const { return object_.IndicatorPresent(); }
    bool TrackerOn() const { return object_.TrackerOn(); }
    bool BindingsActive() const { return object_.BindingsActive(); }
    QString CurrentProfile() const { return object_.CurrentProfile(); }
    QString TrackerStatus() const { return object_.TrackerStatus(); }
    QString IndicatorStatus() const { return object_.IndicatorStatus(); }
    bool Simulated() const { return object_.Simulated(); }

public slots:
    void SetCentre() { object_.SetCentre(); }
    void ResetCentre() { object_.ResetCentre(); }
    bool OnOff() { return object_.OnOff(); }
    void SetBindingsActive(bool active) { object_.SetBindingsActive(active); }
    void ShowWindow() { object_.ShowWindow(); }
    QString ShowWindowWith(const QVariantMap& platform_data) {
        return object_.ShowWindowWith(platform_data);
    }
    QVariantMap GetStatus() { return object_.GetStatus(); }
    QByteArray GetParameters() { return object_.GetParameters(); }
    int ReadHistogram() { return object_.ReadHistogram(); }

private:
    TBusInterface& object_;
};
