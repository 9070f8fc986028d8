/*
 * Puts the running program on the session bus and answers its calls by driving the core and the
 * main window. Calls that need the tracker go through RunOnTracker, which marks the reply as
 * delayed and queues the work on the core's tracker channel. It sends the reply or named error
 * when that work runs, and waiting_ caps how many such calls wait at once. Properties are read
 * live from core_, a QPointer that each path using it checks first. AnnounceChanges compares a
 * fresh Snapshot with announced_ and emits only the differing entries. It runs after each core
 * change signal and each tracker command, and does nothing until Publish has succeeded.
 */
#include "ui/app/BusInterface.h"

#include "core/CplData.h"
#include "platform/dbus/BusNames.h"
#include "platform/dbus/ProgramBus.h"
#include "platform/desktop/InstanceMessages.h"
#include "ui/app/CplMain.h"
#include "ui/app/WindowActivation.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace bus = platform::bus;

namespace {

QDBusMessage Error(const QDBusMessage& call, const char* name, const QString& text) {
    return call.createErrorReply(QString::fromLatin1(name), text);
}

// While a read asked for on the bus runs, its failure goes back to the caller instead of into a
// message box that would hold the answer until someone closes it; every other message and
// question still reaches the window.
class AnswerReadFailuresOnBus : public core::DialogView {
public:
    // Swaps itself in as the registry's dialog view and keeps the previous one, which the
    // destructor puts back. It must therefore live in a scope, and copying is deleted so the view
    // is not restored twice.
    explicit AnswerReadFailuresOnBus(core::FormRegistry& forms)
        : forms_(forms), window_(forms.Dialogs()) {
        forms_.RegisterDialogs(this);
    }
    ~AnswerReadFailuresOnBus() override { forms_.RegisterDialogs(window_); }
    AnswerReadFailuresOnBus(const AnswerReadFailuresOnBus&) = delete;
    AnswerReadFailuresOnBus& operator=(const AnswerReadFailuresOnBus&) = delete;

    // Read failures, recognised by kReadErrorPrefix, are dropped here; the bus caller learns of
    // them through LastEEPROMReadOk and LastReadErrorText instead. Every other message goes to the
    // previous view, if there was one.
    void ShowMessage(const QString& text) override {
        if (text.startsWith(core::kReadErrorPrefix))
            return;
        if (window_)
            window_->ShowMessage(text);
    }
    int AskYesNoCancel(const QString& text) override {
        // Without a previous view, questions are answered without asking: 2 for this one and an
        // empty name for a file.
        return window_ ? window_->AskYesNoCancel(text) : 2;
    }
    QString AskFileName(const QString& prompt) override {
        return window_ ? window_->AskFileName(prompt) : QString();
    }

private:
    core::FormRegistry& forms_;
    core::DialogView* window_;
};

// The slot actions and the words of their failures.
struct SlotWords {
    int slot;
    const char* what; // "failed: the tracker did not confirm <what>"
};
// The slot numbers are what main_.RunSlotAction takes. WordsOf maps any slot other than 1 or 2 to
// the OnOff words, so slot 3 gives "the switch".
constexpr SlotWords kSetCentre{1, "the new centre"};
constexpr SlotWords kResetCentre{2, "the centre reset"};
constexpr SlotWords kOnOff{3, "the switch"};

SlotWords WordsOf(int slot) {
    return slot == 1 ? kSetCentre : slot == 2 ? kResetCentre : kOnOff;
}

// The firmware differs from the configuration's expected one (the status line's update hint).
bool NeedsUpdate(uint16_t release, uint16_t bootButton, const QString& expected) {
    // Only a boot-button setting of 1 can call for an update, and then the release's VersionText
    // must differ from `expected`. With bootButton 0 the answer is always false.
    return bootButton == 1 && TDmTrackCpl::VersionText(release) != expected;
}

} // namespace

