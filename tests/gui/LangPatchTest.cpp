// The language file's effects on widgets: property lines applied to a small form of each
// component kind, edit colours under the skin's style sheet, and language pictures cropped or
// extended without scaling.
#include "ui/skin/LangPatch.h"
#include "lang/Language.h"
#include "ui/dialogs/QueryDialogs.h"
#include "ui/pages/PageAbout.h"
#include "ui/skin/PictureButton.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A grid that declares the line colours a language file may set.
class TestGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QColor DataColor MEMBER DataColor)
    Q_PROPERTY(QColor FixedColor MEMBER FixedColor)
    Q_PROPERTY(QColor HighlightColor MEMBER HighlightColor)
    Q_PROPERTY(QColor ShadowColor MEMBER ShadowColor)
    Q_PROPERTY(QColor TitleColor MEMBER TitleColor)
public:
    QColor DataColor, FixedColor, HighlightColor, ShadowColor, TitleColor;
};

// A form with the current-row colours, as the profiles page has.
class TestForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor BrushHiColor MEMBER BrushHiColor)
    Q_PROPERTY(QColor FontHiColor MEMBER FontHiColor)
public:
    TestForm() {
        setObjectName(QStringLiteral("fmnoxTest"));
        setGeometry(0, 0, 400, 300);
        // The form is named fmnoxTest so that the cases' section of that name applies to it, and
        // these starting geometries fix the expected results: JvLabel1 starts at (10,20) with size
        // 100x20, so LEFT=60 gives move(60,20) and TOP=$10 gives move(10,16).
        label1 = Make<QLabel>(this, "JvLabel1", {10, 20, 100, 20});
        hiddenButton = Make<QPushButton>(this, "JvTransparentButton2", {10, 50, 80, 25});
        // Starts hidden so that VISIBLE=1 makes a visible change in the snapshot.
        hiddenButton->hide();
        edit = Make<QLineEdit>(this, "JvEditName", {10, 80, 120, 22});
        grid = Make<TestGrid>(this, "wwDBGrid1", {150, 20, 200, 150});
        plainGrid = Make<QTableView>(this, "wwPlain", {150, 180, 100, 50});
        auto* panel = Make<QWidget>(this, "Panel1", {10, 200, 120, 60});
        // Parented to the panel, not the form, so the cases check that a component is found by
        // name below the form's direct children.
        nestedLabel = Make<QLabel>(panel, "JvLabel2", {5, 5, 60, 20});
        fixedButton = Make<QPushButton>(this, "JvFixedButton", {260, 240, 80, 25});
        // A fixed size makes the minimum and maximum equal, so a plain resize would be clamped;
        // the expected effects for this button use setFixedWidth and setFixedHeight.
        fixedButton->setFixedSize(80, 25);
        menu = new QMenu(this); // a window of its own, not a control of the form
        menu->setObjectName(QStringLiteral("JvPopupMenu1"));
        // Kinds by the design, not by the Qt class: a picture that is a QLabel, a link label
        // that is a button, an edit box that is a memo widget.
        picture = Make<QLabel>(this, "JvImage1", {260, 180, 40, 40});
        // The pixmap makes this QLabel a picture; no designed kind is set for it, so it gets no
        // colour lines.
        QPixmap pixmap(40, 40);
        pixmap.fill(Qt::yellow);
        picture->setPixmap(pixmap);
        link = Make<QPushButton>(this, "JvLinkLabel", {10, 270, 80, 20});
        memo = Make<QPlainTextEdit>(this, "JvMemo1", {300, 180, 60, 40});
        // Only these widgets get a designed kind; the picture, the memo and the push buttons keep
        // none. The link, though a QPushButton, is marked a label.
        for (QWidget* w : std::initializer_list<QWidget*>{label1, nestedLabel, link})
            ui::SetDesignedKind(*w, ui::DesignedKind::Label);
        ui::SetDesignedKind(*edit, ui::DesignedKind::EditBox);
        ui::SetDesignedKind(*grid, ui::DesignedKind::Grid);
        ui::SetDesignedKind(*plainGrid, ui::DesignedKind::Grid);
    }

    // Creates the widget without a parent and attaches it afterwards. The name must not be empty,
    // or Snapshot skips the widget.
    template <class W> static W* Make(QWidget* parent, const char* name, QRect geometry) {
        auto* w = new W;
        w->setParent(parent);
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(geometry);
        return w;
    }

    QColor BrushHiColor, FontHiColor;
    QLabel* label1;
    QPushButton* hiddenButton;
    QLineEdit* edit;
    TestGrid* grid;
    QTableView* plainGrid;
    QLabel* nestedLabel;
    QPushButton* fixedButton;
    QMenu* menu;
    QLabel* picture;
    QPushButton* link;
    QPlainTextEdit* memo;
};

