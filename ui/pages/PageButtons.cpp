/*
 * Builds the bindings page, creates the actions that the binding slots trigger, and wires the row
 * buttons and off-mode pictures to them. The constructor builds the pictures, labels, actions,
 * rows and off-mode images, registers the page with the core, then runs FormCreate and
 * FollowDesktopTriggers. A hotkey press reaches the core's Bindings.HotKeys[i].Action, which
 * AssignActions points at this page's actions; each tracker action runs its command only while
 * core.ActiveButtons() is on, and mouse clicks force that switch on through RunByMouse. A row's
 * assign or clear button first stores its row in HotKeyIndex, which acHotKeyExecute and
 * acClearKeyExecute then read; any stored change ends in UpdateSettings(true), which saves the
 * profile and redraws all three rows.
 */
#include "ui/pages/PageButtons.h"

#include "core/CplData.h"
#include "platform/keys/KeyCodes.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QAction>
#include <QLabel>

#include <cstddef>

namespace {

// The InputType value that marks a keyboard binding; ShowBinding treats every other InputType,
// empty or not, as a controller binding or no binding.
const QString kKeyboard = QStringLiteral("Keyboard");

// A label's caption colour (a form colour value) and whether it is struck out.
void SetLabelLook(QLabel& label, unsigned colour, bool struckOut) {
    // Works on copies of the palette and font and sets them back; ShowBinding resets both labels
    // to black and not struck out before each redraw, so a red look from an earlier binding does
    // not stay.
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, Skin::FormColour(colour));
    label.setPalette(pal);
    QFont font = label.font();
    font.setStrikeOut(struckOut);
    label.setFont(font);
}

// The object name is what language files use to find the label; the text is centred in the fixed
// box.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect box, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText); // controller names as the devices give them
    label->setFont(Skin::FormFont(12, bold));
    label->setGeometry(box);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TfmnoxQuivraCplButtons::TfmnoxQuivraCplButtons(TDmTrackCpl& core,
                                               std::array<TJvApplicationHotKey*, 3> hotKeys,
                                               QWidget* parent)
    : QWidget(parent), core_(core), coreAlive_(&core), hotKeys_(hotKeys) {
    setObjectName(QStringLiteral("fmnoxQuivraCplButtons"));
    resize(763, 317);
    // Positions below are fixed pixel coordinates inside this 763 by 317 page.
    Skin::ApplyFormLook(*this);

    // The background picture is created before every other child, so later siblings paint above
    // it.
    JvImage1 = new TJvImage(QStringLiteral("JvImage1"), QStringLiteral("buttons_background"), this);
    JvImage1->move(0, 0);
    JvImage2 = new TJvImage(QStringLiteral("JvImage2"), QStringLiteral("buttons_area"), this);
    JvImage2->move(38, 134);
    lbSetType = AddLabel(this, "lbSetType", tr("Тип ввода"), {423, 19, 120, 20}, true);
    lbKey = AddLabel(this, "lbKey", tr("Кнопка"), {567, 20, 129, 20}, true);

    BuildActions();
    BuildRows();
    BuildOffMode();
    // The destructor undoes this only if the core still has this page registered.
    core_.Forms().RegisterBindingsPage(this);
    // FormCreate calls ShowOffMode, so it must follow BuildOffMode, which creates the four
    // off-mode images.
    FormCreate();
    FollowDesktopTriggers();
}

TfmnoxQuivraCplButtons::~TfmnoxQuivraCplButtons() {
    // With the core gone, core_ no longer refers to a live object, so nothing of it is touched.
    if (!coreAlive_)
        return;
    if (core_.Forms().BindingsPage() == this)
        core_.Forms().RegisterBindingsPage(nullptr);
    // The slots' actions are this page's: a press after it has gone must find none.
    for (int i = 0; i < 3; ++i) {
        // Each Action is a lambda that captures this page.
        core_.Bindings.HotKeys[i].Action = nullptr;
    }
}

// ---- Building ----------------------------------------------------------------------------------