// bus_ names a connection only until Publish replaces it with the real one. The adaptor is a child
// QObject, so it is deleted with this object. Both core signals lead to AnnounceChanges.
TBusInterface::TBusInterface(TfmnoxQuivraCplMain& main, TDmTrackCpl& core, bool simulated)
    : main_(main), core_(&core), simulated_(simulated),
      bus_(QDBusConnection(QStringLiteral("quivra-none"))) {
    new TBusAdaptor(*this); // a child: goes with the object
    connect(&core, &TDmTrackCpl::statusLinesChanged, this, [this] { AnnounceChanges(); });
    connect(&core, &TDmTrackCpl::stateChanged, this, [this] { AnnounceChanges(); });
}

// Undoes only what a successful Publish registered.
TBusInterface::~TBusInterface() {
    if (published_) {
        bus_.unregisterObject(QString::fromLatin1(bus::kObjectPath));
        bus_.unregisterService(QString::fromLatin1(bus::kService));
    }
}

// Registers the object first and the name second. If the name is refused, the object is
// unregistered again so nothing stays half-published. The reason then comes from
// ProgramBus::Owner's description of the holder, or, when that fails, from the bus's last error or
// Owner's own reason.
bool TBusInterface::Publish(QDBusConnection bus, QString* error, bus::NameOwner* holder) {
    if (!bus.isConnected()) {
        *error = QStringLiteral("no session bus (%1)").arg(bus.lastError().message());
        return false;
    }
    if (!bus.registerObject(QString::fromLatin1(bus::kObjectPath), this,
                            QDBusConnection::ExportAdaptors)) {
        *error = QStringLiteral("the object could not be registered (%1)")
                     .arg(bus.lastError().message());
        return false;
    }
    if (!bus.registerService(QString::fromLatin1(bus::kService))) {
        bus::NameOwner owner;
        QString why;
        if (bus::ProgramBus(bus).Owner(&owner, &why)) {
            *error = owner.Describe(QString::fromLatin1(bus::kService));
            if (holder)
                *holder = owner;
        } else {
            *error =
                QStringLiteral("the name %1 could not be taken (%2)")
                    .arg(QString::fromLatin1(bus::kService),
                         bus.lastError().message().isEmpty() ? why : bus.lastError().message());
        }
        bus.unregisterObject(QString::fromLatin1(bus::kObjectPath));
        return false;
    }
    bus_ = bus;
    published_ = true;
    // Starting announced_ from the current state means the first PropertiesChanged holds only
    // later changes.
    announced_ = Snapshot();
    return true;
}

// ---- Properties -------------------------------------------------------------------------------

bool TBusInterface::TrackerPresent() const {
    // Each property reads false or empty once the core has gone.
    return core_ && core_->Devices.TrackerPresent();
}

bool TBusInterface::IndicatorPresent() const {
    return core_ && core_->Devices.IndicatorPresent();
}

bool TBusInterface::TrackerOn() const {
    return core_ && core_->TrackerOnState();
}

bool TBusInterface::BindingsActive() const {
    return core_ && core_->ActiveButtons();
}

QString TBusInterface::CurrentProfile() const {
    return core_ ? core_->Profile.GetCurrentProfileName() : QString();
}

QString TBusInterface::TrackerStatus() const {
    return core_ ? core_->TrackerStatusLine() : QString();
}

QString TBusInterface::IndicatorStatus() const {
    return core_ ? core_->IndicatorStatusLine() : QString();
}

QVariantMap TBusInterface::Snapshot() const {
    return {{QStringLiteral("TrackerPresent"), TrackerPresent()},
            {QStringLiteral("IndicatorPresent"), IndicatorPresent()},
            {QStringLiteral("TrackerOn"), TrackerOn()},
            {QStringLiteral("BindingsActive"), BindingsActive()},
            {QStringLiteral("CurrentProfile"), CurrentProfile()},
            {QStringLiteral("TrackerStatus"), TrackerStatus()},
            {QStringLiteral("IndicatorStatus"), IndicatorStatus()}};
}