// Everything a property line can change, for the form and each of its widgets.
QString Snapshot(QWidget& form) {
    // findChildren searches recursively, so the nested label and the menu are included; the form
    // itself goes first.
    QList<QWidget*> widgets = form.findChildren<QWidget*>();
    widgets.prepend(&form);
    QString out;
    for (QWidget* w : widgets) {
        if (w->objectName().isEmpty())
            continue; // the views' own scroll bars and viewports
        const QRect g = w->geometry();
        // One line per named widget: name, geometry, hidden flag and autofill flag, then the
        // palette colours and the colour properties.
        out += QStringLiteral("%1 %2,%3 %4x%5 hidden=%6 fill=%7")
                   .arg(w->objectName())
                   .arg(g.x())
                   .arg(g.y())
                   .arg(g.width())
                   .arg(g.height())
                   .arg(w->isHidden())
                   .arg(w->autoFillBackground());
        // Three groups times four roles give twelve colours per widget. name() drops alpha, so
        // only the RGB value is compared.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (auto role :
                 {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text})
                out += ' ' + w->palette().color(group, role).name();
        // Every QColor-typed property is read through the meta-object, which is how the grid's
        // line colours and the form's current-row colours show up in the snapshot.
        const QMetaObject* mo = w->metaObject();
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (p.metaType().id() == QMetaType::QColor)
                out += QStringLiteral(" %1=%2").arg(QLatin1String(p.name()),
                                                    p.read(w).value<QColor>().name());
        }
        out += '\n';
    }
    return out;
}

// By default the colour is set in all three groups; the font-colour cases pass Active and Inactive
// only, so the Disabled text colour stays as it was.
void SetColor(QWidget* w, QPalette::ColorRole role, const QColor& c,
              std::initializer_list<QPalette::ColorGroup> groups = {
                  QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    QPalette pal = w->palette();
    for (auto g : groups)
        pal.setColor(g, role, c);
    w->setPalette(pal);
}

// The language file writes colours as $00BBGGRR, so 255 ($0000FF) is red, $00FF00 is green and
// $FF0000 is blue.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kBlack(0, 0, 0);

// A pictures folder with an ENU language file, chosen as an English user's.
class LangFixture : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops the test before it writes into an invalid folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The language root is Images/, and the ENU subfolder holds both Lang.Msg and the pictures.
    QString Folder() const { return dir_.path() + QLatin1String("/Images/ENU/"); }

    void WriteLangFile(const QByteArray& text) {
        // mkpath also succeeds when the folder already exists, so this can run once per case.
        ASSERT_TRUE(QDir().mkpath(Folder()));
        QFile f(Folder() + "Lang.Msg");
        // Truncate replaces the previous case's text, so lines never build up across calls.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        // The language is loaded again after each write; with an en_US locale it picks the ENU
        // folder written above.
        language_.SetLanguage(dir_.path() + QLatin1String("/Images/"), QLocale("en_US"));
        // A null LangIni means the file was not loaded, and every later check would pass
        // vacuously.
        ASSERT_NE(language_.LangIni, nullptr);
    }

    QTemporaryDir dir_;
    TLanguage language_;
};

// One line of the language file in its section, paired with the change it should make by hand.
struct PatchCase {
    const char* section;
    const char* line;
    // What the line does, done by hand on an untouched form; none: the line changes nothing.
    std::function<void(TestForm&)> effect;
};

