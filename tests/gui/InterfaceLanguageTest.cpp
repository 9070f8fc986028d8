// The interface's language. Under a Russian locale every window shows its designed texts; under
// any other locale nothing a person can read or hear (captions, items, tooltips, accessible
// names, menu items, dialog buttons, message boxes) is Cyrillic; the core's own texts stay as
// designed for the command-line tool while the window shows them translated; and a language
// file's text still wins over the catalogue.
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/QtTranslations.h"
#include "ui/app/Splash.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/dialogs/QueryDialogs.h"
#include "ui/pages/PageAbout.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/PageRavadOrora.h"
#include "ui/pages/PageSets.h"
#include "ui/pages/profiles/PageProfiles.h"
#include "ui/sim/SimPanel.h"
#include "ui/skin/PictureButton.h"
#include "view3d/OrientationView.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using guitest::WaitFor;

// Russian as used in Russia; every test that wants the designed texts starts the program under
// this locale, and the last test checks that it is also the tests' own default locale.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

// One text a person meets: where it is (class, object name, which property) and the text.
struct ShownText {
    // Class name, object name in quotes and the property, e.g. "QLabel 'lbTracker' text", so a
    // failing check points at the widget that showed the text.
    std::string where;
    // Kept as a QString so the Cyrillic check can look at each UTF-16 unit before anything is
    // converted for printing.
    QString text;
};

// True if any character falls in the basic Cyrillic block U+0400..U+04FF; characters outside that
// block, even Cyrillic ones from the supplement ranges, do not count, and an empty text gives
// false.
bool HasCyrillic(const QString& text) {
    // Each QChar is one UTF-16 unit; letters of the basic block are never surrogates, so checking
    // unit by unit sees every one of them.
    for (const QChar c : text) {
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    }
    return false;
}

// Gives the text of ShownText::where, e.g. "QPushButton 'BtnYes'"; an object with no name gives
// empty quotes, "QDialog ''".
std::string Name(const QObject& object) {
    return std::string(object.metaObject()->className()) + " '" +
           object.objectName().toStdString() + "'";
}

// Only non-empty texts are recorded, so an unset property adds no entry and does not inflate the
// count that the first test requires.
void Add(std::vector<ShownText>& out, const QObject& object, const char* what,
         const QString& text) {
    if (!text.isEmpty())
        out.push_back({Name(object) + " " + what, text});
}

// Records an action's caption, and its tooltip only when the tooltip is one set on its own rather
// than the one Qt fills in from the caption.
void AddAction(std::vector<ShownText>& out, const QAction& action) {
    // The caption is kept with its '&' mnemonic marker, since that marker never changes whether a
    // text has Cyrillic in it.
    Add(out, action, "text", action.text());
    // First filter: a tooltip equal to the caption, or an empty one, is skipped at once.
    if (action.toolTip() != action.text() && !action.toolTip().isEmpty()) {
        // Qt derives the tooltip from the text (without "&"); only a tooltip of its own counts.
        QString derived = action.text();
        // Example: caption "&Save" becomes "Save"; a tooltip "Save" is then the derived one and is
        // skipped, while "Save file" is recorded.
        derived.remove(QLatin1Char('&'));
        // Trimmed as well, so a caption with trailing spaces such as "Rename " still matches a
        // derived tooltip of "Rename".
        if (action.toolTip() != derived.trimmed())
            Add(out, action, "toolTip", action.toolTip());
    }
}

