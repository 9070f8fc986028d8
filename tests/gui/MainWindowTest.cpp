// The main window in-process with the simulated devices: layout, navigation rules, the indicator
// test mode wiring, hiding and closing, tray menu, autostart, and the no-tray fallback (the
// offscreen platform has no tray).
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "platform/hotkeys/null/NullGlobalHotkeys.h"
#include "sim/SimHid.h"
#include "ui/app/ApplicationHotKey.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/Splash.h"
#include "ui/app/TrayHost.h"
#include "ui/pages/PageAbout.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/PageRavadOrora.h"
#include "ui/pages/PageSets.h"
#include "ui/sim/SimPanel.h"
#include "ui/skin/SkinWidgets.h"
#include "version/Version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using guitest::WaitFor;

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        running = guitest::StartApp();
        main = App().MainWindow();
        ASSERT_NE(main, nullptr);
        sim = App().Simulator();
        ASSERT_NE(sim, nullptr);
    }
    TQuivraApp& App() { return *running.app; }
    TDmTrackCpl& Core() { return *App().Core(); }

    guitest::RunningApp running;
    TfmnoxQuivraCplMain* main = nullptr;
    sim::SimHidController* sim = nullptr;
};

// The notice line draws `text` whole (no line cut or left below its edge), inside the window and
// clear of the page, the check box with the plate behind it, and "Ок".
void ExpectNoticeWholeAndClear(const TfmnoxQuivraCplMain& main, const QLabel& notice,
                               const QString& text) {
    const QRect room = notice.contentsRect();
    const QRect needs =
        QFontMetrics(notice.font())
            .boundingRect(room, static_cast<int>(notice.alignment()) | Qt::TextWordWrap, text);
    EXPECT_LE(needs.height(), room.height()) << "the notice is cut";
    EXPECT_LE(needs.width(), room.width()) << "the notice is cut";
    EXPECT_TRUE(main.rect().contains(notice.geometry())) << "the line reaches out of the window";
    // The background's plate behind the check box (its shadow included).
    EXPECT_FALSE(notice.geometry().intersects(QRect(16, 486, 264, 58)))
        << "over the check box's plate";
    for (const QWidget* other :
         {static_cast<QWidget*>(main.PNPage), static_cast<QWidget*>(main.JvCheckBox1),
          static_cast<QWidget*>(main.JvMbOk)}) {
        EXPECT_FALSE(notice.geometry().intersects(other->geometry()))
            << other->objectName().toStdString();
    }
}

TEST_F(MainWindow, LayoutAndSizes) {
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Quivra Control Center"));
    EXPECT_EQ(main->size(), QSize(763, 559));
    EXPECT_EQ(main->minimumSize(), main->maximumSize()) << "fixed size";
    EXPECT_FALSE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    struct Place {
        const char* name;
        QRect rect;
    };
    const Place places[] = {
        {"PNPage", {0, 147, 763, 317}},           {"JvImageTrackerOn", {30, 25, 17, 17}},
        {"JvImageLogo", {539, 33, 189, 40}},      {"JvMbOk", {583, 496, 145, 35}},
        {"JvImageHotkey", {86, 106, 113, 43}},    {"JvImageHotkeyActive", {86, 106, 113, 43}},
        {"JvImageTrack", {205, 106, 113, 43}},    {"JvImageTrackActive", {205, 106, 113, 43}},
        {"JvImageSets", {324, 106, 113, 43}},     {"JvImageSetsActive", {324, 106, 113, 43}},
        {"JvImageAbout", {443, 106, 113, 43}},    {"JvImageAboutActive", {443, 106, 113, 43}},
        {"JvImageProfiles", {599, 106, 113, 43}}, {"JvImageProfilesActive", {599, 106, 113, 43}},
        {"JvBackground1", {0, 0, 763, 559}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        auto* w = main->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.rect);
    }
    EXPECT_EQ(main->JvCheckBox1->pos(), QPoint(30, 504));
    EXPECT_EQ(main->JvCheckBox1->text(), QStringLiteral("Автозапуск программы"));
    EXPECT_EQ(main->JvMbOk->text(), QStringLiteral("Ок"));
    EXPECT_EQ(main->lbTracker->text(), QStringLiteral("Трекер:"));
    EXPECT_EQ(main->lbIndicator->text(), QStringLiteral("Индикатор:"));
    EXPECT_EQ(main->lbTracker->y(), 26);
    EXPECT_EQ(main->lbIndicator->geometry().topLeft(), QPoint(30, 47));
    EXPECT_EQ(main->lbTrackerName->pos(), QPoint(103, 26));
    EXPECT_EQ(main->lbIndicatorName->pos(), QPoint(103, 47));
    EXPECT_EQ(main->JvImageLogo->toolTip(), QString::fromLatin1(kMakerSite));
    // The pages fill the panel whatever their own size.
    EXPECT_EQ(App().View()->RavadOrora()->geometry(), QRect(0, 0, 763, 317));
    EXPECT_EQ(App().View()->Buttons()->size(), QSize(763, 317));
}

TEST_F(MainWindow, TheApplicationCarriesItsDesktopEntrysId) {
    // What a Wayland compositor reads as the app id; the package installs <id>.desktop.
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), std::string(kDesktopEntryId));
    EXPECT_TRUE(QFile::exists(QStringLiteral(QCC_PACKAGING_DIR "/") +
                              QString::fromLatin1(kDesktopEntryId) + QStringLiteral(".desktop")));
}