class ApplyLangParamsTest : public LangFixture {};

TEST_F(ApplyLangParamsTest, EachLineOnAFreshForm) {
    const PatchCase cases[] = {
        // Visibility: 0/1/FALSE/TRUE only; components found by name in any case, also nested.
        {"fmnoxTest", "JvTransparentButton2.VISIBLE=1",
         [](TestForm& f) { f.hiddenButton->setVisible(true); }},
        {"fmnoxTest", "JvTransparentButton2.VISIBLE=yes", nullptr},
        {"FMNOXTEST", "jvlabel2.visible=false", [](TestForm& f) { f.nestedLabel->hide(); }},
        // Geometry, decimal or "$" hexadecimal, never negative or text.
        {"fmnoxTest", "JvLabel1.LEFT=60", [](TestForm& f) { f.label1->move(60, 20); }},
        {"fmnoxTest", "JvLabel1.TOP=$10", [](TestForm& f) { f.label1->move(10, 16); }},
        {"fmnoxTest", "JvLabel1.WIDTH=150", [](TestForm& f) { f.label1->resize(150, 20); }},
        {"fmnoxTest", "JvLabel1.HEIGHT=0", [](TestForm& f) { f.label1->resize(100, 0); }},
        {"fmnoxTest", "SELF.WIDTH=300", [](TestForm& f) { f.resize(300, 300); }},
        {"fmnoxTest", "JvFixedButton.WIDTH=120",
         [](TestForm& f) { f.fixedButton->setFixedWidth(120); }},
        {"fmnoxTest", "JvFixedButton.HEIGHT=40",
         [](TestForm& f) { f.fixedButton->setFixedHeight(40); }},
        {"fmnoxTest", "JvPopupMenu1.VISIBLE=1", nullptr},
        {"fmnoxTest", "JvLabel1.LEFT=-5", nullptr},
        {"fmnoxTest", "JvLabel1.LEFT=abc", nullptr},
        // Colours $00BBGGRR on labels, edits and grids.
        {"fmnoxTest", "JvLabel1.COLOR=255",
         [](TestForm& f) {
             SetColor(f.label1, QPalette::Window, kRed);
             f.label1->setAutoFillBackground(true);
         }},
        {"fmnoxTest", "JvLabel1.COLOR=$",
         [](TestForm& f) {
             SetColor(f.label1, QPalette::Window, kBlack);
             f.label1->setAutoFillBackground(true);
         }},
        {"fmnoxTest", "JvLabel1.COLOR=$ZZ", nullptr},
        {"fmnoxTest", "JvLabel1.FONTCOLOR=$FF0000",
         [](TestForm& f) {
             SetColor(f.label1, QPalette::WindowText, kBlue,
                      {QPalette::Active, QPalette::Inactive});
         }},
        {"fmnoxTest", "JvEditName.COLOR=$00FF00",
         [](TestForm& f) { SetColor(f.edit, QPalette::Base, kGreen); }},
        {"fmnoxTest", "JvEditName.FONTCOLOR=$0000FF",
         [](TestForm& f) {
             SetColor(f.edit, QPalette::Text, kRed, {QPalette::Active, QPalette::Inactive});
         }},
        {"fmnoxTest", "JvEditName.DISABLEDTEXTCOLOR=$FF0000",
         [](TestForm& f) { SetColor(f.edit, QPalette::Text, kBlue, {QPalette::Disabled}); }},
        {"fmnoxTest", "wwDBGrid1.COLOR=255",
         [](TestForm& f) { SetColor(f.grid, QPalette::Base, kRed); }},
        {"fmnoxTest", "wwDBGrid1.DATACOLOR=$0000FF", [](TestForm& f) { f.grid->DataColor = kRed; }},
        {"fmnoxTest", "wwDBGrid1.FIXEDCOLOR=$00FF00",
         [](TestForm& f) { f.grid->FixedColor = kGreen; }},
        {"fmnoxTest", "wwDBGrid1.HIGHLIGHTCOLOR=$FF0000",
         [](TestForm& f) { f.grid->HighlightColor = kBlue; }},
        {"fmnoxTest", "wwDBGrid1.SHADOWCOLOR=$FFFF00",
         [](TestForm& f) { f.grid->ShadowColor = QColor(0, 255, 255); }},
        {"fmnoxTest", "wwDBGrid1.TITLECOLOR=255", [](TestForm& f) { f.grid->TitleColor = kRed; }},
        {"fmnoxTest", "SELF.BRUSHHICOLOR=$FF0000", [](TestForm& f) { f.BrushHiColor = kBlue; }},
        {"fmnoxTest", "self.FontHiColor=255", [](TestForm& f) { f.FontHiColor = kRed; }},
        // A link label is a label, whatever draws it.
        {"fmnoxTest", "JvLinkLabel.COLOR=255",
         [](TestForm& f) {
             SetColor(f.link, QPalette::Window, kRed);
             f.link->setAutoFillBackground(true);
         }},
        {"fmnoxTest", "JvLinkLabel.FONTCOLOR=$FF0000",
         [](TestForm& f) {
             SetColor(f.link, QPalette::WindowText, kBlue, {QPalette::Active, QPalette::Inactive});
         }},
        // Wrong kinds, reserved and unknown names, other forms' sections: nothing.
        {"fmnoxTest", "JvImage1.COLOR=255", nullptr},
        {"fmnoxTest", "JvImage1.FONTCOLOR=255", nullptr},
        {"fmnoxTest", "JvMemo1.COLOR=255", nullptr},
        {"fmnoxTest", "JvMemo1.FONTCOLOR=255", nullptr},
        {"fmnoxTest", "JvLinkLabel.DISABLEDTEXTCOLOR=255", nullptr},
        {"fmnoxTest", "JvTransparentButton2.COLOR=255", nullptr},
        {"fmnoxTest", "JvLabel1.DISABLEDTEXTCOLOR=255", nullptr},
        {"fmnoxTest", "JvLabel1.DATACOLOR=255", nullptr},
        {"fmnoxTest", "wwPlain.DATACOLOR=255", nullptr},
        {"fmnoxTest", "JvLabel1.BRUSHHICOLOR=255", nullptr},
        {"fmnoxTest", "wwDBGrid1.COLORHIGHLIGHT=255", nullptr},
        {"fmnoxTest", "wwDBGrid1.COLORHIGHLIGHTTEXT=255", nullptr},
        {"fmnoxTest", "JvLabel1.FOO=1", nullptr},
        {"fmnoxTest", "Missing.LEFT=5", nullptr},
        {"fmnoxTest", "WIDTH=100", nullptr},
        {"fmnoxOther", "SELF.BRUSHHICOLOR=$FF0000", nullptr},
        {"fmnoxOther", "JvLabel1.LEFT=60", nullptr},
    };
    // Each case gets its own file and two new forms, so no case sees an earlier case's changes.
    for (const PatchCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("[%1] %2").arg(c.section, c.line).toStdString());
        // The file holds a language section followed by the section under test with its single
        // line.
        WriteLangFile(QByteArray("[ENU]\nmslVersion=Version\n[") + c.section + "]\n" + c.line +
                      "\n");
        TestForm patched;
        TestForm expected;
        // Taken before the effect runs, so it can show that the effect really changes something.
        const QString untouched = Snapshot(expected);
        ui::ApplyLangParams(patched, language_);
        if (c.effect) {
            c.effect(expected);
            // Without this check, a case whose effect changed nothing would pass just like a
            // nullptr case, even if the patch did nothing.
            ASSERT_NE(Snapshot(expected), untouched) << "the case must describe a change";
        }
        // Compared as std::string so gtest prints both snapshots in full when they differ.
        EXPECT_EQ(Snapshot(patched).toStdString(), Snapshot(expected).toStdString());
    }
}

