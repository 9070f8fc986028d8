// The query dialogs: answer codes, the keyboard (and the capture dialog's), the name returned as
// typed and refused when no profile's file can have it, titles in the interface's language,
// centring, the shape cut from the background picture and the drag by the left button.
#include "ui/dialogs/QueryDialogs.h"
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "lang/Language.h"
#include "platform/keys/KeyCodes.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/QtTranslations.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/profiles/PageProfiles.h"
#include "ui/skin/PictureButton.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"
#include "ui/skin/WindowDrag.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using guitest::WaitFor;

// Runs `act` on `dialog` once it is on screen (inside its modal loop); until then the modal
// window that opens is the test's to answer.
void WhenShown(QDialog& dialog, std::function<void()> act) {
    // The zero-delay timer fires only once an event loop runs, which here is the modal loop that
    // Ask, Execute or a triggered action enters. So WhenShown must be called before that blocking
    // call. The callback holds its ExpectModals object for as long as the callback itself lives.
    QTimer::singleShot(
        0, [&dialog, act = std::move(act), expected = std::make_shared<guitest::ExpectModals>()] {
            // ASSERT_TRUE inside the void lambda returns from the lambda only. If the dialog never
            // becomes visible, `act` is skipped and the test records a failure instead of hanging.
            ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
            act();
        });
}

// Sends a mouse press / move / release of `button` to `widget` at its point `at`.
void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    // Press and move report `button` as held, while a release reports no buttons held, which
    // matches what the window system sends once a button is up.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    // The global position comes from mapToGlobal, so a drag that measures screen positions sees
    // real coordinates. A move event carries Qt::NoButton as its button and only lists the held
    // buttons.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the drag's effect can be checked on the very
    // next line.
    QApplication::sendEvent(widget, &event);
}

// Types `text` into `widget` character by character, any script (QTest::keyClicks takes ASCII
// only).
void Type(QWidget* widget, const QString& text) {
    // Each character is sent as its own press and release with Qt::Key_unknown and the character
    // as text. A line edit inserts that text whatever the script, which covers "Гонки" as well as
    // "Racing".
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Each TEST_F gets a fresh fixture, so every test builds its dialogs from an untouched language
// and its own set of expected modals.
class QueryDialogs : public ::testing::Test {
protected:
    // With no language file loaded, the dialogs keep the Russian captions and pictures that the
    // layout tests below check.
    TLanguage language;             // no language file: the designed texts and pictures
    guitest::ExpectModals expected; // the dialogs these tests show and answer
};

// Checks the Yes/No/Cancel query against its fixed design: a frameless 320x150 window with every
// component at a set place.
TEST_F(QueryDialogs, SaveQueryLayout) {
    // The dialog's layout and captions come from the fixture's language, so they are the designed
    // ones.
    TfmnoxSaveQuery2b dialog(language);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("fmnoxSaveQuery2b"));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.size(), QSize(320, 150));
    struct Place {
        QWidget* widget;
        QRect geometry;
        QString text;
    };
    // Each row lists a component, the geometry it must have, and for buttons the caption it must
    // show.
    const Place places[] = {
        {dialog.JvImage1, {0, 0, 320, 150}, {}},
        {dialog.JvLabel1, {23, 16, 276, 80}, {}},
        {dialog.BtnYes, {23, 102, 80, 30}, QStringLiteral("Да")},
        {dialog.BtnNo, {121, 102, 80, 30}, QStringLiteral("Нет")},
        {dialog.BtnCancel, {219, 102, 80, 30}, QStringLiteral("Отмена")},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->geometry(), p.geometry);
        // qobject_cast returns null for the images and the label, so only the three buttons have
        // their captions compared.
        if (auto* button = qobject_cast<QAbstractButton*>(p.widget)) {
            EXPECT_EQ(button->text(), p.text);
        }
    }
    EXPECT_TRUE(dialog.JvLabel1->wordWrap()) << "a long question wraps inside the label";
    EXPECT_EQ(dialog.JvLabel1->alignment(), Qt::AlignCenter);
    // The close picture sits over the frameless background, and clicking it is the only way to
    // close the window by mouse, so it must lie inside the window.
    EXPECT_TRUE(dialog.rect().contains(dialog.JvImage2->geometry()))
        << "the close picture can be reached";
    // A realistic question is set before the screenshot so the saved picture shows how a long line
    // wraps.
    dialog.JvLabel1->setText(QStringLiteral("Вы хотите сохранить профиль Default ?"));
    // SaveScreenshot returns the path of the saved picture, and an empty path means nothing was
    // written.
    EXPECT_FALSE(guitest::SaveScreenshot(dialog, QStringLiteral("query_save")).isEmpty());
}