// The notice of a Wayland session on the notice line, in each interface language: as large as
// the header's status lines, whole within its place, and clear of the page, the check box and
// "Ок".
TEST(MainWindowNotice, TheKeysNoticesAreLegibleAndWholeInEachLanguage) {
    const struct {
        const char* name;
        QLocale locale;
        const char* says;
        const char* saysUnidentified;
    } languages[] = {
        {"Russian", QLocale(QLocale::Russian, QLocale::Russia), "только в окнах X11",
         "Рабочий стол не может определить"},
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "only in X11 windows",
         "The desktop cannot tell which program"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        guitest::LocaleScope scope(language.locale);
        guitest::RunningApp running = guitest::StartApp();
        TfmnoxQuivraCplMain& main = *running.app->MainWindow();
        EXPECT_TRUE(TQuivraApp::WaylandNotice().contains(QStringLiteral("--command set-centre")));
        EXPECT_TRUE(TQuivraApp::UnidentifiedNotice().contains(
            QStringLiteral("org.example.quivra.ControlCenter")));
        const struct {
            QString text;
            const char* says;
            const char* shot;
        } notices[] = {
            {TQuivraApp::WaylandNotice(), language.says, "wayland-notice-"},
            {TQuivraApp::UnidentifiedNotice(), language.saysUnidentified, "unidentified-notice-"}};
        for (const auto& [text, says, shot] : notices) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(says))) << text.toStdString();
            main.ShowNotice(text);
            const QLabel& notice = *main.lbNotice;
            ASSERT_FALSE(notice.isHidden());
            EXPECT_GE(QFontInfo(notice.font()).pixelSize(),
                      QFontInfo(main.lbTrackerName->font()).pixelSize());
            ExpectNoticeWholeAndClear(main, notice, text);
            guitest::SaveScreenshot(main,
                                    QString::fromLatin1(shot) + QString::fromLatin1(language.name));
        }
    }
}

// Notices of three causes at once (a start at login with no tray in a Wayland session, and a
// device that cannot be opened), in each interface language: the line holds every notice whole
// inside the window, clear of the page, the check box's plate and "Ок"; as the causes end, the
// line and the window go back to their own place and size.
TEST(MainWindowNotice, NoticesShownTogetherAreEachWholeAndTheRoomGoesBackWhenTheyEnd) {
    const struct {
        const char* name;
        QLocale locale;
        const char* tray; // what the notice about the missing tray says
    } languages[] = {{"Russian", QLocale(QLocale::Russian, QLocale::Russia), "Системный трей"},
                     {"English", QLocale(QLocale::English, QLocale::UnitedStates), "system tray"}};
    const QString devices = QStringLiteral(
        "Cannot open /dev/hidraw3 (Permission denied): the tracker needs read and write access to "
        "its hidraw node; \"quivractl udev-rule\" prints a rule that grants it");
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        guitest::LocaleScope scope(language.locale);
        TStartOptions options;
        options.Arguments = {QStringLiteral("-TRAY")};
        options.TrayWait = std::chrono::milliseconds(0);
        options.Environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
        guitest::RunningApp running = guitest::StartApp(std::move(options));
        TfmnoxQuivraCplMain& main = *running.app->MainWindow();
        ASSERT_TRUE(WaitFor([&] { return main.isVisible(); }, 30000));
        const QLabel& notice = *main.lbNotice;
        // The Wayland session's notice, and the one about the missing tray.
        ASSERT_TRUE(notice.text().contains(TQuivraApp::WaylandNotice()))
            << notice.text().toStdString();
        const QString noTray = QString(notice.text()).remove(TQuivraApp::WaylandNotice()).trimmed();
        ASSERT_TRUE(noTray.contains(QString::fromUtf8(language.tray))) << noTray.toStdString();
        emit running.app->Core()->deviceProblem(devices);

        const struct {
            const char* what;
            std::function<void()> act;
            QStringList shown;
        } steps[] = {
            {"all three", [] {}, {noTray, TQuivraApp::WaylandNotice(), devices}},
            {"the devices are fine",
             [&] { emit running.app->Core()->deviceProblemsResolved(); },
             {noTray, TQuivraApp::WaylandNotice()}},
            {"the program's notice ends", [&] { main.ShowNotice(QString()); }, {noTray}},
        };
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const auto& step = steps[i];
            SCOPED_TRACE(step.what);
            step.act();
            ASSERT_FALSE(notice.isHidden());
            for (const QString& text : step.shown) {
                EXPECT_TRUE(notice.text().contains(text)) << notice.text().toStdString();
            }
            // Every line the label holds is drawn whole.
            ExpectNoticeWholeAndClear(main, notice, notice.text());
            EXPECT_EQ(main.minimumSize(), main.maximumSize()) << "the window keeps a fixed size";
            guitest::SaveScreenshot(main, QStringLiteral("notices-%1-").arg(std::size(steps) - i) +
                                              QString::fromLatin1(language.name));
        }
        // One notice fits its own place again: the window has its designed size.
        EXPECT_EQ(main.size(), QSize(763, 559));
        EXPECT_EQ(notice.geometry(), QRect(286, 470, 290, 86));
    }
}

// The splash's version line is the service page's, in the interface's language, and the
// pictures behind it carry no version text of their own (a grab without the line has no ink
// where the line stands; the program's tests run this at the screen scales 1 and 2).
struct SplashLanguage {
    const char* name;
    QLocale locale;
    const char* word;
};

class SplashVersion : public ::testing::TestWithParam<SplashLanguage> {};

