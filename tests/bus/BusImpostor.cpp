#include "BusImpostor.h"

#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QVariantMap>

#include <cstdio>

namespace bustest {

namespace {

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
                {QStringLiteral("IndicatorPresent"), true},
                {QStringLiteral("TrackerOn"), true}};
    }
    int ReadHistogram() {
        Say("called ReadHistogram");
        return 1;
    }
};

} // namespace

int RunImpostor(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<platform::SingleInstance> instance;
    if (argc >= 3) {
        instance = std::make_unique<platform::SingleInstance>(QStringLiteral("quivra-ccMUTEX"),
                                                              QString::fromLocal8Bit(argv[2]));
        if (instance->Claim() != platform::SingleInstance::Role::First) {
            std::fprintf(stderr, "impostor: no instance lock: %s\n",
                         instance->errorString().toUtf8().constData());
            return 1;
        }
        instance->SetCommandHandler(
            [](platform::instance::Command, const platform::SingleInstance::Respond& respond) {
                Say("called the instance channel");
                respond({platform::instance::ReplyStatus::Done, QStringLiteral("impostor done")});
            });
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Impostor impostor;
    if (!bus.registerObject(QStringLiteral("/org/example/quivra/ControlCenter"), &impostor,
                            QDBusConnection::ExportAllSlots |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.example.quivra.ControlCenter"))) {
        std::fprintf(stderr, "impostor: the name is not ours: %s\n",
                     bus.lastError().message().toUtf8().constData());
        return 1;
    }
    Say("ready");
    return QCoreApplication::exec();
}

} // namespace bustest

#include "BusImpostor.moc"
