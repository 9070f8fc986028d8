// The bindings page and its capture dialog in-process with the simulated devices: layout, how a
// slot is shown and registered, the capture flow through the modal dialog, assign and clear, the
// row commands with the bindings off, the on/off button swap and the off-mode indicators.
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/keys/KeyCodes.h"
#include "sim/SimHid.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/pages/PageButtons.h"
#include "ui/sim/SimPanel.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Page = TfmnoxQuivraCplButtons;
using Dialog = TfmNewBtnDlg;

// Shown as "F12- System debug" in red and never registered, as the debugger-key cases below check.
constexpr uint16_t kF12 = 123;
// The capture cases below show 0x2000 as the Shift bit over the key code: 0x2041 reads "Shift+A",
// so this value reads "Shift+F12".
constexpr uint16_t kShiftF12 = 0x2000 | kF12;
// 0x4000 is the Ctrl bit in the same scheme (0x6041 reads "Shift+Ctrl+A"), so this value reads
// "Ctrl+A".
constexpr uint16_t kCtrlA = 0x4041;

// The slot labels show their red or black state through the WindowText colour of their palette, so
// that is the colour read here.
QColor Colour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// The fixture puts a recorder in place of the hotkey service and hosts the bindings page, so each
// test can read the registrations the page makes.
class BindingsPage : public ::testing::Test {
protected:
    void SetUp() override {
        TStartOptions options;
        // The factory keeps a raw pointer to the recorder before handing ownership to the app;
        // hotkeys stays valid only while running.app lives, and stays null if the factory is never
        // called, which the ASSERT below catches.
        options.HotkeysFactory = [this] {
            auto service = std::make_unique<guitest::RecordingHotkeys>();
            hotkeys = service.get();
            return service;
        };
        running = guitest::StartApp(std::move(options));
        core = running.app->Core();
        page = running.app->View()->Buttons();
        sim = running.app->Simulator();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(hotkeys, nullptr);
        // The page creates its capture dialog once and keeps it, so the same pointer serves every
        // Assign call in a test.
        dialog = page->Dialog();
        ASSERT_NE(dialog, nullptr);
        running.app->MainWindow()->ShowApplication();
        // Hosts the bindings page in the main window, as a click on its picture would.
        running.app->MainWindow()->JvImageHotkeyClick();
    }

    // Writes the core's data directly without showing or registering anything; callers follow with
    // UpdateSettings(false) to bring the page and the hotkeys up to date.
    void SetSlot(int index, const QString& inputType, int key, bool active) {
        HotKeyRec& slot = core->Bindings.HotKeys[index];
        slot.InputType = inputType;
        slot.Key = key;
        slot.Active = active;
    }
    // Only rows 0 to 2 exist; the key captions have a name per row instead of an array like
    // lbDevice.
    QLabel* KeyLabel(int index) const {
        QLabel* const labels[] = {page->lbSetCenterBtn, page->lbResetCenterBtn, page->lbOnBtn};
        return labels[index];
    }
    // The change is either waiting to be saved or already in the current profile document.
    bool SavedOrPending(int slot, const QString& inputType, int key) const {
        // A pending change counts as success without its values being looked at; only once saved
        // are the values read back from the document.
        if (core->ProfileChanged()) {
            return true;
        }
        // Sections count from 1: slot 1 reads "Hotkey2". Key defaults to -1, so a missing entry
        // never matches, not even an expected 0 after a clear; a null document gives false.
        const core::IniDocument* doc = core->Profile.CurrentProfile.get();
        const QString section = QStringLiteral("Hotkey%1").arg(slot + 1);
        return doc && doc->ReadString(section, QStringLiteral("InputType"), {}) == inputType &&
               doc->ReadInteger(section, QStringLiteral("Key"), -1) == key;
    }

    // Clicks the assign button of row `index`; `script` runs once the capture dialog is on
    // screen (it must close the dialog). Returns false when the dialog never showed.
    bool Assign(int index, const std::function<void()>& script) {
        guitest::ExpectModals expected; // the capture dialog, answered by `script`
        bool ran = false;
        // The click on the assign button returns only after the modal dialog closes, so the script
        // cannot simply follow it; a timer polling every 10 ms runs it from inside the dialog's
        // event loop instead.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // ran lets the script run once; the timer stops first because the script itself
            // processes events while it types and clicks.
            if (!ran && dialog->isVisible()) {
                ran = true;
                poll.stop();
                script();
            }
        });
        poll.start();
        QTest::mouseClick(page->JvHotkey[index], Qt::LeftButton);
        // False when the dialog never became visible during the click, so the script never ran.
        return ran;
    }

    guitest::RunningApp running;
    guitest::RecordingHotkeys* hotkeys = nullptr;
    // These pointers point into running.app and are not owned here.
    TDmTrackCpl* core = nullptr;
    Page* page = nullptr;
    Dialog* dialog = nullptr;
    sim::SimHidController* sim = nullptr;
};