TEST_P(SplashVersion, IsTheServicePagesLineInTheInterfaceLanguage) {
    guitest::LocaleScope scope(GetParam().locale);
    guitest::RunningApp running = guitest::StartApp();
    TfmnoxSplash& splash = *running.app->Splash();
    ASSERT_NE(splash.lbVersion, nullptr);
    const QString expected =
        QString::fromUtf8(GetParam().word) + QLatin1Char(' ') + QLatin1String(version::kVersion);
    EXPECT_EQ(splash.lbVersion->text(), expected);
    EXPECT_EQ(splash.lbVersion->text(), running.app->View()->About()->JvLabel1->text());
    EXPECT_TRUE(splash.lbVersion->isVisibleTo(&splash));
    EXPECT_TRUE(splash.rect().contains(splash.lbVersion->geometry()));
    // Dark pixels (the text's ink; the splash's background and hatching are light) along the
    // line's place, inside the window's frame.
    auto ink = [&splash] {
        const QImage image = splash.grab().toImage();
        const qreal scale = image.devicePixelRatio();
        const QRect strip = QRect(4, 382, 675, 24);
        int dark = 0;
        for (int y = int(strip.top() * scale); y < int((strip.bottom() + 1) * scale); ++y) {
            for (int x = int(strip.left() * scale); x < int((strip.right() + 1) * scale); ++x) {
                dark += qGray(image.pixel(x, y)) < 130 ? 1 : 0;
            }
        }
        return dark;
    };
    splash.lbVersion->hide();
    EXPECT_EQ(ink(), 0) << "a version painted into the picture";
    splash.lbVersion->show();
    EXPECT_GT(ink(), 20) << "the line is drawn";
    splash.SplashLogMessage(60);
    EXPECT_FALSE(guitest::SaveScreenshot(splash, QStringLiteral("splash_") +
                                                     QString::fromLatin1(GetParam().name))
                     .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    InterfaceLanguages, SplashVersion,
    ::testing::Values(SplashLanguage{"ru", QLocale(QLocale::Russian, QLocale::Russia), "Версия"},
                      SplashLanguage{"en", QLocale(QLocale::English, QLocale::UnitedStates),
                                     "Version"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MainWindow, StatusLinesAndLampFollowTheCore) {
    EXPECT_EQ(main->lbTrackerName->text(), QStringLiteral("Quivra Tracker [Ver: 01.02]"));
    EXPECT_EQ(main->lbIndicatorName->text(), QStringLiteral("Quivra RavadOrora [Ver: 01.02]"));
    EXPECT_TRUE(main->JvImageTrackerOn->isHidden());
    Core().SetActiveButtons(true);
    Core().TrackerOn();
    EXPECT_TRUE(sim->tracker().on);
    EXPECT_FALSE(main->JvImageTrackerOn->isHidden());
    sim->plugTracker(false);
    ASSERT_TRUE(
        WaitFor([this] { return main->lbTrackerName->text() == QStringLiteral("Отключен"); }));
    EXPECT_TRUE(main->JvImageTrackerOn->isHidden());
}

TEST_F(MainWindow, StartUpEndsOnTheIndicatorPageWithTheBindingsOff) {
    EXPECT_EQ(main->HostedPage(), App().View()->RavadOrora());
    EXPECT_FALSE(main->JvImageTrackActive->isHidden());
    EXPECT_TRUE(main->JvImageTrack->isHidden());
    EXPECT_FALSE(Core().ActiveButtons());
    EXPECT_FALSE(main->TrayOnOff->isChecked());
    EXPECT_TRUE(App().Splash()->isHidden());
    // The offscreen platform has no tray: the window stays reachable and says so once.
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->findChildren<QMessageBox*>(QStringLiteral("NoTrayMessage")).size(), 1);
    main->HideApplication();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->findChildren<QMessageBox*>(QStringLiteral("NoTrayMessage")).size(), 1);
    ASSERT_NE(App().SimPanel(), nullptr);
    EXPECT_TRUE(App().SimPanel()->isVisible());
}

TEST_F(MainWindow, NavigationHostsThePagesAndMarksTheButton) {
    struct Nav {
        TJvImage* inactive;
        TJvImage* active;
        QWidget* page;
    };
    const Nav navs[] = {{main->JvImageHotkey, main->JvImageHotkeyActive, App().View()->Buttons()},
                        {main->JvImageSets, main->JvImageSetsActive, App().View()->Sets()},
                        {main->JvImageAbout, main->JvImageAboutActive, App().View()->About()},
                        {main->JvImageTrack, main->JvImageTrackActive, App().View()->RavadOrora()}};
    for (const Nav& n : navs) {
        SCOPED_TRACE(n.inactive->objectName().toStdString());
        QTest::mouseClick(n.inactive, Qt::LeftButton);
        EXPECT_EQ(main->HostedPage(), n.page);
        EXPECT_TRUE(n.page->isVisible());
        EXPECT_EQ(n.page->geometry(), QRect(0, 0, 763, 317));
        for (const Nav& other : navs) {
            const bool current = other.inactive == n.inactive;
            EXPECT_EQ(other.active->isHidden(), !current);
            EXPECT_EQ(other.inactive->isHidden(), current);
        }
        // The profiles button never shows while the window is on screen.
        EXPECT_TRUE(main->JvImageProfiles->isHidden());
        EXPECT_TRUE(main->JvImageProfilesActive->isHidden());
    }
    // An active image does not react, except the bindings one, which hosts its page again.
    QTest::mouseClick(main->JvImageTrackActive, Qt::LeftButton);
    EXPECT_EQ(main->HostedPage(), App().View()->RavadOrora());
    QTest::mouseClick(main->JvImageHotkey, Qt::LeftButton);
    int shows = 0;
    struct ShowCounter : QObject {
        int* n;
        explicit ShowCounter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) {
                ++*n;
            }
            return false;
        }
    } counter(&shows);
    App().View()->Buttons()->installEventFilter(&counter);
    QTest::mouseClick(main->JvImageHotkeyActive, Qt::LeftButton);
    EXPECT_EQ(shows, 1);
    QTest::mouseClick(main->JvImageSetsActive, Qt::LeftButton); // hidden: no reaction
    EXPECT_EQ(main->HostedPage(), App().View()->Buttons());
    App().View()->Buttons()->removeEventFilter(&counter);
}

TEST_F(MainWindow, IndicatorPageTestModeFollowsTheNavigationAndHiding) {
    ASSERT_TRUE(main->isVisible());
    EXPECT_FALSE(sim->tracker().on) << "the first scan switched the tracker off";
    main->JvImageTrackClick();
    EXPECT_TRUE(Core().Monitor.RavadOroraTest.TestMode());
    EXPECT_TRUE(sim->tracker().on);
    main->JvImageSetsClick();
    EXPECT_FALSE(Core().Monitor.RavadOroraTest.TestMode());
    EXPECT_FALSE(sim->tracker().on) << "it was off before the page was shown";

    main->JvImageTrackClick();
    ASSERT_TRUE(sim->tracker().on);
    main->JvMbOk->click(); // "Ок" hides (here: minimises, no tray) and ends the test mode
    EXPECT_FALSE(Core().Monitor.RavadOroraTest.TestMode());
    EXPECT_FALSE(sim->tracker().on);
    // Minimised in place of hidden: a device scan does not enter the test mode either.
    const int ledsBefore = sim->indicator().ledCommands;
    sim->plugUnrelated(true);
    ASSERT_TRUE(WaitFor([&] { return sim->indicator().ledCommands >= ledsBefore + 6; }))
        << "the scan's LED greeting";
    guitest::Pump(200);
    EXPECT_FALSE(Core().Monitor.RavadOroraTest.TestMode());
    EXPECT_FALSE(sim->tracker().on);

    main->ShowApplication();
    main->hide(); // any way of hiding ends it
    main->show();
    main->JvImageTrackClick();
    ASSERT_TRUE(Core().Monitor.RavadOroraTest.TestMode());
    main->hide();
    EXPECT_FALSE(Core().Monitor.RavadOroraTest.TestMode());
    // While the window is hidden no page switch enters the test mode.
    main->JvImageTrackClick();
    EXPECT_FALSE(Core().Monitor.RavadOroraTest.TestMode());
}

