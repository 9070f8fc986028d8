// The query dialogs: answer codes, keys that do nothing, the name returned as typed, centring,
// the shape cut from the background picture and the drag by the left button.
#include "ui/dialogs/QueryDialogs.h"
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "lang/Language.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/pages/PageButtons.h"
#include "ui/skin/PictureButton.h"
#include "ui/skin/SkinWidgets.h"
#include "ui/skin/WindowDrag.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using guitest::WaitFor;

// Runs `act` on `dialog` once it is on screen (inside its modal loop); until then the modal
// window that opens is the test's to answer.
void WhenShown(QDialog& dialog, std::function<void()> act) {
    QTimer::singleShot(
        0, [&dialog, act = std::move(act), expected = std::make_shared<guitest::ExpectModals>()] {
            ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
            act();
        });
}

// Sends a mouse press / move / release of `button` to `widget` at its point `at`.
void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Types `text` into `widget` character by character, any script (QTest::keyClicks takes ASCII
// only).
void Type(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

class QueryDialogs : public ::testing::Test {
protected:
    TLanguage language;             // no language file: the designed texts and pictures
    guitest::ExpectModals expected; // the dialogs these tests show and answer
};

TEST_F(QueryDialogs, SaveQueryLayout) {
    TfmnoxSaveQuery2b dialog(language);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("fmnoxSaveQuery2b"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("noxCloseQuery"));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.size(), QSize(320, 150));
    struct Place {
        QWidget* widget;
        QRect geometry;
        QString text;
    };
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
        if (auto* button = qobject_cast<QAbstractButton*>(p.widget)) {
            EXPECT_EQ(button->text(), p.text);
        }
    }
    EXPECT_TRUE(dialog.JvLabel1->wordWrap()) << "a long question wraps inside the label";
    EXPECT_EQ(dialog.JvLabel1->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(dialog.rect().contains(dialog.JvImage2->geometry()))
        << "the close picture can be reached";
    dialog.JvLabel1->setText(QStringLiteral("Вы хотите сохранить профиль Default ?"));
    EXPECT_FALSE(guitest::SaveScreenshot(dialog, QStringLiteral("query_save")).isEmpty());
}

TEST_F(QueryDialogs, CreateFileLayout) {
    TfmnoxCreateFile dialog(language);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("fmnoxCreateFile"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("noxCreateFile"));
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
    EXPECT_FALSE(dialog.JvEditName->hasFrame());
    dialog.JvLabel1->setText(QStringLiteral("Введите имя профиля"));
    EXPECT_FALSE(guitest::SaveScreenshot(dialog, QStringLiteral("query_create_file")).isEmpty());
}

// A language folder's pictures and property lines: the OK and cancel looks go to their own
// buttons (cropped to the button, never scaled), the frames are replaced, lines move components.
TEST_F(QueryDialogs, TheLanguageFolderReplacesPicturesAndMovesComponents) {
    QTemporaryDir images;
    const QDir folder(images.path() + QStringLiteral("/ENU"));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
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
    file.write("[ENU]\n[fmnoxCreateFile]\nJvLabel1.TOP=20\n[fmnoxSaveQuery2b]\nBtnNo.LEFT=130\n");
    file.close();
    TLanguage english;
    english.SetLanguage(images.path() + QLatin1Char('/'),
                        QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_NE(english.LangIni, nullptr);

    TfmnoxCreateFile designed(language);
    TfmnoxCreateFile name(english);
    const auto colourOf = [](const QPixmap& p) { return QColor(p.toImage().pixel(5, 5)); };
    EXPECT_EQ(name.BtnOk->NormalPicture().deviceIndependentSize().toSize(), QSize(130, 30));
    EXPECT_EQ(colourOf(name.BtnOk->NormalPicture()), QColor(Qt::red));
    EXPECT_EQ(colourOf(name.BtnOk->PressedPicture()), QColor(Qt::darkRed));
    EXPECT_EQ(colourOf(name.BtnCancel->NormalPicture()), QColor(Qt::blue));
    EXPECT_EQ(name.BtnCancel->PressedPicture().toImage(),
              designed.BtnCancel->PressedPicture().toImage())
        << "no picture in the folder: the designed one stays";
    EXPECT_EQ(colourOf(name.JvImage1->pixmap()), QColor(Qt::green));
    EXPECT_EQ(name.JvImage2->pixmap().toImage(), designed.JvImage2->pixmap().toImage());
    EXPECT_EQ(name.JvLabel1->y(), 20);
    // A language's button picture carries its caption; the designed faces get theirs drawn.
    EXPECT_TRUE(name.BtnOk->CaptionInPictures());
    EXPECT_TRUE(name.BtnCancel->CaptionInPictures());
    EXPECT_FALSE(designed.BtnOk->CaptionInPictures());
    EXPECT_EQ(name.BtnOk->text(), QStringLiteral("Ок")) << "still named for a screen reader";

    TfmnoxSaveQuery2b query(english);
    EXPECT_EQ(query.BtnNo->x(), 130);
}

TEST_F(QueryDialogs, SaveQueryAnswersYesNoOrCancel) {
    TfmnoxSaveQuery2b dialog(language);
    struct Case {
        const char* how;
        std::function<void()> answer;
        int code;
    };
    const Case cases[] = {
        {"Да", [&] { QTest::mouseClick(dialog.BtnYes, Qt::LeftButton); }, 6},
        {"Нет", [&] { QTest::mouseClick(dialog.BtnNo, Qt::LeftButton); }, 7},
        {"Отмена", [&] { QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton); }, 2},
        {"close picture", [&] { QTest::mouseClick(dialog.JvImage2, Qt::LeftButton); }, 2},
        {"window closed", [&] { dialog.close(); }, 2},
        {"accepted by the program", [&] { dialog.accept(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QString shown;
        WhenShown(dialog, [&] {
            shown = dialog.JvLabel1->text();
            c.answer();
        });
        EXPECT_EQ(dialog.Ask(QStringLiteral("Сохранить профиль Default ?")), c.code);
        EXPECT_EQ(shown, QStringLiteral("Сохранить профиль Default ?"));
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(QueryDialogs, EnterAndEscapeDoNothing) {
    TfmnoxSaveQuery2b query(language);
    TfmnoxCreateFile name(language);
    struct Case {
        QDialog* dialog;
        QWidget* keysTo;
        QAbstractButton* closeWith;
        int code;
    };
    const Case cases[] = {{&query, &query, query.BtnNo, 7},
                          {&name, name.JvEditName, name.BtnCancel, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog->objectName().toStdString());
        bool stillOpen = false;
        WhenShown(*c.dialog, [&] {
            for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
                QTest::keyClick(c.keysTo, key);
            guitest::Pump(30);
            stillOpen = c.dialog->isVisible();
            c.closeWith->click();
        });
        const int code = c.dialog == &query ? query.Ask(QStringLiteral("?"))
                                            : (name.Ask(QStringLiteral("?"), nullptr), 2);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(QueryDialogs, CreateFileReturnsTheNameExactlyAsTyped) {
    TfmnoxCreateFile dialog(language);
    struct Case {
        QString typed;
        bool ok;
        QString result;
    };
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
    over.setGeometry(100, 80, 763, 559);
    over.show();
    QPoint centre;
    WhenShown(dialog, [&] {
        centre = dialog.geometry().center();
        dialog.BtnCancel->click();
    });
    dialog.Ask(QStringLiteral("?"), &over);
    EXPECT_LE(std::abs(centre.x() - over.geometry().center().x()), 1) << centre.x();
    EXPECT_LE(std::abs(centre.y() - over.geometry().center().y()), 1) << centre.y();
}

TEST_F(QueryDialogs, ShapeLeavesOutExactlyTheSkyBluePixels) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(TfmnoxSaveQuery2b::kSkyBlue);
    picture.setPixel(1, 1, qRgb(0, 0, 0));
    picture.setPixel(2, 1, qRgb(0xA6, 0xCA, 0xF1)); // one step off sky blue stays
    picture.setPixel(3, 2, qRgb(255, 255, 255));
    const QRegion shape = TfmnoxSaveQuery2b::ShapeOf(QPixmap::fromImage(picture));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(shape.contains(QPoint(x, y)),
                      picture.pixel(x, y) != TfmnoxSaveQuery2b::kSkyBlue.rgb());
        }
    }

    TfmnoxSaveQuery2b dialog(language);
    const QRegion mask = dialog.mask();
    EXPECT_EQ(mask, TfmnoxSaveQuery2b::ShapeOf(dialog.JvImage1->pixmap()));
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "the background's corners are sky blue";
    EXPECT_FALSE(mask.contains(QPoint(319, 149)));
    EXPECT_TRUE(mask.contains(QPoint(160, 75)));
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
        ASSERT_TRUE(WaitFor([&] { return c.dialog->windowHandle() != nullptr; }));
        QList<QWindow*> asked;
        c.drag->SetMover([&](QWindow& w) {
            asked.append(&w);
            return true;
        });
        SendMouse(c.pressOn, QEvent::MouseButtonPress, c.button, {5, 5});
        SendMouse(c.pressOn, QEvent::MouseButtonRelease, c.button, {5, 5});
        if (c.moves) {
            EXPECT_EQ(asked, QList<QWindow*>{c.dialog->windowHandle()});
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
        c.dialog->hide();
    }
}

TEST_F(QueryDialogs, WithoutTheWindowSystemsMoveTheWindowFollowsTheMouse) {
    TfmnoxSaveQuery2b dialog(language);
    dialog.move(200, 100);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.windowHandle() != nullptr; }));
    dialog.WindowDrag().SetMover([](QWindow&) { return false; });
    const QPoint start = dialog.pos();
    SendMouse(dialog.JvImage1, QEvent::MouseButtonPress, Qt::LeftButton, {40, 40});
    SendMouse(dialog.JvImage1, QEvent::MouseMove, Qt::LeftButton, {70, 60});
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
    SendMouse(dialog.JvImage1, QEvent::MouseButtonRelease, Qt::LeftButton, {70, 60});
    const QPoint dropped = dialog.pos();
    SendMouse(dialog.JvImage1, QEvent::MouseMove, Qt::NoButton, {90, 90});
    EXPECT_EQ(dialog.pos(), dropped) << "released: the window stays";
}

// The program creates each dialog once with the core and asks its questions through them.
TEST(QueryDialogsInTheProgram, TheCoresQuestionsGoThroughTheDialogs) {
    guitest::RunningApp running = guitest::StartApp();
    TGuiView* view = running.app->View();
    TDmTrackCpl* core = running.app->Core();
    ASSERT_NE(view->SaveQuery2b(), nullptr);
    ASSERT_NE(view->CreateFileDialog(), nullptr);
    EXPECT_TRUE(core->PageExists(core::Page::SaveQuery2b));
    EXPECT_TRUE(core->PageExists(core::Page::CreateFile));

    TfmnoxSaveQuery2b* query = view->SaveQuery2b();
    WhenShown(*query, [&] { query->BtnYes->click(); });
    EXPECT_EQ(view->AskYesNoCancel(QStringLiteral("Удалить?")), 6);
    EXPECT_EQ(query->JvLabel1->text(), QStringLiteral("Удалить?"));

    TfmnoxQuivraCplMain* main = running.app->MainWindow();
    main->ShowApplication();
    TfmnoxCreateFile* name = view->CreateFileDialog();
    QPoint centre;
    WhenShown(*name, [&] {
        centre = name->geometry().center();
        Type(name->JvEditName, QStringLiteral(" Новый "));
        name->BtnOk->click();
    });
    EXPECT_EQ(view->AskFileName(QStringLiteral("Введите имя профиля")), QStringLiteral(" Новый "));
    EXPECT_LE(std::abs(centre.x() - main->geometry().center().x()), 1) << centre.x();
    EXPECT_LE(std::abs(centre.y() - main->geometry().center().y()), 1) << centre.y();
}

// Names come from files, devices and the user: a profile file called
// "<h1><font color=red>Default.ini" must not turn the delete question into large red text. Every
// label that can show a file, profile, application or device name shows it as plain text, and
// so do the core's message boxes.
TEST(NamesInTheProgram, AreShownAsPlainText) {
    guitest::RunningApp running = guitest::StartApp();
    TGuiView* view = running.app->View();
    TfmnoxQuivraCplMain* main = running.app->MainWindow();
    const QString name = QStringLiteral("<h1><font color=red>Default");

    TfmnoxSaveQuery2b* query = view->SaveQuery2b();
    Qt::TextFormat questionFormat = Qt::RichText;
    WhenShown(*query, [&] {
        questionFormat = query->JvLabel1->textFormat();
        query->BtnCancel->click();
    });
    view->AskYesNoCancel(QStringLiteral("Вы действительно хотите удалить профиль ") + name + " ?");
    EXPECT_EQ(questionFormat, Qt::PlainText);
    EXPECT_TRUE(query->JvLabel1->text().contains(name));

    Qt::TextFormat messageFormat = Qt::RichText;
    QString message;
    guitest::ExpectModals expected;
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
    const QString images = QFileInfo(QStringLiteral(QCC_SAMPLE_CONFIG))
                               .dir()
                               .filePath(QStringLiteral("../data/Images/"));
    TLanguage english;
    english.SetLanguage(QDir::cleanPath(images) + QLatin1Char('/'),
                        QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_NE(english.LangIni, nullptr) << images.toStdString();
    TfmnoxCreateFile name(english);
    EXPECT_TRUE(name.BtnOk->CaptionInPictures());
    EXPECT_TRUE(name.BtnCancel->CaptionInPictures());
    EXPECT_EQ(name.BtnOk->NormalPicture().deviceIndependentSize().toSize(), QSize(130, 30));
}

} // namespace