TEST_F(BindingsPage, EveryControlAtItsPlaceWithItsCaption) {
    struct Place {
        QWidget* widget;
        QRect rect;
        QString text; // caption of a button or label; empty: not checked
    };
    const QString onOff = QStringLiteral("Вкл. / Выкл.");
    // Rectangles are in parent coordinates and compared exactly. JvBtnOff and JvBtnOn share one
    // place, as does each pair of off-mode pictures; one of each pair shows at a time.
    const Place places[] = {
        {page->JvImage1, {0, 0, 763, 317}, {}},
        {page->JvImage2, {38, 134, 687, 83}, {}},
        {page->lbSetType, {423, 19, 120, 20}, QStringLiteral("Тип ввода")},
        {page->lbKey, {567, 20, 129, 20}, QStringLiteral("Кнопка")},
        {page->JvBtnSetCenterType, {53, 47, 130, 30}, QStringLiteral("Центровка")},
        {page->JvBtnResetCenterType, {53, 93, 130, 30}, QStringLiteral("Сброс центра")},
        {page->JvBtnOff, {53, 144, 130, 30}, onOff},
        {page->JvBtnOn, {53, 144, 130, 30}, onOff},
        {page->JvHotkey[0], {196, 47, 100, 30}, QStringLiteral("Назначить")},
        {page->JvHotkey[1], {196, 93, 100, 30}, QStringLiteral("Назначить")},
        {page->JvHotkey[2], {196, 144, 100, 30}, QStringLiteral("Назначить")},
        {page->JvBtnReset[0], {310, 47, 80, 30}, QStringLiteral("Сброс")},
        {page->JvBtnReset[1], {310, 93, 80, 30}, QStringLiteral("Сброс")},
        {page->JvBtnReset[2], {310, 144, 80, 30}, QStringLiteral("Сброс")},
        {page->lbDevice[0], {423, 52, 120, 17}, {}},
        {page->lbDevice[1], {423, 98, 120, 17}, {}},
        {page->lbDevice[2], {423, 149, 120, 17}, {}},
        {page->lbSetCenterBtn, {567, 52, 129, 17}, {}},
        {page->lbResetCenterBtn, {567, 98, 129, 17}, {}},
        {page->lbOnBtn, {567, 149, 129, 17}, {}},
        {page->JvImageOffReturnCenterOn, {53, 188, 17, 17}, {}},
        {page->JvImageOffReturnCenterOff, {53, 188, 17, 17}, {}},
        {page->JvImageOffCurrentValueOn, {232, 188, 17, 17}, {}},
        {page->JvImageOffCurrentValueOff, {232, 188, 17, 17}, {}},
        {page->Label1, {76, 188, 150, 17}, QStringLiteral("Выкл. с возвр. в центр")},
        {page->Label2, {255, 188, 200, 17}, QStringLiteral("Выкл. с тек. значением")},
    };
    for (const Place& p : places) {
        ASSERT_NE(p.widget, nullptr);
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->geometry(), p.rect);
        if (p.text.isEmpty()) {
            continue;
        }
        // Labels are read through text(); every other widget with a caption is cast to TJvImgBtn
        // without a check, so only such buttons may carry text in the table.
        if (auto* label = qobject_cast<QLabel*>(p.widget)) {
            EXPECT_EQ(label->text(), p.text);
        } else {
            EXPECT_EQ(static_cast<TJvImgBtn*>(p.widget)->text(), p.text);
        }
    }
    EXPECT_EQ(page->objectName(), QStringLiteral("fmnoxQuivraCplButtons"));
    EXPECT_TRUE(page->JvBtnOn->isHidden()) << "the tracker starts off";
    EXPECT_FALSE(page->JvBtnOff->isHidden());
    // -1 means no row command has run yet; assign and clear set it to their row, as the tests
    // below check.
    EXPECT_EQ(page->HotKeyIndex, -1);
    EXPECT_EQ(page->palette().color(QPalette::Window), QColor(0xC1, 0xDD, 0x38));
    // The arrays count from 0 while the object names count from 1: JvHotkey[0] is named
    // "JvHotkey1".
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page->JvHotkey[i]->objectName(), QStringLiteral("JvHotkey%1").arg(i + 1));
        EXPECT_EQ(page->lbDevice[i]->objectName(), QStringLiteral("lbDevice%1").arg(i + 1));
    }
    // The five tracker actions must carry the "Tracker" category property; the three row actions
    // below are only required to exist.
    for (const char* name : {"acSetCenterType", "acResetCenterType", "acTrackerOn",
                             "acOffReturnCenter", "acOffCurrentValue"}) {
        SCOPED_TRACE(name);
        auto* action = page->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->property("category").toString(), QStringLiteral("Tracker"));
    }
    EXPECT_NE(page->findChild<QAction*>(QStringLiteral("acOnOff")), nullptr);
    EXPECT_NE(page->findChild<QAction*>(QStringLiteral("acHotKey")), nullptr);
    EXPECT_NE(page->findChild<QAction*>(QStringLiteral("acClearKey")), nullptr);
    // Every caption can be read in full.
    for (QLabel* label : {page->lbSetType, page->lbKey, page->Label1, page->Label2}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // The caption's width in the label's own font must fit the label, so no caption is
        // clipped.
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    }
    guitest::SaveScreenshot(*page, QStringLiteral("bindings_page"));
}