TEST_F(MainWindow, TrayMenuAndMasterSwitch) {
    // The designed three, and in this --simulate run the simulator's panel just above "Выход".
    const QList<QAction*> items = main->popTrayIcon->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Настройки"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Включить / Выключить"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("Симулятор устройств"));
    EXPECT_EQ(items[3]->text(), QStringLiteral("Выход"));
    // A closed panel comes back from its item.
    ASSERT_NE(App().SimPanel(), nullptr);
    App().SimPanel()->close();
    ASSERT_FALSE(App().SimPanel()->isVisible());
    items[2]->trigger();
    EXPECT_TRUE(App().SimPanel()->isVisible());
    EXPECT_EQ(main->TrayMenu->text(), QStringLiteral("Меню"));
    main->TrayOnOff->trigger();
    EXPECT_TRUE(Core().ActiveButtons());
    EXPECT_TRUE(main->TrayOnOff->isChecked());
    main->TrayOnOff->trigger();
    EXPECT_FALSE(Core().ActiveButtons());
    EXPECT_FALSE(main->TrayOnOff->isChecked());

    main->JvImageSetsClick();
    main->hide();
    main->TraySettings->trigger(); // what a left click on the icon runs
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->HostedPage(), App().View()->RavadOrora());
    EXPECT_TRUE(sim->tracker().on) << "shown first, then the indicator page: test mode";
}

// The tray's tooltip says what a user looks for, and follows the core as it changes: each step
// shows at once (device scans when they have run), with no timer in between.
TEST_F(MainWindow, TheTrayTooltipFollowsTheTrackerTheBindingsAndTheProfile) {
    ASSERT_NE(main->JvTrayIcon1, nullptr);
    main->JvImageSetsClick(); // the indicator page's test mode would switch the tracker on
    auto tip = [](const char* tracker, const char* bindings, const char* profile) {
        return QStringLiteral("Quivra Control Center\n") + QString::fromUtf8(tracker) +
               QLatin1Char('\n') + QString::fromUtf8(bindings) + QLatin1Char('\n') +
               QString::fromUtf8(profile);
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        QString expected;
        bool afterAScan;
    };
    const Step steps[] = {
        {"start", [] {},
         tip("Трекер: подключен, выключен", "Клавиши и кнопки: выключены", "Профиль: Default"),
         false},
        {"bindings on", [this] { main->TrayOnOff->trigger(); },
         tip("Трекер: подключен, выключен", "Клавиши и кнопки: включены", "Профиль: Default"),
         false},
        {"tracker on", [this] { Core().TrackerOn(); },
         tip("Трекер: подключен, включен", "Клавиши и кнопки: включены", "Профиль: Default"),
         false},
        {"another profile", [this] { Core().LoadProfile(QStringLiteral("Racing")); },
         tip("Трекер: подключен, включен", "Клавиши и кнопки: включены", "Профиль: Racing"), false},
        {"tracker unplugged", [this] { sim->plugTracker(false); },
         tip("Трекер: не подключен", "Клавиши и кнопки: включены", "Профиль: Racing"), true},
        {"tracker back (switched off on arrival)", [this] { sim->plugTracker(true); },
         tip("Трекер: подключен, выключен", "Клавиши и кнопки: включены", "Профиль: Racing"), true},
        {"bindings off", [this] { Core().SetActiveButtons(false); },
         tip("Трекер: подключен, выключен", "Клавиши и кнопки: выключены", "Профиль: Racing"),
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        if (step.afterAScan) {
            WaitFor([&] { return main->JvTrayIcon1->toolTip() == step.expected; }, 10000);
        }
        EXPECT_EQ(main->JvTrayIcon1->toolTip().toStdString(), step.expected.toStdString());
        EXPECT_EQ(main->TrayToolTip().toStdString(), step.expected.toStdString());
    }
}

// "Включить / Выключить" keeps its designed caption; its tip, shown in the menu, says what it
// switches, in each interface language; so does the tray's tooltip.
TEST(MainWindowTray, TheOnOffItemAndTheTooltipSayWhatIsSwitchedInEachLanguage) {
    const struct {
        const char* name;
        QLocale locale;
        const char* caption;
        const char* itemTip;
        const char* bindingsLine;
    } languages[] = {
        {"Russian", QLocale(QLocale::Russian, QLocale::Russia), "Включить / Выключить",
         "Включает и выключает действия, назначенные клавишам и кнопкам",
         "Клавиши и кнопки: выключены"},
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "Enable / Disable",
         "Switches the actions bound to keys and buttons on and off", "Keys and buttons: off"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        guitest::LocaleScope scope(language.locale);
        guitest::RunningApp running = guitest::StartApp();
        TfmnoxQuivraCplMain& main = *running.app->MainWindow();
        EXPECT_EQ(main.TrayOnOff->text(), QString::fromUtf8(language.caption));
        EXPECT_EQ(main.TrayOnOff->toolTip(), QString::fromUtf8(language.itemTip));
        EXPECT_EQ(main.TrayOnOff->statusTip(), QString::fromUtf8(language.itemTip));
        EXPECT_TRUE(main.popTrayIcon->toolTipsVisible());
        ASSERT_NE(main.JvTrayIcon1, nullptr);
        EXPECT_TRUE(main.JvTrayIcon1->toolTip()
                        .split(QLatin1Char('\n'))
                        .contains(QString::fromUtf8(language.bindingsLine)))
            << main.JvTrayIcon1->toolTip().toStdString();
    }
}

TEST_F(MainWindow, SecondStartBringsTheWindowForwardOnTheBindingsPage) {
    main->hide();
    main->noxWMCopyData(2); // anything else is ignored
    EXPECT_FALSE(main->isVisible());
    main->noxWMCopyData(1);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->HostedPage(), App().View()->Buttons());
    EXPECT_FALSE(main->isMinimized());
}