void TBusInterface::AnnounceChanges() {
    if (!published_)
        return;
    const QVariantMap now = Snapshot();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key missing from announced_ gives an invalid QVariant, which differs from any real
        // value, so it counts as changed.
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    announced_ = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(bus::kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The arguments are the interface name, the changed values, and an empty list of invalidated
    // properties.
    signal << QString::fromLatin1(bus::kInterface) << changed << QStringList();
    bus_.send(signal);
}

// ---- Methods ----------------------------------------------------------------------------------

void TBusInterface::RunOnTracker(
    const std::function<QDBusMessage(const QDBusMessage& call)>& work) {
    // With a delayed reply, the slot's return value is ignored by the bus, so every path below
    // must send exactly one answer through bus_. The call message is copied now because the bus
    // context is gone once the deferred work runs.
    setDelayedReply(true);
    const QDBusMessage call = message();
    if (!core_) {
        bus_.send(Error(call, bus::kErrorBusy, QStringLiteral("busy: the program is ending")));
        return;
    }
    // The count rises when work is queued and falls when it runs, even if the core vanished
    // meanwhile. With kMaxWaiting at 16, sixteen calls may wait and a seventeenth gets Busy.
    if (waiting_ >= kMaxWaiting) {
        bus_.send(Error(call, bus::kErrorBusy,
                        QStringLiteral("busy: too many commands wait for the tracker")));
        return;
    }
    ++waiting_;
    const QPointer<TBusInterface> self(this);
    core_->Exchanges().RunOrDefer(core::Channel::Tracker, [self, call, work] {
        // The QPointer copy detects that this interface was destroyed before the work ran. After
        // sending, AnnounceChanges lets watchers see the command's effect at once.
        if (!self)
            return;
        --self->waiting_;
        if (!self->core_)
            return;
        self->bus_.send(work(call));
        self->AnnounceChanges();
    });
}

void TBusInterface::RunSlot(int slot) {
    RunOnTracker([this, slot](const QDBusMessage& call) {
        // Refusals come in a fixed order: bindings off, tracker absent, window not ready, and
        // finally the tracker not confirming. Only OnOff's reply carries a value, the tracker's
        // state after the switch.
        TDmTrackCpl& core = *core_;
        if (!core.ActiveButtons())
            return Error(call, bus::kErrorRefused, QStringLiteral("refused: the bindings are off"));
        if (!core.Devices.TrackerPresent())
            return Error(call, bus::kErrorDeviceMissing,
                         QStringLiteral("refused: the tracker is not connected"));
        if (!main_.RunSlotAction(slot))
            return Error(call, bus::kErrorBusy, QStringLiteral("busy: the program is not ready"));
        if (!core.Commands.LastCommandOk())
            return Error(call, bus::kErrorExchangeFailed,
                         QStringLiteral("failed: the tracker did not confirm %1")
                             .arg(QLatin1String(WordsOf(slot).what)));
        if (slot == kOnOff.slot)
            return call.createReply(QVariant(core.TrackerOnState()));
        return call.createReply();
    });
}

void TBusInterface::SetCentre() {
    RunSlot(kSetCentre.slot);
}

void TBusInterface::ResetCentre() {
    RunSlot(kResetCentre.slot);
}

bool TBusInterface::OnOff() {
    RunSlot(kOnOff.slot);
    // The value is ignored because the reply is delayed.
    return false; // the answer goes out once the command ran
}

void TBusInterface::SetBindingsActive(bool active) {
    // TrayOnOffExecute is called only when the state differs. The state is then read again, and
    // one that still differs, or a vanished core, is answered Busy. Asking for the current state
    // succeeds without doing anything.
    if (core_ && core_->ActiveButtons() != active)
        main_.TrayOnOffExecute();
    if (!core_ || core_->ActiveButtons() != active)
        sendErrorReply(QString::fromLatin1(bus::kErrorBusy),
                       QStringLiteral("busy: the bindings did not switch"));
}

void TBusInterface::ShowWindow() {
    main_.noxWMCopyData(platform::instance::kHandOver);
}

QString TBusInterface::ShowWindowWith(const QVariantMap& platformData) {
    // A token of another type, such as an integer, is treated as no token rather than converted.
    const QVariant token = platformData.value(QStringLiteral("activation-token"));
    // Only a string can be a token; anything else counts as none.
    return activation::AnswerText(main_.ShowWindowOnRequest(
        token.metaType() == QMetaType::fromType<QString>() ? token.toString() : QString()));
}

QVariantMap TBusInterface::GetStatus() {
    // Answers at once, without waiting behind the tracker, and gives an empty map when the core is
    // gone. For each role `describe` writes four keys, for example TrackerPresent, TrackerProduct,
    // TrackerRelease and TrackerNeedsUpdate. An absent device gets release 0 and an empty product.
    QVariantMap status;
    if (!core_)
        return status;
    const TDeviceRoles& devices = core_->Devices;
    const core::TCplConfig& config = core_->Config;
    const auto describe = [&status](const QString& role, const TynqHidDevice* channel,
                                    uint16_t bootButton, const QString& expected) {
        const platform::HidDevice* device = channel ? channel->CurrDev() : nullptr;
        status.insert(role + QStringLiteral("Present"), device != nullptr);
        const uint16_t release = device ? device->attributes().release : 0;
        status.insert(role + QStringLiteral("Product"), device ? device->productName() : QString());
        // Wrapping the release as ushort keeps it an unsigned 16-bit value on the bus.
        status.insert(role + QStringLiteral("Release"), QVariant::fromValue<ushort>(release));
        status.insert(role + QStringLiteral("NeedsUpdate"),
                      device != nullptr && NeedsUpdate(release, bootButton, expected));
    };
    // The tracker is checked against the Dest settings and the indicator against the Src settings.
    describe(QStringLiteral("Tracker"), devices.TrackYnqHid.get(), config.DestBootButton,
             config.DestFmwVer);
    describe(QStringLiteral("Indicator"), devices.RavadOroraYnqHid.get(), config.SrcBootButton,
             config.SrcFmwVer);
    status.insert(QStringLiteral("TrackerOn"), core_->TrackerOnState());
    return status;
}

QByteArray TBusInterface::GetParameters() {
    RunOnTracker([this](const QDBusMessage& call) {
        TDmTrackCpl& core = *core_;
        if (!core.Devices.TrackerPresent())
            return Error(call, bus::kErrorDeviceMissing,
                         QStringLiteral("the tracker is not connected"));
        if (!core.Devices.TrackerReady())
            return Error(call, bus::kErrorDeviceMissing,
                         QStringLiteral("the indicator is not connected: reading the "
                                        "parameters needs both devices attached"));
        {
            // The inner scope puts the window's dialog view back before the result is examined.
            AnswerReadFailuresOnBus quiet(core.Forms());
            core.TrackerGetEEPROM();
        }
        if (!core.Commands.LastEEPROMReadOk()) {
            // Checking readiness again separates a device lost mid-read from any other read
            // failure.
            if (!core.Devices.TrackerReady())
                return Error(call, bus::kErrorDeviceMissing,
                             QStringLiteral("a device went away during the read"));
            return Error(call, bus::kErrorExchangeFailed,
                         QString::fromLatin1(bus::kParameterReadFailed) +
                             core.Commands.LastReadErrorText());
        }
        // The reply carries the first kParamBlockSize bytes of core.Raw as read by
        // TrackerGetEEPROM.
        const QByteArray block(reinterpret_cast<const char*>(core.Raw.data()),
                               static_cast<qsizetype>(ynq::kParamBlockSize));
        return call.createReply(QVariant(block));
    });
    // The value is ignored because the reply is delayed.
    return {};
}

int TBusInterface::ReadHistogram() {
    RunOnTracker([this](const QDBusMessage& call) {
        TDmTrackCpl& core = *core_;
        if (!core.Devices.TrackerPresent())
            return Error(call, bus::kErrorDeviceMissing,
                         QStringLiteral("the tracker is not connected"));
        int value = 0;
        // TrackerReadHistogram fills `value` only on success; a false result becomes an exchange
        // error.
        if (!core.TrackerReadHistogram(value))
            return Error(call, bus::kErrorExchangeFailed,
                         QStringLiteral("the tracker did not answer the histogram request"));
        return call.createReply(QVariant(value));
    });
    // The value is ignored because the reply is delayed.
    return 0;
}