TEST_F(BindingsPage, CaptureDialogLayout) {
    EXPECT_EQ(dialog->size(), QSize(470, 200));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Нажмите нужную комбинацию клавиш"));
    EXPECT_EQ(dialog->JvLabel1->text(), QStringLiteral("Нажмите нужную комбинацию клавиш"));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->JvMbOk->geometry(), QRect(55, 149, 145, 35));
    EXPECT_EQ(dialog->JvMbOk->text(), QStringLiteral("Ок"));
    EXPECT_EQ(dialog->JvMbCancel->geometry(), QRect(269, 149, 145, 35));
    EXPECT_EQ(dialog->JvMbCancel->text(), QStringLiteral("Отмена"));
    // Font sizes are compared through Skin::FormFont with the same numbers, not against fixed
    // pixel values.
    EXPECT_EQ(dialog->JvLabel1->font().pixelSize(), Skin::FormFont(19).pixelSize());
    EXPECT_EQ(dialog->JvLabel2->font().pixelSize(), Skin::FormFont(36).pixelSize());
    EXPECT_EQ(dialog->JvLabel3->font().pixelSize(), Skin::FormFont(20).pixelSize());
    // The page as parent means the page owns the dialog and Qt deletes it with the page.
    EXPECT_EQ(dialog->parent(), page) << "created once, owned by the page";
}

// ---- How a slot shows -----------------------------------------------------------------------

struct ShowCase {
    const char* name;
    int slot;
    QString inputType;
    int key;
    bool active;
    QString deviceText, keyText;
    bool deviceRed, keyRed; // red also means struck out
    int registered;         // the shortcut registered for the slot's hotkey; 0 = none
};

// Each case starts from all three rows registered and then leaves only its own slot bound, so the
// expected map checks both what is registered and that every other row was released.
TEST_F(BindingsPage, ShowBindingCaptionsColoursAndRegistration) {
    const QString kb = QStringLiteral("Keyboard");
    const QString pad = QStringLiteral("Absent Pad");
    const ShowCase cases[] = {
        {"debugger key", 0, kb, kF12, true, kb, QStringLiteral("F12- System debug"), false, true,
         0},
        {"Shift+F12", 0, kb, kShiftF12, true, kb, QStringLiteral("Shift+F12"), false, false,
         kShiftF12},
        {"Ctrl+A in row 3", 2, kb, kCtrlA, true, kb, QStringLiteral("Ctrl+A"), false, false,
         kCtrlA},
        {"keyboard without a key", 1, kb, 0, false, {}, {}, false, false, 0},
        {"controller not attached", 1, pad, 5, false, pad, QStringLiteral("Button 5"), true, false,
         0},
        {"controller attached", 1, pad, 7, true, pad, QStringLiteral("Button 7"), false, false, 0},
        {"nothing bound", 0, {}, 0, false, {}, {}, false, false, 0},
    };
    const QColor red(255, 0, 0), black(0, 0, 0);
    core->SetActiveButtons(true);
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row registered first: showing the case must release what is not its own.
        for (int i = 0; i < 3; ++i) {
            // Three distinct active keys, so the recorder must hold three registrations before the
            // case is applied.
            SetSlot(i, QStringLiteral("Keyboard"), 0x41 + i, true);
        }
        page->UpdateSettings(false);
        ASSERT_EQ(hotkeys->keys.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            // All rows are emptied before the case's slot is set, so the second UpdateSettings
            // must release the rows not in the case.
            SetSlot(i, {}, 0, false);
        }
        SetSlot(c.slot, c.inputType, c.key, c.active);
        page->UpdateSettings(false);

        QLabel* device = page->lbDevice[c.slot];
        QLabel* key = KeyLabel(c.slot);
        EXPECT_EQ(device->text(), c.deviceText);
        EXPECT_EQ(key->text(), c.keyText);
        EXPECT_EQ(Colour(device), c.deviceRed ? red : black);
        EXPECT_EQ(device->font().strikeOut(), c.deviceRed);
        EXPECT_EQ(Colour(key), c.keyRed ? red : black);
        EXPECT_EQ(key->font().strikeOut(), c.keyRed);
        // The recorder maps hotkey numbers (slot + 1) to shortcuts. For "Ctrl+A in row 3" the
        // expected map is {3: 0x4041}; the debugger key and both controller cases expect an empty
        // map.
        std::map<int, uint16_t> expected;
        if (c.registered != 0) {
            expected[c.slot + 1] = static_cast<uint16_t>(c.registered);
        }
        EXPECT_EQ(hotkeys->keys, expected);
    }
}

// Slots 0 to 2 carry actions and slots 3 and 4 none; calling an action directly bypasses the
// hotkey service and still obeys the master switch.
TEST_F(BindingsPage, SlotsTriggerThePageActions) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(core->Bindings.HotKeys[i].Action) << i;
    }
    EXPECT_FALSE(core->Bindings.HotKeys[3].Action);
    EXPECT_FALSE(core->Bindings.HotKeys[4].Action);
    const int before = sim->tracker().centreCount;
    core->SetActiveButtons(false);
    core->Bindings.HotKeys[0].Action();
    EXPECT_EQ(sim->tracker().centreCount, before) << "the master switch gates the command";
    core->SetActiveButtons(true);
    core->Bindings.HotKeys[0].Action();
    EXPECT_EQ(sim->tracker().centreCount, before + 1);
    core->Bindings.HotKeys[1].Action();
    EXPECT_EQ(sim->tracker().resetCentreCount, 1);
}