TEST_F(ApplyLangParamsTest, LinesApplyInOrderAndOnlyWithAFile) {
    // LEFT changes only x and WIDTH changes only width, so JvLabel1 ends at (5,20) with size 7x20,
    // and the form's height becomes 9.
    WriteLangFile("[fmnoxTest]\nJvLabel1.LEFT=5\nJvLabel1.WIDTH=7\nSELF.HEIGHT=9\n");
    TestForm form;
    ui::ApplyLangParams(form, language_);
    EXPECT_EQ(form.label1->geometry(), QRect(5, 20, 7, 20));
    EXPECT_EQ(form.height(), 9);

    TestForm untouched;
    const QString before = Snapshot(untouched);
    // A default TLanguage has no file loaded, and the form must come back unchanged.
    ui::ApplyLangParams(untouched, TLanguage{});
    EXPECT_EQ(Snapshot(untouched), before);
}

TEST_F(ApplyLangParamsTest, FormWithoutTheColourPropertiesGetsNone) {
    // Both lines name the form's own colour properties, which a plain QWidget does not declare.
    WriteLangFile("[fmnoxAbout]\nSELF.BRUSHHICOLOR=$FF0000\nSELF.FONTHICOLOR=255\n");
    QWidget form;
    form.setObjectName(QStringLiteral("fmnoxAbout"));
    ui::ApplyLangParams(form, language_);
    // Invalid means the patch added no dynamic property in place of the missing declared one.
    EXPECT_FALSE(form.property("BrushHiColor").isValid());
    EXPECT_FALSE(form.property("FontHiColor").isValid());
}