// Every text of `root` and of the widgets and actions below it that a person can read or hear.
std::vector<ShownText> TextsOf(QWidget& root) {
    // Entries are in walk order: the root first, then its descendants in the order findChildren
    // returns them.
    std::vector<ShownText> out;
    // findChildren searches recursively but leaves out the root itself, which is why the root is
    // put in front by hand.
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    // Without this the root's own window title, tooltip and actions would never be read.
    widgets.prepend(&root);
    // Each widget is checked against every text-bearing class below; the checks do not exclude one
    // another, so a widget that is several of them is read once for each.
    for (QWidget* w : widgets) {
        // Only top-level windows get their title recorded; the title of an embedded child widget
        // is never displayed.
        if (w->isWindow())
            Add(out, *w, "windowTitle", w->windowTitle());
        Add(out, *w, "toolTip", w->toolTip());
        Add(out, *w, "accessibleName", w->accessibleName());
        Add(out, *w, "accessibleDescription", w->accessibleDescription());
        Add(out, *w, "statusTip", w->statusTip());
        Add(out, *w, "whatsThis", w->whatsThis());
        // QLabel, QAbstractButton, QComboBox and the others are tested with qobject_cast, so
        // subclasses such as check boxes and spin boxes are covered by the base-class check.
        if (auto* label = qobject_cast<QLabel*>(w))
            Add(out, *w, "text", label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            Add(out, *w, "text", button->text());
        // A selector's items all count, not only the current one, because a person sees every item
        // once the list is opened.
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < box->count(); ++i)
                Add(out, *w, "item", box->itemText(i));
        }
        // A line edit's text and its placeholder are both read; the placeholder shows only while
        // the edit is empty.
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            Add(out, *w, "text", edit->text());
            Add(out, *w, "placeholderText", edit->placeholderText());
        }
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            Add(out, *w, "text", memo->toPlainText());
        if (auto* group = qobject_cast<QGroupBox*>(w))
            Add(out, *w, "title", group->title());
        // QAbstractSpinBox covers the special-value text of every spin box kind; prefix and suffix
        // are read below for integer spin boxes only.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            Add(out, *w, "specialValueText", spin->specialValueText());
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            Add(out, *w, "prefix", spin->prefix());
            Add(out, *w, "suffix", spin->suffix());
        }
        // A menu's title is what shows where the menu hangs; its items come from the actions loop
        // just below.
        if (auto* menu = qobject_cast<QMenu*>(w))
            Add(out, *w, "title", menu->title());
        // Actions attached to a widget (menu items, context actions) are read here even when
        // another object owns them.
        for (const QAction* action : w->actions())
            AddAction(out, *action);
    }
    // A second pass over actions that are children of the root, which catches actions parented
    // there but never attached to a widget; an action met in both passes is recorded twice, which
    // changes nothing for the Cyrillic check.
    for (const QAction* action : root.findChildren<QAction*>())
        AddAction(out, *action);
    return out;
}

// Opens a modal window with `open` (which returns when the window closes) and gives the texts
// of the window that came up; the window is rejected (cancel, close, "No") once read.
std::vector<ShownText> TextsOfModal(const std::function<void()>& open) {
    // Held for the whole call, from before the window is opened until its texts are returned.
    guitest::ExpectModals expected;
    std::vector<ShownText> texts;
    bool seen = false;
    // Polls from the event loop that the modal window runs, because `open` does not return until
    // the window is closed.
    QTimer poll;
    // Every 10 ms; a window seen but not yet visible is left for the next tick so that its texts
    // are complete when read.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Whatever modal widget is active, dialog or message box; the poll cannot tell one modal
        // window from another, so `open` must bring up exactly one.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before reading so the same window is never read twice, even when closing it
        // takes another turn of the event loop.
        poll.stop();
        seen = true;
        texts = TextsOf(*modal);
        // reject() ends a dialog the same way cancel, close or "No" would, so `open` gets the
        // dialog's cancel result back.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    // Started before `open` so that the first tick falls inside the modal window's own event loop.
    poll.start();
    open();
    // If `open` returned without a modal window ever appearing, the texts stay empty and this
    // check fails the test.
    EXPECT_TRUE(seen) << "no modal window came up";
    return texts;
}

// The program started under `locale` as the default locale, the way a user's locale reaches
// it; the translators it installed go and the tests' Russian default comes back when it ends.
class LocaleApp {
public:
    // The locale scope is declared before `running`, so the locale is in place before the program
    // starts and is restored only after the program has been torn down.
    explicit LocaleApp(const QLocale& locale, const QString& config = {})
        : scope_(locale), running(guitest::StartApp({}, config)) {}

    // All three accessors go through `running.app`, so they are valid only while this object
    // lives.
    TQuivraApp& App() const { return *running.app; }
    TGuiView& View() const { return *running.app->View(); }
    TDmTrackCpl& Core() const { return *running.app->Core(); }

    // Every window of the program with the widgets below it: the main window (its tray menu
    // among them), the five pages, the capture dialog, the two query dialogs, the orientation
    // view and the simulator's panel, and the splash while it is kept.
    std::vector<QWidget*> Windows() const {
        // The list follows the comment above, in that order; the splash is added only when the
        // program still holds one, so a program without a splash yields eleven windows.
        TGuiView& v = View();
        std::vector<QWidget*> windows{
            App().MainWindow(), v.Buttons(), v.Buttons()->Dialog(), v.RavadOrora(),
            v.Sets(),           v.About(),   v.Profiles(),          v.CreateFileDialog(),
            v.SaveQuery2b(),    v.OpenGL(),  App().SimPanel()};
        // Windows() returns raw pointers; the caller checks each for null before walking it.
        if (App().Splash())
            windows.push_back(App().Splash());
        return windows;
    }

private:
    // Must stay declared above `running`: members are built in declaration order and destroyed in
    // reverse order.
    guitest::LocaleScope scope_;

public:
    // Public so a test can reach the running program beyond the accessors above.
    guitest::RunningApp running;
};