// ---- The capture dialog on its own ----------------------------------------------------------

TEST_F(BindingsPage, CaptureTakesTheLastKeyOrButton) {
    using platform::keys::ShortCutToText;
    // A Key step sends a raw key press and release with its modifiers; a Button step hands a
    // button number in as the "Sim Pad" controller.
    struct Step {
        enum Kind { Key, Button } kind;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        uint32_t button;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint16_t value;
        QString device;
        QString text;
    };
    const QString kb = QStringLiteral("Keyboard");
    const QString pad = QStringLiteral("Sim Pad");
    const Case cases[] = {
        // A modifier key alone is its own key: the value is its code, not "Ctrl+". The press
        // of a modifier key carries the modifiers held before it, as the X server reports them;
        // Qt then adds the key's own modifier to what the event says.
        {"Ctrl alone", {{Step::Key, Qt::Key_Control, {}, 0}}, 17, kb, ShortCutToText(17)},
        {"Shift then A",
         {{Step::Key, Qt::Key_Shift, {}, 0}, {Step::Key, Qt::Key_A, Qt::ShiftModifier, 0}},
         0x2041,
         kb,
         QStringLiteral("Shift+A")},
        {"Ctrl, Shift, then A",
         {{Step::Key, Qt::Key_Control, {}, 0},
          {Step::Key, Qt::Key_Shift, Qt::ControlModifier, 0},
          {Step::Key, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, 0}},
         0x6041,
         kb,
         QStringLiteral("Shift+Ctrl+A")},
        {"Alt alone", {{Step::Key, Qt::Key_Alt, {}, 0}}, 18, kb, ShortCutToText(18)},
        {"Alt+F4 is only a capture",
         {{Step::Key, Qt::Key_F4, Qt::AltModifier, 0}},
         0x8073,
         kb,
         QStringLiteral("Alt+F4")},
        {"a button after a key",
         {{Step::Key, Qt::Key_A, {}, 0}, {Step::Button, Qt::Key_unknown, {}, 7}},
         7,
         pad,
         QStringLiteral("Button 7")},
        {"a key after a button",
         {{Step::Button, Qt::Key_unknown, {}, 7}, {Step::Key, Qt::Key_F5, {}, 0}},
         116,
         kb,
         QStringLiteral("F5")},
        // A key whose value equals the button number leaves the capture as it is.
        {"key A after button 65",
         {{Step::Button, Qt::Key_unknown, {}, 65}, {Step::Key, Qt::Key_A, {}, 0}},
         65,
         pad,
         QStringLiteral("Button 65")},
        {"button 0 shows but is nothing",
         {{Step::Button, Qt::Key_unknown, {}, 0}},
         0,
         pad,
         QStringLiteral("Button 0")},
        {"only the low 16 bits of a button",
         {{Step::Button, Qt::Key_unknown, {}, 0x10003}},
         3,
         pad,
         QStringLiteral("Button 3")},
    };
    // Each case clears the capture first, so no key or device carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->SetCapturedKey(0);
        dialog->SetCapturedDevice({});
        for (const Step& s : c.steps) {
            if (s.kind == Step::Key) {
                // Sent as they are (QTest would add modifier presses of its own).
                QKeyEvent press(QEvent::KeyPress, s.key, s.modifiers);
                QKeyEvent release(QEvent::KeyRelease, s.key, s.modifiers);
                QApplication::sendEvent(dialog, &press);
                QApplication::sendEvent(dialog, &release);
                // The press must be accepted, meaning the dialog handled the key itself instead of
                // passing it on to its parent.
                EXPECT_TRUE(press.isAccepted());
            } else {
                // The same entry the controller poll uses, as the assign test below notes.
                page->PressButton(pad, s.button);
            }
        }
        // Value, device and both captions are checked: JvLabel3 shows the device and JvLabel2 the
        // key or button text.
        EXPECT_EQ(dialog->PrKey(), c.value);
        EXPECT_EQ(dialog->PrDevice(), c.device);
        EXPECT_EQ(dialog->JvLabel3->text(), c.device);
        EXPECT_EQ(dialog->JvLabel2->text(), c.text);
    }
    // Clearing the key alone also clears the device and the key caption.
    dialog->SetCapturedKey(0);
    EXPECT_EQ(dialog->PrDevice(), QString());
    EXPECT_EQ(dialog->JvLabel2->text(), QString());
}

// ---- Assign through the modal dialog ----------------------------------------------------------

