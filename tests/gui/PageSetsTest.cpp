// The tracker parameters page against the simulated tracker: automatic read, clamping, the write
// and what reaches the tracker's EEPROM, the disabled states and the failed fresh read.
#include "ui/pages/PageSets.h"
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "devicelink/ParamBlock.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/skin/SkinWidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using guitest::WaitFor;

// Shared fixture: Start launches the app with the simulator and caches the page and simulator
// pointers, which stay null until then, so every helper below needs Start to have run first.
class SetsPage : public ::testing::Test {
protected:
    // The optional prepare callback reaches the simulator through TStartOptions before the app
    // starts; the indicator test uses it to unplug the indicator beforehand.
    void Start(const QString& config = guitest::ConfigWithReadSettings(2, 20),
               std::function<void(sim::SimHidController&)> prepare = {}) {
        TStartOptions options;
        options.PrepareSimulator = std::move(prepare);
        // The ASSERTs in Start return only from Start itself; gtest still records the failure for
        // the test.
        running = guitest::StartApp(std::move(options), config);
        ASSERT_NE(App().Core(), nullptr);
        page = App().View()->Sets();
        ASSERT_NE(page, nullptr);
        sim = App().Simulator();
        ASSERT_NE(sim, nullptr);
    }
    TQuivraApp& App() { return *running.app; }
    TDmTrackCpl& Core() { return *App().Core(); }
    QLineEdit* Edit(const char* name) {
        return page->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // True only when every input from Inputs() and both buttons are enabled. AllDisabled below is
    // not its negation: a page with some widgets enabled and some disabled makes both false.
    bool AllEnabled() const {
        const auto inputs = page->Inputs();
        return std::all_of(inputs.begin(), inputs.end(),
                           [](QWidget* w) { return w->isEnabled(); }) &&
               page->JvBtn_YNQ_Get_EEPROM->isEnabled() && page->JvBtn_YNQ_Set_EEPROM->isEnabled();
    }
    bool AllDisabled() const {
        const auto inputs = page->Inputs();
        return std::none_of(inputs.begin(), inputs.end(),
                            [](QWidget* w) { return w->isEnabled(); }) &&
               !page->JvBtn_YNQ_Get_EEPROM->isEnabled() && !page->JvBtn_YNQ_Set_EEPROM->isEnabled();
    }
    // Counts the Set records sent to the tracker whose bytes 1 and 2 are 0xA5 and 0x87; the size
    // check keeps the indexing in range. The count covers the whole wire log, so callers clear it
    // or take a baseline first.
    int LongWrites() const {
        int n = 0;
        for (const sim::WireRecord& r : sim->wire()) {
            if (r.kind == sim::WireRecord::Kind::Set && r.device == QStringLiteral("tracker") &&
                r.bytes.size() > 2 && uint8_t(r.bytes[1]) == 0xA5 && uint8_t(r.bytes[2]) == 0x87) {
                ++n;
            }
        }
        return n;
    }
    // The automatic read, as JvTimer1 does it on its next tick.
    void AutoRead() {
        // Calls the timer slot directly instead of waiting out the 2500 ms interval, then allows
        // up to 10 s for the read to enable the page.
        page->JvTimer1Timer();
        ASSERT_TRUE(WaitFor([this] { return AllEnabled(); }, 10000));
    }
    // After a stored write the tracker restarts: it leaves the bus and comes back about a second
    // later. Waits until a device scan has found it again (a new check-out), then JvTimer1's
    // next tick (it ticks while the page is on screen) reads the block and enables the page.
    // `opensBefore`: sim->openCount() before the write.
    void AwaitRestartAndAutoRead(int opensBefore) {
        // A rise in openCount above the baseline shows that the simulator opened the tracker
        // again; TrackerReady must then hold before the read can succeed.
        ASSERT_TRUE(WaitFor([&] { return sim->openCount() > opensBefore; }, 10000))
            << "the tracker was not found again after its restart";
        ASSERT_TRUE(WaitFor([this] { return Core().Devices.TrackerReady(); }, 10000));
        AutoRead();
    }

    guitest::RunningApp running;
    TfmnoxQuivraCplSets* page = nullptr;
    sim::SimHidController* sim = nullptr;
};

TEST_F(SetsPage, LayoutAndSizes) {
    Start();
    EXPECT_EQ(page->size(), QSize(750, 317));
    struct Place {
        const char* name;
        QRect rect;
    };
    // Expected geometry of each edit; SCOPED_TRACE puts the widget's name into any failure, and
    // ASSERT_NE ends the test if a widget cannot be found.
    const Place places[] = {
        {"YNQ_CMN_rotate", {670, 36, 41, 21}}, {"YNQ_CMN_dbx", {503, 63, 41, 21}},
        {"YNQ_CMN_dby", {583, 63, 41, 21}},    {"YNQ_CMN_ratio", {671, 63, 41, 21}},
        {"YNQ_PA1_flt", {360, 148, 51, 21}},   {"YNQ_PA2_flt", {360, 173, 51, 21}},
        {"YNQ_PA1_kdl", {417, 148, 51, 21}},   {"YNQ_PA1_kdh", {474, 148, 51, 21}},
        {"YNQ_LA1_dzl", {531, 148, 51, 21}},   {"YNQ_LA2_dzh", {588, 173, 51, 21}},
        {"YNQ_LA2_prcs", {645, 173, 51, 21}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        QWidget* w = page->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.rect);
    }
    EXPECT_EQ(page->YNQ_CMN_mode->pos(), QPoint(366, 36));
    EXPECT_EQ(page->YNQ_CMN_mode->width(), 88);
    // The grid's row labels and column titles.
    struct Label {
        const char* name;
        const char* text;
        QPoint at;
    };
    const Label labels[] = {
        {"lbAxisX", "Ось Х:", {311, 151}}, {"lbAxisY", "Ось Y:", {311, 176}},
        {"lbFlt", "Фильтр", {360, 129}},   {"lbKdl", "KD L", {417, 129}},
        {"lbKdh", "Kd H", {474, 129}},     {"lbDzl", "DZ L", {531, 129}},
        {"lbDzh", "DZ H", {588, 129}},     {"lbPrcs", "Prcs", {645, 129}},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.name);
        auto* label = page->findChild<QLabel*>(QString::fromLatin1(l.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
        EXPECT_EQ(label->pos(), l.at);
    }
    EXPECT_EQ(page->YNQ_CMN_ddz->pos(), QPoint(310, 61));
    EXPECT_EQ(page->YNQ_CMN_ddz->width(), 153);
    EXPECT_EQ(page->JvBtn_YNQ_Get_EEPROM->geometry(), QRect(361, 215, 177, 30));
    EXPECT_EQ(page->JvBtn_YNQ_Set_EEPROM->geometry(), QRect(544, 215, 177, 30));
    EXPECT_EQ(page->JvBtn_YNQ_Get_EEPROM->text(), QStringLiteral("Считать параметры"));
    EXPECT_EQ(page->JvBtn_YNQ_Set_EEPROM->text(), QStringLiteral("Записать параметры"));
    EXPECT_EQ(
        page->YNQ_CMN_ratio->toolTip(),
        QStringLiteral("коэффициент сжатия DBX/DBY к краю (100 - не уменьшается, 50 - пополам)"));
    EXPECT_EQ(page->YNQ_CMN_ddz->toolTip(), QStringLiteral("Мертвая зона"));
    EXPECT_EQ(page->YNQ_CMN_mode->itemText(1), QStringLiteral("Хатка"));
    EXPECT_EQ(page->YNQ_CMN_ddz->itemText(1), QStringLiteral("Динамическая МЗ включена."));
    EXPECT_EQ(page->JvTimer1.interval(), 2500);
    // JvTimer1 runs while the page is on screen and ticks as soon as it comes on screen.
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(page->JvTimer1.isActive());
    // ShowApplication and then JvImageSetsClick put the page on screen, which starts the timer
    // with an immediate tick.
    App().MainWindow()->ShowApplication();
    App().MainWindow()->JvImageSetsClick();
    ASSERT_TRUE(page->isVisible());
    EXPECT_TRUE(WaitFor([&] { return AllEnabled(); })) << "the first tick read the block";
    EXPECT_TRUE(page->JvTimer1.isActive());
    // Switching to another page hides this one, and the timer stops with it.
    App().MainWindow()->JvImageTrackClick(); // another page: this one leaves the screen
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(page->JvTimer1.isActive());

    // Tab order: the eighteen inputs as listed, then the two buttons.
    const std::vector<QWidget*> inputs = page->Inputs();
    ASSERT_EQ(inputs.size(), 18u);
    const auto fields = ynq::EditableFields();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(inputs[i]->objectName().toStdString(), std::string(fields[i].name));
        QWidget* next = inputs[i]->nextInFocusChain();
        // Widgets that take no focus are skipped, as the Tab key skips them.
        while (next && next->focusPolicy() == Qt::NoFocus) {
            next = next->nextInFocusChain();
        }
        QWidget* expected = i + 1 < inputs.size() ? inputs[i + 1] : page->JvBtn_YNQ_Get_EEPROM;
        EXPECT_EQ(next, expected) << inputs[i]->objectName().toStdString();
    }
}

TEST_F(SetsPage, DisabledUntilTheAutomaticReadThenShowsTheBlock) {
    Start();
    EXPECT_TRUE(AllDisabled());
    // Track_Need_Read is set at start; the automatic read clears it.
    ASSERT_TRUE(Core().Track_Need_Read);
    AutoRead();
    EXPECT_FALSE(Core().Track_Need_Read);
    // The expected values come from decoding the simulator's EEPROM, so the page is checked
    // against the decoder rather than against fixed numbers.
    const ynq::TrackerParams expected = ynq::DecodeParams(sim->tracker().eeprom, std::nullopt);
    EXPECT_EQ(page->YNQ_CMN_rotate->text(), QString::number(expected.rotate));
    EXPECT_EQ(page->YNQ_LA1_prcs->text(), QString::number(expected.la1Prcs));
    EXPECT_EQ(page->YNQ_PA2_kdl->text(), QString::number(expected.pa2Kdl));
    // An absent ddz or mode maps to -1, the QComboBox index for no selection.
    EXPECT_EQ(page->YNQ_CMN_ddz->currentIndex(), expected.ddz.value_or(-1));
    EXPECT_EQ(page->YNQ_CMN_mode->currentIndex(), expected.mode.value_or(-1));
    App().MainWindow()->show();
    App().MainWindow()->JvImageSetsClick();
    EXPECT_FALSE(
        guitest::SaveScreenshot(*App().MainWindow(), QStringLiteral("main_sets_page")).isEmpty());
}

TEST_F(SetsPage, WriteClampsTheTextsAndTheEepromHoldsTheEncodedBlock) {
    Start();
    AutoRead();
    // The block before the write; the expected encoding starts from it, so bytes that no edited
    // field covers must stay as they were.
    const std::array<uint8_t, 124> before = sim->tracker().eeprom;
    // Clearing the wire log makes LongWrites count only this write's frames.
    sim->clearWire();
    const int opensBefore = sim->openCount();

    // Entries out of range or empty, paired with the texts checked below: 400 becomes 360, 3 and
    // the empty precision become 8, -5 becomes 0, 9 becomes 7, and the empty kdh keeps its empty
    // text but is written as 0.
    page->YNQ_CMN_rotate->setText(QStringLiteral("400"));
    page->YNQ_LA1_prcs->setText(QStringLiteral("3"));
    page->YNQ_LA2_prcs->setText(QString());
    page->YNQ_LA1_dzl->setText(QStringLiteral("-5"));
    page->YNQ_PA1_kdh->setText(QString());
    page->YNQ_PA1_flt->setText(QStringLiteral("9"));
    page->YNQ_CMN_dbx->setText(QStringLiteral("77"));
    page->YNQ_CMN_mode->setCurrentIndex(1);
    page->YNQ_CMN_ddz->setCurrentIndex(1);

    // The transfer's waits process events: sample the page while the write goes out. The fields
    // are disabled before the first frame of the write leaves.
    int samplesDuringWrite = 0;
    bool enabledDuringWrite = false;
    // The sampler runs every millisecond while the click handler waits on the transfer. Before the
    // first write frame is logged it records nothing; after that each tick checks that the page is
    // still fully disabled.
    QTimer sampler;
    sampler.setInterval(1);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (LongWrites() > 0) {
            ++samplesDuringWrite;
            // Sticky: a single enabled sample is enough to fail the check below.
            enabledDuringWrite = enabledDuringWrite || !AllDisabled();
        }
    });
    sampler.start();
    QTest::mouseClick(page->JvBtn_YNQ_Set_EEPROM, Qt::LeftButton);
    sampler.stop();
    EXPECT_GT(samplesDuringWrite, 0);
    EXPECT_FALSE(enabledDuringWrite) << "disabled before the write";
    // The clamped texts are what the user sees.
    EXPECT_EQ(page->YNQ_CMN_rotate->text(), QStringLiteral("360"));
    EXPECT_EQ(page->YNQ_LA1_prcs->text(), QStringLiteral("8"));
    EXPECT_EQ(page->YNQ_LA2_prcs->text(), QStringLiteral("8"));
    EXPECT_EQ(page->YNQ_LA1_dzl->text(), QStringLiteral("0"));
    EXPECT_EQ(page->YNQ_PA1_kdh->text(), QString()) << "an empty field keeps its text";
    EXPECT_EQ(page->YNQ_PA1_flt->text(), QStringLiteral("7"));
    // At least one write frame must have gone out, and the page is still disabled after the
    // handler returns.
    ASSERT_TRUE(WaitFor([this] { return LongWrites() > 0; }, 10000));
    EXPECT_TRUE(AllDisabled());

    // The expected block is the old one with only the edited fields changed, each set to its
    // clamped value.
    ynq::TrackerParams expected = ynq::DecodeParams(before, std::nullopt);
    expected.mode = 1;
    expected.ddz = 1;
    expected.rotate = 360; // stored as the equivalent 0
    expected.la1Prcs = 8;
    expected.la2Prcs = 8;
    expected.la1Dzl = 0;
    expected.pa1Kdh = 0;
    expected.pa1Flt = 7;
    expected.dbx = 77;
    // EncodeParams writes into a copy of the old bytes, so the comparison below covers all 124
    // bytes and not just the parameter fields.
    std::array<uint8_t, 124> encoded = before;
    ynq::EncodeParams(expected, encoded);
    ASSERT_TRUE(WaitFor([&] { return sim->tracker().eeprom == encoded; }, 5000));
    EXPECT_EQ(sim->tracker().eeprom[5], 0x00);
    EXPECT_EQ(sim->tracker().eeprom[6], 0x00);
    // The low three bits of byte 4 hold the mode; combo index 1 is stored as code 2, so the index
    // and the stored code differ.
    EXPECT_EQ(sim->tracker().eeprom[4] & 0x07, 2) << "Хатка is code 2";

    // Disabled until the tracker has been found again and the automatic read ran.
    page->JvTimer1Timer();
    EXPECT_TRUE(AllDisabled());
    AwaitRestartAndAutoRead(opensBefore);
    // Rotation 360 was stored as 0, so the read after the restart shows 0.
    EXPECT_EQ(page->YNQ_CMN_rotate->text(), QStringLiteral("0"));
    EXPECT_EQ(page->YNQ_LA1_prcs->text(), QStringLiteral("8"));
}