TEST_F(MainWindow, ExitAllowsTheClose) {
    EXPECT_FALSE(main->AllowClose);
    main->TrayExit->trigger();
    EXPECT_TRUE(main->AllowClose);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(Core().Monitor.tmJoyPoll.isActive());
}

TEST_F(MainWindow, SessionEndAllowsTheClose) {
    main->WMQueryEndSession();
    EXPECT_TRUE(main->AllowClose);
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainWindow, TheSessionManagersTerminationSignalEndsTheProgramNormally) {
    main->ShowApplication();
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(WaitFor([this] { return main->Closed(); }));
    EXPECT_TRUE(main->AllowClose);
}

TEST_F(MainWindow, AutostartCheckBoxWritesTheEntry) {
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/");
    const QString entry = folder + QStringLiteral("org.example.quivra.ControlCenter.desktop");
    const QString oldEntry = folder + QStringLiteral("noxQuivraCPL.desktop");
    QFile::remove(entry);
    QFile::remove(oldEntry);
    main->UpdateAutoRunCheck();
    EXPECT_FALSE(main->JvCheckBox1->isChecked());
    QTest::mouseClick(main->JvCheckBox1, Qt::LeftButton, {},
                      QPoint(8, main->JvCheckBox1->height() / 2));
    EXPECT_TRUE(main->JvCheckBox1->isChecked());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() +
                              QStringLiteral("\" -TRAY")))
        << text.toStdString();
    file.close();
    QTest::mouseClick(main->JvCheckBox1, Qt::LeftButton, {},
                      QPoint(8, main->JvCheckBox1->height() / 2));
    EXPECT_FALSE(main->JvCheckBox1->isChecked());
    EXPECT_FALSE(QFile::exists(entry));
    // A reopened program shows what is on disk.
    QFile create(entry);
    ASSERT_TRUE(create.open(QIODevice::WriteOnly));
    create.close();
    main->UpdateAutoRunCheck();
    EXPECT_TRUE(main->JvCheckBox1->isChecked());
    QFile::remove(entry);
    // An entry an older version wrote shows as on, and unticking removes it too.
    QFile old(oldEntry);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    main->UpdateAutoRunCheck();
    EXPECT_TRUE(main->JvCheckBox1->isChecked());
    QTest::mouseClick(main->JvCheckBox1, Qt::LeftButton, {},
                      QPoint(8, main->JvCheckBox1->height() / 2));
    EXPECT_FALSE(main->JvCheckBox1->isChecked());
    EXPECT_FALSE(QFile::exists(oldEntry));
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(MainWindow, AnOlderAutostartEntryMovesToTheDesktopEntrysNameAtStart) {
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/");
    const QString entry = folder + QStringLiteral("org.example.quivra.ControlCenter.desktop");
    const QString oldEntry = folder + QStringLiteral("noxQuivraCPL.desktop");
    QFile::remove(entry);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile old(oldEntry);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Desktop Entry]\nType=Application\nExec=\"/usr/local/bin/quivra-cc\" -TRAY\n");
    old.close();
    // The window of a program starting now.
    TfmnoxQuivraCplMain starting(platform::CreateNullGlobalHotkeys(QStringLiteral("test")));
    EXPECT_TRUE(starting.JvCheckBox1->isChecked());
    EXPECT_FALSE(QFile::exists(oldEntry));
    QFile moved(entry);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(moved.readAll().contains("\nExec=\"/usr/local/bin/quivra-cc\" -TRAY\n"))
        << "the entry runs the program it ran before";
    moved.close();
    QFile::remove(entry);
}

// The lines the program logs while it lives; the messages still reach the handler before it.
class AutostartLog {
public:
    AutostartLog() {
        lines_.clear();
        previous_ = qInstallMessageHandler(&AutostartLog::Handle);
    }
    ~AutostartLog() { qInstallMessageHandler(previous_); }
    AutostartLog(const AutostartLog&) = delete;
    AutostartLog& operator=(const AutostartLog&) = delete;
    // The lines that hold `text`.
    static QStringList Holding(const QString& text) { return lines_.filter(text); }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        lines_ << text;
        if (previous_)
            previous_(type, context, text);
    }
    static inline QStringList lines_;
    static inline QtMessageHandler previous_ = nullptr;
};

// An older entry that cannot move at start (a folder where the new one goes) stays, and the log
// says why; one that moves leaves no such line.
TEST_F(MainWindow, AnAutostartEntryThatCannotMoveAtStartIsToldInTheLog) {
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/");
    const QString entry = folder + QStringLiteral("org.example.quivra.ControlCenter.desktop");
    const QString oldEntry = folder + QStringLiteral("noxQuivraCPL.desktop");
    const struct {
        const char* what;
        bool blocked;
    } cases[] = {{"moved", false}, {"a folder where the entry goes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(entry);
        QDir(entry).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile old(oldEntry);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Desktop Entry]\nType=Application\nExec=\"/usr/local/bin/quivra-cc\" -TRAY\n");
        old.close();
        if (c.blocked) {
            ASSERT_TRUE(QDir().mkpath(entry));
        }
        QStringList told;
        {
            const AutostartLog log;
            TfmnoxQuivraCplMain starting(platform::CreateNullGlobalHotkeys(QStringLiteral("test")));
            told = AutostartLog::Holding(QStringLiteral("autostart entry not moved"));
            EXPECT_TRUE(starting.JvCheckBox1->isChecked()) << "the login start is not lost";
        }
        EXPECT_EQ(QFile::exists(oldEntry), c.blocked);
        ASSERT_EQ(told.size(), c.blocked ? 1 : 0) << told.join(QLatin1Char('\n')).toStdString();
        if (c.blocked) {
            EXPECT_TRUE(told.constFirst().contains(entry)) << told.constFirst().toStdString();
        }
        QFile::remove(oldEntry);
        QFile::remove(entry);
        QDir(entry).removeRecursively();
    }
}