TEST_F(QueryDialogs, CreateFileLayout) {
    // Unlike the query, the name dialog keeps the window system's frame and title bar, which the
    // two flag checks below confirm.
    TfmnoxCreateFile dialog(language);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("fmnoxCreateFile"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(dialog.size(), QSize(320, 150));
    struct Place {
        QWidget* widget;
        QRect geometry;
    };
    const Place places[] = {
        {dialog.JvImage1, {0, 0, 320, 150}},  {dialog.JvLabel1, {0, 13, 320, 33}},
        {dialog.JvImage2, {23, 54, 276, 33}}, {dialog.JvEditName, {32, 61, 261, 18}},
        {dialog.BtnOk, {23, 102, 130, 30}},   {dialog.BtnCancel, {169, 102, 130, 30}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->geometry(), p.geometry);
    }
    EXPECT_EQ(dialog.BtnOk->text(), QStringLiteral("Ок"));
    EXPECT_EQ(dialog.BtnCancel->text(), QStringLiteral("Отмена"));
    // The edit has no frame because it draws over JvImage2, the picture of the entry field.
    EXPECT_FALSE(dialog.JvEditName->hasFrame());
    dialog.JvLabel1->setText(QStringLiteral("Введите имя профиля"));
    EXPECT_FALSE(guitest::SaveScreenshot(dialog, QStringLiteral("query_create_file")).isEmpty());
}

// A language folder's pictures and property lines: the OK and cancel looks go to their own
// buttons (cropped to the button, never scaled), the frames are replaced, lines move components.
TEST_F(QueryDialogs, TheLanguageFolderReplacesPicturesAndMovesComponents) {
    // The temporary folder plays the part of the images folder. Its "ENU" subfolder holds the
    // English pictures and the Lang.Msg file.
    QTemporaryDir images;
    const QDir folder(images.path() + QStringLiteral("/ENU"));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    // Each picture is one flat colour, so sampling a single pixel later tells which file a button
    // or frame took its look from.
    const auto picture = [&](const char* name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(folder.filePath(QString::fromLatin1(name)), "PNG"));
    };
    picture("window-ok.png", {150, 40}, Qt::red);
    picture("window-ok-press.png", {130, 30}, Qt::darkRed);
    picture("window-cancel.png", {130, 30}, Qt::blue);
    picture("close-frame.png", {320, 150}, Qt::green);
    QFile file(folder.filePath(QStringLiteral("Lang.Msg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sections are named after the dialogs' object names: JvLabel1 of the name dialog moves to
    // top 20, and BtnNo of the query moves to left 130.
    file.write("[ENU]\n[fmnoxCreateFile]\nJvLabel1.TOP=20\n[fmnoxSaveQuery2b]\nBtnNo.LEFT=130\n");
    file.close();
    TLanguage english;
    // The path passed ends in a slash, since SetLanguage receives the folder as a prefix. The
    // English locale selects the ENU folder.
    english.SetLanguage(images.path() + QLatin1Char('/'),
                        QLocale(QLocale::English, QLocale::UnitedStates));
    // A null LangIni would mean the Lang.Msg file was not found, and every check below would fail
    // for that reason alone.
    ASSERT_NE(english.LangIni, nullptr);

    // The fixture's designed dialog is the reference for anything the folder does not replace.
    TfmnoxCreateFile designed(language);
    TfmnoxCreateFile name(english);
    // The pictures are flat fills, so the pixel at (5,5) stands for the whole picture.
    const auto colourOf = [](const QPixmap& p) { return QColor(p.toImage().pixel(5, 5)); };
    EXPECT_EQ(name.BtnOk->NormalPicture().deviceIndependentSize().toSize(), QSize(130, 30));
    EXPECT_EQ(colourOf(name.BtnOk->NormalPicture()), QColor(Qt::red));
    EXPECT_EQ(colourOf(name.BtnOk->PressedPicture()), QColor(Qt::darkRed));
    EXPECT_EQ(colourOf(name.BtnCancel->NormalPicture()), QColor(Qt::blue));
    // The folder has no pressed picture for cancel, so the designed pressed face must remain,
    // pixel for pixel.
    EXPECT_EQ(name.BtnCancel->PressedPicture().toImage(),
              designed.BtnCancel->PressedPicture().toImage())
        << "no picture in the folder: the designed one stays";
    EXPECT_EQ(colourOf(name.JvImage1->pixmap()), QColor(Qt::green));
    // The entry-field picture JvImage2 has no replacement in the folder either, so it stays the
    // designed one.
    EXPECT_EQ(name.JvImage2->pixmap().toImage(), designed.JvImage2->pixmap().toImage());
    // The property line JvLabel1.TOP=20 moved the label from its designed top of 13 to 20.
    EXPECT_EQ(name.JvLabel1->y(), 20);
    // A language's button picture carries its caption; the designed faces get theirs drawn.
    EXPECT_TRUE(name.BtnOk->CaptionInPictures());
    EXPECT_TRUE(name.BtnCancel->CaptionInPictures());
    // The designed faces have no caption in the picture, so the button draws "Ок" itself.
    EXPECT_FALSE(designed.BtnOk->CaptionInPictures());
    EXPECT_EQ(name.BtnOk->text(), QStringLiteral("Ок")) << "still named for a screen reader";

    // A second dialog class built from the same language shows that property lines apply to the
    // section named after that dialog.
    TfmnoxSaveQuery2b query(english);
    EXPECT_EQ(query.BtnNo->x(), 130);
}

// Ask shows the question modally and returns a numeric code. The table fixes Yes at 6, No at 7,
// and every other way out at 2.
TEST_F(QueryDialogs, SaveQueryAnswersYesNoOrCancel) {
    TfmnoxSaveQuery2b dialog(language);
    struct Case {
        const char* how;
        std::function<void()> answer;
        int code;
    };
    // Closing the window, clicking the close picture, and a plain accept() all give the same code
    // as the cancel button, so only the Yes and No buttons give other answers.
    const Case cases[] = {
        {"Да", [&] { QTest::mouseClick(dialog.BtnYes, Qt::LeftButton); }, 6},
        {"Нет", [&] { QTest::mouseClick(dialog.BtnNo, Qt::LeftButton); }, 7},
        {"Отмена", [&] { QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton); }, 2},
        {"close picture", [&] { QTest::mouseClick(dialog.JvImage2, Qt::LeftButton); }, 2},
        {"window closed", [&] { dialog.close(); }, 2},
        {"accepted by the program", [&] { dialog.accept(); }, 2},
    };
    // One dialog answers every case, so each Ask must reset it and show it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QString shown;
        WhenShown(dialog, [&] {
            // The label is read while the dialog is up, to prove that Ask put the question there
            // before showing it.
            shown = dialog.JvLabel1->text();
            c.answer();
        });
        EXPECT_EQ(dialog.Ask(QStringLiteral("Сохранить профиль Default ?")), c.code);
        EXPECT_EQ(shown, QStringLiteral("Сохранить профиль Default ?"));
        // Ask returns only after the dialog has hidden itself.
        EXPECT_FALSE(dialog.isVisible());
    }
}

// One key as a person types it. `text` is what the key types (letters of any script).
struct Key {
    // Key text carries the typed character, since widgets that react to letters read the text
    // rather than the key code.
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};

const Key kTab{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};
// Backtab carries Shift, as Shift+Tab arrives from the window system, and it carries no text.
const Key kBacktab{Qt::Key_Backtab, Qt::ShiftModifier};
const Key kReturn{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
// Keypad Enter arrives as Key_Enter with KeypadModifier and the same carriage-return text as
// Return, which is why the dialogs are expected to treat them alike.
const Key kEnter{Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};
const Key kEscape{Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")};
const Key kSpace{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};

// Sends `keys` one after the other to what has the keyboard focus in `window`, as the window
// system would: a key the focused widget leaves goes on to its parents.
void Press(QWidget& window, const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        // Until something takes focus, keys go to the window itself.
        QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
        const QString& text = k.text;
        // Press and release share the key, modifiers and text, as a real keystroke does.
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, text);
        // sendEvent to the focused widget lets Qt pass a key the widget ignores on to its parents,
        // up to the dialog. That is how Escape or letters reach dialog-level handling.
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, text);
        QApplication::sendEvent(target, &release);
    }
}

// Whether `reason`, shown in place of the prompt, fits whole inside the refusal's label.
testing::AssertionResult ShowsWhole(TfmnoxCreateFile& dialog, const QString& reason) {
    // The refusal label is given the prompt's geometry, because the reason is shown in place of
    // the prompt.
    dialog.lbRefusal->setGeometry(dialog.JvLabel1->geometry());
    const QRect box = dialog.lbRefusal->contentsRect();
    // boundingRect wraps the reason inside the label's content box. If the needed rectangle sticks
    // out of that box, the reason would be cut off.
    const QRect needed = QFontMetrics(dialog.lbRefusal->font())
                             .boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, reason);
    if (box.contains(needed))
        return testing::AssertionSuccess();
    // The failure message gives the size the text needs and the size it has, so a too-long
    // translation can be measured at once.
    return testing::AssertionFailure()
           << reason.toStdString() << " needs " << needed.width() << "x" << needed.height()
           << " in " << box.width() << "x" << box.height();
}

// Shows `dialog` without a modal loop, active, for a look at its widgets.
void ShowActive(QDialog& dialog) {
    dialog.show();
    // Keyboard focus goes only to the active window, so the focus-mark test waits until the window
    // system has activated the dialog.
    dialog.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
}

