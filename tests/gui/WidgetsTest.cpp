// The building blocks: the digit filter, page hosting, the splash and the autostart entry.
#include "GuiTestSupport.h"
#include "platform/desktop/Autostart.h"
#include "ui/app/PanelHosting.h"
#include "ui/app/Splash.h"
#include "ui/skin/DigitControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One filter scenario: the raw input and the text the filter must leave. typeable is false for
// tab, newline and non-ASCII input, which is checked only through insertion.
struct FilterCase {
    const char* typed;
    const char* kept;
    bool typeable = true; // printable ASCII that QTest can type key by key
};

TEST(DigitControl, KeepsDigitsAndMinusWhateverTheWayTextArrives) {
    // The cases fix the filter's rules. Digits and every minus sign stay wherever they stand, so
    // "--3" stays whole. Letters, dots, spaces, plus signs, control characters and non-ASCII
    // characters are dropped, so "12.5" becomes "125".
    const FilterCase cases[] = {{"123", "123"},
                                {"-5", "-5"},
                                {"a1b2", "12"},
                                {"12.5", "125"},
                                {" 7 ", "7"},
                                {"--3", "--3"},
                                {"x", ""},
                                {"+9", "9"},
                                {"\t1\n", "1", false},
                                {"\u0663"
                                 "4",
                                 "4", false}};
    for (const FilterCase& c : cases) {
        // Labels each failure with its input so the failing one of the ten cases can be told
        // apart.
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        if (c.typeable) {
            QLineEdit typedInto;
            // The validator's parent is the line edit, so Qt frees it together with the edit.
            typedInto.setValidator(new TDigitControl(&typedInto));
            QTest::keyClicks(&typedInto, typed);
            EXPECT_EQ(typedInto.text(), QString::fromUtf8(c.kept)) << "typed";
        }

        QLineEdit pastedInto; // paste and drop both arrive as one insertion
        pastedInto.setValidator(new TDigitControl(&pastedInto));
        // The edit starts as "0" so the test can check that only the inserted part is filtered.
        // The expected text is therefore "0" followed by the kept text.
        pastedInto.setText(QStringLiteral("0"));
        // Moves the cursor to the end without selecting, so insert appends instead of replacing a
        // selection.
        pastedInto.end(false);
        pastedInto.insert(typed);
        EXPECT_EQ(pastedInto.text(), QStringLiteral("0") + QString::fromUtf8(c.kept)) << "pasted";
    }
}

TEST(DigitControl, CursorStaysAfterTheKeptText) {
    TDigitControl filter;
    QString text = QStringLiteral("1a2b");
    // Exactly one removed character ('a') lies before the cursor, so the cursor moves back by one
    // to 2, just after "12". The result is Acceptable because the filter rewrites the text rather
    // than rejecting it.
    int pos = 3; // after "1a2"
    EXPECT_EQ(filter.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, QStringLiteral("12"));
    EXPECT_EQ(pos, 2);
}

TEST(DigitControl, BackspaceStillEdits) {
    QLineEdit edit;
    edit.setValidator(new TDigitControl(&edit));
    QTest::keyClicks(&edit, QStringLiteral("-45"));
    // The filter must let deletions through, turning "-45" into "-4".
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("-4"));
}

// The panel has a size whose centred offsets are distinct and not round: (763-200)/2 = 281 and
// (317-100)/2 = 108, since integer division drops the half.
class PanelHosting : public ::testing::Test {
protected:
    void SetUp() override {
        panel.resize(763, 317);
        // The panel is shown so the test can check that the hosted page becomes visible, which a
        // hidden parent would prevent.
        panel.show();
        page.resize(200, 100);
    }
    QWidget panel;
    QWidget page;
};

