// What assistive technology sees: every control a person can click in the main window, on each
// page it hosts, in the capture dialog and in the query dialogs has an accessible interface with a
// name and a role that says what it is; clickable pictures are push buttons that can be pressed.
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/dialogs/QueryDialogs.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/PageRavadOrora.h"
#include "ui/pages/PageSets.h"
#include "ui/skin/SkinWidgets.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The role a control a person can click must report; NoRole for a widget nobody can click.
QAccessible::Role ExpectedRole(QWidget* w) {
    // A picture counts as clickable only while Clickable() says so; a non-clickable one gets
    // NoRole here, so CheckClickables skips it and its Graphic role is left to the picture test.
    if (auto* image = qobject_cast<TJvImage*>(w)) {
        return image->Clickable() ? QAccessible::Button : QAccessible::NoRole;
    }
    // Tested before QAbstractButton because a QCheckBox is also a QAbstractButton; in the other
    // order every check box would be expected to report Button.
    if (qobject_cast<QCheckBox*>(w)) {
        return QAccessible::CheckBox;
    }
    if (qobject_cast<QAbstractButton*>(w)) {
        return QAccessible::Button;
    }
    if (qobject_cast<QComboBox*>(w)) {
        return QAccessible::ComboBox;
    }
    if (qobject_cast<QLineEdit*>(w)) {
        return QAccessible::EditableText;
    }
    if (qobject_cast<QAbstractSlider*>(w)) {
        return QAccessible::Slider;
    }
    // Labels, containers and any other widget end here and are not checked at all.
    return QAccessible::NoRole;
}

// Each test starts its own application through guitest::StartApp and shows the main window; the
// fixture keeps the running app until the test ends.
class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        running = guitest::StartApp();
        main = running.app->MainWindow();
        // A fatal failure in SetUp keeps the test body from running, so the tests use main without
        // checking it again.
        ASSERT_NE(main, nullptr);
        main->ShowApplication();
    }

    // Checks every visible clickable widget below `root` (skipping the subtree of `skip`) and
    // returns the names they announced.
    QStringList CheckClickables(QWidget& root, const QWidget* skip = nullptr) {
        QStringList names;
        // findChildren searches the whole subtree, so controls nested inside hosted pages and
        // panels are reached too.
        for (QWidget* w : root.findChildren<QWidget*>()) {
            // isVisibleTo(&root) asks whether the widget would show with root shown, so hidden
            // widgets are left out, and so is skip with everything below it.
            if (!w->isVisibleTo(&root) || (skip && (w == skip || skip->isAncestorOf(w)))) {
                continue;
            }
            const QAccessible::Role role = ExpectedRole(w);
            if (role == QAccessible::NoRole) {
                continue;
            }
            SCOPED_TRACE(w->objectName().toStdString());
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            if (!iface) {
                // A widget without an interface fails the test but the loop goes on, so one run
                // reports every such widget.
                ADD_FAILURE() << "no accessible interface";
                continue;
            }
            EXPECT_EQ(iface->role(), role);
            const QString name = iface->text(QAccessible::Name);
            // Trimmed first, so a name made only of spaces fails as well.
            EXPECT_FALSE(name.trimmed().isEmpty()) << "no accessible name";
            // Names are appended in findChildren order; the dialog tests compare whole lists, so
            // that order is part of what they check.
            names.append(name);
        }
        return names;
    }

    guitest::RunningApp running;
    TfmnoxQuivraCplMain* main = nullptr;
};

TEST_F(Accessibility, EveryClickableControlOfTheWindowAndItsPagesHasANameAndRole) {
    TGuiView* view = running.app->View();
    // The indicator page is checked by its own tests.
    const QWidget* indicator = view->RavadOrora();
    // host brings the page into the main window; mustAnnounce lists names that must be among those
    // found, while other names may appear too.
    struct Page {
        const char* name;
        std::function<void()> host;
        QStringList mustAnnounce;
    };
    const Page pages[] = {
        {"bindings",
         [&] { main->JvImageHotkeyClick(); },
         {QStringLiteral("Центровка"), QStringLiteral("Сброс центра"),
          QStringLiteral("Вкл. / Выкл."), QStringLiteral("Назначить"), QStringLiteral("Сброс"),
          QStringLiteral("Выкл. с тек. значением"), QStringLiteral("Индикатор"),
          QStringLiteral("Параметры трекера"), QStringLiteral("Сервис"),
          QStringLiteral("Сайт производителя"), QStringLiteral("Ок"),
          QStringLiteral("Автозапуск программы")}},
        {"tracker parameters",
         [&] { main->JvImageSetsClick(); },
         {QStringLiteral("Режим"), QStringLiteral("Ось Y: Prcs"),
          QStringLiteral("Считать параметры"), QStringLiteral("Записать параметры"),
          QStringLiteral("Кнопки")}},
        {"service",
         [&] { main->JvImageAboutClick(); },
         {QStringLiteral("Кнопки"), QStringLiteral("Сайт Korvalis"),
          QStringLiteral("Программное обеспечение"), QStringLiteral("Настройки по умолчанию"),
          QStringLiteral("Трекер обновление микропрограммы"),
          QStringLiteral("Индикатор обновление микропрограммы")}},
        {"indicator", [&] { main->JvImageTrackClick(); }, {QStringLiteral("Кнопки")}},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.name);
        p.host();
        // The whole main window is checked after each host call, so the window's own controls are
        // checked again on every pass, beside the page just hosted.
        const QStringList names = CheckClickables(*main, indicator);
        for (const QString& expected : p.mustAnnounce) {
            // Only presence is required: a page may announce more names than it lists, and their
            // order does not matter here.
            EXPECT_TRUE(names.contains(expected)) << expected.toStdString();
        }
    }
}