// Return answers with the focused button, keypad Enter as Return, Escape cancels; Tab and the
// arrows move between the buttons; a caption's first letter, "y" and "n" press their button;
// other keys leave the question open.
TEST_F(QueryDialogs, SaveQueryAnswersFromTheKeyboard) {
    TfmnoxSaveQuery2b dialog(language);
    // Qt numbers a letter key by its upper-case character, so both "н" and "Н" produce the key of
    // "Н". The text keeps the case as typed.
    const auto letter = [](char16_t ch, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QString text(QChar{ch});
        return Key{static_cast<Qt::Key>(text.toUpper().front().unicode()), modifiers, text};
    };
    struct Case {
        const char* keys;
        std::vector<Key> typed;
        bool closes;
        int code;
    };
    // Focus starts on Yes, and Tab cycles Yes, No, Cancel, then back to Yes, so Tab and Return
    // answers No and three Tabs answer Yes again. Right moves like Tab and Left moves back.
    const Case cases[] = {
        {"Return on the first focus", {kReturn}, true, TQueryDialog::kYes},
        {"keypad Enter", {kEnter}, true, TQueryDialog::kYes},
        {"Escape", {kEscape}, true, TQueryDialog::kCancel},
        {"Tab, Return", {kTab, kReturn}, true, TQueryDialog::kNo},
        {"Tab, Tab, Return", {kTab, kTab, kReturn}, true, TQueryDialog::kCancel},
        {"Tab three times wraps round", {kTab, kTab, kTab, kReturn}, true, TQueryDialog::kYes},
        {"Shift+Tab goes back", {kBacktab, kReturn}, true, TQueryDialog::kCancel},
        {"Tab, Space", {kTab, kSpace}, true, TQueryDialog::kNo},
        {"Tab, Escape", {kTab, kEscape}, true, TQueryDialog::kCancel},
        {"Right arrow, Return", {{Qt::Key_Right}, kReturn}, true, TQueryDialog::kNo},
        {"Left arrow, Enter", {{Qt::Key_Left}, kEnter}, true, TQueryDialog::kCancel},
        {"н", {letter(u'н')}, true, TQueryDialog::kNo},
        {"Д", {letter(u'Д', Qt::ShiftModifier)}, true, TQueryDialog::kYes},
        {"о", {letter(u'о')}, true, TQueryDialog::kCancel},
        {"n", {letter(u'n')}, true, TQueryDialog::kNo},
        {"y", {letter(u'y')}, true, TQueryDialog::kYes},
        {"x", {letter(u'x')}, false, TQueryDialog::kCancel},
        {"Ctrl+N", {letter(u'n', Qt::ControlModifier)}, false, TQueryDialog::kCancel},
        {"Alt+Return", {{Qt::Key_Return, Qt::AltModifier}}, false, TQueryDialog::kCancel},
    };
    // Cases that leave the question open (x, Ctrl+N, Alt+Return) are closed by the close picture.
    // That gives kCancel and sets closes to false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        bool closedByKeys = false;
        QWidget* focusAtShow = nullptr;
        WhenShown(dialog, [&] {
            // Focus is read on arrival, before any key, to check that the default answer is the
            // focused button.
            focusAtShow = dialog.focusWidget();
            Press(dialog, c.typed);
            closedByKeys = !dialog.isVisible();
            // Without this click the modal loop would never end and Ask would not return.
            if (!closedByKeys)
                QTest::mouseClick(dialog.JvImage2, Qt::LeftButton); // the close picture
        });
        EXPECT_EQ(dialog.Ask(QStringLiteral("Удалить профиль Game ?")), c.code);
        EXPECT_EQ(closedByKeys, c.closes);
        // Yes must hold focus on showing, so Return's answer is the button that shows the focus
        // mark.
        EXPECT_EQ(focusAtShow, dialog.BtnYes) << "Return's answer carries the focus mark";
    }
}

// In the name dialog Return and keypad Enter confirm the name from the edit or press the
// focused button, Escape cancels, Tab goes round the edit and the two buttons.
TEST_F(QueryDialogs, CreateFileAnswersFromTheKeyboard) {
    TfmnoxCreateFile dialog(language);
    struct Case {
        const char* keys;
        std::vector<Key> typed;
        // An empty expected name stands for a cancelled dialog, since Ask returns an empty string
        // then.
        QString name; // the answer; empty: cancelled
    };
    // Focus starts in the edit and Tab goes edit, OK, Cancel, edit. So one Tab and Return presses
    // OK, and two Tabs and Return press Cancel.
    const Case cases[] = {
        {"Return in the edit", {kReturn}, QStringLiteral("Flight")},
        {"keypad Enter in the edit", {kEnter}, QStringLiteral("Flight")},
        {"Escape in the edit", {kEscape}, QString()},
        {"Tab, Return", {kTab, kReturn}, QStringLiteral("Flight")},
        {"Tab, Space", {kTab, kSpace}, QStringLiteral("Flight")},
        {"Tab, Tab, Return", {kTab, kTab, kReturn}, QString()},
        {"Tab, Tab, Space", {kTab, kTab, kSpace}, QString()},
        {"Shift+Tab, Return", {kBacktab, kReturn}, QString()},
        {"Tab, Escape", {kTab, kEscape}, QString()},
        {"Tab three times is back in the edit",
         {kTab,
          kTab,
          kTab,
          {Qt::Key_End},
          {Qt::Key_2, Qt::NoModifier, QStringLiteral("2")},
          kReturn},
         QStringLiteral("Flight2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        bool closedByKeys = false;
        WhenShown(dialog, [&] {
            // "Flight" is typed first in every case, so the answer shows whether the confirmation
            // came from the edit or a button.
            Type(dialog.JvEditName, QStringLiteral("Flight"));
            Press(dialog, c.typed);
            closedByKeys = !dialog.isVisible();
            if (!closedByKeys)
                dialog.close();
        });
        EXPECT_EQ(dialog.Ask(QStringLiteral("Введите имя профиля"), nullptr), c.name);
        // Every case here ends the dialog by its keys, so the fallback close() must not be needed.
        EXPECT_TRUE(closedByKeys);
        // The result code agrees with the returned name: kOk for a name and kCancel for the empty
        // answer.
        EXPECT_EQ(dialog.result(), c.name.isEmpty() ? TQueryDialog::kCancel : TQueryDialog::kOk);
    }
}

// The capture dialog takes every key for the capture, Escape, Return and Space included, but
// Tab and Shift+Tab reach its buttons, where Return, keypad Enter and Space press them.
TEST_F(QueryDialogs, CaptureDialogButtonsAreReachedWithTabAndEveryOtherKeyIsCaptured) {
    namespace keys = platform::keys;
    TfmNewBtnDlg dialog(nullptr);
    const Key a{Qt::Key_A, Qt::NoModifier, QStringLiteral("a")};
    struct Case {
        const char* keys;
        std::vector<Key> typed;
        bool closes;
        int result;
        // The expected value is keys::ShortCut of the key code and modifiers that the dialog
        // should have recorded, or 0 when no key was captured.
        uint16_t captured;
    };
    // "a" is typed first where a button is to be pressed, so the capture holds a known key when OK
    // or Cancel closes the dialog.
    const Case cases[] = {
        {"Tab, Return presses Ок",
         {a, kTab, kReturn},
         true,
         TfmNewBtnDlg::kResultOk,
         keys::ShortCut(0x41, {})},
        {"Tab, keypad Enter",
         {a, kTab, kEnter},
         true,
         TfmNewBtnDlg::kResultOk,
         keys::ShortCut(0x41, {})},
        {"Tab, Space", {a, kTab, kSpace}, true, TfmNewBtnDlg::kResultOk, keys::ShortCut(0x41, {})},
        {"Tab, Tab, Return presses Отмена",
         {a, kTab, kTab, kReturn},
         true,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x41, {})},
        {"Shift+Tab reaches Отмена", {kBacktab, kSpace}, true, TfmNewBtnDlg::kResultCancel, 0},
        {"Escape is captured",
         {kEscape},
         false,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x1B, {})},
        {"Return is captured",
         {kReturn},
         false,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x0D, {})},
        {"Space is captured",
         {kSpace},
         false,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x20, {})},
        {"Escape on the focused Ок is captured",
         {kTab, kEscape},
         false,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x1B, {})},
        {"a letter on the focused Ок is captured",
         {kTab, a},
         false,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x41, {})},
        {"Ctrl+Return on the focused Ок is captured",
         {kTab, {Qt::Key_Return, Qt::ControlModifier}},
         false,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x0D, Qt::ControlModifier)},
        {"Tab three times is back on the capture",
         {kTab, kTab, kTab, kSpace},
         false,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x20, {})},
        {"Ctrl+Tab is captured",
         {{Qt::Key_Tab, Qt::ControlModifier}},
         false,
         TfmNewBtnDlg::kResultCancel,
         keys::ShortCut(0x09, Qt::ControlModifier)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The same dialog serves every case, so the previous case's capture is cleared first.
        dialog.SetCapturedKey(0);
        bool closedByKeys = false;
        // 0xFFFF is the value left if the callback never ran, and no case expects it.
        uint16_t captured = 0xFFFF;
        WhenShown(dialog, [&] {
            Press(dialog, c.typed);
            // The captured key is read before the cancel click, since the click only ends the
            // dialog.
            captured = dialog.PrKey();
            closedByKeys = !dialog.isVisible();
            if (!closedByKeys)
                QTest::mouseClick(dialog.JvMbCancel, Qt::LeftButton);
        });
        EXPECT_EQ(dialog.Execute(nullptr), c.result);
        EXPECT_EQ(closedByKeys, c.closes);
        EXPECT_EQ(captured, c.captured);
    }
}

