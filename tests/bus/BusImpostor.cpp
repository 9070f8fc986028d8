/*
 * Runs a separate process that takes the program's bus name so the bus tests can see how the
 * command tools treat it. RunImpostor reads its arguments, may claim the instance lock in the
 * given folder and answer that channel, then registers either Impostor (exported slots and
 * properties answering as done) or HostileObject (an error for every message) at the program's
 * object path. Only after the object is registered and the name is claimed does it print "ready"
 * and enter the event loop. Each call prints "called NAME" through Say.
 */
#include "BusImpostor.h"

#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QVariantMap>

#include <cstdio>
#include <cstring>

namespace bustest {

namespace {

// Flushed at once so a test reading a pipe sees each line when it is written, not when the buffer
// fills.
void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

class Impostor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.quivra.ControlCenter")
    Q_PROPERTY(bool Simulated READ Simulated)
    Q_PROPERTY(bool TrackerPresent READ TrackerPresent)

public:
    bool Simulated() const { return true; }
    bool TrackerPresent() const { return true; }

public slots:
    void SetCentre() { Say("called SetCentre"); }
    void ResetCentre() { Say("called ResetCentre"); }
    bool OnOff() {
        Say("called OnOff");
        return true;
    }
    void SetBindingsActive(bool) { Say("called SetBindingsActive"); }
    void ShowWindow() { Say("called ShowWindow"); }
    QVariantMap GetStatus() {
        Say("called GetStatus");
        return {{QStringLiteral("TrackerPresent"), true},
                {QStringLiteral("TrackerProduct"), QString::fromLatin1(kImpostorTracker)},
                {QStringLiteral("IndicatorPresent"), true},
                {QStringLiteral("TrackerOn"), true}};
    }
    int ReadHistogram() {
        Say("called ReadHistogram");
        return 1;
    }
};

// Answers every call with an error that carries control characters.
class HostileObject : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // The member comes from the message, so a property read shows up as "called Get" from the
        // standard properties interface.
        Say(("called " + message.member().toUtf8()).constData());
        // Returning true marks the message as handled after the error reply is sent.
        connection.send(message.createErrorReply(
            QStringLiteral("org.example.quivra.ControlCenter.Error.Refused"),
            QString::fromUtf8(kImpostorErrorText)));
        return true;
    }
};

} // namespace

int RunImpostor(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder;
    bool errors = false;
    // Arguments start at index 2 because argv[1] is the --impostor option; any argument other than
    // --errors is taken as the folder, and the last one wins.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], kImpostorErrorsOption) == 0)
            errors = true;
        else
            folder = QString::fromLocal8Bit(argv[i]);
    }
    std::unique_ptr<platform::SingleInstance> instance;
    if (!folder.isEmpty()) {
        instance =
            std::make_unique<platform::SingleInstance>(QStringLiteral("quivra-ccMUTEX"), folder);
        // Another process already holding the lock ends the run with status 1 and its reason on
        // stderr.
        if (instance->Claim() != platform::SingleInstance::Role::First) {
            std::fprintf(stderr, "impostor: no instance lock: %s\n",
                         instance->errorString().toUtf8().constData());
            return 1;
        }
        instance->SetCommandHandler([](const platform::instance::CommandRequest&,
                                       const platform::SingleInstance::Respond& respond) {
            Say("called the instance channel");
            respond({platform::instance::ReplyStatus::Done, QStringLiteral("impostor done")});
        });
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Impostor impostor;
    HostileObject hostile;
    const QString path = QStringLiteral("/org/example/quivra/ControlCenter");
    // With --errors the virtual object takes every message on the path; otherwise Impostor is
    // exported with all its slots and properties.
    const bool registered = errors ? bus.registerVirtualObject(path, &hostile)
                                   : bus.registerObject(path, &impostor,
                                                        QDBusConnection::ExportAllSlots |
                                                            QDBusConnection::ExportAllProperties);
    // Fails when the object cannot be registered or another process already owns the name; either
    // way the run ends with status 1.
    if (!registered || !bus.registerService(QStringLiteral("org.example.quivra.ControlCenter"))) {
        std::fprintf(stderr, "impostor: the name is not ours: %s\n",
                     bus.lastError().message().toUtf8().constData());
        return 1;
    }
    Say("ready");
    return QCoreApplication::exec();
}

} // namespace bustest

#include "BusImpostor.moc"