TEST_F(PanelHosting, ModesPlaceTheForm) {
    // Fill gives the page the panel's whole client area at 0,0.
    YnqUtils::PlaceFormInPanel(&page, &panel, YnqUtils::kPlaceFill);
    EXPECT_EQ(page.geometry(), QRect(0, 0, 763, 317));
    // Fill changed the page's size, so it is restored before the centred check.
    page.resize(200, 100);
    YnqUtils::PlaceFormInPanel(&page, &panel, YnqUtils::kPlaceCentred);
    EXPECT_EQ(page.geometry(), QRect((763 - 200) / 2, (317 - 100) / 2, 200, 100));
    page.move(10, 20);
    YnqUtils::PlaceFormInPanel(&page, &panel, YnqUtils::kPlaceTopLeft);
    EXPECT_EQ(page.pos(), QPoint(0, 0));
    page.move(33, 44);
    // 7 is none of the named modes, so placement reparents the page but leaves its position alone.
    YnqUtils::PlaceFormInPanel(&page, &panel, 7); // any other mode keeps the position
    EXPECT_EQ(page.pos(), QPoint(33, 44));
    // Whatever the mode, the page ends up as the panel's child and both widgets are visible.
    EXPECT_EQ(page.parentWidget(), &panel);
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(PanelHosting, CentredNeverGoesLeftOfOrAboveThePanel) {
    // The centred offsets would be (763-900)/2 = -68 and (317-400)/2 = -41. The placement must
    // clamp both to 0.
    page.resize(900, 400); // larger than the panel
    YnqUtils::PlaceFormInPanel(&page, &panel, YnqUtils::kPlaceCentred);
    EXPECT_EQ(page.pos(), QPoint(0, 0));
}

TEST_F(PanelHosting, HostingDetachesThePreviousPageWithoutDestroyingIt) {
    // QPointer becomes null if the widget is deleted, which tells a detached page from a destroyed
    // one.
    QPointer<QWidget> first = new QWidget;
    YnqUtils::PlaceFormInPanel(first, &panel, YnqUtils::kPlaceFill);
    // Hosting a second page must unparent and hide the first, leaving a single direct child.
    YnqUtils::PlaceFormInPanel(&page, &panel, YnqUtils::kPlaceFill);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
    // ClearPanel detaches the current page without deleting it.
    YnqUtils::ClearPanel(&panel);
    EXPECT_TRUE(panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_EQ(page.parentWidget(), nullptr);
    // The detached widget has no parent, so the test frees it itself.
    delete first.data();
}

TEST(Splash, ShowsProgressAndOneOfItsPictures) {
    struct Draw {
        int draw;
        bool firstShown;
    };
    // The pairs pin the boundary between the two pictures at 50/51. In every case exactly one of
    // the two pictures is hidden.
    for (const Draw d : {Draw{0, true}, Draw{50, true}, Draw{51, false}, Draw{99, false}}) {
        SCOPED_TRACE(d.draw);
        TfmnoxSplash splash(nullptr, d.draw);
        EXPECT_EQ(splash.Splash_img1->isHidden(), !d.firstShown);
        EXPECT_EQ(splash.Splash_img2->isHidden(), d.firstShown);
    }
    // The layout is fixed: a 683x423 frameless window, a label and a progress bar at set
    // rectangles, and a bar range of 1 to 100.
    TfmnoxSplash splash(nullptr, 10);
    EXPECT_EQ(splash.size(), QSize(683, 423));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.JvLabel2->geometry(), QRect(272, 239, 217, 33));
    EXPECT_EQ(splash.JvXPProgressBar1->geometry(), QRect(224, 288, 265, 33));
    EXPECT_EQ(splash.JvXPProgressBar1->minimum(), 1);
    EXPECT_EQ(splash.JvXPProgressBar1->maximum(), 100);
    // One call sets both the label's percentage and the bar value, and leaves the splash visible.
    splash.ShowProgress(45);
    EXPECT_EQ(splash.JvLabel2->text(), QStringLiteral("Загрузка 45%"));
    EXPECT_EQ(splash.JvXPProgressBar1->value(), 45);
    EXPECT_TRUE(splash.isVisible());
    // A screenshot is saved for each picture. An empty returned path counts as failure.
    EXPECT_FALSE(guitest::SaveScreenshot(splash, QStringLiteral("splash")).isEmpty());
    TfmnoxSplash other(nullptr, 80);
    other.ShowProgress(70);
    EXPECT_FALSE(guitest::SaveScreenshot(other, QStringLiteral("splash_second_picture")).isEmpty());
}

class AutostartEntry : public ::testing::Test {
protected:
    // home is declared before autostart, so it is constructed first and home.path() is valid in
    // autostart's initialiser. Each test gets a fresh folder that is removed afterwards.
    QTemporaryDir home;
    platform::Autostart autostart{home.path()};
    const QString name = QStringLiteral("noxQuivraCPL");
};

TEST_F(AutostartEntry, WritesAndDeletesTheXdgEntry) {
    EXPECT_FALSE(autostart.IsAutoRun(name));
    ASSERT_TRUE(autostart.SetAutoRun(name, true, QStringLiteral("/opt/quivra/quivra-cc")));
    EXPECT_TRUE(autostart.IsAutoRun(name));
    // Named after the desktop entry, so that the desktop names the login start's scope so.
    EXPECT_EQ(autostart.EntryPath(),
              home.path() + QStringLiteral("/autostart/org.example.quivra.ControlCenter.desktop"));
    // The entry is written only under the id path. The name-based path, which is the older
    // location, must stay absent.
    EXPECT_FALSE(QFile::exists(autostart.EntryPath(name)));
    QFile file(autostart.EntryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nType=Application\n")));
    // The program path is quoted, and -TRAY is appended as the argument.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/quivra/quivra-cc\" -TRAY\n")));
    // Disabling passes an empty path because nothing is written.
    ASSERT_TRUE(autostart.SetAutoRun(name, false, QString()));
    EXPECT_FALSE(autostart.IsAutoRun(name));
    EXPECT_TRUE(autostart.SetAutoRun(name, false, QString())) << "deleting twice is fine";
}

// Entries under the older name: they count as on, enabling replaces them, disabling removes
// them with the new one, and a start moves them to the new name keeping their text.
struct OldEntryCase {
    // Label shown by SCOPED_TRACE for the case.
    const char* what;
    const char* oldText;   // nullptr: no entry under the older name
    const char* newText;   // nullptr: no entry under the id
    const char* movedText; // what the id's entry holds after the move
};

TEST_F(AutostartEntry, AnEntryUnderTheOlderNameIsRecognisedReplacedAndMoved) {
    const QString oldPath = autostart.EntryPath(name);
    // Creates the folder first. It reports success only if the open succeeds and every byte of the
    // text is written.
    auto write = [](const QString& path, const char* text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text));
    };
    // A missing file reads as an empty string, so the contains check fails with a readable
    // message.
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const char* userEdited = "[Desktop Entry]\nType=Application\nName=Quivra Control Center\n"
                             "Exec=\"/usr/local/bin/quivra-cc\" -TRAY\n"
                             "X-GNOME-Autostart-enabled=false\n";
    // The cases cover four outcomes. An old entry's text moves unchanged. An empty old entry gets
    // a fresh Exec line for the given program. An existing id entry is kept while the old one is
    // dropped. With no entries, nothing exists afterwards.
    const std::vector<OldEntryCase> cases = {
        {"an old entry keeps its program and the user's changes", userEdited, nullptr, userEdited},
        {"an old entry without an Exec line runs this program", "", nullptr,
         "Exec=\"/opt/quivra/quivra-cc\" -TRAY"},
        {"an entry under the id wins", userEdited, "[Desktop Entry]\nExec=/new -TRAY\n",
         "[Desktop Entry]\nExec=/new -TRAY\n"},
        {"nothing to move", nullptr, nullptr, nullptr},
    };
    for (const OldEntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first so one case's results cannot leak into the next.
        QFile::remove(oldPath);
        QFile::remove(autostart.EntryPath());
        if (c.oldText) {
            ASSERT_TRUE(write(oldPath, c.oldText));
        }
        if (c.newText) {
            ASSERT_TRUE(write(autostart.EntryPath(), c.newText));
        }
        // Before the move, an entry at either path counts as on.
        EXPECT_EQ(autostart.IsAutoRun(name), c.oldText || c.newText);
        ASSERT_TRUE(autostart.MigrateAutoRun(name, QStringLiteral("/opt/quivra/quivra-cc")))
            << autostart.lastError().toStdString();
        // After any successful move the old file is gone, even when the id entry wins.
        EXPECT_FALSE(QFile::exists(oldPath));
        EXPECT_EQ(autostart.IsAutoRun(name), c.movedText != nullptr);
        if (c.movedText) {
            EXPECT_TRUE(read(autostart.EntryPath()).contains(QString::fromUtf8(c.movedText)))
                << read(autostart.EntryPath()).toStdString();
        }
    }

    // Enabling writes the new entry and removes the old one; disabling removes both.
    for (const bool enable : {true, false}) {
        SCOPED_TRACE(enable ? "enabling" : "disabling");
        // The old entry is rewritten each round, so both enabling and disabling must remove it.
        ASSERT_TRUE(write(oldPath, userEdited));
        ASSERT_TRUE(autostart.SetAutoRun(name, enable, QStringLiteral("/opt/quivra/quivra-cc")));
        EXPECT_FALSE(QFile::exists(oldPath));
        EXPECT_EQ(QFile::exists(autostart.EntryPath()), enable);
        EXPECT_EQ(autostart.IsAutoRun(name), enable);
    }
}