TEST_F(SetsPage, RotationsBeyondTheFieldAreStoredAsTheirEquivalent) {
    Start();
    struct Case {
        const char* entered;
        int readBack;
    };
    // Worked cases: 270 reads back as -90 (270 - 360), -300 as 60 (-300 + 360), -360 as 0, and 229
    // stays 229.
    for (const Case c : {Case{"270", -90}, Case{"-300", 60}, Case{"229", 229}, Case{"-360", 0}}) {
        SCOPED_TRACE(c.entered);
        // The first pass needs this read. On later passes the page is already enabled by
        // AwaitRestartAndAutoRead, so the wait ends at once.
        AutoRead();
        page->YNQ_CMN_rotate->setText(QString::fromLatin1(c.entered));
        // The wire log is not cleared between cases, so the count before the press serves as the
        // baseline.
        const int writes = LongWrites();
        const int opensBefore = sim->openCount();
        page->JvBtn_YNQ_Set_EEPROMClick();
        ASSERT_TRUE(WaitFor([&] { return LongWrites() > writes; }, 10000));
        AwaitRestartAndAutoRead(opensBefore);
        EXPECT_EQ(page->YNQ_CMN_rotate->text(), QString::number(c.readBack));
    }
}

TEST_F(SetsPage, EmptyDeadZoneSelectorChangesNoBitOfByte3) {
    Start();
    // With byte 3 set to 0xA5 the selector reads back as index 1, as checked below.
    sim->tracker().eeprom[3] = 0xA5; // bit 5 set, others mixed
    // Makes the next tick read the block again, so the page picks up the changed byte.
    Core().Track_Need_Read = true;
    AutoRead();
    EXPECT_EQ(page->YNQ_CMN_ddz->currentIndex(), 1);
    // Index -1 means no selection; the write must then keep byte 3 exactly as it was, every bit
    // included.
    page->YNQ_CMN_ddz->setCurrentIndex(-1);
    page->JvBtn_YNQ_Set_EEPROMClick();
    ASSERT_TRUE(WaitFor([&] { return LongWrites() > 0; }, 10000));
    EXPECT_EQ(sim->tracker().eeprom[3], 0xA5);
}