// ---- Not Russian: nothing Cyrillic anywhere -------------------------------------------------

class NotRussianInterface : public ::testing::TestWithParam<const char*> {};

TEST_P(NotRussianInterface, NoWindowMenuDialogOrMessageShowsCyrillic) {
    // "C" makes the C locale, which has no language, so it stands for a system with no locale set.
    const QLocale locale(QString::fromLatin1(GetParam()));
    // Precondition: if the locale counted as Russian, the absence of Cyrillic would not be the
    // rule being tested.
    ASSERT_FALSE(ui::InterfaceIsRussian(locale));
    // One program per locale; it is torn down and the Russian default restored when `program` goes
    // out of scope.
    LocaleApp program(locale);
    std::vector<ShownText> texts;
    // Every window is walked whole, hidden ones too, since their texts are set when they are built
    // and not when they are shown.
    for (QWidget* window : program.Windows()) {
        ASSERT_NE(window, nullptr);
        const std::vector<ShownText> own = TextsOf(*window);
        texts.insert(texts.end(), own.begin(), own.end());
    }
    // The notice line with the notice of a Wayland session, and the status lines: the indicator
    // unplugged shows the core's "Отключен" in the window's language.
    program.App().MainWindow()->ShowNotice(TQuivraApp::WaylandNotice());
    // Unplugging the indicator makes the core set its status line to the disconnected text, and
    // the wait checks for exactly that core constant before the window is read.
    program.App().Simulator()->plugIndicator(false);
    ASSERT_TRUE(
        WaitFor([&] { return program.Core().IndicatorStatusLine() == core::kDisconnected; }));
    // The main window's texts are read again here; entries found in both walks are simply
    // repeated, which the check tolerates.
    const std::vector<ShownText> header = TextsOf(*program.App().MainWindow());
    texts.insert(texts.end(), header.begin(), header.end());

    // The message boxes: the core's messages, the bootloader question, the save question.
    const QString coreMessages[] = {
        core::kReadErrorPrefix + core::kDeviceFaultText + QLatin1Char(']'),
        core::kNoConfigMessage + QStringLiteral("\n/home/user/quivra-cc.ini"),
        core::kBootModeMessage,
    };
    // Each core message goes through the core's own ShowMessage, so the text read is the one shown
    // in the window and not the raw constant.
    for (const QString& message : coreMessages) {
        const auto shown = TextsOfModal([&] { program.Core().ShowMessage(message); });
        texts.insert(texts.end(), shown.begin(), shown.end());
    }
    const auto boot =
        TextsOfModal([&] { program.View().About()->JvBtn_YNQ_TrackerGoBoot->click(); });
    texts.insert(texts.end(), boot.begin(), boot.end());
    // With no unsaved change SaveProfile would not ask anything and no window would appear; the
    // flag is cleared again right after the question has been read.
    program.Core().Profile.SetProfileChanged(true);
    const auto save = TextsOfModal([&] { program.Core().Profile.SaveProfile(true, QString()); });
    texts.insert(texts.end(), save.begin(), save.end());
    program.Core().Profile.SetProfileChanged(false);

    // Guards against an empty walk: with no texts found the loop below would pass without checking
    // anything.
    ASSERT_GT(texts.size(), 100u) << "the walk found the windows' texts";
    for (const ShownText& t : texts) {
        EXPECT_FALSE(HasCyrillic(t.text)) << t.where << ": " << t.text.toStdString();
    }
}

// The name generator uses the locale string itself, so the tests appear as
// Locales/NotRussianInterface.NoWindowMenuDialogOrMessageShowsCyrillic/en_US and so on.
INSTANTIATE_TEST_SUITE_P(Locales, NotRussianInterface, ::testing::Values("en_US", "de_DE", "C"),
                         [](const auto& param) { return std::string(param.param); });