TEST_F(BindingsPage, AssignStoresTheCaptureAndRestoresTheMasterSwitch) {
    // Runs with the master switch off and on; each pass empties slot 0 and clears the changed flag
    // first, so the previous pass leaves nothing behind.
    for (const bool switchedOn : {false, true}) {
        SCOPED_TRACE(switchedOn ? "bindings on" : "bindings off");
        SetSlot(0, {}, 0, false);
        core->SetActiveButtons(switchedOn);
        core->SetProfileChanged(false);
        page->UpdateSettings(false);
        // The start values are the opposite of what is expected, and registeredDuring holds a
        // dummy entry, so a script that never ran fails these checks.
        bool assigningDuring = false, switchDuring = true;
        std::map<int, uint16_t> registeredDuring{{0, 0}};
        ASSERT_TRUE(Assign(0, [&] {
            // Read while the dialog is open: the core is in assigning mode, the master switch is
            // off and no hotkey is registered.
            assigningDuring = core->Bindings.AssigningButton;
            switchDuring = core->ActiveButtons();
            registeredDuring = hotkeys->keys;
            QTest::keyClick(dialog, Qt::Key_F12, Qt::ShiftModifier);
            QTest::mouseClick(dialog->JvMbOk, Qt::LeftButton);
        }));
        EXPECT_TRUE(assigningDuring);
        EXPECT_FALSE(switchDuring);
        EXPECT_TRUE(registeredDuring.empty()) << "a bound key must reach the dialog";
        EXPECT_EQ(page->HotKeyIndex, 0);

        const HotKeyRec& slot = core->Bindings.HotKeys[0];
        EXPECT_EQ(slot.InputType, QStringLiteral("Keyboard"));
        EXPECT_EQ(slot.Key, kShiftF12);
        EXPECT_TRUE(slot.Active);
        EXPECT_TRUE(SavedOrPending(0, QStringLiteral("Keyboard"), kShiftF12));
        EXPECT_EQ(page->lbSetCenterBtn->text(), QStringLiteral("Shift+F12"));
        EXPECT_FALSE(core->Bindings.AssigningButton);
        EXPECT_EQ(core->ActiveButtons(), switchedOn);
        // The save registers the new key whatever the master switch says (while it is off the
        // hotkey only passes its key on).
        EXPECT_EQ(hotkeys->keys, (std::map<int, uint16_t>{{1, kShiftF12}}));
    }
}

// The debugger key is stored like any key but shown red and struck out and never registered, and
// the master switch that was on before is on again afterwards.
TEST_F(BindingsPage, AssigningTheDebuggerKeyStoresItUnregistered) {
    core->SetActiveButtons(true);
    QPoint dialogCentre, windowCentre;
    ASSERT_TRUE(Assign(2, [&] {
        dialogCentre = dialog->geometry().center();
        windowCentre = running.app->MainWindow()->geometry().center();
        QTest::keyClick(dialog, Qt::Key_F12);
        QTest::mouseClick(dialog->JvMbOk, Qt::LeftButton);
    }));
    // The dialog's centre may lie up to 2 pixels from the window's, which allows for rounding in
    // the centring.
    EXPECT_LE((dialogCentre - windowCentre).manhattanLength(), 2) << "centred on the window";
    EXPECT_EQ(core->Bindings.HotKeys[2].Key, kF12);
    EXPECT_EQ(page->lbOnBtn->text(), QStringLiteral("F12- System debug"));
    EXPECT_EQ(Colour(page->lbOnBtn), QColor(255, 0, 0));
    EXPECT_TRUE(page->lbOnBtn->font().strikeOut());
    EXPECT_FALSE(hotkeys->IsRegistered(3));
    EXPECT_TRUE(core->ActiveButtons());
}

// The key A comes first and the controller button after it; as in the capture cases the last input
// wins, so the slot binds the controller and no keyboard hotkey is registered.
TEST_F(BindingsPage, ControllerButtonDuringCaptureBindsTheController) {
    core->SetActiveButtons(false);
    ASSERT_TRUE(Assign(1, [&] {
        QTest::keyClick(dialog, Qt::Key_A);
        page->PressButton(QStringLiteral("Sim Pad"), 4); // what the controller poll hands in
        QTest::mouseClick(dialog->JvMbOk, Qt::LeftButton);
    }));
    const HotKeyRec& slot = core->Bindings.HotKeys[1];
    EXPECT_EQ(slot.InputType, QStringLiteral("Sim Pad"));
    EXPECT_EQ(slot.Key, 4);
    EXPECT_EQ(page->lbDevice[1]->text(), QStringLiteral("Sim Pad"));
    EXPECT_EQ(page->lbResetCenterBtn->text(), QStringLiteral("Button 4"));
    EXPECT_TRUE(hotkeys->keys.empty());
    EXPECT_FALSE(core->ActiveButtons());
}