TEST_F(SetsPage, FailedFreshReadShowsTheErrorAndWritesNothing) {
    Start();
    AutoRead();
    page->YNQ_CMN_dbx->setText(QStringLiteral("12"));
    const std::array<uint8_t, 124> before = sim->tracker().eeprom;
    sim->clearWire();
    // The write first reads the block afresh. Here that read fails, so the write must stop before
    // any frame goes out.
    sim->faults().wrongCrc = -1; // every long-read chunk arrives damaged
    guitest::ModalAnswerer answerer;
    page->JvBtn_YNQ_Set_EEPROMClick();
    ASSERT_TRUE(WaitFor([&] { return !answerer.texts.isEmpty(); }, 10000));
    // Gives the page time to finish handling the failed read after its message box.
    guitest::Pump(300);
    EXPECT_TRUE(answerer.texts.first().startsWith(QStringLiteral("Ошибка чтения параметров [")));
    EXPECT_EQ(LongWrites(), 0) << "a cleared or partial block must never reach the EEPROM";
    EXPECT_EQ(sim->tracker().eeprom, before);
    // The user's entry survives the refused write, and the page is enabled again so the user can
    // retry.
    EXPECT_EQ(page->YNQ_CMN_dbx->text(), QStringLiteral("12")) << "the entries stay";
    EXPECT_TRUE(AllEnabled()) << "the user can try again";

    sim->faults().wrongCrc = 0;
    page->JvBtn_YNQ_Set_EEPROMClick();
    ASSERT_TRUE(WaitFor([&] { return LongWrites() > 0; }, 10000));
    // These tests read dbx back from EEPROM byte 7: 12 here, and 42 and 33 in the tests below.
    ASSERT_TRUE(WaitFor([&] { return sim->tracker().eeprom[7] == 12; }, 5000));
}