// The save question and the core's messages read as English sentences with English buttons,
// and the core keeps its designed texts for everything that is not the window.
TEST(EnglishInterface, SaveQuestionMessagesAndStatusLinesAreEnglish) {
    // The configuration gives the two devices different firmware versions, 09.99 and 01.02, which
    // is what makes the tracker's line end with the update hint checked below.
    LocaleApp program(QLocale(QLocale::English, QLocale::UnitedStates),
                      QStringLiteral("[Dest]\nVID=0x1209\nPID=0xA7B1\nFmwVer=09.99\nBootButton=1\n"
                                     "[Source]\nVID=0x1209\nPID=0xA7B2\nFmwVer=01.02\n"
                                     "BootButton=1\n"));
    TDmTrackCpl& core = program.Core();
    TfmnoxSaveQuery2b& query = *program.View().SaveQuery2b();
    // The three buttons are read before the question is asked, so they must be translated when the
    // dialog is built, not when it is shown.
    EXPECT_EQ(query.BtnYes->text(), "Yes");
    EXPECT_EQ(query.BtnNo->text(), "No");
    EXPECT_EQ(query.BtnCancel->text(), "Cancel");

    core.Profile.SetProfileChanged(true);
    QString question;
    TextsOfModal([&] {
        // The zero-delay timer fires on the first turn of the dialog's event loop, before the 10
        // ms poll rejects the dialog, so the label is read while the question is still up.
        QTimer::singleShot(0, [&] { question = query.JvLabel1->text(); });
        // reject() from TextsOfModal is what turns into kCancel here.
        EXPECT_EQ(core.Profile.SaveProfile(true, QString()), TQueryDialog::kCancel);
    });
    core.Profile.SetProfileChanged(false);
    EXPECT_EQ(question, "Do you want to save the profile Default ?");

    // The tracker's firmware differs from the configured one: the hint, translated, follows the
    // device's own name; the core's line (what quivractl prints) keeps the designed hint.
    const QString hint = QStringLiteral(" (firmware update required)");
    // The window's header shows the device name followed by the translated hint.
    const QString header = program.App().MainWindow()->lbTrackerName->text();
    EXPECT_TRUE(header.endsWith(hint)) << header.toStdString();
    // The core's own line still ends with the designed hint, because text printed outside the
    // window is never translated.
    EXPECT_TRUE(core.TrackerStatusLine().endsWith(core::kUpdateHint));
    // Cutting each hint off by its length compares only the device-name part, e.g. "Tracker X
    // (firmware update required)" minus the 27 characters of the hint leaves "Tracker X", which
    // must equal the core's line minus its own hint.
    EXPECT_EQ(header.chopped(hint.size()),
              core.TrackerStatusLine().chopped(core::kUpdateHint.size()));

    program.App().Simulator()->plugIndicator(false);
    ASSERT_TRUE(WaitFor([&] { return core.IndicatorStatusLine() == core::kDisconnected; }));
    // The core's status constant stays as designed while the label shows it in English.
    EXPECT_EQ(program.App().MainWindow()->lbIndicatorName->text(), "Disconnected");

    // One core message and the exact text its message box must show.
    struct Case {
        QString coreMessage;
        const char* shown;
    };
    // The known prefix and the known fault text are translated piece by piece, while the parts
    // that vary, such as the system's error text or a file path, pass through unchanged.
    const Case messages[] = {
        {core::kReadErrorPrefix + core::kDeviceFaultText + QLatin1Char(']'),
         "Error reading the parameters [the device answered with wrong data (header, length or "
         "CRC)]"},
        {core::kReadErrorPrefix + QStringLiteral("Connection timed out]"),
         "Error reading the parameters [Connection timed out]"},
        {core::kNoConfigMessage + QStringLiteral("\n/etc/x: Permission denied"),
         "Configuration file not found!\n/etc/x: Permission denied"},
        {core::kBootModeMessage,
         "A connected device is in firmware update mode.\nThe program will close."},
        // A text of no catalogue (a file error of the system) is shown as it came.
        {QStringLiteral("Profiles/Game.ini: No space left on device"),
         "Profiles/Game.ini: No space left on device"},
    };
    for (const Case& c : messages) {
        // Names the case in any failure message, since the loop body is the same for all five.
        SCOPED_TRACE(c.shown);
        QString text;
        QStringList buttons;
        TextsOfModal([&] {
            QTimer::singleShot(0, [&] {
                // The message box is the active modal widget when the zero-delay timer fires; if
                // it is not a QMessageBox the lambda stops and `text` stays empty, so the checks
                // below fail.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                text = box->text();
                // Every button of the box is collected, so an extra button also makes the check
                // below fail.
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
            });
            core.ShowMessage(c.coreMessage);
        });
        EXPECT_EQ(text, QString::fromUtf8(c.shown));
        // Exactly one button, and its caption is English.
        EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
    }
}

// ---- Russian: the designed texts, byte for byte ---------------------------------------------

// What a control shows: a caption, a tooltip, a selector's items (joined by "|"), a window
// title, or an accessible name.
enum class Shows { Text, ToolTip, Items, Title, AccessibleName };