void TfmnoxQuivraCplButtons::BuildActions() {
    // A plain QObject owned by the page that parents every action, so the actions are deleted with
    // the page.
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    acSetCenterType =
        AddAction("acSetCenterType", tr("Центровка"), [](TDmTrackCpl& c) { c.TrackerSetCenter(); });
    acResetCenterType = AddAction("acResetCenterType", tr("Сброс центра"),
                                  [](TDmTrackCpl& c) { c.TrackerResetCenter(); });
    acTrackerOn = AddAction("acTrackerOn", tr("Вкл."), [](TDmTrackCpl& c) { c.TrackerOn(); });
    acOffReturnCenter = AddAction("acOffReturnCenter", tr("Выкл. с возвр. в центр"),
                                  [](TDmTrackCpl& c) { c.TrackerOffReturnCenter(); });
    acOffCurrentValue = AddAction("acOffCurrentValue", tr("Выкл. с тек. значением"),
                                  [](TDmTrackCpl& c) { c.TrackerOffCurrentValue(); });

    // Built without AddAction, so it has no ActiveButtons test of its own; the AddAction action it
    // triggers does that test.
    acOnOff = new QAction(tr("Вкл. / Выкл."), ActionList1);
    acOnOff->setObjectName(QStringLiteral("acOnOff"));
    connect(acOnOff, &QAction::triggered, this, [this] {
        // FlgOffCenter true picks the return-to-centre off command, false the keep-current-value
        // one.
        if (core_.TrackerOnState()) {
            (core_.FlgOffCenter() ? acOffReturnCenter : acOffCurrentValue)->trigger();
        } else {
            TDmTrackCpl& core = core_; // the command runs the event loop
            const QPointer<TDmTrackCpl> coreAlive = coreAlive_;
            acTrackerOn->trigger();
            if (coreAlive) {
                core.Monitor.RavadOroraTest.KeepOnAfterTest();
            }
        }
    });

    // acHotKey and acClearKey act on the row that JvHotkeyClick or JvBtnResetClick stored in
    // HotKeyIndex just before triggering them.
    acHotKey = new QAction(tr("Назначить"), ActionList1);
    acHotKey->setObjectName(QStringLiteral("acHotKey"));
    connect(acHotKey, &QAction::triggered, this, [this] { acHotKeyExecute(); });
    acClearKey = new QAction(tr("Сброс"), ActionList1);
    acClearKey->setObjectName(QStringLiteral("acClearKey"));
    connect(acClearKey, &QAction::triggered, this, [this] { acClearKeyExecute(); });
}

// `command` is a plain function pointer, which is why the callers pass lambdas without captures;
// it is called with the page's core.
QAction* TfmnoxQuivraCplButtons::AddAction(const char* name, const QString& caption,
                                           void (*command)(TDmTrackCpl&)) {
    auto* action = new QAction(caption, ActionList1);
    action->setObjectName(QString::fromLatin1(name));
    // Every action made here carries the category "Tracker".
    action->setProperty("category", QStringLiteral("Tracker"));
    // The connection's context is this page, so it is dropped when the page is destroyed.
    connect(action, &QAction::triggered, this, [this, command] {
        // The master switch: with the bindings off, a triggered action does nothing.
        if (core_.ActiveButtons()) {
            command(core_);
        }
    });
    return action;
}