// What a failed or cut-short read leaves, and what a write does then. Each case spoils a read
// (with or without a good read before it), takes the fault away again so that a write could
// succeed, and presses "Записать параметры": the tracker's EEPROM stays byte for byte as it was.
struct SpoiledRead {
    // Used both as the instance name in test output and by PrintTo.
    const char* name;
    bool readBefore;     // a good read came first: its block stays on show
    sim::ReportFault at; // a one-report fault at the read's first reply, or None
    // Sets fault counters on the simulator; -1 is the value these cases use to spoil every
    // attempt.
    std::function<void(sim::Faults&)> arm;
    bool replug;                  // the tracker is unplugged and plugged in again after the read
    const char* status = nullptr; // lbStatus after the read (null: depends on when the unplug
                                  // was noticed)
};

constexpr const char* kNotRead = "Параметры не считаны.";
constexpr const char* kLastShown = "Параметры не считаны. Показаны последние считанные.";

// gtest calls this to print a parameter in failure messages; without it the struct would be
// printed as raw bytes.
void PrintTo(const SpoiledRead& c, std::ostream* os) {
    *os << c.name;
}

class SpoiledReadTest : public SetsPage, public ::testing::WithParamInterface<SpoiledRead> {};

TEST_P(SpoiledReadTest, WriteLeavesTheEepromAsItWas) {
    const SpoiledRead& c = GetParam();
    Start();
    // Sends the simulator's faults to the tracker.
    sim->faults().target = sim::FaultTarget::Tracker;
    QStringList shownBefore; // the fields' texts after the good read
    if (c.readBefore) {
        AutoRead();
        // Line edits are recorded by their text and combo boxes by their index, so a single string
        // list can be compared after the failed read.
        for (QWidget* w : page->Inputs()) {
            auto* edit = qobject_cast<QLineEdit*>(w);
            shownBefore << (edit ? edit->text()
                                 : QString::number(qobject_cast<QComboBox*>(w)->currentIndex()));
        }
        // This edit must vanish: after a failed read the page shows the last good block again.
        page->YNQ_CMN_dbx->setText(QStringLiteral("99")); // an edit the failed read drops
    }

    guitest::ModalAnswerer answerer;
    if (c.arm) {
        c.arm(sim->faults());
    }
    // A fault of a single report, placed at the first reply of the read.
    if (c.at != sim::ReportFault::None) {
        sim->faults().reportFault = c.at;
        sim->faults().reportFaultAt = 1;
    }
    if (c.readBefore) {
        QTest::mouseClick(page->JvBtn_YNQ_Get_EEPROM, Qt::LeftButton);
    } else {
        // Before the first read the buttons are disabled and a click would start nothing, so the
        // read comes from the timer slot.
        page->JvTimer1Timer(); // the automatic read: the buttons are not enabled yet
    }
    ASSERT_TRUE(WaitFor([&] { return !page->ExchangeUnderWay(); }, 10000));
    // The unplug cases give no status, because it depends on when the unplug was noticed.
    if (c.status) {
        EXPECT_EQ(page->lbStatus->text(), QString::fromUtf8(c.status));
    }
    // Resets every fault to its default, so that the refusal below comes from the page's own state
    // and not from a failing link.
    sim->faults() = sim::Faults{};
    // The unplug fault may have left the tracker unplugged; it is then plugged back in, as in the
    // replug cases.
    if (c.replug || !sim->trackerPlugged()) {
        sim->plugTracker(false);
        // The replug waits until the core has seen the tracker go away, so that plugging it back
        // in counts as finding it again.
        ASSERT_TRUE(WaitFor([&] { return !Core().Devices.TrackerPresent(); }, 10000));
        // The tracker found now holds other parameters than the block on show.
        sim->tracker().eeprom[7] = static_cast<uint8_t>(sim->tracker().eeprom[7] ^ 0x11);
        sim->plugTracker(true);
        ASSERT_TRUE(WaitFor([&] { return Core().Devices.TrackerReady(); }, 10000));
    }
    guitest::Pump(100);

    // The fields: the last block read intact, or empty and disabled when there is none.
    const auto inputs = page->Inputs();
    if (c.readBefore) {
        QStringList shown;
        for (QWidget* w : inputs) {
            auto* edit = qobject_cast<QLineEdit*>(w);
            shown << (edit ? edit->text()
                           : QString::number(qobject_cast<QComboBox*>(w)->currentIndex()));
        }
        EXPECT_EQ(shown, shownBefore);
    } else {
        for (QWidget* w : inputs) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_FALSE(w->isEnabled());
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                EXPECT_EQ(edit->text(), QString());
            } else {
                EXPECT_EQ(qobject_cast<QComboBox*>(w)->currentIndex(), -1);
            }
        }
    }
    // Writing stays refused in every case, the replug after a good read included.
    EXPECT_FALSE(page->WriteAllowed());

    const std::array<uint8_t, 124> before = sim->tracker().eeprom;
    sim->clearWire();
    const qsizetype messagesBefore = answerer.texts.size();
    page->JvBtn_YNQ_Set_EEPROMClick();
    // EXPECT and not ASSERT, so that the EEPROM checks below still run when no refusal message
    // comes.
    EXPECT_TRUE(WaitFor([&] { return answerer.texts.size() > messagesBefore; }, 10000))
        << "the refusal says why";
    ASSERT_TRUE(WaitFor([&] { return !page->ExchangeUnderWay(); }, 10000));
    guitest::Pump(300);
    EXPECT_TRUE(answerer.texts.last().startsWith(QStringLiteral("Параметры не записаны: ")))
        << answerer.texts.last().toStdString();
    EXPECT_EQ(page->lbStatus->text(), QStringLiteral("Параметры не записаны."));
    EXPECT_EQ(LongWrites(), 0);
    EXPECT_EQ(sim->tracker().eeprom, before) << "the EEPROM changed";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SpoiledReadTest,
    ::testing::Values(
        SpoiledRead{"no_reply_first_read", false, sim::ReportFault::None,
                    [](sim::Faults& f) { f.getFails = -1; }, false, kNotRead},
        SpoiledRead{"no_reply", true, sim::ReportFault::None,
                    [](sim::Faults& f) { f.getFails = -1; }, false, kLastShown},
        SpoiledRead{"wrong_crc_first_read", false, sim::ReportFault::None,
                    [](sim::Faults& f) { f.wrongCrc = -1; }, false, kNotRead},
        SpoiledRead{"wrong_crc", true, sim::ReportFault::None,
                    [](sim::Faults& f) { f.wrongCrc = -1; }, false, kLastShown},
        SpoiledRead{"zero_length_chunk_first_read", false, sim::ReportFault::None,
                    [](sim::Faults& f) { f.zeroChunk = -1; }, false, kNotRead},
        SpoiledRead{"zero_length_chunk", true, sim::ReportFault::None,
                    [](sim::Faults& f) { f.zeroChunk = -1; }, false, kLastShown},
        SpoiledRead{"unplug_mid_read_first_read", false, sim::ReportFault::Unplug, {}, true},
        SpoiledRead{"unplug_mid_read", true, sim::ReportFault::Unplug, {}, true},
        // The read succeeds; then the tracker is found again, holding other parameters.
        SpoiledRead{"replug", true, sim::ReportFault::None, {}, true, "Параметры считаны."}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SetsPage, ReadErrorsShowAWarningAndTheWriteWorksAgainAfterAGoodRead) {
    Start();
    AutoRead();
    // getFails = -1 makes every reply to the read fail.
    sim->faults().target = sim::FaultTarget::Tracker;
    sim->faults().getFails = -1;
    // The message box of the failed read, as it is shown: the test answers it.
    guitest::ExpectModals expected;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Every 20 ms the timer answers the modal box that is up, keeping its text and icon for the
    // checks.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            icon = box->icon();
            box->accept();
        }
    });
    poll.start();
    QTest::mouseClick(page->JvBtn_YNQ_Get_EEPROM, Qt::LeftButton);
    // Waits for both the message and the end of the exchange, so that the status and enabled
    // states below are final.
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty() && !page->ExchangeUnderWay(); }, 10000));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка чтения параметров [")))
        << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(page->lbStatus->text(),
              QStringLiteral("Параметры не считаны. Показаны последние считанные."));
    EXPECT_TRUE(AllEnabled()) << "the last block read stays on show, and Write says why it waits";
    EXPECT_FALSE(guitest::SaveScreenshot(*page, QStringLiteral("sets_page_read_failed")).isEmpty());

    text.clear();
    // The refusal comes as a warning box that gives the failed read as its reason.
    page->JvBtn_YNQ_Set_EEPROMClick();
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); }, 10000));
    EXPECT_TRUE(text.contains(QStringLiteral("последнее чтение параметров не удалось")))
        << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::Warning);
    poll.stop();

    // Once a read succeeds the write goes out.
    sim->faults().getFails = 0;
    QTest::mouseClick(page->JvBtn_YNQ_Get_EEPROM, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !page->ExchangeUnderWay(); }, 10000));
    // One good read is enough to allow writing again.
    EXPECT_TRUE(page->WriteAllowed());
    page->YNQ_CMN_dbx->setText(QStringLiteral("42"));
    page->JvBtn_YNQ_Set_EEPROMClick();
    ASSERT_TRUE(WaitFor([&] { return sim->tracker().eeprom[7] == 42; }, 10000));
}