// Reads one property of a control for comparison; when the property does not exist for that kind
// of object it returns a marker such as "<no text>", so the failure shows what went wrong instead
// of an empty string.
QString Shown(const QObject& object, Shows what) {
    // Null for a QAction, so the widget-only properties give "<no widget>" for actions.
    const auto* widget = qobject_cast<const QWidget*>(&object);
    switch (what) {
    case Shows::Text:
        // Actions are tried before widgets because the Profiles and Buttons entries name actions
        // as well as labels and buttons.
        if (const auto* action = qobject_cast<const QAction*>(&object))
            return action->text();
        if (const auto* label = qobject_cast<const QLabel*>(&object))
            return label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(&object))
            return button->text();
        return QStringLiteral("<no text>");
    case Shows::ToolTip:
        return widget ? widget->toolTip() : QStringLiteral("<no widget>");
    case Shows::Items:
        if (const auto* box = qobject_cast<const QComboBox*>(&object)) {
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            // Example: a selector holding "A" and "B" gives "A|B", so the order of the items is
            // checked too.
            return items.join(QLatin1Char('|'));
        }
        return QStringLiteral("<no items>");
    case Shows::Title:
        return widget ? widget->windowTitle() : QStringLiteral("<no widget>");
    case Shows::AccessibleName:
        return widget ? widget->accessibleName() : QStringLiteral("<no widget>");
    }
    // Reached only by a value outside the enum; it keeps every path returning a value.
    return {};
}

// Which window an entry of kDesigned belongs to; the Russian test maps each value to one window of
// the view.
enum class Form {
    Main,
    Buttons,
    Capture,
    RavadOrora,
    Sets,
    About,
    Profiles,
    SaveQuery,
    CreateFile,
    OrientationView
};

// One expected text: the window, the object's name inside it (empty means the window itself), the
// property and the exact UTF-8 text.
struct Designed {
    Form form;
    const char* object;
    Shows what;
    const char* text;
};