TEST_F(MainWindow, HotkeysStayQuietWithoutAKeyAndTheMasterSwitchGatesTheActions) {
    // Hotkeys 4 and 5 never get a key; with the master switch off nothing reaches the tracker.
    Core().SetActiveButtons(false);
    const int centres = sim->tracker().centreCount;
    main->JvApplicationHotKey1HotKey();
    EXPECT_EQ(sim->tracker().centreCount, centres);
    Core().SetActiveButtons(true);
    main->JvApplicationHotKey1HotKey();
    EXPECT_EQ(sim->tracker().centreCount, centres + 1);
    main->JvApplicationHotKey3HotKey(); // acOnOff: the tracker is off, so on
    EXPECT_TRUE(sim->tracker().on);
    EXPECT_TRUE(Core().Monitor.RavadOroraTest.BeforeShowingState());
    main->JvApplicationHotKey3HotKey(); // and off again, by the off-mode (return to centre)
    EXPECT_FALSE(sim->tracker().on);
    EXPECT_FALSE(sim->tracker().offKeepsValue);
    Core().TrackerOn();
    main->JvApplicationHotKey5HotKey();
    EXPECT_FALSE(sim->tracker().on);
    EXPECT_TRUE(sim->tracker().offKeepsValue);
    for (TJvApplicationHotKey* hk : main->HotKeyComponents()) {
        EXPECT_EQ(hk->HotKeyValue(), 0) << hk->objectName().toStdString();
    }
}

// The hotkey table: each of the five components runs its own tracker action, and only while the
// bindings are switched on; with them off the tracker sees nothing.
TEST_F(MainWindow, EachHotkeyRunsItsOwnActionOnlyWhileTheBindingsAreOn) {
    struct Seen {
        int centres;
        int resets;
        bool on;
        bool keptValue;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [this] {
        const sim::TrackerModel& t = sim->tracker();
        return Seen{t.centreCount, t.resetCentreCount, t.on, t.offKeepsValue};
    };
    struct Case {
        const char* name;
        std::function<void()> fire;
        bool startOn;
        std::function<void(Seen&)> effect;
    };
    const Case cases[] = {
        {"1 set centre", [this] { main->JvApplicationHotKey1HotKey(); }, false,
         [](Seen& s) { ++s.centres; }},
        {"2 reset centre", [this] { main->JvApplicationHotKey2HotKey(); }, false,
         [](Seen& s) { ++s.resets; }},
        {"3 on/off while off", [this] { main->JvApplicationHotKey3HotKey(); }, false,
         [](Seen& s) { s.on = true; }},
        {"3 on/off while on", [this] { main->JvApplicationHotKey3HotKey(); }, true,
         [](Seen& s) {
             s.on = false;
             s.keptValue = false; // the off-mode returns to the centre
         }},
        {"4 off, return to centre", [this] { main->JvApplicationHotKey4HotKey(); }, true,
         [](Seen& s) {
             s.on = false;
             s.keptValue = false;
         }},
        {"5 off, keep the value", [this] { main->JvApplicationHotKey5HotKey(); }, true,
         [](Seen& s) {
             s.on = false;
             s.keptValue = true;
         }},
    };
    for (const Case& c : cases) {
        for (const bool bindingsOn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bindingsOn ? ", bindings on" : ", bindings off"));
            Core().SetActiveButtons(true);
            if (c.startOn) {
                Core().TrackerOn();
            } else {
                Core().TrackerOffCurrentValue();
            }
            ASSERT_EQ(sim->tracker().on, c.startOn);
            Core().SetActiveButtons(bindingsOn);
            Seen expected = seen();
            if (bindingsOn) {
                c.effect(expected);
            }
            c.fire();
            EXPECT_EQ(seen(), expected);
        }
    }
}

// ---- The page buttons from the keyboard ----------------------------------------------------

class MainWindowKeyboard : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        // Without a tray the program says so in a box of its own, which would take the focus.
        for (QMessageBox* box : main->findChildren<QMessageBox*>(QStringLiteral("NoTrayMessage"))) {
            box->close();
        }
        main->ShowApplication();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    // The key as a person types it where the focus is.
    void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : main, key, modifiers);
    }
    // Tabs on until `widget` has the focus; false when a whole round of the window missed it.
    bool TabTo(QWidget* widget) {
        for (int i = 0; i < 200 && QApplication::focusWidget() != widget; ++i) {
            Type(Qt::Key_Tab);
        }
        return QApplication::focusWidget() == widget;
    }
    // The focus chain as Tab walks it, from the widget after the focused one round to it.
    std::vector<QWidget*> TabRound() {
        std::vector<QWidget*> round;
        QWidget* start = QApplication::focusWidget();
        for (int i = 0; i < 200; ++i) {
            Type(Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (!now || now == start) {
                break;
            }
            round.push_back(now);
        }
        return round;
    }
};

TEST_F(MainWindowKeyboard, TabReachesThePageButtonsBeforeThePageAndTheFooter) {
    // One round from "Ок", the last stop.
    main->JvMbOk->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> round = TabRound();
    round.push_back(main->JvMbOk);
    auto at = [&round](QWidget* widget) {
        return std::find(round.begin(), round.end(), widget) - round.begin();
    };
    // On screen after the start: the indicator page, so its active picture is the button.
    QWidget* const buttons[] = {main->JvImageHotkey, main->JvImageTrackActive, main->JvImageSets,
                                main->JvImageAbout};
    for (QWidget* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_LT(at(button), static_cast<qsizetype>(round.size())) << "Tab never reaches it";
    }
    for (size_t i = 1; i < std::size(buttons); ++i) {
        EXPECT_LT(at(buttons[i - 1]), at(buttons[i])) << "left to right";
    }
    // A control of the hosted page lies between the buttons and the footer.
    QWidget* page = App().View()->RavadOrora();
    const auto inPage = std::find_if(round.begin(), round.end(),
                                     [page](QWidget* w) { return page->isAncestorOf(w); });
    ASSERT_NE(inPage, round.end()) << "Tab reaches the page";
    EXPECT_LT(at(main->JvImageAbout), inPage - round.begin());
    EXPECT_LT(inPage - round.begin(), at(main->JvCheckBox1));
    EXPECT_LT(at(main->JvCheckBox1), at(main->JvMbOk));
    // The hidden pictures are no stops of their own.
    for (QWidget* hidden : {static_cast<QWidget*>(main->JvImageTrack),
                            static_cast<QWidget*>(main->JvImageHotkeyActive)}) {
        EXPECT_EQ(at(hidden), static_cast<qsizetype>(round.size()))
            << hidden->objectName().toStdString();
    }
    // Another page keeps the order: its controls come after the buttons again.
    main->JvImageAboutClick();
    main->JvMbOk->setFocus(Qt::TabFocusReason);
    round = TabRound();
    round.push_back(main->JvMbOk);
    QWidget* about = App().View()->About();
    const auto inAbout = std::find_if(round.begin(), round.end(),
                                      [about](QWidget* w) { return about->isAncestorOf(w); });
    ASSERT_NE(inAbout, round.end());
    EXPECT_LT(std::find(round.begin(), round.end(), main->JvImageAboutActive), inAbout);
    EXPECT_EQ(round.back(), main->JvMbOk) << "the footer ends the round";
}