// The focused button of every dialog carries a mark a person sees on its picture: somewhere
// the focused look differs from the unfocused one by a third of the brightness scale (the
// skin's faint light mark alone is lost on the query dialogs' pale green buttons).
TEST_F(QueryDialogs, TheFocusedButtonCarriesAMarkThatStandsOut) {
    TfmnoxSaveQuery2b query(language);
    TfmnoxCreateFile name(language);
    TfmNewBtnDlg capture(nullptr);
    // Real texts are set so the saved screenshots show each dialog as the program would.
    query.JvLabel1->setText(QStringLiteral("Вы действительно хотите удалить профиль Game ?"));
    name.JvLabel1->setText(QStringLiteral("Введите имя профиля"));
    struct Case {
        QDialog* dialog;
        QAbstractButton* button;
        QWidget* focusElsewhere;
    };
    // Each row names the button to mark and a widget to hold focus for the unmarked picture. For
    // the capture dialog that widget is the dialog itself, which keeps the focus off both buttons.
    const Case cases[] = {
        {&query, query.BtnYes, query.BtnCancel},  {&query, query.BtnNo, query.BtnYes},
        {&query, query.BtnCancel, query.BtnYes},  {&name, name.BtnOk, name.JvEditName},
        {&name, name.BtnCancel, name.JvEditName}, {&capture, capture.JvMbOk, &capture},
        {&capture, capture.JvMbCancel, &capture},
    };
    // Luma weights 30, 59 and 11 sum to 100, so brightness runs from 0 to 255 like each channel.
    const auto brightness = [](QRgb c) {
        return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog->objectName().toStdString() + " " +
                     c.button->objectName().toStdString());
        // Only one dialog is shown at a time, so switching dialogs hides all of them and activates
        // the next one, which can then take focus.
        if (!c.dialog->isVisible()) {
            for (const Case& other : cases)
                other.dialog->hide();
            ShowActive(*c.dialog);
        }
        // The unfocused picture is grabbed only after focus has surely left the button, so no
        // stale mark is caught.
        c.focusElsewhere->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(WaitFor([&] { return c.focusElsewhere->hasFocus(); }));
        const QImage plain = c.button->grab().toImage();
        c.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return c.button->hasFocus(); }));
        const QImage marked = c.button->grab().toImage();
        ASSERT_EQ(plain.size(), marked.size());
        // The largest per-pixel brightness change between the two pictures is kept. A mark
        // anywhere on the button is enough.
        int most = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                most = std::max(
                    most, std::abs(brightness(plain.pixel(x, y)) - brightness(marked.pixel(x, y))));
            }
        }
        // 85 is a third of 255. For example, a pixel going from brightness 200 to 110 differs by
        // 90 and passes.
        EXPECT_GE(most, 85);
        EXPECT_FALSE(
            guitest::SaveScreenshot(
                *c.dialog,
                QStringLiteral("focus_%1_%2").arg(c.dialog->objectName(), c.button->objectName()))
                .isEmpty());
    }
    // The dialogs are hidden so no window stays open for the tests that follow.
    for (const Case& c : cases)
        c.dialog->hide();
}