void TfmnoxQuivraCplButtons::BuildRows() {
    const QFont buttonFont = Skin::FormFont(13, true);
    auto button = [&](const QString& name, const QString& caption, const QString& face, int x,
                      int y) {
        auto* b = new TJvImgBtn(name, caption, face, this);
        b->setFont(buttonFont);
        b->move(x, y);
        return b;
    };
    const QString onOff = tr("Вкл. / Выкл.");
    const QString commandFace = QStringLiteral("button_130x30");
    JvBtnSetCenterType =
        button(QStringLiteral("JvBtnSetCenterType"), tr("Центровка"), commandFace, 53, 47);
    JvBtnResetCenterType =
        button(QStringLiteral("JvBtnResetCenterType"), tr("Сброс центра"), commandFace, 53, 93);
    JvBtnOff = button(QStringLiteral("JvBtnOff"), onOff, commandFace, 53, 144);
    // JvBtnOn sits on exactly the spot of JvBtnOff with a different face and starts hidden;
    // ShowOnOffButtons keeps only one of them visible, and both run JvBtnOffClick.
    JvBtnOn = button(QStringLiteral("JvBtnOn"), onOff, QStringLiteral("button_130x30_on"), 53, 144);
    JvBtnOn->hide();
    connect(JvBtnSetCenterType, &TJvImgBtn::clicked, this, [this] { JvBtnSetCenterTypeClick(); });
    connect(JvBtnResetCenterType, &TJvImgBtn::clicked, this,
            [this] { JvBtnResetCenterTypeClick(); });
    connect(JvBtnOff, &TJvImgBtn::clicked, this, [this] { JvBtnOffClick(); });
    connect(JvBtnOn, &TJvImgBtn::clicked, this, [this] { JvBtnOffClick(); });

    // The y of rows 1-3. For row 2 (i = 1) the assign button sits at (196, 93), the clear button
    // at (310, 93), and its two labels at y 98.
    const int rowY[] = {47, 93, 144};
    const char* const keyLabels[] = {"lbSetCenterBtn", "lbResetCenterBtn", "lbOnBtn"};
    std::array<QLabel*, 3> keys{};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        JvHotkey[i] = button(QStringLiteral("JvHotkey") + n, tr("Назначить"),
                             QStringLiteral("button_100x30"), 196, rowY[i]);
        JvBtnReset[i] = button(QStringLiteral("JvBtnReset") + n, tr("Сброс"),
                               QStringLiteral("button_80x30"), 310, rowY[i]);
        // `i` is captured by value, so each button passes its own row 0-2.
        connect(JvHotkey[i], &TJvImgBtn::clicked, this, [this, i] { JvHotkeyClick(i); });
        connect(JvBtnReset[i], &TJvImgBtn::clicked, this, [this, i] { JvBtnResetClick(i); });
        // Builds "lbDevice1" to "lbDevice3", the names language files look for.
        const QByteArray device = "lbDevice" + n.toLatin1();
        // Device and key labels start empty; UpdateSettings fills them from the slots.
        lbDevice[i] = AddLabel(this, device.constData(), {}, {423, rowY[i] + 5, 120, 17}, false);
        keys[i] = AddLabel(this, keyLabels[i], {}, {567, rowY[i] + 5, 129, 17}, false);
    }
    lbSetCenterBtn = keys[0];
    lbResetCenterBtn = keys[1];
    lbOnBtn = keys[2];
}