// The skin's application style sheet colours edit boxes; the language's colour must still show.
TEST_F(ApplyLangParamsTest, EditColourShowsUnderTheSkin) {
    // $0000FF sets a red base and $00FF00 a green text colour.
    WriteLangFile("[fmnoxTest]\nJvEditName.COLOR=$0000FF\nJvEditName.FONTCOLOR=$00FF00\n");
    // The application sheet is saved here and restored before any check, so the skin's sheet does
    // not carry over into other tests.
    const QString appSheet = qApp->styleSheet();
    qApp->setStyleSheet(Skin::StyleSheet());
    TestForm form;
    // A widget-level sheet that the language colour must not replace; its black left border is
    // checked below.
    form.edit->setStyleSheet(QStringLiteral("border: 2px solid black"));
    ui::ApplyLangParams(form, language_);
    // grab() renders the widget with the style sheets that are active now.
    const QImage enabled = form.edit->grab().toImage();
    form.edit->setEnabled(false);
    const QImage disabled = form.edit->grab().toImage();
    qApp->setStyleSheet(appSheet);

    // The middle pixel shows the base colour, away from the border and the empty text.
    const QPoint middle(enabled.width() / 2, enabled.height() / 2);
    EXPECT_EQ(enabled.pixelColor(middle), kRed);
    EXPECT_EQ(disabled.pixelColor(middle), kRed);         // the colour holds while disabled, too
    // Column 0 lies inside the 2-pixel border, so it must stay black.
    EXPECT_EQ(enabled.pixelColor(0, middle.y()), kBlack); // the edit's own border is kept
}

// Whether the line "<name>.COLOR=255" reached the component: its background (a label's window
// colour, an edit box's or grid's base colour) is red.
bool TookColour(const QWidget& form, const char* name) {
    // findChild searches recursively, so components inside the dialogs' containers are found too.
    const QWidget* w = form.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    // Either role counts, because a label's background colour is Window and an edit box's or
    // grid's is Base.
    return w && (w->palette().color(QPalette::Window) == kRed ||
                 w->palette().color(QPalette::Base) == kRed);
}