TEST_F(Accessibility, CaptureDialogButtonsCarryTheirCaptions) {
    TfmNewBtnDlg* dialog = running.app->View()->Buttons()->Dialog();
    ASSERT_NE(dialog, nullptr);
    const guitest::ExpectModals expected; // shown, not run: only its widgets are looked at
    dialog->show();
    // The dialog is the root, so only its own widgets count; the exact list below fails on an
    // extra clickable control, a missing one or a changed order.
    const QStringList names = CheckClickables(*dialog);
    dialog->hide();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ок"), QStringLiteral("Отмена")}));
}

TEST_F(Accessibility, QueryDialogsControlsCarryTheirNames) {
    struct Case {
        QDialog* dialog;
        QStringList names;
    };
    TGuiView* view = running.app->View();
    const guitest::ExpectModals expected; // shown, not run: only their widgets are looked at
    const Case cases[] = {
        {view->SaveQuery2b(),
         {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена"),
          QStringLiteral("Закрыть")}},
        {view->CreateFileDialog(),
         {QStringLiteral("Имя"), QStringLiteral("Ок"), QStringLiteral("Отмена")}},
    };
    for (const Case& c : cases) {
        // The ASSERT ends the whole test at the first missing dialog, before show() is called on
        // it.
        ASSERT_NE(c.dialog, nullptr);
        SCOPED_TRACE(c.dialog->objectName().toStdString());
        c.dialog->show();
        EXPECT_EQ(CheckClickables(*c.dialog), c.names);
        c.dialog->hide();
    }
}

// Checks the role each picture reports itself: Button for pictures that react to clicks, Graphic
// for selected looks, the lamp and backgrounds, each with its announced name (empty for the
// background JvImage1).
TEST_F(Accessibility, PicturesArePushButtonsOnlyWhileTheyReactToClicks) {
    struct Case {
        TJvImage* image;
        QAccessible::Role role;
        QString name;
    };
    TfmnoxQuivraCplButtons* page = running.app->View()->Buttons();
    const Case cases[] = {
        {main->JvImageSets, QAccessible::Button, QStringLiteral("Параметры трекера")},
        {main->JvImageHotkeyActive, QAccessible::Button, QStringLiteral("Кнопки")},
        {main->JvImageLogo, QAccessible::Button, QStringLiteral("Сайт производителя")},
        {page->JvImageOffCurrentValueOff, QAccessible::Button,
         QStringLiteral("Выкл. с тек. значением")},
        // Selected looks, the lamp and backgrounds do nothing when clicked.
        {page->JvImageOffReturnCenterOn, QAccessible::Graphic,
         QStringLiteral("Выкл. с возвр. в центр")},
        {main->JvImageTrackerOn, QAccessible::Graphic, QStringLiteral("Трекер включен")},
        {main->JvImageTrackActive, QAccessible::Graphic, QStringLiteral("Индикатор")},
        {page->JvImage1, QAccessible::Graphic, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image->objectName().toStdString());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.image);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        QAccessibleActionInterface* actions = iface->actionInterface();
        // A picture without an action interface counts as not pressable, so a Graphic may have no
        // interface or one without the press action.
        const bool canPress =
            actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
        // The press action must be offered exactly when the picture is a Button.
        EXPECT_EQ(canPress, c.role == QAccessible::Button);
    }
}

TEST_F(Accessibility, PressingANavigationPictureSwitchesThePage) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(main->JvImageSets);
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    // The press goes through the accessibility action, not a mouse event, and must do what a click
    // does: host the Sets page and show its active look JvImageSetsActive.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(main->HostedPage(), running.app->View()->Sets());
    EXPECT_FALSE(main->JvImageSetsActive->isHidden());

    TfmnoxQuivraCplButtons* page = running.app->View()->Buttons();
    QAccessibleInterface* offMode =
        QAccessible::queryAccessibleInterface(page->JvImageOffCurrentValueOff);
    ASSERT_NE(offMode, nullptr);
    // Pressing the off-with-current-value picture switches the core to keeping the value, so
    // FlgOffCenter reads false afterwards.
    offMode->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(running.app->Core()->FlgOffCenter());
}

} // namespace