TEST_F(AutostartEntry, AnOldEntryThatCannotMoveIsKept) {
    const QString oldPath = autostart.EntryPath(name);
    QDir().mkpath(QFileInfo(oldPath).absolutePath());
    QFile old(oldPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Desktop Entry]\nExec=/opt/quivra/quivra-cc -TRAY\n");
    old.close();
    // A folder where the new entry should be: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(autostart.EntryPath()));
    // The failed move reports false and leaves a message in lastError.
    EXPECT_FALSE(autostart.MigrateAutoRun(name, QStringLiteral("/opt/quivra/quivra-cc")));
    EXPECT_FALSE(autostart.lastError().isEmpty());
    EXPECT_TRUE(QFile::exists(oldPath)) << "the login start is not lost";
    // The old entry still counts as on, since it was not removed.
    EXPECT_TRUE(autostart.IsAutoRun(name));
}

TEST_F(AutostartEntry, AnUnwritableFolderFailsAndReadsAsOff) {
    QFile blocker(home.filePath(QStringLiteral("autostart")));
    // A plain file named autostart keeps the folder from being created. SetAutoRun must therefore
    // fail, and the entry reads as off.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_FALSE(autostart.SetAutoRun(name, true, QStringLiteral("/x/quivra-cc")));
    EXPECT_FALSE(autostart.lastError().isEmpty());
    EXPECT_FALSE(autostart.IsAutoRun(name));
}

TEST(AutostartExecLine, QuotesReservedCharacters) {
    struct Case {
        const char* path;
        const char* exec;
    };
    // Two escaping layers apply. Inside the double quotes, a backslash is put before ", `, $ and
    // \. Then every backslash is doubled, and every % becomes %%. For example, one backslash in
    // the path becomes four, and $ becomes two backslashes followed by $.
    const Case cases[] = {
        {"/opt/q/quivra-cc", R"("/opt/q/quivra-cc" -TRAY)"},
        {"/home/a b/quivra-cc", R"("/home/a b/quivra-cc" -TRAY)"},
        {"/x/$HOME/q", R"("/x/\\$HOME/q" -TRAY)"},
        {"/x/a\"b", R"("/x/a\\"b" -TRAY)"},
        {"/x/50%/q", R"("/x/50%%/q" -TRAY)"},
        {"/x/back\\slash", R"("/x/back\\\\slash" -TRAY)"},
        {"/x/`tick`", R"("/x/\\`tick\\`" -TRAY)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::Autostart::ExecLine(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.exec));
    }
}

} // namespace