// Two pairs of off-mode images at y 188, one pair at x 53 and one at x 232; ShowOffMode shows one
// image of each pair.
void TfmnoxQuivraCplButtons::BuildOffMode() {
    auto image = [this](const char* name, const char* picture, int x) {
        auto* i = new TJvImage(QString::fromLatin1(name), QString::fromLatin1(picture), this);
        i->move(x, 188);
        return i;
    };
    const QString returnCentre = tr("Выкл. с возвр. в центр");
    const QString currentValue = tr("Выкл. с тек. значением");
    JvImageOffReturnCenterOn = image("JvImageOffReturnCenterOn", "offmode_on", 53);
    JvImageOffReturnCenterOff = image("JvImageOffReturnCenterOff", "offmode_off", 53);
    JvImageOffCurrentValueOn = image("JvImageOffCurrentValueOn", "offmode_on", 232);
    JvImageOffCurrentValueOff = image("JvImageOffCurrentValueOff", "offmode_off", 232);
    // Only the unselected look reacts; both looks of an option carry the option's name.
    for (TJvImage* i : {JvImageOffReturnCenterOn, JvImageOffReturnCenterOff}) {
        i->setAccessibleName(returnCentre);
    }
    for (TJvImage* i : {JvImageOffCurrentValueOn, JvImageOffCurrentValueOff}) {
        i->setAccessibleName(currentValue);
    }
    // Only these two get a hand cursor and a click handler; clicking the unselected option selects
    // it.
    for (TJvImage* i : {JvImageOffReturnCenterOff, JvImageOffCurrentValueOff}) {
        i->setCursor(Qt::PointingHandCursor);
    }
    connect(JvImageOffReturnCenterOff, &TJvImage::clicked, this,
            [this] { JvImageOffReturnCenterOffClick(); });
    connect(JvImageOffCurrentValueOff, &TJvImage::clicked, this,
            [this] { JvImageOffCurrentValueOffClick(); });

    // Each caption runs from its mark up to the next option (or the picture's edge).
    Label1 = new QLabel(returnCentre, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Skin::FormFont(12));
    Label1->setGeometry(76, 188, 150, 17);
    Label2 = new QLabel(currentValue, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(Skin::FormFont(12));
    Label2->setGeometry(255, 188, 200, 17);
}

void TfmnoxQuivraCplButtons::FormCreate() {
    // No row is selected for assign or clear until a row button is clicked.
    HotKeyIndex = -1;
    if (!dialog_) {
        // The capture dialog is created only once and is owned by the page; PressButton and
        // acHotKeyExecute rely on it existing after construction.
        dialog_ = new TfmNewBtnDlg(this);
    }
    // The off-mode pictures start from the core's current flag.
    ShowOffMode(core_.FlgOffCenter());
}

// ---- Bindings ----------------------------------------------------------------------------------

void TfmnoxQuivraCplButtons::AssignActions() {
    // Slot 1 triggers acSetCenterType, slot 2 acResetCenterType and slot 3 acOnOff; the destructor
    // sets these back to nullptr.
    core_.Bindings.HotKeys[0].Action = [this] { acSetCenterType->trigger(); };
    core_.Bindings.HotKeys[1].Action = [this] { acResetCenterType->trigger(); };
    core_.Bindings.HotKeys[2].Action = [this] { acOnOff->trigger(); };
}

QLabel& TfmnoxQuivraCplButtons::KeyLabel(int index) const {
    QLabel* const labels[] = {lbSetCenterBtn, lbResetCenterBtn, lbOnBtn};
    // No range check: `index` must be 0-2.
    return *labels[index];
}

void TfmnoxQuivraCplButtons::UpdateSettings(bool Save) {
    if (Save) {
        // The profile is saved before the rows are redrawn, so the labels show the stored
        // bindings.
        core_.SaveProfile(false, QStringLiteral("TfmnoxQuivraCplButtons.UpdateSettings"));
    }
    // DescribeHotKeys runs before the rows are drawn and ShowDesktopTriggers after them, so
    // ShowDesktopTriggers works on rows already filled from the profile.
    DescribeHotKeys();
    for (int i = 0; i < 3; ++i) {
        ShowBinding(core_.Bindings.HotKeys[i], *lbDevice[i], KeyLabel(i), hotKeys_[i]);
    }
    ShowDesktopTriggers();
}

void TfmnoxQuivraCplButtons::ShowBinding(const HotKeyRec& Binding, QLabel& DeviceLabel,
                                         QLabel& KeyLabel, TJvApplicationHotKey* HotKey) {
    // The hotkey is first made inactive with key 0, so only the keyboard case below registers it
    // again.
    if (HotKey) {
        HotKey->SetActive(false);
        HotKey->SetHotKey(0);
    }
    DeviceLabel.setText(Binding.InputType);
    SetLabelLook(DeviceLabel, Skin::kBlack, false);
    SetLabelLook(KeyLabel, Skin::kBlack, false);

    // Controller case: Key 5 shows "Button 5". An empty InputType with Key 0 leaves both labels
    // blank.
    if (Binding.InputType != kKeyboard) {
        // A controller binding or nothing: shown, never registered.
        KeyLabel.setText(Binding.Key != 0 ? QStringLiteral("Button %1").arg(Binding.Key)
                                          : QString());
        // The red, struck-out look is used only for a named controller whose binding is not
        // active.
        if (!Binding.InputType.isEmpty() && !Binding.Active) {
            SetLabelLook(DeviceLabel, Skin::kRed, true); // the controller is not attached
        }
        return;
    }
    // An inactive keyboard binding shows nothing and its hotkey stays released.
    if (!Binding.Active) {
        DeviceLabel.clear();
        KeyLabel.clear();
        return;
    }
    // Only the low 16 bits are the shortcut given to ShortCutToText and to the hotkey; the
    // debugger test below compares the full Key.
    const auto shortcut = static_cast<uint16_t>(Binding.Key & 0xFFFF);
    QString text = platform::keys::ShortCutToText(shortcut);
    if (HotKey) {
        // The shortcut is set even for the debugger key; only SetActive(true) is skipped for it.
        HotKey->SetHotKey(shortcut);
    }
    if (Binding.Key == core_.Bindings.HotKeySystemDebug) {
        // The system keeps this key for its debugger: stored, shown, never registered.
        text += QStringLiteral("- System debug");
        SetLabelLook(KeyLabel, Skin::kRed, true);
    } else if (HotKey) {
        HotKey->SetActive(true);
    }
    KeyLabel.setText(text);
}

// ---- Row commands ------------------------------------------------------------------------------

void TfmnoxQuivraCplButtons::RunByMouse(QAction* action) {
    // Locals: the command runs the event loop, in which the page itself could go.
    TDmTrackCpl& core = core_;
    const QPointer<TDmTrackCpl> coreAlive = coreAlive_;
    // For example, with the switch off: wasActive is false, the switch is turned on so the
    // action's test passes, the command runs, then the switch is turned off again.
    const bool wasActive = core.ActiveButtons();
    core.SetActiveButtons(true);
    action->trigger();
    // The switch is restored only if the core still exists after the event loop ran.
    if (coreAlive) {
        core.SetActiveButtons(wasActive);
    }
}

void TfmnoxQuivraCplButtons::JvBtnSetCenterTypeClick() {
    RunByMouse(acSetCenterType);
}

void TfmnoxQuivraCplButtons::JvBtnResetCenterTypeClick() {
    RunByMouse(acResetCenterType);
}

void TfmnoxQuivraCplButtons::JvBtnOffClick() {
    RunByMouse(acOnOff);
}

void TfmnoxQuivraCplButtons::ShowOnOffButtons(bool trackerOn) {
    // Exactly one of the two buttons is visible.
    JvBtnOff->setVisible(!trackerOn);
    JvBtnOn->setVisible(trackerOn);
}

// ---- Assign and clear --------------------------------------------------------------------------

void TfmnoxQuivraCplButtons::JvHotkeyClick(int index) {
    // The row must be stored before the trigger, because acHotKeyExecute reads HotKeyIndex.
    HotKeyIndex = index;
    acHotKey->trigger();
}

void TfmnoxQuivraCplButtons::JvBtnResetClick(int index) {
    HotKeyIndex = index;
    acClearKey->trigger();
}

void TfmnoxQuivraCplButtons::acHotKeyExecute() {
    // Clears any earlier capture, so an old key cannot count as this capture's result.
    dialog_->SetCapturedKey(0);
    dialog_->SetCapturedDevice(QString());
    // The hotkeys are released so that a key already bound reaches the dialog; controller
    // presses go to the dialog instead of the bindings.
    TDmTrackCpl& core = core_;
    const QPointer<TDmTrackCpl> coreAlive = coreAlive_;
    const QPointer<TfmnoxQuivraCplButtons> pageAlive(this);
    const bool wasActive = core.ActiveButtons();
    core.SetActiveButtons(false);
    // With the bindings already off the switch changes nothing, yet keys may stay registered
    // (they pass through): release them too, so the dialog sees every key, and remember which
    // they were, so that a capture that stores nothing leaves exactly those.
    std::array<bool, 3> wereActive{};
    if (!wasActive) {
        for (std::size_t i = 0; i < hotKeys_.size(); ++i) {
            if (TJvApplicationHotKey* hotKey = hotKeys_[i]) {
                wereActive[i] = hotKey->Active();
                hotKey->SetActive(false);
            }
        }
    }
    // Set while the dialog is open and reset below on every path except the early return when the
    // core is gone.
    core.Bindings.AssigningButton = true;

    bool stored = false;
    // An index outside 0-2 skips the dialog, but the switch and the hotkeys are still put back
    // below.
    if (HotKeyIndex >= 0 && HotKeyIndex < 3) {
        // The dialog's parent is the page's window, or nullptr when the page is its own top-level
        // window.
        const int result = dialog_->Execute(window() != this ? window() : nullptr);
        if (!coreAlive) {
            return; // the program ended while the dialog was open
        }
        // Stored only if the page still exists, the dialog returned OK and a non-zero key was
        // captured; otherwise the slot keeps its old binding.
        if (pageAlive && result == TfmNewBtnDlg::kResultOk && dialog_->PrKey() != 0) {
            stored = true;
            HotKeyRec& slot = core.Bindings.HotKeys[HotKeyIndex];
            slot.InputType = dialog_->PrDevice();
            slot.Key = dialog_->PrKey();
            core.SetHotkeyActive(slot);
            core.SetProfileChanged(true);
            // UpdateSettings registers the keyboard bindings again itself, which is why the loop
            // below runs only when nothing was stored.
            UpdateSettings(true);
        }
    }
    core.Bindings.AssigningButton = false;
    // The master switch returns to its value from before the dialog, stored or not.
    core.SetActiveButtons(wasActive);
    if (!wasActive && !stored && pageAlive) {
        // Registered again as they were before: the switch being off, the keys the program had
        // let go stay free for the other programs.
        for (std::size_t i = 0; i < hotKeys_.size(); ++i) {
            if (hotKeys_[i] && wereActive[i]) {
                hotKeys_[i]->SetActive(true);
            }
        }
    }
}

void TfmnoxQuivraCplButtons::acClearKeyExecute() {
    // An index outside 0-2, such as the initial -1, changes nothing.
    if (HotKeyIndex < 0 || HotKeyIndex >= 3) {
        return;
    }
    HotKeyRec& slot = core_.Bindings.HotKeys[HotKeyIndex];
    // With an empty InputType and Key 0, ShowBinding shows both labels of the row blank.
    slot.InputType.clear();
    slot.Key = 0;
    core_.SetHotkeyActive(slot);
    core_.SetProfileChanged(true);
    UpdateSettings(true);
}

void TfmnoxQuivraCplButtons::PressButton(const QString& DeviceName, uint32_t KeyButton) {
    // Forwarded to the dialog created in FormCreate.
    dialog_->PressButton(DeviceName, KeyButton);
}

// ---- Off-mode ----------------------------------------------------------------------------------

void TfmnoxQuivraCplButtons::ShowOffMode(bool offCenter) {
    // For offCenter true: return-to-centre shows its selected look and current-value its clickable
    // unselected one; false shows the reverse, so the clickable image is always the option not
    // chosen.
    JvImageOffReturnCenterOn->setVisible(offCenter);
    JvImageOffReturnCenterOff->setVisible(!offCenter);
    JvImageOffCurrentValueOff->setVisible(offCenter);
    JvImageOffCurrentValueOn->setVisible(!offCenter);
}

void TfmnoxQuivraCplButtons::JvImageOffReturnCenterOffClick() {
    // The look changes first, then the core flag, then the profile is marked changed, saved and
    // all rows redrawn.
    ShowOffMode(true);
    core_.SetFlgOffCenter(true);
    core_.SetProfileChanged(true);
    UpdateSettings(true);
}

void TfmnoxQuivraCplButtons::JvImageOffCurrentValueOffClick() {
    // The same steps as above, selecting the keep-current-value mode.
    ShowOffMode(false);
    core_.SetFlgOffCenter(false);
    core_.SetProfileChanged(true);
    UpdateSettings(true);
}