// While a read or a write is under way the page says so and its buttons start nothing else;
// when it ends the page says how.
TEST_F(SetsPage, ReadAndWriteSayWhatTheyDoAndStartNothingElseMeanwhile) {
    Start();
    AutoRead();
    // What the page shows whenever a report of the exchange reaches the tracker.
    struct Sample {
        QString status;
        bool buttonsEnabled;
        bool underWay;
    };
    std::vector<Sample> samples;
    // The request code whose frames are sampled: 0xC5 for the read, and 0x87 for the write later
    // on.
    uint8_t watched = 0xC5;
    bool pressedAgain = false;
    // The page is the connection's context object. The lambda holds references to locals, so the
    // disconnect at the end must run before they go out of scope.
    QObject::connect(sim, &sim::SimHidController::modelChanged, page, [&] {
        const auto& wire = sim->wire();
        // Only the newest log record counts, and only when it is a Set to the tracker carrying the
        // watched code.
        if (wire.empty() || wire.back().kind != sim::WireRecord::Kind::Set ||
            wire.back().device != QStringLiteral("tracker") || wire.back().bytes.size() < 3 ||
            uint8_t(wire.back().bytes[2]) != watched) {
            return;
        }
        samples.push_back(
            {page->lbStatus->text(),
             page->JvBtn_YNQ_Get_EEPROM->isEnabled() || page->JvBtn_YNQ_Set_EEPROM->isEnabled(),
             page->ExchangeUnderWay()});
        // The handlers are pressed again only once per exchange. singleShot(0) runs them from the
        // event loop while the exchange is still under way.
        if (!pressedAgain) {
            pressedAgain = true;
            // Both handlers once more while the exchange runs, as a timer tick or a queued
            // click would run them.
            QTimer::singleShot(0, page, [&] {
                page->JvBtn_YNQ_Get_EEPROMClick();
                page->JvBtn_YNQ_Set_EEPROMClick();
            });
        }
    });
    // Counts tracker Set records by the code in byte 2 alone; unlike LongWrites, it does not check
    // byte 1.
    const auto requests = [&](uint8_t code) {
        int n = 0;
        for (const sim::WireRecord& r : sim->wire()) {
            n += r.kind == sim::WireRecord::Kind::Set && r.device == QStringLiteral("tracker") &&
                 r.bytes.size() > 2 && uint8_t(r.bytes[2]) == code;
        }
        return n;
    };

    sim->clearWire();
    QTest::mouseClick(page->JvBtn_YNQ_Get_EEPROM, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !page->ExchangeUnderWay(); }, 10000));
    // Gives any exchange that the second presses queued a chance to show up in the wire log.
    guitest::Pump(200); // anything the second presses might have queued
    ASSERT_FALSE(samples.empty());
    for (const Sample& sample : samples) {
        EXPECT_EQ(sample.status, QStringLiteral("Чтение параметров…"));
        EXPECT_FALSE(sample.buttonsEnabled);
        EXPECT_TRUE(sample.underWay);
    }
    EXPECT_TRUE(pressedAgain);
    // A single read request shows that the second Get press started nothing; no 0x87 frame shows
    // that the Set press did not either.
    EXPECT_EQ(requests(0xC5), 1) << "one read, no second one";
    EXPECT_EQ(requests(0x87), 0) << "no write meanwhile";
    EXPECT_EQ(page->lbStatus->text(), QStringLiteral("Параметры считаны."));
    EXPECT_TRUE(AllEnabled());

    samples.clear();
    // Same check for the write; pressedAgain is reset so that the write also gets its second
    // presses.
    watched = 0x87;
    pressedAgain = false;
    sim->clearWire();
    const int opensBefore = sim->openCount();
    page->YNQ_CMN_dbx->setText(QStringLiteral("33"));
    QTest::mouseClick(page->JvBtn_YNQ_Set_EEPROM, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !page->ExchangeUnderWay(); }, 10000));
    ASSERT_FALSE(samples.empty());
    for (const Sample& sample : samples) {
        EXPECT_EQ(sample.status, QStringLiteral("Запись параметров…"));
        EXPECT_FALSE(sample.buttonsEnabled);
        EXPECT_TRUE(sample.underWay);
    }
    // The write sends one read request of its own before writing; the repeated Get press adds
    // none.
    EXPECT_EQ(requests(0xC5), 1) << "the write's own fresh read only";
    EXPECT_EQ(page->lbStatus->text(), QStringLiteral("Параметры записаны."));
    EXPECT_EQ(sim->tracker().eeprom[7], 33);
    // The read after the tracker's restart keeps the confirmation on show.
    AwaitRestartAndAutoRead(opensBefore);
    // The read after the restart must not replace "Параметры записаны." with the read's own
    // status.
    EXPECT_EQ(page->lbStatus->text(), QStringLiteral("Параметры записаны."));
    EXPECT_EQ(page->YNQ_CMN_dbx->text(), QStringLiteral("33"));
    // A read asked for later is a read again, not the write's confirmation.
    QTest::mouseClick(page->JvBtn_YNQ_Get_EEPROM, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !page->ExchangeUnderWay(); }, 10000));
    // A read the user asks for later reports as a read again.
    EXPECT_EQ(page->lbStatus->text(), QStringLiteral("Параметры считаны."));
    QObject::disconnect(sim, &sim::SimHidController::modelChanged, page, nullptr);
}