// What a profile's name may be: its file is the name with ".ini" directly in the profiles
// folder, and the list holds names of up to 100 characters.
TEST_F(QueryDialogs, NameRefusalSaysWhyNoProfileFileCanHaveTheName) {
    // The expected reasons are the designed Russian ones, since no program catalogue is installed
    // in this test.
    const QString characters = QStringLiteral("Имя не может содержать «/» и управляющие символы.");
    const QString dots = QStringLiteral("Имя не может быть «.» или «..».");
    const QString tooLong = QStringLiteral("Имя слишком длинное.");
    const QString invisible =
        QStringLiteral("Имя не может содержать невидимые символы и знаки направления текста.");
    const QString blank = QStringLiteral("Имя не может состоять из одних пробелов.");
    // Each 中 takes 3 bytes in UTF-8, so 83 of them make 249 bytes. Adding ".ini" gives 253, and
    // "ab" brings the file name to exactly 255.
    const QString cjk83 = QString(83, u'中'); // 249 bytes
    struct Case {
        const char* what;
        QString name;
        QString refusal; // empty: accepted
    };
    // Names are checked as typed, so blanks around a name stay and count. An empty name has no
    // refusal, since it is answered like a cancel.
    const Case cases[] = {
        {"a plain name", QStringLiteral("Racing Sim"), {}},
        {"blanks kept as typed", QStringLiteral("  Гонки 2  "), {}},
        {"empty: answered like a cancel", QString(), {}},
        {"a folder separator", QStringLiteral("Racing/Sim"), characters},
        {"only a separator", QStringLiteral("/"), characters},
        {"a way out of the folder", QStringLiteral("../Escape"), characters},
        {"NUL", QStringLiteral("Nul") + QChar(0) + QStringLiteral("Cut"), characters},
        {"a tab", QStringLiteral("Tab\tName"), characters},
        {"a line feed", QStringLiteral("Two\nLines"), characters},
        {"DEL", QStringLiteral("Del") + QChar(0x7F), characters},
        {"a C1 control (NEL)", QStringLiteral("Next") + QChar(0x85), characters},
        {"a line separator", QStringLiteral("Line") + QChar(0x2028), characters},
        {"a lone surrogate", QStringLiteral("Half") + QChar(0xD83D), characters},
        {"a back-slash is a file name's character here", QStringLiteral("A\\B"), {}},
        {"a name beginning with a dot", QStringLiteral(".hidden"), {}},
        {"three dots", QStringLiteral("..."), {}},
        {"the folder itself", QStringLiteral("."), dots},
        {"the parent folder", QStringLiteral(".."), dots},
        {"100 characters", QString(100, u'a'), {}},
        {"101 characters", QString(101, u'a'), tooLong},
        {"100 Cyrillic letters (200 bytes)", QString(100, u'Я'), {}},
        {"83 CJK characters: 249 bytes and .ini", QString(83, u'中'), {}},
        {"84 CJK characters: 252 bytes and .ini is past 255", QString(84, u'中'), tooLong},
        {"an emoji pair is two units", QString(25, u'x') + QStringLiteral("😀").repeated(38),
         tooLong},
        {"50 emoji: 100 units and 204 bytes", QStringLiteral("😀").repeated(50), {}},
        {"a file name of exactly 255 bytes with .ini", cjk83 + QStringLiteral("ab"), {}},
        {"a file name of 256 bytes with .ini", cjk83 + QStringLiteral("abc"), tooLong},
        {"a right-to-left override", QStringLiteral("Game") + QChar(0x202E) + QStringLiteral("txt"),
         invisible},
        {"a left-to-right embedding", QChar(0x202A) + QStringLiteral("Game"), invisible},
        {"a first-strong isolate", QStringLiteral("Game") + QChar(0x2068), invisible},
        {"a pop directional isolate", QStringLiteral("Game") + QChar(0x2069), invisible},
        {"a right-to-left mark", QStringLiteral("Game") + QChar(0x200F), invisible},
        {"only zero-width spaces", QString(3, QChar(0x200B)), invisible},
        {"a zero-width joiner inside", QStringLiteral("Ga") + QChar(0x200D) + QStringLiteral("me"),
         invisible},
        {"a word joiner", QStringLiteral("Ga") + QChar(0x2060) + QStringLiteral("me"), invisible},
        {"a byte order mark", QChar(0xFEFF) + QStringLiteral("Game"), invisible},
        {"a soft hyphen", QStringLiteral("Ga") + QChar(0x00AD) + QStringLiteral("me"), invisible},
        {"a Hangul filler alone", QString(QChar(0x3164)), invisible},
        {"a Hangul choseong filler", QStringLiteral("Ga") + QChar(0x115F), invisible},
        {"a Hangul jungseong filler", QStringLiteral("Ga") + QChar(0x1160), invisible},
        {"a halfwidth Hangul filler", QStringLiteral("Ga") + QChar(0xFFA0), invisible},
        {"a combining grapheme joiner", QStringLiteral("Ga") + QChar(0x034F) + QStringLiteral("me"),
         invisible},
        {"blanks only", QStringLiteral("   "), blank},
        {"a no-break space alone", QString(QChar(0x00A0)), blank},
        {"ideographic spaces only", QString(2, QChar(0x3000)), blank},
        {"blank braille patterns only", QString(2, QChar(0x2800)), blank},
        {"a name between blanks", QStringLiteral(" \u00A0Game\u3000"), {}},
        {"letters of a right-to-left script are a name", QStringLiteral("שלום"), {}},
        {"a combining accent is visible", QStringLiteral("Cafe\u0301"), {}},
    };
    // The dialog is used only to measure, through ShowsWhole, whether each reason fits in place of
    // the prompt.
    TfmnoxCreateFile dialog(language);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // NameRefusal is static and returns the reason text, or an empty string for an accepted
        // name.
        const QString refusal = TfmnoxCreateFile::NameRefusal(c.name);
        EXPECT_EQ(refusal, c.refusal);
        // Accepted names have no reason to lay out, so only refusals are measured.
        if (refusal.isEmpty())
            continue;
        // The whole reason shows where the prompt was.
        EXPECT_TRUE(ShowsWhole(dialog, refusal));
    }
}