TEST_F(BindingsPage, NothingButTheTwoButtonsClosesAndCancelKeepsTheSlot) {
    struct Case {
        const char* name;
        std::function<void()> close;
        bool captures; // a key was pressed before closing
    };
    // Only these three ways close the dialog; for "Ок with nothing captured" the script clears the
    // capture before the click, so nothing is stored either way.
    const Case cases[] = {
        {"Отмена", [&] { QTest::mouseClick(dialog->JvMbCancel, Qt::LeftButton); }, true},
        {"close box", [&] { dialog->close(); }, true},
        {"Ок with nothing captured", [&] { QTest::mouseClick(dialog->JvMbOk, Qt::LeftButton); },
         false},
    };
    for (const Case& c : cases) {
        for (const bool switchedOn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (switchedOn ? ", bindings on" : ", bindings off"));
            SetSlot(2, QStringLiteral("Keyboard"), kCtrlA, true);
            core->SetActiveButtons(switchedOn);
            page->UpdateSettings(false);
            // The changed flag is cleared after UpdateSettings, so only the dialog's outcome could
            // set it again.
            core->SetProfileChanged(false);
            bool stayedOpen = false;
            bool registeredDuring = true;
            ASSERT_TRUE(Assign(2, [&] {
                registeredDuring = hotkeys->IsRegistered(3);
                // None of these keys, nor Alt+Escape, may close the dialog; stayedOpen records
                // that it was still up after all of them.
                for (Qt::Key k :
                     {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Space}) {
                    QTest::keyClick(dialog, k);
                }
                QTest::keyClick(dialog, Qt::Key_Escape, Qt::AltModifier);
                stayedOpen = dialog->isVisible();
                if (!c.captures) {
                    dialog->SetCapturedKey(0);
                }
                c.close();
            }));
            EXPECT_TRUE(stayedOpen);
            EXPECT_FALSE(dialog->isVisible());
            const HotKeyRec& slot = core->Bindings.HotKeys[2];
            EXPECT_EQ(slot.InputType, QStringLiteral("Keyboard"));
            EXPECT_EQ(slot.Key, kCtrlA);
            // Nothing was stored, so the profile must not be marked changed and the slot keeps
            // Ctrl+A.
            EXPECT_FALSE(core->ProfileChanged());
            EXPECT_FALSE(core->Bindings.AssigningButton);
            EXPECT_EQ(core->ActiveButtons(), switchedOn);
            // The hotkey is released while the dialog is open (also when the bindings were
            // already off) and registered anew afterwards.
            EXPECT_FALSE(registeredDuring);
            EXPECT_TRUE(hotkeys->IsRegistered(3));
            EXPECT_EQ(page->lbOnBtn->text(), QStringLiteral("Ctrl+A"));
        }
    }
}

// With the bindings off, a capture that stores nothing leaves the keys registered exactly as
// before: keys the program had let go stay free for the other programs.
TEST_F(BindingsPage, CaptureStoringNothingWhileOffKeepsTheRegistrationsAsTheyWere) {
    // Two starting points: all released, as the switch-off leaves them, and registered again by
    // UpdateSettings while still off.
    for (const bool registeredBefore : {false, true}) {
        SCOPED_TRACE(registeredBefore ? "registered before" : "released before");
        SetSlot(0, QStringLiteral("Keyboard"), kShiftF12, true);
        SetSlot(2, QStringLiteral("Keyboard"), kCtrlA, true);
        core->SetActiveButtons(true);  // registers both
        core->SetActiveButtons(false); // releases all, as at every start
        if (registeredBefore) {
            page->UpdateSettings(false); // registered while off: they only pass their keys on
        }
        const std::map<int, uint16_t> before = hotkeys->keys;
        // The first pass must start with nothing registered and the second with both rows, or the
        // comparison below would prove nothing.
        ASSERT_EQ(before.empty(), !registeredBefore);
        ASSERT_TRUE(Assign(2, [&] {
            QTest::keyClick(dialog, Qt::Key_B);
            QTest::mouseClick(dialog->JvMbCancel, Qt::LeftButton);
        }));
        // After Отмена the registrations match the starting map exactly, whichever it was.
        EXPECT_EQ(hotkeys->keys, before);
        EXPECT_FALSE(core->ActiveButtons());
        EXPECT_EQ(core->Bindings.HotKeys[2].Key, kCtrlA);
    }
}

// Row 1 is hotkey number 2 (slot + 1), which is why IsRegistered(2) is checked before and after
// the clear.
TEST_F(BindingsPage, ClearEmptiesTheSlotAndReleasesItsHotkey) {
    core->SetActiveButtons(true);
    SetSlot(1, QStringLiteral("Keyboard"), kCtrlA, true);
    page->UpdateSettings(false);
    ASSERT_TRUE(hotkeys->IsRegistered(2));
    core->SetProfileChanged(false);
    QTest::mouseClick(page->JvBtnReset[1], Qt::LeftButton);
    EXPECT_EQ(page->HotKeyIndex, 1);
    const HotKeyRec& slot = core->Bindings.HotKeys[1];
    EXPECT_EQ(slot.InputType, QString());
    EXPECT_EQ(slot.Key, 0);
    EXPECT_TRUE(SavedOrPending(1, QString(), 0));
    EXPECT_FALSE(hotkeys->IsRegistered(2));
    EXPECT_EQ(page->lbDevice[1]->text(), QString());
    EXPECT_EQ(page->lbResetCenterBtn->text(), QString());
}

// ---- Row commands, on/off swap, off-mode ----------------------------------------------------