TEST_F(MainWindowKeyboard, SpaceReturnAndEnterChooseTheFocusedButtonWhichKeepsTheFocus) {
    struct Case {
        TJvImage* button;
        TJvImage* active;
        QWidget* page;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {main->JvImageSets, main->JvImageSetsActive, App().View()->Sets(), Qt::Key_Space, {}},
        {main->JvImageAbout, main->JvImageAboutActive, App().View()->About(), Qt::Key_Return, {}},
        {main->JvImageHotkey, main->JvImageHotkeyActive, App().View()->Buttons(), Qt::Key_Enter,
         Qt::KeypadModifier},
        {main->JvImageTrack,
         main->JvImageTrackActive,
         App().View()->RavadOrora(),
         Qt::Key_Space,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        ASSERT_TRUE(TabTo(c.button));
        QTest::keyClick(c.button, c.key, c.modifiers);
        EXPECT_EQ(main->HostedPage(), c.page);
        EXPECT_FALSE(c.active->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), c.active) << "the button keeps the focus";
    }
    // Other keys leave the page alone.
    ASSERT_TRUE(TabTo(main->JvImageSets));
    QTest::keyClick(main->JvImageSets, Qt::Key_A);
    QTest::keyClick(main->JvImageSets, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(main->HostedPage(), App().View()->RavadOrora());
    // A mouse click leaves the focus where it was.
    main->JvCheckBox1->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(main->JvImageAbout, Qt::LeftButton);
    EXPECT_EQ(main->HostedPage(), App().View()->About());
    EXPECT_EQ(QApplication::focusWidget(), main->JvCheckBox1);
}

TEST_F(MainWindowKeyboard, CtrlTabAndCtrlPageKeysStepThroughThePagesFromAnywhere) {
    struct Step {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* page;
        TJvImage* button;
    };
    TGuiView& v = *App().View();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // From the indicator page, where the start leaves the window.
    const Step steps[] = {
        {"Ctrl+Tab", Qt::Key_Tab, ctrl, v.Sets(), main->JvImageSetsActive},
        {"Ctrl+PgDown", Qt::Key_PageDown, ctrl, v.About(), main->JvImageAboutActive},
        {"Ctrl+Tab past the last", Qt::Key_Tab, ctrl, v.Buttons(), main->JvImageHotkeyActive},
        {"Ctrl+Shift+Tab (Backtab) past the first", Qt::Key_Backtab, ctrlShift, v.About(),
         main->JvImageAboutActive},
        {"Ctrl+PgUp", Qt::Key_PageUp, ctrl, v.Sets(), main->JvImageSetsActive},
        {"Ctrl+Shift+Tab", Qt::Key_Tab, ctrlShift, v.RavadOrora(), main->JvImageTrackActive},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        // The keys work wherever the focus is in the window.
        main->JvCheckBox1->setFocus(Qt::TabFocusReason);
        Type(step.key, step.modifiers);
        EXPECT_EQ(main->HostedPage(), step.page);
        EXPECT_FALSE(step.button->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), step.button);
        // And from the button that has the focus now.
        Type(Qt::Key_Tab, ctrl);
        Type(Qt::Key_Backtab, ctrlShift);
        EXPECT_EQ(main->HostedPage(), step.page) << "forth and back";
        EXPECT_EQ(QApplication::focusWidget(), step.button);
    }
    // From a control inside a page as well.
    QWidget* inPage = nullptr;
    for (QWidget* w : v.RavadOrora()->findChildren<QWidget*>()) {
        if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
            inPage = w;
            break;
        }
    }
    ASSERT_NE(inPage, nullptr);
    inPage->setFocus(Qt::TabFocusReason);
    Type(Qt::Key_PageDown, ctrl);
    EXPECT_EQ(main->HostedPage(), v.Sets());
}

// A grab of the button with and without the focus: the focus draws a mark that stands out
// from the picture, on the light inactive pictures and on the dark active one alike.
TEST_F(MainWindowKeyboard, TheFocusedButtonShowsAMarkAndKeepsItsScreenReaderName) {
    struct Case {
        TJvImage* button;
        const char* name;
    };
    const Case cases[] = {{main->JvImageHotkey, "Кнопки"},
                          {main->JvImageTrackActive, "Индикатор"},
                          {main->JvImageSets, "Параметры трекера"},
                          {main->JvImageAbout, "Сервис"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        EXPECT_EQ(c.button->accessibleName(), QString::fromUtf8(c.name));
        main->JvCheckBox1->setFocus(Qt::TabFocusReason);
        guitest::Pump(20);
        const QImage plain = c.button->grab().toImage();
        ASSERT_TRUE(TabTo(c.button));
        guitest::Pump(20);
        const QImage marked = c.button->grab().toImage();
        ASSERT_EQ(plain.size(), marked.size());
        // Pixels whose brightness the mark changed by at least a third of the range.
        int contrasting = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const int before = qGray(plain.pixel(x, y));
                const int after = qGray(marked.pixel(x, y));
                contrasting += std::abs(before - after) >= 85 ? 1 : 0;
            }
        }
        // The ring round a 113 x 43 picture is some 250 pixels long (more device pixels at 2x).
        const qreal scale = plain.devicePixelRatio();
        EXPECT_GE(contrasting, int(150 * scale)) << "a mark one can see";
        if (c.button == main->JvImageSets) {
            guitest::SaveScreenshot(*main, QStringLiteral("main_focus_on_sets_button"));
        }
    }
}