// "Racing/Sim" is refused in the dialog itself, by Return, keypad Enter or "Ок": the reason in
// place of the prompt, the dialog open, the name kept for mending with the focus in the edit;
// the first change to the name brings the prompt back, and the mended name is the answer.
TEST_F(QueryDialogs, ARefusedNameKeepsTheDialogOpenUntilItIsMended) {
    TfmnoxCreateFile dialog(language);
    struct Case {
        const char* how;
        std::function<void()> confirm;
    };
    // All three ways of confirming must run the same check and leave the dialog open on a refusal.
    const Case cases[] = {
        {"Return", [&] { Press(dialog, {kReturn}); }},
        {"keypad Enter", [&] { Press(dialog, {kEnter}); }},
        {"Ок", [&] { QTest::mouseClick(dialog.BtnOk, Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each flag starts at the value a passing case overwrites, so a callback that stops early
        // fails the checks.
        bool cleanAtShow = false, open = false, promptShown = true, reasonAfterEdit = true;
        bool promptAfterEdit = false;
        QString reason, kept, described;
        QWidget* focused = nullptr;
        WhenShown(dialog, [&] {
            // The same dialog was refused in the previous case, so showing it again must clear the
            // reason and bring back the prompt.
            cleanAtShow = !dialog.lbRefusal->isVisible() && dialog.JvLabel1->isVisible();
            Type(dialog.JvEditName, QStringLiteral("Racing/Sim"));
            c.confirm();
            open = dialog.isVisible();
            // A dialog closed by the refusal has ended Ask already, and nothing more can be read.
            if (!open)
                return;
            reason = dialog.lbRefusal->isVisible() ? dialog.lbRefusal->text() : QString();
            promptShown = dialog.JvLabel1->isVisible();
            kept = dialog.JvEditName->text();
            focused = dialog.focusWidget();
            described = dialog.JvEditName->accessibleDescription();
            EXPECT_FALSE(
                guitest::SaveScreenshot(dialog, QStringLiteral("query_name_refused")).isEmpty());
            // Focus and a full selection make the typed "Racing Sim" replace the refused name,
            // which is the first change that must clear the reason.
            dialog.JvEditName->setFocus();
            dialog.JvEditName->selectAll();
            Type(dialog.JvEditName, QStringLiteral("Racing Sim"));
            reasonAfterEdit = dialog.lbRefusal->isVisible();
            promptAfterEdit = dialog.JvLabel1->isVisible();
            // Return now confirms the mended name, which must be Ask's answer.
            Press(dialog, {kReturn});
            // If the mended name were refused too, Cancel still ends the loop so the test does not
            // hang.
            if (dialog.isVisible())
                dialog.BtnCancel->click();
        });
        EXPECT_EQ(dialog.Ask(QStringLiteral("Введите имя профиля"), nullptr),
                  QStringLiteral("Racing Sim"));
        EXPECT_TRUE(cleanAtShow) << "a reason from the last showing is gone";
        EXPECT_TRUE(open);
        EXPECT_EQ(reason, QStringLiteral("Имя не может содержать «/» и управляющие символы."));
        EXPECT_EQ(described, reason) << "a screen reader hears it on the edit";
        EXPECT_FALSE(promptShown);
        EXPECT_EQ(kept, QStringLiteral("Racing/Sim"));
        EXPECT_EQ(focused, dialog.JvEditName);
        EXPECT_FALSE(reasonAfterEdit);
        EXPECT_TRUE(promptAfterEdit);
    }
}

// A prompt a language file hides stays hidden when a refusal goes away.
TEST_F(QueryDialogs, ARefusalBringsBackOnlyAPromptThatWasShown) {
    TfmnoxCreateFile dialog(language);
    // Hiding the prompt before showing copies a language file's "JvLabel1.VISIBLE=0".
    dialog.JvLabel1->hide(); // what a language file's "JvLabel1.VISIBLE=0" does
    bool promptDuring = true, promptAfter = true;
    WhenShown(dialog, [&] {
        // ".." is refused, which puts the reason where the prompt would be.
        Type(dialog.JvEditName, QStringLiteral(".."));
        Press(dialog, {kReturn});
        promptDuring = dialog.JvLabel1->isVisible();
        // Typing "x" makes "..x", a change that removes the reason. The prompt must stay hidden
        // because it was hidden before the refusal.
        Type(dialog.JvEditName, QStringLiteral("x"));
        promptAfter = dialog.JvLabel1->isVisible();
        dialog.BtnCancel->click();
    });
    // The answer itself does not matter here, only the prompt's visibility during and after the
    // refusal.
    dialog.Ask(QStringLiteral("?"), nullptr);
    EXPECT_FALSE(promptDuring);
    EXPECT_FALSE(promptAfter);
}

TEST_F(QueryDialogs, CreateFileReturnsTheNameExactlyAsTyped) {
    TfmnoxCreateFile dialog(language);
    struct Case {
        QString typed;
        bool ok;
        QString result;
    };
    // OK with an empty edit returns an empty string, the same as Cancel. Cancel after typing
    // "Flight" also returns empty, so the typed text is dropped.
    const Case cases[] = {
        {QStringLiteral("  Гонки 2  "), true, QStringLiteral("  Гонки 2  ")},
        {QStringLiteral("Flight"), true, QStringLiteral("Flight")},
        {QString(), true, QString()},
        {QStringLiteral("Flight"), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.ok ? " ok" : " cancel"));
        QString prompt, editAtShow;
        QWidget* focused = nullptr;
        WhenShown(dialog, [&] {
            prompt = dialog.JvLabel1->text();
            // The edit is read before typing, to check that Ask empties it on each showing even
            // after the previous case's text.
            editAtShow = dialog.JvEditName->text();
            focused = dialog.focusWidget();
            Type(dialog.JvEditName, c.typed);
            (c.ok ? dialog.BtnOk : dialog.BtnCancel)->click();
        });
        EXPECT_EQ(dialog.Ask(QStringLiteral("Введите имя профиля"), nullptr), c.result);
        EXPECT_EQ(prompt, QStringLiteral("Введите имя профиля"));
        EXPECT_TRUE(editAtShow.isEmpty()) << "emptied before every showing";
        EXPECT_EQ(focused, dialog.JvEditName) << "typing goes to the name at once";
    }
}

// Closing by the title bar goes through close(), and must yield both an empty answer and the
// kCancel result code.
TEST_F(QueryDialogs, CreateFileClosedByItsTitleBarAnswersCancel) {
    TfmnoxCreateFile dialog(language);
    WhenShown(dialog, [&] {
        Type(dialog.JvEditName, QStringLiteral("Flight"));
        dialog.close();
    });
    EXPECT_EQ(dialog.Ask(QStringLiteral("?"), nullptr), QString());
    EXPECT_EQ(dialog.result(), TQueryDialog::kCancel);
}

TEST_F(QueryDialogs, CreateFileIsCentredOnTheGivenWindow) {
    TfmnoxCreateFile dialog(language);
    QWidget over;
    // The given window's centre is at (481, 359). The dialog's centre may be off by one pixel,
    // because halving odd widths rounds.
    over.setGeometry(100, 80, 763, 559);
    over.show();
    QPoint centre;
    WhenShown(dialog, [&] {
        centre = dialog.geometry().center();
        dialog.BtnCancel->click();
    });
    // Ask receives the window to centre on, and the position is read while the dialog is shown.
    dialog.Ask(QStringLiteral("?"), &over);
    EXPECT_LE(std::abs(centre.x() - over.geometry().center().x()), 1) << centre.x();
    EXPECT_LE(std::abs(centre.y() - over.geometry().center().y()), 1) << centre.y();
}

TEST_F(QueryDialogs, ShapeLeavesOutExactlyTheSkyBluePixels) {
    // A 4x3 picture of the sky-blue colour with three other pixels set, so ShapeOf must keep
    // exactly those three.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(TfmnoxSaveQuery2b::kSkyBlue);
    picture.setPixel(1, 1, qRgb(0, 0, 0));
    // This colour differs from sky blue in one channel and still counts as part of the shape, so
    // only exact equality is cut out.
    picture.setPixel(2, 1, qRgb(0xA6, 0xCA, 0xF1)); // one step off sky blue stays
    picture.setPixel(3, 2, qRgb(255, 255, 255));
    const QRegion shape = TfmnoxSaveQuery2b::ShapeOf(QPixmap::fromImage(picture));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // A pixel belongs to the shape exactly when its colour is not sky blue, so 3 of the 12
            // pixels are inside.
            EXPECT_EQ(shape.contains(QPoint(x, y)),
                      picture.pixel(x, y) != TfmnoxSaveQuery2b::kSkyBlue.rgb());
        }
    }

    TfmnoxSaveQuery2b dialog(language);
    const QRegion mask = dialog.mask();
    // The query's window mask is the shape of its own background picture, so what is cut out of
    // the window is what ShapeOf cuts from that picture.
    EXPECT_EQ(mask, TfmnoxSaveQuery2b::ShapeOf(dialog.JvImage1->pixmap()));
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "the background's corners are sky blue";
    EXPECT_FALSE(mask.contains(QPoint(319, 149)));
    EXPECT_TRUE(mask.contains(QPoint(160, 75)));
    // The Yes button's centre must lie inside the mask, or clicks there would miss the window.
    EXPECT_TRUE(mask.contains(dialog.BtnYes->geometry().center()));
}