// The dialogs' components take colour lines by their designed kind: the text label and the edit
// box do, the pictures (QLabels in Qt) and the buttons do not.
TEST_F(ApplyLangParamsTest, TheDialogsTakeColoursByTheDesignedKindOfEachComponent) {
    struct Case {
        const char* component;
        bool takes;
    };
    const Case saveQuery[] = {
        {"JvLabel1", true}, {"JvImage1", false}, {"JvImage2", false}, {"BtnYes", false}};
    const Case createFile[] = {{"JvLabel1", true},
                               {"JvEditName", true},
                               {"JvImage1", false},
                               {"JvImage2", false},
                               {"BtnOk", false}};
    // Each component gets the same COLOR=255 line under its dialog's section, so only the designed
    // kind decides whether it takes the colour.
    QByteArray file = "[ENU]\n[fmnoxSaveQuery2b]\n";
    for (const Case& c : saveQuery)
        file += QByteArray(c.component) + ".COLOR=255\n";
    file += "[fmnoxCreateFile]\n";
    for (const Case& c : createFile)
        file += QByteArray(c.component) + ".COLOR=255\n";
    WriteLangFile(file);

    // The dialog is built with the loaded language, and its components are then checked for the
    // red background.
    TfmnoxSaveQuery2b question(language_);
    for (const Case& c : saveQuery) {
        SCOPED_TRACE(std::string("fmnoxSaveQuery2b ") + c.component);
        EXPECT_EQ(TookColour(question, c.component), c.takes);
    }
    TfmnoxCreateFile name(language_);
    for (const Case& c : createFile) {
        SCOPED_TRACE(std::string("fmnoxCreateFile ") + c.component);
        EXPECT_EQ(TookColour(name, c.component), c.takes);
    }
}

// ---- Pictures ----------------------------------------------------------------------------------

class LangPictureTest : public LangFixture {
protected:
    // The language file has only an ENU section. The folder gets a 4x3 red PNG and a broken.png
    // that holds text, not picture data.
    void SetUp() override {
        LangFixture::SetUp();
        WriteLangFile("[ENU]\n");
        QImage picture(4, 3, QImage::Format_ARGB32);
        picture.fill(kRed);
        ASSERT_TRUE(picture.save(Folder() + "create.png"));
        QFile broken(Folder() + "broken.png");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        // The current picture is a green 2x2 pixmap; its cacheKey shows whether a function
        // returned it unchanged.
        current_ = QPixmap(2, 2);
        current_.fill(kGreen);
    }

    QPixmap current_;
};

TEST_F(LangPictureTest, PictureFromTheFolderOrTheCurrentOne) {
    // A picture that loads is returned at its own 4x3 size, and its bottom-right pixel (3,2) is
    // red.
    const QPixmap loaded = ui::LangPicture(language_, "create.png", current_);
    EXPECT_EQ(loaded.size(), QSize(4, 3));
    EXPECT_EQ(loaded.toImage().pixelColor(3, 2), kRed);
    for (const char* name : {"missing.png", "broken.png", ""}) {
        SCOPED_TRACE(name);
        // A matching cacheKey means the current pixmap itself comes back whenever the file is
        // missing, cannot be decoded, or no name is given.
        EXPECT_EQ(ui::LangPicture(language_, name, current_).cacheKey(), current_.cacheKey());
        EXPECT_EQ(ui::LangImage(language_, name, QSize(6, 5), current_).cacheKey(),
                  current_.cacheKey());
    }
}

TEST_F(LangPictureTest, ImageIsCroppedOrExtendedNeverScaled) {
    // Asking 6x5 of a 4x3 picture puts the picture at the top-left and leaves columns 4–5 and rows
    // 3–4 transparent.
    const QImage extended = ui::LangImage(language_, "create.png", QSize(6, 5), current_).toImage();
    ASSERT_EQ(extended.size(), QSize(6, 5));
    EXPECT_EQ(extended.pixelColor(0, 0), kRed);
    EXPECT_EQ(extended.pixelColor(3, 2), kRed);
    // Alpha 0 shows the added area is transparent, not stretched red, so the picture was not
    // scaled.
    EXPECT_EQ(extended.pixelColor(4, 0).alpha(), 0); // right of the picture
    EXPECT_EQ(extended.pixelColor(0, 3).alpha(), 0); // below it
    EXPECT_EQ(extended.pixelColor(5, 4).alpha(), 0);

    // Asking 2x2 keeps only the top-left 2x2 of the picture, still red at (1,1).
    const QImage cropped = ui::LangImage(language_, "create.png", QSize(2, 2), current_).toImage();
    ASSERT_EQ(cropped.size(), QSize(2, 2));
    EXPECT_EQ(cropped.pixelColor(1, 1), kRed);
}

} // namespace

#include "LangPatchTest.moc"
