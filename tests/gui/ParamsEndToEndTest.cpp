// End to end on a real X server, pressed as a user presses: the parameters page opened from the
// main window, a read that fails (the simulated tracker does not answer), its warning closed
// with the mouse, "Записать параметры" refused with a warning while nothing reached the EEPROM;
// then a good read, an entry typed in, and a write that reaches the tracker.
#include "GuiTestSupport.h"
#include "X11Support.h"
#include "core/CplData.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/pages/PageSets.h"
#include "ui/skin/SkinWidgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using guitest::RunTool;
using guitest::WaitFor;

// A left click with xdotool at the centre of `widget`.
bool Click(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return RunTool(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Closes every message box that comes up with a click on its OK button, as a user does, and
// keeps what it showed. It acts from the event loop the box runs in.
class MessageCloser {
public:
    MessageCloser() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == handled_ || !box->isVisible() || !box->button(QMessageBox::Ok))
                return;
            handled_ = box;
            texts << box->text();
            icons.push_back(box->icon());
            if (onShown)
                onShown();
            Click(box->button(QMessageBox::Ok));
        });
        timer_.start();
    }
    QStringList texts;
    std::vector<QMessageBox::Icon> icons;
    std::function<void()> onShown; // runs while the box is open

private:
    guitest::ExpectModals expected_; // the boxes are this closer's to answer
    QTimer timer_;
    QPointer<QMessageBox> handled_;
};

TEST(ParamsEndToEnd, AFailedReadNeverLetsTheWriteChangeTheTracker) {
    if (!guitest::HaveXDisplay())
        GTEST_SKIP() << "no X display";
    guitest::RunningApp running = guitest::StartApp({}, guitest::ConfigWithReadSettings(2, 20));
    TQuivraApp& app = *running.app;
    TfmnoxQuivraCplMain& main = *app.MainWindow();
    sim::SimHidController& sim = *app.Simulator();
    TfmnoxQuivraCplSets& page = *app.View()->Sets();
    main.ShowApplication();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // "Параметры": the page comes on screen and reads the block by itself.
    ASSERT_TRUE(Click(main.JvImageSets));
    ASSERT_TRUE(WaitFor([&] { return page.isVisible(); }));
    ASSERT_TRUE(WaitFor([&] { return page.JvBtn_YNQ_Set_EEPROM->isEnabled(); }, 10000));
    const QString dbxShown = page.YNQ_CMN_dbx->text();
    const std::array<uint8_t, 124> before = sim.tracker().eeprom;

    // The tracker stops answering; "Считать параметры" fails with a warning.
    MessageCloser closer;
    bool buttonsOffMeanwhile = false;
    closer.onShown = [&] {
        buttonsOffMeanwhile =
            !page.JvBtn_YNQ_Get_EEPROM->isEnabled() && !page.JvBtn_YNQ_Set_EEPROM->isEnabled();
    };
    sim.faults().target = sim::FaultTarget::Tracker;
    sim.faults().getFails = -1;
    ASSERT_TRUE(Click(page.JvBtn_YNQ_Get_EEPROM));
    ASSERT_TRUE(
        WaitFor([&] { return closer.texts.size() == 1 && !page.ExchangeUnderWay(); }, 10000));
    EXPECT_TRUE(closer.texts[0].startsWith(QStringLiteral("Ошибка чтения параметров [")))
        << closer.texts[0].toStdString();
    EXPECT_EQ(closer.icons[0], QMessageBox::Warning);
    EXPECT_TRUE(buttonsOffMeanwhile) << "no second exchange while the first one waits";
    EXPECT_EQ(page.lbStatus->text(),
              QStringLiteral("Параметры не считаны. Показаны последние считанные."));
    EXPECT_EQ(page.YNQ_CMN_dbx->text(), dbxShown) << "the last block read stays on show";

    // The tracker answers again; "Записать параметры" is refused all the same, with a reason.
    sim.faults().getFails = 0;
    sim.clearWire();
    closer.onShown = nullptr;
    ASSERT_TRUE(Click(page.JvBtn_YNQ_Set_EEPROM));
    EXPECT_TRUE(WaitFor([&] { return closer.texts.size() == 2; }, 10000)) << "no refusal";
    ASSERT_TRUE(WaitFor([&] { return !page.ExchangeUnderWay(); }, 10000));
    guitest::Pump(300);
    if (closer.texts.size() == 2) {
        EXPECT_TRUE(closer.texts[1].startsWith(QStringLiteral("Параметры не записаны: ")))
            << closer.texts[1].toStdString();
        EXPECT_EQ(closer.icons[1], QMessageBox::Warning);
    }
    EXPECT_EQ(sim.tracker().eeprom, before) << "the EEPROM changed";
    for (const sim::WireRecord& r : sim.wire()) {
        EXPECT_FALSE(r.device == QStringLiteral("tracker") && r.bytes.size() > 2 &&
                     uint8_t(r.bytes[2]) == 0x87)
            << "a write frame went out";
    }

    // A good read, an entry typed in, and the write goes through.
    ASSERT_TRUE(Click(page.JvBtn_YNQ_Get_EEPROM));
    ASSERT_TRUE(WaitFor(
        [&] { return page.lbStatus->text() == QStringLiteral("Параметры считаны."); }, 10000));
    EXPECT_TRUE(page.JvBtn_YNQ_Get_EEPROM->hasFocus())
        << "the focus is back on the button pressed, which was disabled meanwhile";
    ASSERT_TRUE(Click(page.YNQ_CMN_dbx));
    ASSERT_TRUE(WaitFor([&] { return page.YNQ_CMN_dbx->hasFocus(); }));
    ASSERT_TRUE(
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("42")}));
    ASSERT_TRUE(WaitFor([&] { return page.YNQ_CMN_dbx->text() == QStringLiteral("42"); }));
    ASSERT_TRUE(Click(page.JvBtn_YNQ_Set_EEPROM));
    ASSERT_TRUE(WaitFor([&] { return sim.tracker().eeprom[7] == 42; }, 10000));
    EXPECT_TRUE(WaitFor(
        [&] { return page.lbStatus->text() == QStringLiteral("Параметры записаны."); }, 10000));
    EXPECT_EQ(closer.texts.size(), 2) << "no message on a good write";
}

} // namespace