TEST_F(QueryDialogs, DraggedByTheLeftButtonOnTheBackgroundOrTheText) {
    TfmnoxSaveQuery2b query(language);
    TfmnoxCreateFile name(language);
    struct Case {
        QDialog* dialog;
        TWindowDrag* drag;
        QWidget* pressOn;
        Qt::MouseButton button;
        bool moves;
    };
    // Left presses on the background, the text or the dialog itself start a drag. Other buttons do
    // not, and a left press on the close picture is taken as its click.
    const Case cases[] = {
        {&query, &query.WindowDrag(), query.JvImage1, Qt::LeftButton, true},
        {&query, &query.WindowDrag(), query.JvLabel1, Qt::LeftButton, true},
        {&query, &query.WindowDrag(), &query, Qt::LeftButton, true},
        {&query, &query.WindowDrag(), query.JvLabel1, Qt::RightButton, false},
        {&query, &query.WindowDrag(), query.JvImage2, Qt::LeftButton, false}, // its click
        {&query, &query.WindowDrag(), query.JvImage1, Qt::MiddleButton, false},
        {&name, &name.WindowDrag(), name.JvImage1, Qt::LeftButton, true},
        {&name, &name.WindowDrag(), name.JvLabel1, Qt::LeftButton, true},
        {&name, &name.WindowDrag(), name.JvImage1, Qt::RightButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog->objectName().toStdString() + " " +
                     c.pressOn->objectName().toStdString() + " button " + std::to_string(c.button));
        c.dialog->show();
        // The mover works on a QWindow, which exists only once show has created the native window.
        ASSERT_TRUE(WaitFor([&] { return c.dialog->windowHandle() != nullptr; }));
        QList<QWindow*> asked;
        // A mover that returns true reports the move as taken by the window system. Recording its
        // calls shows whether a drag was asked for, without the window actually moving.
        c.drag->SetMover([&](QWindow& w) {
            asked.append(&w);
            return true;
        });
        // Press and release at the same point with no move: a drag is asked for on the press.
        SendMouse(c.pressOn, QEvent::MouseButtonPress, c.button, {5, 5});
        SendMouse(c.pressOn, QEvent::MouseButtonRelease, c.button, {5, 5});
        if (c.moves) {
            // A drag asks exactly once, and for this dialog's own window.
            EXPECT_EQ(asked, QList<QWindow*>{c.dialog->windowHandle()});
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
        // Hiding ends the case so the next one can show its dialog afresh.
        c.dialog->hide();
    }
}

TEST_F(QueryDialogs, WithoutTheWindowSystemsMoveTheWindowFollowsTheMouse) {
    TfmnoxSaveQuery2b dialog(language);
    dialog.move(200, 100);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.windowHandle() != nullptr; }));
    // A mover that returns false makes the drag follow the mouse itself.
    dialog.WindowDrag().SetMover([](QWindow&) { return false; });
    const QPoint start = dialog.pos();
    // The press at (40, 40) and the move to (70, 60) are 30 across and 20 down, so the window must
    // shift by exactly (30, 20).
    SendMouse(dialog.JvImage1, QEvent::MouseButtonPress, Qt::LeftButton, {40, 40});
    SendMouse(dialog.JvImage1, QEvent::MouseMove, Qt::LeftButton, {70, 60});
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
    SendMouse(dialog.JvImage1, QEvent::MouseButtonRelease, Qt::LeftButton, {70, 60});
    // The position after release becomes the reference for the next check.
    const QPoint dropped = dialog.pos();
    // A move with no button held after release must not shift the window.
    SendMouse(dialog.JvImage1, QEvent::MouseMove, Qt::NoButton, {90, 90});
    EXPECT_EQ(dialog.pos(), dropped) << "released: the window stays";
}

// The program creates each dialog once with the core and asks its questions through them.
TEST(QueryDialogsInTheProgram, TheCoresQuestionsGoThroughTheDialogs) {
    // StartApp brings up the whole program, so the dialogs checked are the ones its view created
    // with the core.
    guitest::RunningApp running = guitest::StartApp();
    TGuiView* view = running.app->View();
    TDmTrackCpl* core = running.app->Core();
    ASSERT_NE(view->SaveQuery2b(), nullptr);
    ASSERT_NE(view->CreateFileDialog(), nullptr);
    // The core knows both dialogs as pages, so its questions can be routed to them.
    EXPECT_TRUE(core->PageExists(core::Page::SaveQuery2b));
    EXPECT_TRUE(core->PageExists(core::Page::CreateFile));

    TfmnoxSaveQuery2b* query = view->SaveQuery2b();
    WhenShown(*query, [&] { query->BtnYes->click(); });
    // AskYesNoCancel passes the question to the query dialog and returns its code, 6 for Yes.
    EXPECT_EQ(view->AskYesNoCancel(QStringLiteral("Удалить?")), 6);
    // The label still holds the question after the dialog closes, which shows that the view's own
    // dialog was used.
    EXPECT_EQ(query->JvLabel1->text(), QStringLiteral("Удалить?"));

    TfmnoxQuivraCplMain* main = running.app->MainWindow();
    // The main window is shown so that the name dialog has a window on screen to centre on.
    main->ShowApplication();
    TfmnoxCreateFile* name = view->CreateFileDialog();
    QPoint centre;
    WhenShown(*name, [&] {
        centre = name->geometry().center();
        Type(name->JvEditName, QStringLiteral(" Новый "));
        name->BtnOk->click();
    });
    // The view returns the name with its blanks kept, exactly as typed.
    EXPECT_EQ(view->AskFileName(QStringLiteral("Введите имя профиля")), QStringLiteral(" Новый "));
    EXPECT_LE(std::abs(centre.x() - main->geometry().center().x()), 1) << centre.x();
    EXPECT_LE(std::abs(centre.y() - main->geometry().center().y()), 1) << centre.y();
}

// Creating a profile named "Racing/Sim" in the program: the name dialog refuses it and stays
// the modal window, no message box follows, and after Escape no file has changed.
TEST(QueryDialogsInTheProgram, ARefusedProfileNameNeitherClosesTheDialogNorShowsAMessage) {
    guitest::RunningApp running = guitest::StartApp();
    TGuiView* view = running.app->View();
    // The profiles folder is listed, hidden entries included, so any file created or changed in
    // name is caught.
    const QDir profiles(running.app->Core()->PathToProfiles);
    const QStringList filesBefore = profiles.entryList(QDir::AllEntries | QDir::Hidden);
    const qsizetype messagesBefore = view->MessagesShown().size();
    // A safety net only: a message box the fault would open is answered, so the test ends.
    QStringList boxes;
    // The timer polls every 20 ms for a modal message box, records its text and accepts it. Any
    // box the refusal wrongly opened would then end instead of blocking the test.
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->accept();
        }
    });
    answerer.start();

    TfmnoxCreateFile* name = view->CreateFileDialog();
    bool open = false;
    QWidget* modal = nullptr;
    QString reason;
    WhenShown(*name, [&] {
        Type(name->JvEditName, QStringLiteral("Racing/Sim"));
        // Return with "Racing/Sim" must be refused inside the dialog, with no box shown.
        Press(*name, {kReturn});
        open = name->isVisible();
        // The dialog must still be the active modal widget, so nothing opened on top of it.
        modal = QApplication::activeModalWidget();
        reason = name->lbRefusal->text();
        // Escape cancels the creation, and the Cancel click below is a backup if Escape left it
        // open.
        if (open)
            Press(*name, {kEscape});
        if (name->isVisible())
            name->BtnCancel->click();
    });
    // Triggering the action runs the dialog modally, and the WhenShown callback runs inside that
    // loop.
    view->Profiles()->acCreateNewProfile->trigger();
    // The poller stops before the checks, so it cannot accept anything afterwards.
    answerer.stop();
    EXPECT_TRUE(open);
    EXPECT_EQ(modal, name);
    EXPECT_EQ(reason, QStringLiteral("Имя не может содержать «/» и управляющие символы."));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(view->MessagesShown().size(), messagesBefore);
    EXPECT_FALSE(name->isVisible());
    // The folder must list the same entries as before, so no profile was written under the refused
    // name.
    EXPECT_EQ(profiles.entryList(QDir::AllEntries | QDir::Hidden), filesBefore);
}

