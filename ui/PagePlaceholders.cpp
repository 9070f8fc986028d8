#include "PagePlaceholders.h"

#include "ApplicationHotKey.h"
#include "Skin.h"
#include "core/CplData.h"

#include <QLabel>

TPlaceholderPage::TPlaceholderPage(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    resize(763, 317);
    Skin::ApplyFormLook(*this);
    auto* frame = new QLabel(this);
    frame->setObjectName(QStringLiteral("JvImageFrame"));
    frame->setPixmap(Skin::Picture(QStringLiteral("frame_placeholder")));
    frame->setGeometry(36, 21, 691, 275);
}

TfmnoxQuivraCplButtons::TfmnoxQuivraCplButtons(TDmTrackCpl& core,
                                               std::array<TJvApplicationHotKey*, 3> hotKeys,
                                               QWidget* parent)
    : TPlaceholderPage(QStringLiteral("fmnoxQuivraCplButtons"), parent), core_(core),
      coreAlive_(&core), hotKeys_(hotKeys) {
    acSetCenterType = AddAction("acSetCenterType", QStringLiteral("Центровка"),
                                [](TDmTrackCpl& c) { c.TrackerSetCenter(); });
    acResetCenterType = AddAction("acResetCenterType", QStringLiteral("Сброс центра"),
                                  [](TDmTrackCpl& c) { c.TrackerResetCenter(); });
    acTrackerOn =
        AddAction("acTrackerOn", QStringLiteral("Вкл."), [](TDmTrackCpl& c) { c.TrackerOn(); });
    acOffReturnCenter = AddAction("acOffReturnCenter", QStringLiteral("Выкл. с возвратом в центр"),
                                  [](TDmTrackCpl& c) { c.TrackerOffReturnCenter(); });
    acOffCurrentValue = AddAction("acOffCurrentValue", QStringLiteral("Выкл. с текущим значением"),
                                  [](TDmTrackCpl& c) { c.TrackerOffCurrentValue(); });
    acOnOff = new QAction(QStringLiteral("Вкл. / Выкл."), this);
    acOnOff->setObjectName(QStringLiteral("acOnOff"));
    connect(acOnOff, &QAction::triggered, this, [this] {
        if (core_.TrackerOnState()) {
            (core_.FlgOffCenter() ? acOffReturnCenter : acOffCurrentValue)->trigger();
        } else {
            acTrackerOn->trigger();
            core_.Monitor.RavadOroraTest.KeepOnAfterTest();
        }
    });
    core_.Forms().RegisterBindingsPage(this);
}

TfmnoxQuivraCplButtons::~TfmnoxQuivraCplButtons() {
    if (coreAlive_ && core_.Forms().BindingsPage() == this)
        core_.Forms().RegisterBindingsPage(nullptr);
}

QAction* TfmnoxQuivraCplButtons::AddAction(const char* name, const QString& caption,
                                           void (*command)(TDmTrackCpl&)) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", QStringLiteral("Tracker"));
    connect(action, &QAction::triggered, this, [this, command] {
        if (core_.ActiveButtons()) {
            command(core_);
        }
    });
    return action;
}

void TfmnoxQuivraCplButtons::AssignActions() {
    core_.Bindings.HotKeys[0].Action = [this] { acSetCenterType->trigger(); };
    core_.Bindings.HotKeys[1].Action = [this] { acResetCenterType->trigger(); };
    core_.Bindings.HotKeys[2].Action = [this] { acOnOff->trigger(); };
}

void TfmnoxQuivraCplButtons::UpdateSettings(bool Save) {
    if (Save) {
        core_.SaveProfile(false, QStringLiteral("TfmnoxQuivraCplButtons.UpdateSettings"));
    }
    for (int i = 0; i < 3; ++i) {
        if (hotKeys_[i]) {
            ShowBinding(core_.Bindings.HotKeys[i], *hotKeys_[i]);
        }
    }
}

void TfmnoxQuivraCplButtons::ShowBinding(const HotKeyRec& Binding, TJvApplicationHotKey& HotKey) {
    HotKey.SetActive(false);
    HotKey.SetHotKey(0);
    if (Binding.InputType != QStringLiteral("Keyboard") || !Binding.Active) {
        return; // a controller binding or nothing: no hotkey
    }
    HotKey.SetHotKey(static_cast<uint16_t>(Binding.Key & 0xFFFF));
    if (Binding.Key != core_.Bindings.HotKeySystemDebug) {
        HotKey.SetActive(true);
    }
}

TfmnoxQuivraCplProfiles::TfmnoxQuivraCplProfiles(QWidget* parent)
    : TPlaceholderPage(QStringLiteral("fmnoxQuivraCplProfiles"), parent) {}

TfmnoxAbout::TfmnoxAbout(TDmTrackCpl& core, QWidget* parent)
    : TPlaceholderPage(QStringLiteral("fmnoxAbout"), parent), core_(core), coreAlive_(&core) {
    core_.Forms().RegisterServicePage(this);
    core_.Forms().RegisterLog(this);
}

TfmnoxAbout::~TfmnoxAbout() {
    if (!coreAlive_)
        return;
    if (core_.Forms().ServicePage() == this)
        core_.Forms().RegisterServicePage(nullptr);
    if (core_.Forms().Log() == this)
        core_.Forms().RegisterLog(nullptr);
}

void TfmnoxAbout::LogMessage(const QString& line) {
    log_.append(line);
    constexpr qsizetype kLogLines = 500;
    if (log_.size() > kLogLines)
        log_.removeFirst();
}