// The designed texts of every window.
const Designed kDesigned[] = {
    {Form::Main, "lbTracker", Shows::Text, "Трекер:"},
    {Form::Main, "lbIndicator", Shows::Text, "Индикатор:"},
    {Form::Main, "JvCheckBox1", Shows::Text, "Автозапуск программы"},
    {Form::Main, "JvMbOk", Shows::Text, "Ок"},
    {Form::Main, "TrayMenu", Shows::Text, "Меню"},
    {Form::Main, "TraySettings", Shows::Text, "Настройки"},
    {Form::Main, "TrayOnOff", Shows::Text, "Включить / Выключить"},
    {Form::Main, "TrayExit", Shows::Text, "Выход"},
    {Form::Main, "", Shows::Title, "Quivra Control Center"},

    {Form::Buttons, "lbSetType", Shows::Text, "Тип ввода"},
    {Form::Buttons, "lbKey", Shows::Text, "Кнопка"},
    {Form::Buttons, "JvBtnSetCenterType", Shows::Text, "Центровка"},
    {Form::Buttons, "JvBtnResetCenterType", Shows::Text, "Сброс центра"},
    {Form::Buttons, "JvBtnOff", Shows::Text, "Вкл. / Выкл."},
    {Form::Buttons, "JvBtnOn", Shows::Text, "Вкл. / Выкл."},
    {Form::Buttons, "JvHotkey1", Shows::Text, "Назначить"},
    {Form::Buttons, "JvHotkey2", Shows::Text, "Назначить"},
    {Form::Buttons, "JvHotkey3", Shows::Text, "Назначить"},
    {Form::Buttons, "JvBtnReset1", Shows::Text, "Сброс"},
    {Form::Buttons, "JvBtnReset2", Shows::Text, "Сброс"},
    {Form::Buttons, "JvBtnReset3", Shows::Text, "Сброс"},
    {Form::Buttons, "Label1", Shows::Text, "Выкл. с возвр. в центр"},
    {Form::Buttons, "Label2", Shows::Text, "Выкл. с тек. значением"},
    {Form::Buttons, "acHotKey", Shows::Text, "Назначить"},

    {Form::Capture, "", Shows::Title, "Нажмите нужную комбинацию клавиш"},
    {Form::Capture, "JvLabel1", Shows::Text, "Нажмите нужную комбинацию клавиш"},
    {Form::Capture, "JvMbOk", Shows::Text, "Ок"},
    {Form::Capture, "JvMbCancel", Shows::Text, "Отмена"},

    {Form::RavadOrora, "JvLabel1", Shows::Text, "Индикатор"},
    {Form::RavadOrora, "JvBtnTestBlue", Shows::Text, "Тест"},
    {Form::RavadOrora, "JvBtnTestRed", Shows::Text, "Тест"},
    {Form::RavadOrora, "JvBtnTestIR", Shows::Text, "Тест"},
    {Form::RavadOrora, "JvLabel2", Shows::Text, "Трекер"},
    {Form::RavadOrora, "JvLabel3", Shows::Text, "Ось Х:"},
    {Form::RavadOrora, "JvLabel4", Shows::Text, "Ось Y:"},
    {Form::RavadOrora, "JvLabel5", Shows::Text, "Хисто"},

    {Form::Sets, "YNQ_CMN_mode", Shows::Items, "Джойстик|Хатка"},
    {Form::Sets, "YNQ_CMN_ddz", Shows::Items,
     "Динамическая МЗ выключена|Динамическая МЗ включена."},
    {Form::Sets, "YNQ_CMN_ddz", Shows::ToolTip, "Мертвая зона"},
    {Form::Sets, "YNQ_CMN_rotate", Shows::ToolTip, "поворот системы координат"},
    {Form::Sets, "YNQ_CMN_dbx", Shows::ToolTip, "динамическая МЗ по X"},
    {Form::Sets, "YNQ_CMN_dby", Shows::ToolTip, "динамическая МЗ по Y"},
    {Form::Sets, "YNQ_CMN_ratio", Shows::ToolTip,
     "коэффициент сжатия DBX/DBY к краю (100 - не уменьшается, 50 - пополам)"},
    {Form::Sets, "YNQ_PA1_flt", Shows::ToolTip, "уровень фильтра"},
    {Form::Sets, "YNQ_PA2_flt", Shows::ToolTip, "уровень фильтра"},
    {Form::Sets, "YNQ_PA1_kdh", Shows::ToolTip, "коэффициент чувствительности"},
    {Form::Sets, "YNQ_PA2_kdh", Shows::ToolTip, "коэффициент чувствительности"},
    {Form::Sets, "YNQ_PA1_kdl", Shows::ToolTip, "коэффициент чувствительности"},
    {Form::Sets, "YNQ_PA2_kdl", Shows::ToolTip, "коэффициент чувствительности"},
    {Form::Sets, "YNQ_LA1_dzl", Shows::ToolTip, "МЗ в центре (для оси с центром)"},
    {Form::Sets, "YNQ_LA2_dzl", Shows::ToolTip, "МЗ в центре (для оси с центром)"},
    {Form::Sets, "YNQ_LA1_dzh", Shows::ToolTip, "МЗ на краях ( или сверху, если ось без центра)"},
    {Form::Sets, "YNQ_LA2_dzh", Shows::ToolTip, "МЗ на краях ( или сверху, если ось без центра)"},
    {Form::Sets, "YNQ_LA1_prcs", Shows::ToolTip, "Разрядность оси"},
    {Form::Sets, "YNQ_LA2_prcs", Shows::ToolTip, "Разрядность оси"},
    {Form::Sets, "JvBtn_YNQ_Get_EEPROM", Shows::Text, "Считать параметры"},
    {Form::Sets, "JvBtn_YNQ_Set_EEPROM", Shows::Text, "Записать параметры"},
    {Form::Sets, "lbCommonTitle", Shows::Text, "Общие параметры"},
    {Form::Sets, "lbAxesTitle", Shows::Text, "Настройки осей"},
    {Form::Sets, "lbMode", Shows::Text, "Режим"},
    {Form::Sets, "lbRotate", Shows::Text, "Поворот системы координат"},
    {Form::Sets, "lbDBX", Shows::Text, "DBX"},
    {Form::Sets, "lbDBY", Shows::Text, "DBY"},
    {Form::Sets, "lbRatio", Shows::Text, "Ratio"},
    {Form::Sets, "lbFlt", Shows::Text, "Фильтр"},
    {Form::Sets, "lbKdl", Shows::Text, "KD L"},
    {Form::Sets, "lbKdh", Shows::Text, "Kd H"},
    {Form::Sets, "lbDzl", Shows::Text, "DZ L"},
    {Form::Sets, "lbDzh", Shows::Text, "DZ H"},
    {Form::Sets, "lbPrcs", Shows::Text, "Prcs"},
    {Form::Sets, "lbAxisX", Shows::Text, "Ось Х:"},
    {Form::Sets, "lbAxisY", Shows::Text, "Ось Y:"},

    {Form::About, "JvLabel3", Shows::Text, "Сайт Korvalis"},
    {Form::About, "JvLabel4", Shows::Text, "Программное обеспечение"},
    {Form::About, "JvBtn_YNQ_CLR_PARAM", Shows::Text, "Настройки по умолчанию"},
    {Form::About, "JvBtn_YNQ_TrackerGoBoot", Shows::Text, "Трекер обновление микропрограммы"},
    {Form::About, "JvBtn_YNQ_RavadOroraGoBoot", Shows::Text, "Индикатор обновление микропрограммы"},

    {Form::Profiles, "lbActivate", Shows::Text, "Вкл/Выкл"},
    {Form::Profiles, "lbProfilename", Shows::Text, "Имя профиля"},
    {Form::Profiles, "lbApplication", Shows::Text, "Приложение"},
    {Form::Profiles, "lbAutoActivate", Shows::Text, "Автовключение"},
    {Form::Profiles, "CreateButton", Shows::Text, "Создать"},
    {Form::Profiles, "DeleteButton", Shows::Text, "Удалить"},
    {Form::Profiles, "JvTransparentButton2", Shows::Text, "Импорт"},
    {Form::Profiles, "ExportButton", Shows::Text, "Экспорт"},
    {Form::Profiles, "acRenameProfile", Shows::Text, "Переименовать "},
    {Form::Profiles, "acActivateProfile", Shows::Text, "Задействовать "},
    {Form::Profiles, "acDeleteProfile", Shows::Text, "Удалить профиль"},
    {Form::Profiles, "acCreateNewProfile", Shows::Text, "Создать профиль на основе текущего"},
    {Form::Profiles, "acAssignApp", Shows::Text, "Назначить приложение"},
    {Form::Profiles, "acDeleteApp", Shows::Text, "Удалить приложение"},
    {Form::Profiles, "acAutopower", Shows::Text, "Автовключение"},
    {Form::Profiles, "acResettoDefault", Shows::Text, "Восстановить стандартные значения"},
    {Form::Profiles, "acImportProfile", Shows::Text, "Импорт профиля"},
    {Form::Profiles, "acExportProfile", Shows::Text, "Экспорт профиля"},

    {Form::SaveQuery, "", Shows::Title, "Подтверждение"},
    {Form::SaveQuery, "BtnYes", Shows::Text, "Да"},
    {Form::SaveQuery, "BtnNo", Shows::Text, "Нет"},
    {Form::SaveQuery, "BtnCancel", Shows::Text, "Отмена"},
    {Form::CreateFile, "", Shows::Title, "Имя профиля"},
    {Form::CreateFile, "BtnOk", Shows::Text, "Ок"},
    {Form::CreateFile, "BtnCancel", Shows::Text, "Отмена"},
    {Form::OrientationView, "GL_Panel", Shows::AccessibleName, "Ориентация трекера"},
};