TEST_F(BindingsPage, RowCommandsWorkWithTheBindingsOffAndLeaveThemOff) {
    // With the switch off, row commands still reach the simulated tracker and neither switch the
    // bindings on nor tick the tray's on/off item; with it on they leave it on.
    core->SetActiveButtons(false);
    const int centres = sim->tracker().centreCount;
    const int resets = sim->tracker().resetCentreCount;
    QTest::mouseClick(page->JvBtnSetCenterType, Qt::LeftButton);
    EXPECT_EQ(sim->tracker().centreCount, centres + 1);
    EXPECT_FALSE(core->ActiveButtons());
    QTest::mouseClick(page->JvBtnResetCenterType, Qt::LeftButton);
    EXPECT_EQ(sim->tracker().resetCentreCount, resets + 1);
    EXPECT_FALSE(core->ActiveButtons());
    EXPECT_FALSE(running.app->MainWindow()->TrayOnOff->isChecked());

    core->SetActiveButtons(true);
    QTest::mouseClick(page->JvBtnSetCenterType, Qt::LeftButton);
    EXPECT_EQ(sim->tracker().centreCount, centres + 2);
    EXPECT_TRUE(core->ActiveButtons());
}

// JvBtnOff shows while the tracker is off and switches it on; JvBtnOn then takes its place.
// FlgOffCenter decides how the tracker goes off: false keeps the current value, true returns to
// centre.
TEST_F(BindingsPage, OnOffButtonsSwapWithTheTrackerAndFollowTheOffMode) {
    core->SetActiveButtons(false);
    ASSERT_FALSE(sim->tracker().on);
    ASSERT_FALSE(core->Monitor.RavadOroraTest.BeforeShowingState());
    QTest::mouseClick(page->JvBtnOff, Qt::LeftButton);
    EXPECT_TRUE(sim->tracker().on);
    EXPECT_TRUE(core->Monitor.RavadOroraTest.BeforeShowingState());
    EXPECT_TRUE(page->JvBtnOff->isHidden());
    EXPECT_FALSE(page->JvBtnOn->isHidden());
    EXPECT_FALSE(core->ActiveButtons());

    core->SetFlgOffCenter(false);
    QTest::mouseClick(page->JvBtnOn, Qt::LeftButton);
    EXPECT_FALSE(sim->tracker().on);
    EXPECT_TRUE(sim->tracker().offKeepsValue) << "off keeping the current value";
    EXPECT_FALSE(page->JvBtnOff->isHidden());
    EXPECT_TRUE(page->JvBtnOn->isHidden());

    core->SetFlgOffCenter(true);
    // Two clicks: on, then off again, now in the return-to-centre mode.
    QTest::mouseClick(page->JvBtnOff, Qt::LeftButton);
    QTest::mouseClick(page->JvBtnOn, Qt::LeftButton);
    EXPECT_FALSE(sim->tracker().on);
    EXPECT_FALSE(sim->tracker().offKeepsValue) << "off with return to centre";
}

TEST_F(BindingsPage, OffModeImagesSwitchTheModeAndSaveWithoutTouchingTheTracker) {
    // True when exactly the pair for the given mode is visible: for offCenter true, ReturnCenterOn
    // and CurrentValueOff show and the other two are hidden.
    auto shows = [this](bool offCenter) {
        return page->JvImageOffReturnCenterOn->isHidden() == !offCenter &&
               page->JvImageOffReturnCenterOff->isHidden() == offCenter &&
               page->JvImageOffCurrentValueOff->isHidden() == !offCenter &&
               page->JvImageOffCurrentValueOn->isHidden() == offCenter;
    };
    ASSERT_TRUE(core->FlgOffCenter());
    EXPECT_TRUE(shows(true));
    // Tracker state and wire traffic are taken before the clicks, so the end of the test can show
    // that switching the mode sent nothing to the devices.
    const bool trackerOn = sim->tracker().on;
    const size_t wireBefore = sim->wire().size();

    // The selected look does not react.
    QTest::mouseClick(page->JvImageOffReturnCenterOn, Qt::LeftButton);
    EXPECT_TRUE(core->FlgOffCenter());
    EXPECT_FALSE(core->ProfileChanged());

    QTest::mouseClick(page->JvImageOffCurrentValueOff, Qt::LeftButton);
    EXPECT_FALSE(core->FlgOffCenter());
    EXPECT_TRUE(shows(false));
    // Either still pending or already saved with Center false; ReadBool defaults to true, so a
    // missing key counts as not saved.
    EXPECT_TRUE(core->ProfileChanged() ||
                (core->Profile.CurrentProfile &&
                 !core->Profile.CurrentProfile->ReadBool(QStringLiteral("OffValue"),
                                                         QStringLiteral("Center"), true)));
    QTest::mouseClick(page->JvImageOffReturnCenterOff, Qt::LeftButton);
    EXPECT_TRUE(core->FlgOffCenter());
    EXPECT_TRUE(shows(true));
    EXPECT_EQ(sim->tracker().on, trackerOn);
    EXPECT_EQ(sim->wire().size(), wireBefore) << "nothing was sent to the devices";

    // The core's own change of the mode (a profile load) shows without marking anything.
    core->SetProfileChanged(false);
    core->SetFlgOffCenter(false);
    EXPECT_TRUE(shows(false));
    EXPECT_FALSE(core->ProfileChanged());
}

} // namespace