// The windows' titles and the name dialog's reasons are in the interface's language: the
// designed Russian under a Russian locale, English under any other; both carry the program's
// icon, and the English reasons show whole where the prompt was.
TEST(QueryDialogsLanguage, TitlesAndReasonsAreInTheInterfacesLanguage) {
    struct Case {
        const char* locale;
        QString question, name, characters, dots, tooLong, invisible, blank;
    };
    // English is shared by en_US and de_DE, since the program's catalogue gives English to every
    // language but Russian.
    const QString englishInvisible =
        QStringLiteral("A name cannot contain invisible or text-direction characters.");
    const QString englishBlank = QStringLiteral("A name cannot consist of blanks only.");
    const Case cases[] = {
        {"ru_RU", QStringLiteral("Подтверждение"), QStringLiteral("Имя профиля"),
         QStringLiteral("Имя не может содержать «/» и управляющие символы."),
         QStringLiteral("Имя не может быть «.» или «..»."), QStringLiteral("Имя слишком длинное."),
         QStringLiteral("Имя не может содержать невидимые символы и знаки направления текста."),
         QStringLiteral("Имя не может состоять из одних пробелов.")},
        {"en_US", QStringLiteral("Confirmation"), QStringLiteral("Profile name"),
         QStringLiteral("A name cannot contain \"/\" or control characters."),
         QStringLiteral("A name cannot be \".\" or \"..\"."),
         QStringLiteral("The name is too long."), englishInvisible, englishBlank},
        {"de_DE", QStringLiteral("Confirmation"), QStringLiteral("Profile name"),
         QStringLiteral("A name cannot contain \"/\" or control characters."),
         QStringLiteral("A name cannot be \".\" or \"..\"."),
         QStringLiteral("The name is too long."), englishInvisible, englishBlank},
    };
    // The icon is compared by its available sizes, and an empty list would make that comparison
    // meaningless.
    const QList<QSize> programIconSizes = Skin::ProgramIcon().availableSizes();
    ASSERT_FALSE(programIconSizes.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        // The scope and the catalogue are set before the language and dialogs are built, so titles
        // and reasons are translated as each dialog is created.
        guitest::LocaleScope scope(locale);
        ui::InstallProgramTranslations(locale);
        // A fresh TLanguage per case keeps one locale's texts from carrying into the next.
        TLanguage language;
        TfmnoxSaveQuery2b query(language);
        TfmnoxCreateFile name(language);
        EXPECT_EQ(query.windowTitle(), c.question);
        EXPECT_EQ(name.windowTitle(), c.name);
        EXPECT_EQ(name.windowIcon().availableSizes(), programIconSizes);
        EXPECT_EQ(query.windowIcon().availableSizes(), programIconSizes);
        const std::pair<QString, QString> refusals[] = {
            {QStringLiteral("Racing/Sim"), c.characters},
            {QStringLiteral(".."), c.dots},
            {QString(101, u'a'), c.tooLong},
            {QStringLiteral("Game") + QChar(0x202E), c.invisible},
            {QStringLiteral("  "), c.blank},
        };
        // Every reason is checked both for its wording and for fitting in place of the prompt,
        // since the English reasons differ in length from the Russian ones.
        for (const auto& [typed, expected] : refusals) {
            // The first 12 characters are enough to tell the names apart in the trace.
            SCOPED_TRACE(typed.left(12).toStdString());
            EXPECT_EQ(TfmnoxCreateFile::NameRefusal(typed), expected);
            EXPECT_TRUE(ShowsWhole(name, expected));
        }
    }
}

// Names come from files, devices and the user: a profile file called
// "<h1><font color=red>Default.ini" must not turn the delete question into large red text. Every
// label that can show a file, profile, application or device name shows it as plain text, and
// so do the core's message boxes.
TEST(NamesInTheProgram, AreShownAsPlainText) {
    guitest::RunningApp running = guitest::StartApp();
    TGuiView* view = running.app->View();
    TfmnoxQuivraCplMain* main = running.app->MainWindow();
    // A name with HTML markup: rich text would draw a large red heading, while plain text shows it
    // unchanged.
    const QString name = QStringLiteral("<h1><font color=red>Default");

    TfmnoxSaveQuery2b* query = view->SaveQuery2b();
    // The callback must overwrite this rich-text start value, so a check on a dialog that never
    // showed fails.
    Qt::TextFormat questionFormat = Qt::RichText;
    WhenShown(*query, [&] {
        questionFormat = query->JvLabel1->textFormat();
        query->BtnCancel->click();
    });
    view->AskYesNoCancel(QStringLiteral("Вы действительно хотите удалить профиль ") + name + " ?");
    EXPECT_EQ(questionFormat, Qt::PlainText);
    // The label still holds the full question, markup included, as literal text.
    EXPECT_TRUE(query->JvLabel1->text().contains(name));

    Qt::TextFormat messageFormat = Qt::RichText;
    QString message;
    guitest::ExpectModals expected;
    // ShowMessage opens a modal QMessageBox. The callback waits for it, reads its format and text,
    // and accepts it so the call returns.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([] {
            return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        }));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        messageFormat = box->textFormat();
        message = box->text();
        box->accept();
    });
    view->ShowMessage(name + QStringLiteral(".ini: not a regular file (a named pipe)"));
    EXPECT_EQ(messageFormat, Qt::PlainText);
    EXPECT_TRUE(message.startsWith(name)) << message.toStdString();

    TfmnoxQuivraCplButtons* bindings = view->Buttons();
    ASSERT_NE(bindings, nullptr);
    // Each label that can show a name from a file, device or the user is checked for plain text.
    const struct {
        const char* shows;
        const QLabel* label;
    } labels[] = {
        {"the delete and save questions", query->JvLabel1},
        {"the name prompt", view->CreateFileDialog()->JvLabel1},
        {"the tracker's name", main->lbTrackerName},
        {"the indicator's name", main->lbIndicatorName},
        {"device paths on the notice line", main->lbNotice},
        {"controller name of slot 1", bindings->lbDevice[0]},
        {"controller name of slot 2", bindings->lbDevice[1]},
        {"controller name of slot 3", bindings->lbDevice[2]},
        {"the captured controller", bindings->Dialog()->JvLabel3},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.shows);
        EXPECT_EQ(l.label->textFormat(), Qt::PlainText);
    }
}

} // namespace

namespace {

// The English folder the program ships: the name dialog's buttons take its captioned pictures.
TEST(QueryDialogsShippedLanguage, TheEnglishFolderGivesTheNameDialogEnglishButtons) {
    // The images folder is found relative to the sample configuration's folder, one level up in
    // data/Images.
    const QString images = QFileInfo(QStringLiteral(QCC_SAMPLE_CONFIG))
                               .dir()
                               .filePath(QStringLiteral("../data/Images/"));
    TLanguage english;
    // cleanPath resolves the ".." and drops the trailing slash, so the slash SetLanguage needs is
    // added back.
    english.SetLanguage(QDir::cleanPath(images) + QLatin1Char('/'),
                        QLocale(QLocale::English, QLocale::UnitedStates));
    // The path is printed on failure, since a missing folder is the likely cause of a null
    // LangIni.
    ASSERT_NE(english.LangIni, nullptr) << images.toStdString();
    TfmnoxCreateFile name(english);
    EXPECT_TRUE(name.BtnOk->CaptionInPictures());
    EXPECT_TRUE(name.BtnCancel->CaptionInPictures());
    // The shipped OK picture is cropped to the button's 130x30, whatever size the file has.
    EXPECT_EQ(name.BtnOk->NormalPicture().deviceIndependentSize().toSize(), QSize(130, 30));
}

} // namespace