// The page's own texts follow the interface's language like the rest.
TEST(SetsPageEnglish, StatusAndRefusalInEnglish) {
    // The locale scope switches the interface to US English for this test only.
    guitest::LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
    // Not based on the fixture; it starts its own app with different read settings.
    guitest::RunningApp running = guitest::StartApp({}, guitest::ConfigWithReadSettings(1, 20));
    TfmnoxQuivraCplSets* page = running.app->View()->Sets();
    ASSERT_NE(page, nullptr);
    page->JvTimer1Timer();
    ASSERT_TRUE(WaitFor([&] { return page->JvBtn_YNQ_Get_EEPROM->isEnabled(); }, 10000));
    EXPECT_EQ(page->lbStatus->text(), QStringLiteral("Parameters read."));

    guitest::ModalAnswerer answerer;
    running.app->Simulator()->faults().wrongCrc = -1;
    page->JvBtn_YNQ_Get_EEPROMClick();
    ASSERT_TRUE(WaitFor([&] { return !page->ExchangeUnderWay(); }, 10000));
    EXPECT_EQ(page->lbStatus->text(),
              QStringLiteral("Parameters not read. The last ones read are shown."));
    page->JvBtn_YNQ_Set_EEPROMClick();
    // Two texts are expected: the read failure's box and then the write's refusal.
    ASSERT_TRUE(WaitFor([&] { return answerer.texts.size() >= 2; }, 10000));
    EXPECT_EQ(answerer.texts.last(),
              QStringLiteral("Parameters not written: the last parameter read failed. Writing "
                             "becomes possible after a successful read (\"Read parameters\")."));
    EXPECT_EQ(page->lbStatus->text(), QStringLiteral("Parameters not written."));
    EXPECT_FALSE(
        guitest::SaveScreenshot(*page, QStringLiteral("sets_page_write_refused_en")).isEmpty());
}