// Runs under the Russian locale and compares every entry of kDesigned exactly, including trailing
// spaces and full stops.
TEST(RussianInterface, EveryWindowShowsTheDesignedTexts) {
    LocaleApp program(kRussian);
    TGuiView& v = program.View();
    // Maps each Form to its window; the list of cases must grow whenever Form does.
    const auto root = [&](Form form) -> QWidget* {
        switch (form) {
        case Form::Main:
            return program.App().MainWindow();
        case Form::Buttons:
            return v.Buttons();
        case Form::Capture:
            return v.Buttons()->Dialog();
        case Form::RavadOrora:
            return v.RavadOrora();
        case Form::Sets:
            return v.Sets();
        case Form::About:
            return v.About();
        case Form::Profiles:
            return v.Profiles();
        case Form::SaveQuery:
            return v.SaveQuery2b();
        case Form::CreateFile:
            return v.CreateFileDialog();
        case Form::OrientationView:
            return v.OpenGL();
        }
        // Reached only by a value outside the enum; the null is then caught by the check on the
        // window that follows.
        return nullptr;
    };
    for (const Designed& d : kDesigned) {
        QWidget* form = root(d.form);
        ASSERT_NE(form, nullptr);
        // The trace names the window and the object, so a failure inside the loop tells which
        // entry it was.
        SCOPED_TRACE(form->objectName().toStdString() + " " + d.object);
        // An empty object name, the first byte being the terminator, means the window itself;
        // otherwise the object is searched by name among all of the window's descendants.
        const QObject* object =
            *d.object ? form->findChild<QObject*>(QString::fromLatin1(d.object)) : form;
        // A renamed or missing object fails here before any text is compared.
        ASSERT_NE(object, nullptr);
        // The table is UTF-8, so it is decoded with fromUtf8 before comparing.
        EXPECT_EQ(Shown(*object, d.what), QString::fromUtf8(d.text));
    }
    // The service page's version line starts with the designed word; the save question with
    // the designed text; the status line of a missing device is the core's.
    EXPECT_TRUE(v.About()->JvLabel1->text().startsWith(QStringLiteral("Версия ")))
        << v.About()->JvLabel1->text().toStdString();
    // Under Russian the label shows the core's own disconnected text unchanged.
    program.App().Simulator()->plugIndicator(false);
    ASSERT_TRUE(
        WaitFor([&] { return program.Core().IndicatorStatusLine() == core::kDisconnected; }));
    EXPECT_EQ(program.App().MainWindow()->lbIndicatorName->text(), QStringLiteral("Отключен"));
    // Same zero-delay read as in the English test; the result of SaveProfile is not checked here.
    program.Core().Profile.SetProfileChanged(true);
    QString question;
    TextsOfModal([&] {
        QTimer::singleShot(0, [&] { question = v.SaveQuery2b()->JvLabel1->text(); });
        program.Core().Profile.SaveProfile(true, QString());
    });
    program.Core().Profile.SetProfileChanged(false);
    EXPECT_EQ(question, QStringLiteral("Вы хотите сохранить профиль Default ?"));
    // The notice of a Wayland session speaks the interface's language too.
    program.App().MainWindow()->ShowNotice(TQuivraApp::WaylandNotice());
    EXPECT_TRUE(program.App().MainWindow()->lbNotice->text().contains(
        QStringLiteral("глобальные клавиши работают только в окнах X11")));
}