namespace {

// The whole road of a controller binding: the simulated gamepad's button captured in the
// dialog, then pressed again — set centre with the bindings on, nothing with them off.
TEST_F(BindingsPage, ACapturedGamepadButtonCentresTheTrackerOnlyWithTheBindingsOn) {
    // The test waits until the core lists the plugged gamepad under its product name before any
    // capture starts.
    sim->plugGamepad(true);
    const QString pad = sim->config().gamepad.product;
    ASSERT_TRUE(guitest::WaitFor([&] {
        for (const TJoyStatus& joy : core->Bindings.AttachedJoylist)
            if (joy.JoyName == pad)
                return true;
        return false;
    }));
    ASSERT_TRUE(Assign(0, [&] {
        sim->pressGamepadButton(5, true); // reaches the dialog through the controller poll
        // The wait's result is not checked here; a press that never arrived shows up in the slot
        // checks after Assign.
        guitest::WaitFor([&] { return dialog->PrKey() == 5; });
        sim->pressGamepadButton(5, false);
        guitest::Pump(50); // the release is polled too, or the next press would be no change
        QTest::mouseClick(dialog->JvMbOk, Qt::LeftButton);
    }));
    const HotKeyRec& slot = core->Bindings.HotKeys[0];
    ASSERT_EQ(slot.InputType, pad);
    ASSERT_EQ(slot.Key, 5);
    EXPECT_TRUE(slot.Active);
    EXPECT_EQ(page->lbSetCenterBtn->text(), QStringLiteral("Button 5"));

    // A rise in JoyPollTicks proves the poll ran, so an unchanged centre count with the bindings
    // off means the press was gated, not missed.
    for (const bool switchedOn : {true, false}) {
        SCOPED_TRACE(switchedOn ? "bindings on" : "bindings off");
        core->SetActiveButtons(switchedOn);
        const int before = sim->tracker().centreCount;
        const auto ticks = core->Monitor.JoyPollTicks();
        sim->pressGamepadButton(5, true);
        guitest::Pump(100);
        EXPECT_GT(core->Monitor.JoyPollTicks(), ticks) << "the press was polled";
        sim->pressGamepadButton(5, false);
        guitest::Pump(50);
        EXPECT_EQ(sim->tracker().centreCount, before + (switchedOn ? 1 : 0));
    }
}

// The same road by hand through the simulator's panel, which stays usable while the capture
// dialog is modal: "Назначить", a pad button on the panel, "Ок", the bindings switched on from
// the tray menu, the pad button again: the tracker is centred.
TEST_F(BindingsPage, ThePanelsGamepadBindsWhileTheCaptureDialogIsOpen) {
    TSimPanel* panel = running.app->SimPanel();
    ASSERT_NE(panel, nullptr);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    auto* plug = panel->findChild<QCheckBox*>(QStringLiteral("SimPlugGamepad"));
    auto* padButton = panel->findChild<QPushButton*>(QStringLiteral("SimGamepadButton3"));
    ASSERT_NE(plug, nullptr);
    ASSERT_NE(padButton, nullptr);
    // The ASSERT after the click confirms that it actually plugged the simulated gamepad.
    QTest::mouseClick(plug, Qt::LeftButton, {}, QPoint(6, plug->height() / 2));
    ASSERT_TRUE(sim->gamepadPlugged());
    const QString pad = sim->config().gamepad.product;
    ASSERT_TRUE(guitest::WaitFor([&] {
        for (const TJoyStatus& joy : core->Bindings.AttachedJoylist)
            if (joy.JoyName == pad)
                return true;
        return false;
    }));

    // Pressed as a person would, through the panel's window: Qt drops the input of a window
    // that a modal dialog blocks before any widget sees it.
    QWindow* panelWindow = panel->windowHandle();
    ASSERT_NE(panelWindow, nullptr);
    // The point is in panel coordinates, which the window-level events below expect since the
    // panel is a window of its own.
    const QPoint onPad = padButton->mapTo(panel, padButton->rect().center());
    // Starts true so that a script that never ran counts as blocked.
    bool panelBlocked = true;
    ASSERT_TRUE(Assign(0, [&] {
        guitest::Pump(50); // the panel follows the modal dialog once the event loop runs
        QTest::mousePress(panelWindow, Qt::LeftButton, {}, onPad);
        panelBlocked = !guitest::WaitFor([&] { return dialog->PrKey() == 3; }, 2000);
        QTest::mouseRelease(panelWindow, Qt::LeftButton, {}, onPad);
        guitest::Pump(50); // the release is polled too
        QTest::mouseClick(dialog->JvMbOk, Qt::LeftButton);
    }));
    EXPECT_FALSE(panelBlocked) << "the pad button on the panel never reached the dialog";
    const HotKeyRec& slot = core->Bindings.HotKeys[0];
    ASSERT_EQ(slot.InputType, pad);
    ASSERT_EQ(slot.Key, 3);
    EXPECT_EQ(page->lbSetCenterBtn->text(), QStringLiteral("Button 3"));

    // The tray's on/off action is triggered directly, which switches the bindings on as the menu
    // item would.
    running.app->MainWindow()->TrayOnOff->trigger();
    ASSERT_TRUE(core->ActiveButtons());
    const int before = sim->tracker().centreCount;
    QTest::mousePress(panelWindow, Qt::LeftButton, {}, onPad);
    EXPECT_TRUE(guitest::WaitFor([&] { return sim->tracker().centreCount == before + 1; }, 2000));
    QTest::mouseRelease(panelWindow, Qt::LeftButton, {}, onPad);
}

} // namespace