TEST_F(SetsPage, WithoutTheIndicatorThePageStaysDisabledAndNeverReads) {
    Start(guitest::ConfigWithReadSettings(2, 20),
          [](sim::SimHidController& s) { s.plugIndicator(false); });
    // Waits until the core has no indicator device before the ticks are triggered.
    ASSERT_TRUE(WaitFor([this] { return Core().Devices.SrcHid == nullptr; }, 5000));
    sim->clearWire();
    // Three ticks, each of which would start a read if the page allowed it.
    for (int i = 0; i < 3; ++i) {
        page->JvTimer1Timer();
    }
    EXPECT_TRUE(AllDisabled());
    // Checks every record, whatever its kind or device, for the read code 0xC5 in byte 2.
    for (const sim::WireRecord& r : sim->wire()) {
        EXPECT_FALSE(r.bytes.size() > 2 && uint8_t(r.bytes[2]) == 0xC5) << "no parameter read";
    }
}

TEST_F(SetsPage, LettersNeverGetIntoTheFields) {
    Start();
    AutoRead();
    page->YNQ_CMN_ratio->clear();
    // Typed one key at a time: 'x' and '%' are rejected, so "5x0%" leaves "50".
    QTest::keyClicks(page->YNQ_CMN_ratio, QStringLiteral("5x0%"));
    EXPECT_EQ(page->YNQ_CMN_ratio->text(), QStringLiteral("50"));
    page->YNQ_CMN_ratio->clear();
    // An insert of five digits is cut to the four characters the field allows.
    page->YNQ_CMN_ratio->insert(QStringLiteral("12345"));
    EXPECT_EQ(page->YNQ_CMN_ratio->text(), QStringLiteral("1234")) << "at most four characters";
}

} // namespace