TEST_F(MainWindow, ScreenshotsOfEveryPage) {
    main->ShowApplication();
    struct Shot {
        TJvImage* button;
        const char* name;
    };
    const Shot shots[] = {{main->JvImageTrack, "main_indicator_page"},
                          {main->JvImageSets, "main_sets_page_unread"},
                          {main->JvImageHotkey, "main_bindings_page"},
                          {main->JvImageAbout, "main_service_page"},
                          {main->JvImageProfiles, "main_profiles_page"}};
    for (const Shot& shot : shots) {
        const char* name = shot.name;
        if (shot.button == main->JvImageProfiles) {
            main->JvImageProfiles->show(); // no button on screen; shown only for its picture
        }
        emit shot.button->clicked();
        guitest::Pump(100);
        EXPECT_FALSE(guitest::SaveScreenshot(*main, QString::fromLatin1(name)).isEmpty()) << name;
    }
    EXPECT_FALSE(
        guitest::SaveScreenshot(*App().SimPanel(), QStringLiteral("simulator_panel")).isEmpty());
}

} // namespace

namespace {

// "Выход" chosen while the start-up still runs (the icon is already there, and the device waits
// handle events) ends the program instead of leaving it running unseen.
TEST(StartUp, ExitChosenDuringStartUpEndsTheProgram) {
    guitest::InstallFolder folder;
    TStartOptions options;
    options.ExecutablePath = folder.ExecutablePath();
    options.Simulate = true;
    options.SingleInstance = false;
    options.HotkeysFactory = [] {
        return platform::CreateNullGlobalHotkeys(QStringLiteral("test"));
    };
    TQuivraApp* program = nullptr;
    options.PrepareSimulator = [&program](sim::SimHidController&) {
        program->MainWindow()->TrayExit->trigger();
    };
    TQuivraApp app(std::move(options));
    program = &app;
    app.Start();
    EXPECT_TRUE(app.MainWindow()->Closed());
    bool loopRan = false;
    QTimer::singleShot(0, [&loopRan] {
        loopRan = true;
        QCoreApplication::quit();
    });
    EXPECT_EQ(app.Exec(), 0);
    EXPECT_FALSE(loopRan) << "no message loop after the exit";
}

} // namespace

namespace {

// A device in bootloader mode at start: the message, then the program ends.
TEST(StartUp, ADeviceInBootloaderModeEndsTheProgramWithAMessage) {
    guitest::ModalAnswerer answerer;
    TStartOptions options;
    options.PrepareSimulator = [](sim::SimHidController& s) { s.plugBootDevice(true); };
    guitest::InstallFolder folder;
    options.ExecutablePath = folder.ExecutablePath();
    options.Simulate = true;
    options.SingleInstance = false;
    options.HotkeysFactory = [] {
        return platform::CreateNullGlobalHotkeys(QStringLiteral("test"));
    };
    TQuivraApp app(std::move(options));
    EXPECT_EQ(app.Start(), TQuivraApp::StartResult::EndNow);
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_EQ(answerer.texts.first(),
              QStringLiteral("Обнаружено подключенное устройство в режиме обновления прошивки.\n"
                             "Программа будет закрыта."));
}

} // namespace

namespace {

// A key service whose way is set by the test: whether the desktop delivers the keys and whether
// it could tell which program asked; Decide() is the desktop's decision arriving.
class RouteHotkeys : public guitest::RecordingHotkeys {
public:
    bool DesktopDelivers() const override { return delivers; }
    bool DesktopCannotIdentify() const override { return cannotIdentify; }
    void Decide(bool nowDelivers, bool nowCannotIdentify) {
        delivers = nowDelivers;
        cannotIdentify = nowCannotIdentify;
        emit routeDecided();
    }
    bool delivers = false;
    bool cannotIdentify = false;
};

// In a Wayland session the notice line tells where the keys do not go, and why when the desktop
// could not tell who asked; once the desktop delivers them the keys' notice goes, and notices of
// other causes stay.
TEST(HotkeyNotice, FollowsWhetherTheDesktopDeliversTheKeys) {
    RouteHotkeys* keys = nullptr;
    TStartOptions options;
    options.Environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    options.HotkeysFactory = [&keys] {
        auto made = std::make_unique<RouteHotkeys>();
        keys = made.get();
        return made;
    };
    guitest::RunningApp running = guitest::StartApp(std::move(options));
    ASSERT_NE(keys, nullptr);
    const QLabel* notice = running.app->MainWindow()->lbNotice;
    const QString unidentified = TQuivraApp::UnidentifiedNotice();
    ASSERT_TRUE(unidentified.startsWith(QStringLiteral("Рабочий стол не может определить")));
    ASSERT_TRUE(notice->text().contains(TQuivraApp::WaylandNotice()));
    const QString devices = QStringLiteral("Cannot open /dev/hidraw3 (Permission denied)");
    emit running.app->Core()->deviceProblem(devices);

    struct Step {
        const char* what;
        bool delivers, cannotIdentify;
        bool waylandShown, unidentifiedShown;
    };
    const Step steps[] = {
        {"refused, the desktop could not tell who asked", false, true, false, true},
        {"the user confirmed the keys later", true, false, false, false},
        {"refused afterwards, the program known", false, false, true, false},
        {"refused again unknown", false, true, false, true},
        {"delivered at last", true, true, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        keys->Decide(step.delivers, step.cannotIdentify);
        const QString text = notice->text();
        EXPECT_EQ(text.contains(TQuivraApp::WaylandNotice()), step.waylandShown)
            << text.toStdString();
        EXPECT_EQ(text.count(unidentified), step.unidentifiedShown ? 1 : 0) << text.toStdString();
        EXPECT_TRUE(text.contains(devices)) << "another cause's notice stays";
    }
    emit running.app->Core()->deviceProblemsResolved();
    EXPECT_TRUE(notice->isHidden()) << notice->text().toStdString();
}

} // namespace