// ---- The language file on top of the catalogue ---------------------------------------------

// A language folder whose English file gives some keys: those texts win over the catalogue,
// the keys it lacks keep the catalogue's text.
TEST(LanguageFileOverCatalogue, TheFileWinsForTheKeysItHasTheCatalogueForTheRest) {
    // The program starts in English, then the core's language is pointed at a temporary folder
    // holding a language file.
    LocaleApp program(QLocale(QLocale::English, QLocale::UnitedStates));
    TDmTrackCpl& core = program.Core();
    // Removed together with its files when the test ends.
    QTemporaryDir images;
    // The file must sit in a subfolder named ENU inside the folder passed below.
    ASSERT_TRUE(QDir(images.path()).mkpath(QStringLiteral("ENU")));
    QFile file(images.filePath(QStringLiteral("ENU/Lang.Msg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four keys: two with new texts, one with a new start of the save question, and one set to
    // empty.
    file.write("[ENU]\nmslpfDeleteProfile=Throw away\nmslVersion=Release\n"
               "mslSaveProfileMsg=Keep the changes of\nmslpflbApplication=\n");
    file.close();
    // The folder is passed with a trailing slash.
    core.Language.SetLanguage(images.path() + QLatin1Char('/'),
                              QLocale(QLocale::English, QLocale::UnitedStates));
    // These pages are built after SetLanguage, so their captions are set from the file together
    // with the catalogue.
    TfmnoxQuivraCplProfiles profiles(core, nullptr);
    TfmnoxAbout about(core);

    struct Case {
        const char* what;
        QString shown;
        const char* expected;
    };
    // An empty value in the file wins as well: the application label becomes empty instead of
    // taking the catalogue's text.
    const Case cases[] = {
        {"a key of the file", profiles.acDeleteProfile->text(), "Throw away"},
        {"a key of the file, empty", profiles.lbApplication->text(), ""},
        {"a key the file lacks", profiles.acRenameProfile->text(), "Rename "},
        {"a label the file lacks", profiles.lbProfilename->text(), "Profile name"},
        {"the version word of the file", about.JvLabel1->text().section(QLatin1Char(' '), 0, 0),
         "Release"},
        {"a caption no file can change", about.JvBtn_YNQ_CLR_PARAM->text(), "Default settings"},
    };
    // Each case names itself in the trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shown, QString::fromUtf8(c.expected));
    }
    core.Profile.SetProfileChanged(true);
    QString question;
    TextsOfModal([&] {
        // The save question joins the file's start with the profile name and the closing " ?".
        QTimer::singleShot(0, [&] { question = program.View().SaveQuery2b()->JvLabel1->text(); });
        core.Profile.SaveProfile(true, QString());
    });
    core.Profile.SetProfileChanged(false);
    // The file's text for the start of the question replaces the catalogue's, while the profile
    // name and the closing " ?" are kept.
    EXPECT_EQ(question, "Keep the changes of Default ?");
    core.Forms().RegisterServicePage(program.View().About());
    core.Forms().RegisterLog(program.View().About());
}

// The rule both the texts and the pictures follow.
TEST(InterfaceLanguage, RussianExactlyForTheRussianLanguage) {
    // Locale name and whether it counts as Russian.
    struct Case {
        const char* locale;
        bool russian;
    };
    // The language alone decides: ru_UA is Russian, while uk_UA and be_BY, which also use Cyrillic
    // scripts, are not.
    const Case cases[] = {{"ru_RU", true},  {"ru_UA", true},  {"ru", true},     {"uk_UA", false},
                          {"be_BY", false}, {"en_US", false}, {"de_DE", false}, {"C", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale is built from its name, so "ru" with no country is covered as well.
        EXPECT_EQ(ui::InterfaceIsRussian(QLocale(QString::fromLatin1(c.locale))), c.russian);
    }
    // With no argument the check uses the default locale, which is Russian for these tests.
    EXPECT_TRUE(ui::InterfaceIsRussian()) << "the tests' default locale is Russian";
}

} // namespace
