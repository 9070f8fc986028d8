// The profiles page against a temporary profiles folder: the list, the enabling rule, the menu,
// every file action with its question and its failures, and the activation of a profile when a
// window of its application appears (a scripted window watcher stands in for the window system).
#include "ui/pages/profiles/PageProfiles.h"
#include "../core/CoreFixture.h"
#include "../core/FileSizeLimit.h"
#include "GuiTestSupport.h"
#include "platform/windows/WindowWatcher.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/pages/profiles/PageProfilesButton.h"
#include "ui/pages/profiles/PageProfilesGrid.h"
#include "ui/pages/profiles/ProfilesModel.h"
#include "ui/skin/Skin.h"

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <map>
#include <system_error>

#include <sys/stat.h>

namespace {

// The window system as the page sees it: scripted windows and creations.
class FakeWatcher : public platform::WindowWatcher {
public:
    // Switching off drops the windows queued and not yet delivered, as the X11 watcher does.
    void SetWatching(bool on) override {
        watching = on;
        ++switches;
        if (!on)
            queued.clear();
    }
    bool Watching() const override { return watching; }
    std::vector<platform::TopLevelWindow> TopLevelWindows() override { return windows; }
    QString backendName() const override { return QStringLiteral("fake"); }
    QString unavailableReason() const override { return reason; }
    void Create(const QString& executable) { emit windowCreated(++lastId, executable); }
    // Windows created in one batch: queued, then delivered in order while watching.
    void Queue(const QString& executable) { queued.push_back(executable); }
    void Deliver() {
        while (watching && !queued.empty()) {
            const QString executable = queued.front();
            queued.pop_front();
            Create(executable);
        }
    }

    bool watching = false;
    std::vector<platform::TopLevelWindow> windows;
    QString reason;
    uint64_t lastId = 100;
    std::deque<QString> queued;
    int switches = 0; // SetWatching calls
};

// The page's questions, answered from a script; every text asked is kept.
class ScriptedDialogs : public core::DialogView {
public:
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    int AskYesNoCancel(const QString& text) override {
        questions.push_back(text);
        if (whileAsking)
            std::exchange(whileAsking, nullptr)();
        if (answers.empty())
            return 2;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString AskFileName(const QString& prompt) override {
        prompts.push_back(prompt);
        return name;
    }

    std::vector<QString> messages, questions, prompts;
    std::deque<int> answers;
    QString name;
    std::function<void()> whileAsking; // runs once inside the next question
};

QString SystemText(int error) {
    return QString::fromStdString(std::system_category().message(error));
}

class ProfilesPageTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        waits = TCoreWaits::Short();
        WriteConfig();
        ASSERT_TRUE(QDir().mkpath(Folder()));
    }
    void TearDown() override {
        page.reset();
        CoreTest::TearDown();
    }
    QString Folder() const { return dir.filePath(QStringLiteral("Profiles")) + u'/'; }
    QString File(const QString& name) const { return Folder() + name + QStringLiteral(".ini"); }
    void Profile(const QString& name, const QByteArray& text) { Write(File(name), text); }
    static void Write(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray Bytes(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Starts the core (which opens Default) and the page, and fills the list.
    void Open() {
        Start();
        core->Forms().RegisterDialogs(&dialogs);
        page = std::make_unique<TfmnoxQuivraCplProfiles>(*core, &watcher);
        page->LoadProfiles();
    }
    QString Current() const { return core->Profile.GetCurrentProfileName(); }
    QStringList Names() const {
        QStringList names;
        for (const auto& row : page->cdProfilesGrid->Rows())
            names << row.Name;
        return names;
    }
    int RowOf(const QString& name) const { return static_cast<int>(Names().indexOf(name)); }
    void Select(const QString& name) {
        ASSERT_GE(RowOf(name), 0) << name.toStdString();
        page->wwDBGrid1->setCurrentIndex(
            page->cdProfilesGrid->index(RowOf(name), TProfilesModel::Name));
    }
    const TProfilesModel::Row& RowNamed(const QString& name) const {
        return page->cdProfilesGrid->RowAt(RowOf(name));
    }
    int CursorRow() const { return page->wwDBGrid1->currentIndex().row(); }

    FakeWatcher watcher;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfmnoxQuivraCplProfiles> page;
};

TEST_F(ProfilesPageTest, ListsTheIniFilesOfTheFolderWithTheCurrentRowAndImages) {
    Profile("Default", "[OffValue]\nCenter=1\n");
    Profile("Game", "[Common]\nApplication=Sim.exe\nAutoPower=1\n");
    Profile("Work", "[Common]\nApplication=EDITOR\n");
    Write(Folder() + "notes.txt", "[Common]\nAutoPower=1\n");
    ASSERT_TRUE(QDir().mkpath(Folder() + "sub"));
    Write(Folder() + "sub/Inner.ini", "");
    Open();

    EXPECT_EQ(Names(), QStringList({"Default", "Game", "Work"}));
    struct Expected {
        const char* name;
        int useImage, autoPowerImage;
        const char* application;
    };
    for (const Expected& e : {Expected{"Default", 3, 0, ""}, Expected{"Game", 2, 1, "Sim.exe"},
                              Expected{"Work", 2, 0, "EDITOR"}}) {
        SCOPED_TRACE(e.name);
        const int row = RowOf(e.name);
        const auto* model = page->cdProfilesGrid;
        EXPECT_EQ(
            model->index(row, TProfilesModel::UseImageIndex).data(TProfilesModel::ImageIndexRole),
            e.useImage);
        EXPECT_EQ(model->index(row, TProfilesModel::AutoPowerImageIndex)
                      .data(TProfilesModel::ImageIndexRole),
                  e.autoPowerImage);
        EXPECT_EQ(model->index(row, TProfilesModel::Application).data().toString(), e.application);
        EXPECT_FALSE(model->flags(model->index(row, TProfilesModel::Name)) & Qt::ItemIsEditable);
    }
    EXPECT_EQ(CursorRow(), RowOf("Default"));
    // Only the application's name counts for activation, upper-cased.
    EXPECT_EQ(page->AutoProcList(), QStringList({"SIM.EXE"}));
    EXPECT_TRUE(page->HookActive());
    EXPECT_TRUE(watcher.watching);
}

TEST_F(ProfilesPageTest, RenameAndDeleteAreDisabledOnTheCurrentRowAndOnDefault) {
    for (const char* name : {"Default", "default", "Game", "Work"})
        Profile(name, "");
    Open();
    core->LoadProfile("Game");
    page->LoadProfiles();
    EXPECT_EQ(CursorRow(), RowOf("Game"));
    struct Case {
        const char* row;
        bool enabled;
    };
    // The comparison with Default is exact: "default" may be renamed and deleted.
    for (const Case c :
         {Case{"Default", false}, Case{"default", true}, Case{"Game", false}, Case{"Work", true}}) {
        SCOPED_TRACE(c.row);
        Select(c.row);
        EXPECT_EQ(page->acRenameProfile->isEnabled(), c.enabled);
        EXPECT_EQ(page->acDeleteProfile->isEnabled(), c.enabled);
    }
    // The "Удалить" button deletes the current profile all the same; Default becomes current.
    Select("Game");
    dialogs.answers = {6};
    page->DeleteButton->click();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], "Вы действительно хотите удалить профиль Game ?");
    EXPECT_FALSE(QFile::exists(File("Game")));
    EXPECT_EQ(Current(), "Default");
    EXPECT_EQ(Names(), QStringList({"Default", "default", "Work"}));
    EXPECT_EQ(RowNamed("Default").UseImage(), 3);

    // Anything but yes keeps the file.
    Select("Work");
    dialogs.answers = {7};
    page->acDeleteProfile->trigger();
    EXPECT_TRUE(QFile::exists(File("Work")));
}

// The profiles folder is case-sensitive: the current profile is the file of exactly its name.
// Default.ini and default.ini are two profiles of which only Default is current, and a lone
// default.ini is a profile like any other, which may be renamed and deleted. Without a current
// row the cursor stays where filling the list left it, on the last row.
TEST_F(ProfilesPageTest, TheCurrentRowIsTheFileOfExactlyTheCurrentProfilesName) {
    Open();
    ASSERT_EQ(Current(), "Default");
    struct Case {
        const char* name;
        QStringList files;
        QStringList current;
        const char* cursor;
    };
    const Case cases[] = {
        {"both spellings", {"Default", "default", "Game"}, {"Default"}, "Default"},
        {"only lower case", {"default", "Game"}, {}, "Game"},
        {"only upper case", {"DEFAULT", "Work"}, {}, "Work"},
        {"only the name itself", {"Default", "Game"}, {"Default"}, "Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& file : QDir(Folder()).entryList({"*.ini"}, QDir::Files))
            ASSERT_TRUE(QFile::remove(Folder() + file));
        for (const QString& name : c.files)
            Profile(name, "");
        page->LoadProfiles();
        ASSERT_EQ(Names().size(), c.files.size());
        QStringList current;
        for (const auto& row : page->cdProfilesGrid->Rows())
            if (row.Use)
                current << row.Name;
        EXPECT_EQ(current, c.current);
        EXPECT_EQ(CursorRow(), RowOf(c.cursor));
        for (const QString& name : c.files) {
            SCOPED_TRACE(name.toStdString());
            Select(name);
            const bool editable = !c.current.contains(name) && name != "Default";
            EXPECT_EQ(page->acRenameProfile->isEnabled(), editable);
            EXPECT_EQ(page->acDeleteProfile->isEnabled(), editable);
        }
    }
}

// Like the other pages, the page lies on a full-size background picture of the skin, beneath
// every other component.
TEST_F(ProfilesPageTest, APictureOfTheSkinCoversThePageBehindEverythingElse) {
    Open();
    const auto* background = page->findChild<QLabel*>(QStringLiteral("JvImageBackground"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->geometry(), QRect(0, 0, 763, 317));
    EXPECT_EQ(page->children().indexOf(const_cast<QLabel*>(background)), 0)
        << "the first child lies beneath the others";
    const QImage picture = background->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(763, 317));
    EXPECT_EQ(picture, Skin::Picture(QStringLiteral("profiles_background")).toImage());
    // A picture, not a plain fill: more than a handful of colours.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    // It shows where nothing else covers it, beside the list.
    const QImage shown = page->grab().toImage();
    for (const QPoint at : {QPoint(46, 150), QPoint(30, 290), QPoint(740, 20)})
        EXPECT_EQ(shown.pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
}

TEST_F(ProfilesPageTest, MenuButtonsLabelsAndColours) {
    Open();
    QStringList captions;
    for (QAction* action : page->JvPopupMenu1->actions())
        captions << action->text();
    EXPECT_EQ(captions, QStringList({"Переименовать ", "Задействовать ", "Удалить профиль",
                                     "Создать профиль на основе текущего", "Назначить приложение",
                                     "Удалить приложение", "Автовключение",
                                     "Восстановить стандартные значения"}));
    EXPECT_EQ(page->JvPopupMenu1->defaultAction(), page->acRenameProfile);
    EXPECT_TRUE(page->acRenameProfile->font().bold());
    EXPECT_FALSE(page->JvTransparentButton2->isVisibleTo(page.get()));
    EXPECT_FALSE(page->ExportButton->isVisibleTo(page.get()));
    EXPECT_TRUE(page->DeleteButton->isVisibleTo(page.get()));
    EXPECT_EQ(page->CreateButton->geometry(), QRect(54, 267, 130, 30));
    EXPECT_EQ(page->ExportButton->geometry(), QRect(581, 267, 130, 30));
    EXPECT_EQ(page->wwDBGrid1->geometry(), QRect(54, 50, 657, 200));
    EXPECT_EQ(page->lbAutoActivate->text(), "Автовключение");
    EXPECT_EQ(page->lbActivate->geometry(), QRect(54, 26, 97, 16));

    // The current-row colours and the grid's colours are properties a language file sets.
    EXPECT_EQ(page->property("BrushHiColor").value<QColor>(), QColor(0xED, 0xF5, 0xC3));
    EXPECT_EQ(page->property("FontHiColor").value<QColor>(), QColor(Qt::black));
    EXPECT_TRUE(page->setProperty("BrushHiColor", QColor(Qt::red)));
    EXPECT_TRUE(page->setProperty("FontHiColor", QColor(Qt::blue)));
    EXPECT_EQ(page->wwDBGrid1->CurrentRowBrush(), QColor(Qt::red));
    EXPECT_EQ(page->wwDBGrid1->CurrentRowFont(), QColor(Qt::blue));
    for (const char* name :
         {"DataColor", "FixedColor", "HighlightColor", "ShadowColor", "TitleColor"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(page->wwDBGrid1->setProperty(name, QColor(Qt::green)));
        EXPECT_EQ(page->wwDBGrid1->property(name).value<QColor>(), QColor(Qt::green));
    }
    // The line colours are only kept: the cells stay white with black text.
    EXPECT_EQ(page->wwDBGrid1->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(page->wwDBGrid1->palette().color(QPalette::Text), QColor(Qt::black));
}

// How often each colour occurs in `rect` of `image`.
std::map<QRgb, int> ColourCounts(const QImage& image, const QRect& rect) {
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    return counts;
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them: how
// far apart two colours look to a person.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How strongly the text of a menu item stands out: the largest contrast of any pixel of `rect`
// against the item's background (its most frequent colour).
double InkContrast(const QImage& image, const QRect& rect) {
    const std::map<QRgb, int> counts = ColourCounts(image, rect);
    const QColor background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                  return a.second < b.second;
                              })->first;
    double strongest = 1.0;
    for (const auto& [rgb, n] : counts)
        strongest = std::max(strongest, Contrast(QColor(rgb), background));
    return strongest;
}

// Share of the pixels of `rect` whose colour differs visibly between two pictures.
double VisiblyChanged(const QImage& a, const QImage& b, const QRect& rect) {
    int changed = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())}) > 40)
                ++changed;
        }
    }
    return double(changed) / double(rect.width() * rect.height());
}

// A disabled item of the context menu (rename and delete on the current row) looks disabled
// under the skin: its text is visibly fainter than an enabled item's, and pointing at it does
// not light it up as a choice.
TEST_F(ProfilesPageTest, DisabledMenuItemsLookDisabled) {
    Profile("Default", "");
    Profile("Work", "");
    const QString appSheet = qApp->styleSheet();
    qApp->setStyleSheet(Skin::StyleSheet());
    Open();
    QMenu& menu = *page->JvPopupMenu1;
    // The menu as a person sees it with the cursor on `row`, the mouse on `pointed` or nowhere.
    const auto shown = [&](const char* row, QAction* pointed) {
        Select(row);
        menu.popup(QPoint(0, 0));
        EXPECT_TRUE(guitest::WaitFor([&] { return menu.isVisible(); }));
        menu.setActiveAction(pointed);
        const QImage image = menu.grab().toImage();
        menu.hide();
        return image;
    };
    struct Case {
        const char* name;
        QAction* action;
        bool pointed;
    };
    const Case cases[] = {{"rename (bold)", page->acRenameProfile, false},
                          {"rename, pointed at", page->acRenameProfile, true},
                          {"delete", page->acDeleteProfile, false},
                          {"delete, pointed at", page->acDeleteProfile, true}};
    const QImage plainEnabled = shown("Work", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* pointed = c.pointed ? c.action : nullptr;
        const QImage enabled = shown("Work", pointed);
        ASSERT_TRUE(c.action->isEnabled());
        const QImage disabled = shown("Default", pointed);
        ASSERT_FALSE(c.action->isEnabled());
        const QRect item = menu.actionGeometry(c.action);
        ASSERT_FALSE(item.isEmpty());
        EXPECT_GT(VisiblyChanged(enabled, disabled, item), 0.03);
        // Fainter than the normal text of an enabled item, yet still readable.
        const double normal = InkContrast(plainEnabled, item);
        const double faint = InkContrast(disabled, item);
        EXPECT_GT(normal, 7.0);
        EXPECT_LT(faint, normal / 2) << "normal text " << normal << ":1, disabled " << faint;
        EXPECT_GT(faint, 1.8);
    }
    qApp->setStyleSheet(appSheet);
}

// COLOR and FONTCOLOR of the grid paint every row but the current one, which keeps the page's
// current-row colours; DATACOLOR (lines between cells, none drawn here) paints nothing.
TEST_F(ProfilesPageTest, TheGridPaintsRowsInItsColoursAndTheCurrentRowInTheHighlight) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\n");
    Start();
    const QString folder = core->PathToImages + "ENU/";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Red in the low byte: $FF0000 is blue, $0000FF red, $00FF00 green.
    Write(folder + "Lang.Msg", "[ENU]\n[fmnoxQuivraCplProfiles]\nwwDBGrid1.COLOR=$FF0000\n"
                               "wwDBGrid1.FONTCOLOR=$0000FF\nwwDBGrid1.DATACOLOR=$00FF00\n"
                               "SELF.FONTHICOLOR=$FFFFFF\n");
    core->Language.SetLanguage(core->PathToImages,
                               QLocale(QLocale::English, QLocale::UnitedStates));
    core->Forms().RegisterDialogs(&dialogs);
    page = std::make_unique<TfmnoxQuivraCplProfiles>(*core, &watcher);
    page->LoadProfiles();
    ASSERT_EQ(CursorRow(), RowOf("Default"));

    const QImage image = page->wwDBGrid1->viewport()->grab().toImage();
    const QRgb hiBrush = QColor(0xED, 0xF5, 0xC3).rgb();
    struct Case {
        const char* row;
        QRgb background, text;
    };
    for (const Case c : {Case{"Default", hiBrush, QColor(Qt::white).rgb()},
                         Case{"Game", QColor(Qt::blue).rgb(), QColor(Qt::red).rgb()}}) {
        SCOPED_TRACE(c.row);
        const QRect cell = page->wwDBGrid1->visualRect(
            page->cdProfilesGrid->index(RowOf(c.row), TProfilesModel::Name));
        ASSERT_FALSE(cell.isEmpty());
        const std::map<QRgb, int> counts = ColourCounts(image, cell);
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](auto& a, auto& b) { return a.second < b.second; });
        EXPECT_EQ(QColor(most->first).name(), QColor(c.background).name());
        EXPECT_GT(counts.count(c.text), 0u) << "the name is drawn in the text colour";
        EXPECT_EQ(counts.count(QColor(Qt::green).rgb()), 0u);
    }
    // Below the rows the grid shows its background too.
    const QRgb bottom = image.pixel(image.width() / 2, image.height() - 2) | 0xFF000000u;
    EXPECT_EQ(QColor(bottom).name(), QColor(Qt::blue).name());
}

// An English language folder: texts by key, the form's property lines, and pictures of the
// buttons and the grid's state images.
TEST_F(ProfilesPageTest, TheLanguageFolderGivesTextsColoursAndPictures) {
    const QString images = dir.filePath("Images") + "/";
    const QString folder = images + "ENU/";
    ASSERT_TRUE(QDir().mkpath(folder));
    Write(folder + "Lang.Msg",
          "[ENU]\nmslpfRenameProfile=Rename\nmslpflbActivate=On/Off\n"
          "mslProfileName=Enter the profile name\n"
          "[fmnoxQuivraCplProfiles]\nSELF.BRUSHHICOLOR=$0000FF\nJvTransparentButton2.VISIBLE=1\n"
          "wwDBGrid1.DATACOLOR=$00FF00\n");
    QImage create(200, 40, QImage::Format_ARGB32);
    create.fill(Qt::magenta);
    ASSERT_TRUE(create.save(folder + "create.png"));
    QImage check(10, 10, QImage::Format_ARGB32);
    check.fill(Qt::cyan);
    ASSERT_TRUE(check.save(folder + "checkbox.png"));
    Start();
    core->Language.SetLanguage(images, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_NE(core->Language.LangIni, nullptr);
    core->Forms().RegisterDialogs(&dialogs);
    page = std::make_unique<TfmnoxQuivraCplProfiles>(*core, &watcher);

    EXPECT_EQ(page->acRenameProfile->text(), "Rename");
    EXPECT_EQ(page->acActivateProfile->text(), "Задействовать "); // no key: the designed text
    EXPECT_EQ(page->lbActivate->text(), "On/Off");
    EXPECT_EQ(page->ProfileNamePrompt(), "Enter the profile name");
    EXPECT_EQ(page->BrushHiColor(), QColor(Qt::red));
    EXPECT_EQ(page->wwDBGrid1->CurrentRowBrush(), QColor(Qt::red));
    EXPECT_EQ(page->wwDBGrid1->DataColor(), QColor(Qt::green));
    EXPECT_TRUE(page->JvTransparentButton2->isVisibleTo(page.get()));
    EXPECT_FALSE(page->ExportButton->isVisibleTo(page.get()));
    EXPECT_TRUE(page->CreateButton->HasPictures());
    EXPECT_FALSE(page->DeleteButton->HasPictures());
    // The state image keeps its size: the picture is cropped or extended, never scaled.
    const QImage state = page->cdProfilesGrid->StateImages()[0].toImage();
    EXPECT_EQ(state.size(), QSize(17, 17));
    EXPECT_EQ(state.pixelColor(5, 5), QColor(Qt::cyan));
    EXPECT_EQ(state.pixelColor(14, 14).alpha(), 0);
}

// The hidden import button is JvTransparentButton2 in the page's section of the language file
// beside the program; only a true value shows it.
TEST_F(ProfilesPageTest, TheLanguageFileShowsTheImportButtonByItsName) {
    Start();
    core->Forms().RegisterDialogs(&dialogs);
    const QString folder = core->PathToImages + "ENU/";
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* line;
        bool shown;
    };
    for (const Case c :
         {Case{"JvTransparentButton2.VISIBLE=1", true},
          Case{"jvtransparentbutton2.visible=TRUE", true},
          Case{"JvTransparentButton2.VISIBLE=yes", false}, Case{"ImportButton.VISIBLE=1", false}}) {
        SCOPED_TRACE(c.line);
        Write(folder + "Lang.Msg", QByteArray("[ENU]\n[fmnoxQuivraCplProfiles]\n") + c.line + "\n");
        core->Language.SetLanguage(core->PathToImages,
                                   QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_NE(core->Language.LangIni, nullptr);
        page = std::make_unique<TfmnoxQuivraCplProfiles>(*core, &watcher);
        EXPECT_EQ(page->JvTransparentButton2->objectName(), "JvTransparentButton2");
        EXPECT_EQ(page->JvTransparentButton2->text(), "Импорт");
        EXPECT_EQ(page->JvTransparentButton2->isVisibleTo(page.get()), c.shown);
        EXPECT_FALSE(page->ExportButton->isVisibleTo(page.get()));
    }
}

TEST_F(ProfilesPageTest, CreateMakesACopyOfTheCurrentProfileCurrent) {
    Profile("Default", "[OffValue]\nCenter=0\n");
    Profile("Work", "[BrightNess]\nBlue=7\n");
    Open();
    core->LoadProfile("Work");
    dialogs.name = "New one";
    page->CreateButton->click();
    EXPECT_EQ(dialogs.prompts, std::vector<QString>{"Введите имя профиля"});
    // Work's values, written in full (not a byte copy of Work's file).
    core::IniDocument copy;
    ASSERT_TRUE(copy.LoadFile(File("New one")));
    EXPECT_EQ(copy.ReadInteger("BrightNess", "Blue", 0), 7);
    EXPECT_EQ(copy.Sections().size(), 7);
    EXPECT_EQ(Bytes(File("Work")), QByteArray("[BrightNess]\nBlue=7\n"));
    EXPECT_EQ(Current(), "New one");
    EXPECT_EQ(CursorRow(), RowOf("New one"));
    EXPECT_EQ(core->Profile.BrightLedBlue, 7);

    // An empty name cancels silently.
    dialogs.name.clear();
    page->acCreateNewProfile->trigger();
    EXPECT_EQ(Names().size(), 3);
    EXPECT_TRUE(dialogs.messages.empty());
}

// "Create" writes the new profile from the current values: it works on a first run, when the
// current profile has no file until something is saved, and does not take Default's file instead.
TEST_F(ProfilesPageTest, CreateWritesTheCurrentValuesAlsoWhenTheCurrentProfileHasNoFile) {
    Open(); // a first run: no Default.ini
    dialogs.name = "First";
    page->acCreateNewProfile->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().toStdString();
    EXPECT_EQ(Current(), "First");
    EXPECT_EQ(Names(), QStringList({"First"}));
    core::IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(File("First")));
    EXPECT_EQ(doc.Sections(), QStringList({"Hotkey1", "Hotkey2", "Hotkey3", "Hotkey4", "Hotkey5",
                                           "OffValue", "BrightNess"}));
    EXPECT_EQ(doc.ReadInteger("BrightNess", "IR", 0), 125);
    EXPECT_TRUE(doc.ReadBool("OffValue", "Center", false));

    // A current profile without a file while Default has one: the current values, not Default's.
    Profile("Default", "[OffValue]\nCenter=0\n");
    core->LoadProfile("Ghost");
    core->Profile.BrightLedRed = 33; // as the indicator page's slider leaves it after a save
    dialogs.name = "Copy";
    page->acCreateNewProfile->trigger();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Current(), "Copy");
    ASSERT_TRUE(doc.LoadFile(File("Copy")));
    EXPECT_TRUE(doc.ReadBool("OffValue", "Center", false));
    EXPECT_EQ(doc.ReadInteger("BrightNess", "Red", 0), 33);
    EXPECT_EQ(core->Profile.BrightLedRed, 33);
}

TEST_F(ProfilesPageTest, FailedCopiesShowTheSystemsMessageAndChangeNothing) {
    Profile("Work", "[BrightNess]\nBlue=7\n");
    Open(); // Default has no file
    core->LoadProfile("Work");
    page->LoadProfiles();
    dialogs.messages.clear();
    dialogs.name = "Work";
    page->acCreateNewProfile->trigger();
    EXPECT_EQ(dialogs.messages, std::vector<QString>{SystemText(EEXIST)});
    EXPECT_EQ(Current(), "Work");
    EXPECT_EQ(Names(), QStringList({"Work"}));
    EXPECT_EQ(Bytes(File("Work")), QByteArray("[BrightNess]\nBlue=7\n"));
}

// "Создать" while the current profile's file could not be read refuses with the reason it was
// not read and makes no file: a profile made from what was known of it would lose the rest.
TEST_F(ProfilesPageTest, CreateRefusesWhileTheCurrentProfileCouldNotBeRead) {
    Profile("Default", "[BrightNess]\nBlue=7\n");
    Open();
    const struct {
        const char* name;
        std::function<void(const QString&)> make; // makes the unreadable "Broken.ini"
        QString says;
    } cases[] = {
        {"a named pipe",
         [](const QString& path) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         QStringLiteral(": not a regular file (a named pipe)")},
        {"a link to a device",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         QStringLiteral(": not a regular file (a character device)")},
        {"beyond the size limit",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(core::kMaxIniFileBytes + 1));
         },
         QStringLiteral(": too large (%1 bytes, at most %2)")
             .arg(core::kMaxIniFileBytes + 1)
             .arg(core::kMaxIniFileBytes)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(File("Broken"));
        core->LoadProfile("Broken");
        ASSERT_EQ(Current(), "Broken");
        page->LoadProfiles();
        const QStringList namesBefore = Names();
        dialogs.messages.clear();
        dialogs.name = "Made";
        page->acCreateNewProfile->trigger();
        EXPECT_EQ(dialogs.messages, std::vector<QString>{File("Broken") + c.says});
        EXPECT_FALSE(QFileInfo::exists(File("Made"))) << "no profile made from an unread one";
        EXPECT_EQ(Names(), namesBefore);
        EXPECT_EQ(Current(), "Broken");
        // Once a readable profile is current, creating works again.
        core->LoadProfile("Default");
        page->acCreateNewProfile->trigger();
        EXPECT_TRUE(QFileInfo::exists(File("Made")));
        QFile::remove(File("Made"));
        QFile::remove(File("Broken"));
    }
}

// A copy that fails part-way (here: the file size limit, as a full disk) shows the system's
// message and leaves no partial file behind, for create and for export.
TEST_F(ProfilesPageTest, ACopyThatFailsPartWayLeavesNoFileBehind) {
    QByteArray big = "[Common]\n";
    for (int i = 0; i < 2000; ++i)
        big += "Note" + QByteArray::number(i) + "=some text\n";
    Profile("Work", big);
    Open();
    core->LoadProfile("Work");
    page->LoadProfiles();
    QTemporaryDir outside;
    QString exported = outside.filePath("Out.txq");
    page->RunFileDialog = [&](QFileDialog&) { return exported; };
    dialogs.name = "Copy";
    {
        const coretest::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        page->acCreateNewProfile->trigger();
        Select("Work");
        page->acExportProfile->trigger();
    }
    EXPECT_EQ(dialogs.messages, (std::vector<QString>{SystemText(EFBIG), SystemText(EFBIG)}));
    EXPECT_FALSE(QFile::exists(File("Copy")));
    EXPECT_FALSE(QFile::exists(exported));
    EXPECT_EQ(Names(), QStringList({"Work"}));
    EXPECT_EQ(Current(), "Work");
    EXPECT_EQ(Bytes(File("Work")), big);
}

// A name that would leave the profiles folder (or is one of its own entries), or that deceives
// (invisible, direction-changing, blanks only), is refused with the name rule's reason by
// create and rename alike, also when it comes from elsewhere than the name dialog; nothing
// changes.
TEST_F(ProfilesPageTest, NamesThatLeaveTheFolderAreRefused) {
    Profile("Default", "[BrightNess]\nBlue=1\n");
    Profile("Work", "[BrightNess]\nBlue=7\n");
    Open();
    const QString parent = QFileInfo(Folder() + "..").canonicalFilePath() + u'/';
    const QStringList before = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden);
    const QString characters = QStringLiteral("Имя не может содержать «/» и управляющие символы.");
    const QString dots = QStringLiteral("Имя не может быть «.» или «..».");
    const QString invisible =
        QStringLiteral("Имя не может содержать невидимые символы и знаки направления текста.");
    const std::pair<QString, QString> typedNames[] = {
        {"../Escape", characters},
        {"sub/Name", characters},
        {"/tmp/Abs", characters},
        {".", dots},
        {"..", dots},
        {QStringLiteral("Nul") + QChar(0) + QStringLiteral("Cut"), characters},
        {QStringLiteral("Work") + QChar(0x202E), invisible},
        {QStringLiteral(" "), QStringLiteral("Имя не может состоять из одних пробелов.")},
    };
    for (const auto& [name, reason] : typedNames) {
        for (QAction* action : {page->acCreateNewProfile, page->acRenameProfile}) {
            SCOPED_TRACE(action->objectName().toStdString() + " " + name.toStdString());
            Select("Work");
            dialogs.messages.clear();
            dialogs.name = name;
            action->trigger();
            EXPECT_EQ(dialogs.messages, std::vector<QString>{reason});
            EXPECT_EQ(Names(), QStringList({"Default", "Work"}));
            EXPECT_EQ(Current(), "Default");
            EXPECT_EQ(Bytes(File("Work")), QByteArray("[BrightNess]\nBlue=7\n"));
            EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden), before);
            EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden),
                      QStringList({"Default.ini", "Work.ini"}));
        }
    }
}

// A name the user could not tell from a listed profile's ("Café" with a combining accent
// beside "Café" with a precomposed one) is refused by create, rename and import; a new spelling
// of the renamed profile's own name is taken. On a folder that tells case apart, "work" is
// another profile than "Work".
TEST_F(ProfilesPageTest, ANameThatLooksLikeAListedOneIsRefused) {
    const QString composed = QStringLiteral("Caf\u00E9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    ASSERT_NE(composed, decomposed);
    Profile("Default", "");
    Profile("Work", "[BrightNess]\nBlue=7\n");
    Profile(composed, "[BrightNess]\nBlue=9\n");
    Open();
    const QString refusal = QStringLiteral("Уже есть профиль с таким именем: ") + composed;
    QTemporaryDir outside;
    const QString exchange = outside.filePath(decomposed + QStringLiteral(".txq"));
    Write(exchange, "[BrightNess]\nBlue=3\n");
    page->RunFileDialog = [&](QFileDialog&) { return exchange; };
    for (QAction* action :
         {page->acCreateNewProfile, page->acRenameProfile, page->acImportProfile}) {
        SCOPED_TRACE(action->objectName().toStdString());
        Select("Work");
        dialogs.messages.clear();
        dialogs.name = decomposed;
        action->trigger();
        EXPECT_EQ(dialogs.messages, std::vector<QString>{refusal});
        EXPECT_EQ(Names().size(), 3);
        EXPECT_FALSE(QFile::exists(File(decomposed)));
        EXPECT_TRUE(QFile::exists(File("Work")));
    }

    // The profile itself may take the other spelling.
    Select(composed);
    dialogs.messages.clear();
    dialogs.name = decomposed;
    page->acRenameProfile->trigger();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Bytes(File(decomposed)), QByteArray("[BrightNess]\nBlue=9\n"));
    EXPECT_FALSE(QFile::exists(File(composed)));

    Select("Work");
    dialogs.name = "work";
    page->acCreateNewProfile->trigger();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(QFile::exists(File("work")));
}

// The imported file's name becomes the profile's name and meets the name rule: "<folder>/.txq"
// would become the nameless hidden profile ".ini", a name with a direction override would
// deceive in the list.
TEST_F(ProfilesPageTest, ImportRefusesAFileWhoseNameCannotNameAProfile) {
    Profile("Default", "");
    Open();
    QTemporaryDir outside;
    struct Case {
        QString file;
        QString reason;
    };
    const Case cases[] = {
        {QStringLiteral(".txq"), QStringLiteral("Имя не может быть пустым.")},
        {QStringLiteral("Game") + QChar(0x202E) + QStringLiteral("qxt.txq"),
         QStringLiteral("Имя не может содержать невидимые символы и знаки направления текста.")},
        {QStringLiteral("\u3000.txq"), QStringLiteral("Имя не может состоять из одних пробелов.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString chosen = outside.filePath(c.file);
        Write(chosen, "[BrightNess]\nBlue=3\n");
        page->RunFileDialog = [&](QFileDialog&) { return chosen; };
        dialogs.messages.clear();
        page->acImportProfile->trigger();
        EXPECT_EQ(dialogs.messages, std::vector<QString>{c.reason});
        EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"Default.ini"}));
        EXPECT_EQ(Names(), QStringList({"Default"}));
    }
}

TEST_F(ProfilesPageTest, RenameMakesTheProfileCurrentAndRefusesAnExistingName) {
    Profile("Default", "");
    Profile("Work", "[BrightNess]\nBlue=7\n");
    Profile("Game", "[BrightNess]\nBlue=9\n");
    Open();
    Select("Work");
    dialogs.name = "Game";
    page->acRenameProfile->trigger();
    EXPECT_EQ(dialogs.messages, std::vector<QString>{SystemText(EEXIST)});
    EXPECT_EQ(Bytes(File("Game")), QByteArray("[BrightNess]\nBlue=9\n"));
    EXPECT_EQ(Current(), "Default");

    dialogs.name = "Office";
    Select("Work");
    page->acRenameProfile->trigger();
    EXPECT_FALSE(QFile::exists(File("Work")));
    EXPECT_EQ(Bytes(File("Office")), QByteArray("[BrightNess]\nBlue=7\n"));
    EXPECT_EQ(Current(), "Office");
    EXPECT_EQ(Names(), QStringList({"Default", "Game", "Office"}));
}

TEST_F(ProfilesPageTest, ImportStoresTheExchangeFileAsAProfileAndExportCopiesOne) {
    Profile("Default", "");
    Profile("Game", "[BrightNess]\nBlue=9\n");
    Open();
    QTemporaryDir outside;
    const QString exchange = outside.filePath("Shared.txq");
    Write(exchange, "[Common]\nApplication=SIM.EXE\n");
    QString dialogName, filter;
    bool saving = false;
    QString answer;
    page->RunFileDialog = [&](QFileDialog& dialog) {
        dialogName = dialog.objectName();
        filter = dialog.nameFilters().join(';');
        saving = dialog.acceptMode() == QFileDialog::AcceptSave;
        return answer;
    };
    answer = exchange;
    page->JvTransparentButton2->click();
    EXPECT_EQ(dialogName, "JvOpenDialogProfile");
    EXPECT_EQ(filter, "Tarvex Profiles (*.txq)");
    EXPECT_FALSE(saving);
    EXPECT_EQ(Bytes(File("Shared")), Bytes(exchange));
    EXPECT_EQ(RowNamed("Shared").Application, "SIM.EXE");
    EXPECT_EQ(Current(), "Default");
    // Again: the profile exists now.
    page->acImportProfile->trigger();
    EXPECT_EQ(dialogs.messages, std::vector<QString>{SystemText(EEXIST)});

    dialogs.messages.clear();
    Select("Game");
    answer = outside.filePath("Out.txq");
    page->ExportButton->click();
    EXPECT_EQ(dialogName, "JvSaveDialogProfile");
    EXPECT_EQ(filter, "Tarvex Profiles (*.txq)");
    EXPECT_TRUE(saving);
    EXPECT_EQ(Bytes(answer), QByteArray("[BrightNess]\nBlue=9\n"));
    EXPECT_TRUE(dialogs.messages.empty());
    // An existing target is not overwritten.
    Select("Default");
    page->acExportProfile->trigger();
    EXPECT_EQ(dialogs.messages, std::vector<QString>{SystemText(EEXIST)});
    EXPECT_EQ(Bytes(answer), QByteArray("[BrightNess]\nBlue=9\n"));

    // A cancelled dialog does nothing.
    answer.clear();
    page->acImportProfile->trigger();
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Import and export read the file they copy as every outside file is read: a named pipe, a
// device, a link to one (also a profile that is such a link) or a file beyond the INI size
// limit is refused at once with its reason; nothing is written and the list stays as it was.
TEST_F(ProfilesPageTest, ImportAndExportRefuseWhatIsNoProfileFile) {
    Profile("Default", "");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), File("Zero")));
    Open();
    QTemporaryDir outside;
    const QString fifo = outside.filePath("Pipe.txq");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = outside.filePath("Zero.txq");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString huge = outside.filePath("Huge.txq");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(core::kMaxIniFileBytes + 1));
    }
    const QString exported = outside.filePath("Out.txq");
    const QStringList namesBefore = Names();
    struct Case {
        QString chosen; // the file the dialog returns
        bool import;
        QString message;
    };
    const QString device = QStringLiteral(": not a regular file (a character device)");
    const Case cases[] = {
        {fifo, true, fifo + ": not a regular file (a named pipe)"},
        {QStringLiteral("/dev/zero"), true, "/dev/zero" + device},
        {zeroLink, true, zeroLink + device},
        {huge, true,
         huge + QStringLiteral(": too large (%1 bytes, at most %2)")
                    .arg(core::kMaxIniFileBytes + 1)
                    .arg(core::kMaxIniFileBytes)},
        {exported, false, File("Zero") + device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        page->RunFileDialog = [&](QFileDialog&) { return c.chosen; };
        dialogs.messages.clear();
        {
            // Keeps a copy that would not stop from filling the disk.
            const coretest::FileSizeLimit limit(4 * core::kMaxIniFileBytes);
            ASSERT_TRUE(limit.ok());
            if (c.import) {
                page->acImportProfile->trigger();
            } else {
                Select("Zero");
                page->acExportProfile->trigger();
            }
        }
        EXPECT_EQ(dialogs.messages, std::vector<QString>{c.message});
        EXPECT_EQ(Names(), namesBefore);
        EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({"Default.ini", "Zero.ini"}));
        EXPECT_FALSE(QFileInfo::exists(exported));
        EXPECT_EQ(Current(), "Default");
    }
}

TEST_F(ProfilesPageTest, AssignAppStoresTheUpperCasedFileNameAndAutopowerToggles) {
    Profile("Default", "");
    Profile("Game", "[BrightNess]\nBlue=9\n");
    Open();
    Select("Game");
    QString dialogName;
    page->RunFileDialog = [&](QFileDialog& dialog) {
        dialogName = dialog.objectName();
        return QStringLiteral("/opt/games/sim/Sim.exe");
    };
    page->acAssignApp->trigger();
    EXPECT_EQ(dialogName, "JvOpenDialogApp");
    core::IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(File("Game")));
    EXPECT_EQ(doc.ReadString("Common", "Application", {}), "SIM.EXE");
    EXPECT_EQ(doc.ReadInteger("BrightNess", "Blue", 0), 9); // the rest of the file stays

    // A double click in the auto-activation column toggles it and writes the file at once;
    // the hook follows at the next list load.
    page->wwDBGrid1DblClick(TProfilesModel::AutoPowerImageIndex);
    ASSERT_TRUE(doc.LoadFile(File("Game")));
    EXPECT_TRUE(doc.ReadBool("Common", "AutoPower", false));
    EXPECT_EQ(page->AutoProcList(), QStringList({"SIM.EXE"}));
    EXPECT_FALSE(watcher.watching);
    page->LoadProfiles();
    EXPECT_TRUE(watcher.watching);

    Select("Game"); // the reload put the cursor on the current profile
    page->acDeleteApp->trigger();
    ASSERT_TRUE(doc.LoadFile(File("Game")));
    EXPECT_EQ(doc.ReadString("Common", "Application", "x"), "");
    // On the current profile the edit waits for the core's save.
    Select("Default");
    page->acAutopower->trigger();
    EXPECT_TRUE(core->ProfileChanged());
    EXPECT_EQ(Bytes(File("Default")), QByteArray());
}

TEST_F(ProfilesPageTest, ResetToDefaultRestoresBindingsOffModeAndBrightnessAfterAsking) {
    const QByteArray work = "[Hotkey1]\nInputType=Keyboard\nKey=123\n[OffValue]\nCenter=0\n"
                            "[BrightNess]\nBlue=3\nRed=4\nIR=5\n[Common]\nApplication=SIM.EXE\n";
    Profile("Default", "");
    Profile("Work", work);
    Open();
    core->LoadProfile("Work");
    page->LoadProfiles();
    dialogs.answers = {2};
    page->acResettoDefault->trigger();
    EXPECT_EQ(Bytes(File("Work")), work);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], "Восстановить стандартные значения Work ?");

    dialogs.answers = {6};
    view.calls.clear();
    page->acResettoDefault->trigger();
    core::IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(File("Work")));
    EXPECT_EQ(doc.ReadString("Hotkey1", "InputType", "x"), "");
    EXPECT_EQ(doc.ReadInteger("Hotkey1", "Key", -1), 0);
    EXPECT_TRUE(doc.ReadBool("OffValue", "Center", false));
    EXPECT_EQ(doc.ReadInteger("BrightNess", "IR", 0), 125);
    EXPECT_EQ(doc.ReadString("Common", "Application", {}), "SIM.EXE");
    // The core holds the current profile's values.
    EXPECT_TRUE(core->FlgOffCenter());
    EXPECT_EQ(core->Bindings.HotKeys[0].Key, 0);
    EXPECT_EQ(core->Profile.BrightLedBlue, 255);
    EXPECT_TRUE(view.Called("sliders:255,255,125"));
    EXPECT_FALSE(core->ProfileChanged());
}

// ---- Activation --------------------------------------------------------------------------

TEST_F(ProfilesPageTest, AWindowOfTheBoundApplicationActivatesItsProfileInAnyCaseAndFolder) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Open();
    struct Case {
        const char* executable;
        bool activates;
    };
    for (const Case c : {Case{"/usr/bin/simx.exe", false}, Case{"/opt/a/Sim.exe", true},
                         Case{"/home/u/other dir/sim.EXE", true}, Case{"/x/SIM", false}}) {
        SCOPED_TRACE(c.executable);
        core->LoadProfile("Default");
        page->LoadProfiles();
        watcher.Create(c.executable);
        EXPECT_EQ(Current(), c.activates ? "Game" : "Default");
    }
    // Windows whose program cannot be read change nothing.
    core->LoadProfile("Default");
    page->ActivateForWindow({1, QString()});
    EXPECT_EQ(Current(), "Default");
}

TEST_F(ProfilesPageTest, TheFirstRowBoundToTheApplicationWins) {
    Profile("Alpha", "[Common]\nApplication=sim.exe\nAutoPower=0\n");
    Profile("Beta", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Profile("Default", "");
    Open();
    watcher.Create("/games/Sim.exe");
    EXPECT_EQ(Current(), "Alpha");
}

TEST_F(ProfilesPageTest, AutoPowerWithoutApplicationMatchesNothingAndKeepsTheHookOn) {
    Profile("Default", "");
    Profile("Empty", "[Common]\nAutoPower=1\n");
    Open();
    EXPECT_EQ(page->AutoProcList(), QStringList({""}));
    EXPECT_TRUE(watcher.watching);
    watcher.Create("/usr/bin/anything");
    EXPECT_EQ(Current(), "Default");
    EXPECT_TRUE(watcher.watching);
}

TEST_F(ProfilesPageTest, TheHookIsOnOnlyWhileAListedProfileHasAutoPower) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\n");
    Open();
    EXPECT_FALSE(watcher.watching);
    Select("Game");
    page->acAutopower->trigger();
    EXPECT_FALSE(watcher.watching); // follows at the next load
    page->LoadProfiles();
    EXPECT_TRUE(watcher.watching);
    // Switched off again: a notification that finds the list empty switches the hook off.
    Select("Game");
    page->acAutopower->trigger();
    EXPECT_TRUE(page->AutoProcList().isEmpty());
    watcher.Create("/x/SIM.EXE");
    EXPECT_FALSE(watcher.watching);
    EXPECT_FALSE(page->HookActive());
}

// An activation reloads the list; the hook stays on throughout, so the watcher keeps the other
// windows of the same batch and the last one's profile wins.
TEST_F(ProfilesPageTest, ReloadsThatKeepTheHookOnLoseNoQueuedWindow) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Profile("Work", "[Common]\nApplication=EDITOR\nAutoPower=1\n");
    Open();
    ASSERT_TRUE(watcher.watching);
    const int switches = watcher.switches;
    watcher.Queue("/opt/Sim.exe");
    watcher.Queue("/usr/bin/editor");
    watcher.Deliver();
    EXPECT_EQ(Current(), "Work");
    page->LoadProfiles();
    EXPECT_EQ(watcher.switches, switches) << "the watcher was switched although nothing changed";
    EXPECT_TRUE(watcher.watching);
}

TEST_F(ProfilesPageTest, PendingChangesAreAskedAboutFirstAndCancelStopsTheActivation) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Open();
    Select("Default");
    page->RunFileDialog = [](QFileDialog&) { return QStringLiteral("/bin/Editor"); };
    page->acAssignApp->trigger(); // a Common edit of the current profile: pending
    ASSERT_TRUE(core->ProfileChanged());

    // A second window appears while the question is open: it waits for the answer.
    dialogs.answers = {2, 6};
    dialogs.whileAsking = [&] { watcher.Create("/opt/Sim.exe"); };
    watcher.Create("/opt/Sim.exe");
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(dialogs.questions[0], "Вы хотите сохранить профиль Default ?");
    EXPECT_EQ(dialogs.questions[1], "Вы хотите сохранить профиль Default ?");
    // The first was cancelled; the waiting one was answered yes: saved, then activated.
    EXPECT_EQ(Current(), "Game");
    core::IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(File("Default")));
    EXPECT_EQ(doc.ReadString("Common", "Application", {}), "EDITOR");
}

// A window that appears while the context menu is open waits until the item chosen in it has
// run on the row the menu was opened on.
TEST_F(ProfilesPageTest, AWindowWaitsWhileTheContextMenuIsOpen) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Profile("Work", "");
    Open();
    Select("Work");
    QMenu* menu = page->JvPopupMenu1;
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    watcher.Create("/opt/Sim.exe");
    EXPECT_EQ(Current(), "Default");
    EXPECT_EQ(CursorRow(), RowOf("Work"));

    dialogs.answers = {6};
    // The item is chosen from the keyboard (down to it, then Enter). A synthetic click does not
    // choose it on every Qt version: on Qt 6.8 a menu opened without a pointer event before
    // it (as here) makes no item current under the pointer and closes on the press.
    for (int i = 0; i < menu->actions().size() && menu->activeAction() != page->acDeleteProfile;
         ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), page->acDeleteProfile);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(dialogs.questions,
              std::vector<QString>{"Вы действительно хотите удалить профиль Work ?"});
    EXPECT_FALSE(QFile::exists(File("Work")));
    EXPECT_TRUE(QFile::exists(File("Game")));
    // Then the waiting window activates its profile.
    QCoreApplication::processEvents();
    EXPECT_EQ(Current(), "Game");
    // A menu closed without a choice lets windows through again.
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->hide();
    QCoreApplication::processEvents();
    core->LoadProfile("Default");
    page->LoadProfiles();
    watcher.Create("/opt/Sim.exe");
    EXPECT_EQ(Current(), "Game");
}

TEST_F(ProfilesPageTest, CancelledQuestionLeavesTheCurrentProfile) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Open();
    Select("Default");
    page->acAutopower->trigger();
    dialogs.answers = {2};
    watcher.Create("/opt/SIM.EXE");
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(Current(), "Default");
    EXPECT_TRUE(core->ProfileChanged());
    // Double-click outside the auto-activation column activates with the same question.
    Select("Game");
    dialogs.answers = {7};
    page->wwDBGrid1DblClick(TProfilesModel::Name);
    EXPECT_EQ(Current(), "Game");
    EXPECT_EQ(Bytes(File("Default")), QByteArray()); // "Нет": not written
}

TEST_F(ProfilesPageTest, WindowsOpenWhenTheHookFirstGoesOnActivateOnce) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Profile("Work", "[Common]\nApplication=EDITOR\nAutoPower=1\n");
    watcher.windows = {{1, "/usr/bin/editor"}, {2, ""}, {3, "/opt/Sim.exe"}, {4, "/bin/sh"}};
    Open();
    // Not inside the load: after it, from the event loop.
    EXPECT_EQ(Current(), "Default");
    QCoreApplication::processEvents();
    // Each window of a bound application activates its profile in turn: the last one stays.
    EXPECT_EQ(Current(), "Game");
    core->LoadProfile("Default");
    page->LoadProfiles();
    QCoreApplication::processEvents();
    EXPECT_EQ(Current(), "Default");
}

// The first load that switches the hook on may be an action's reload; while an action's
// question is open, the windows that were already open wait for it.
TEST_F(ProfilesPageTest, WindowsOpenWhenTheHookFirstGoesOnWaitForARunningAction) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    watcher.windows = {{3, "/opt/Sim.exe"}};
    Start();
    core->Forms().RegisterDialogs(&dialogs);
    page = std::make_unique<TfmnoxQuivraCplProfiles>(*core, &watcher);
    page->LoadProfiles();
    ASSERT_TRUE(watcher.watching);
    core->SetProfileChanged(true);
    // The question of an action is open when the event loop runs the check.
    dialogs.answers = {2, 7};
    dialogs.whileAsking = [] { QCoreApplication::processEvents(); };
    Select("Default");
    page->acActivateProfile->trigger();
    // The first question was the action's own (cancelled); then the waiting window asked.
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(Current(), "Game");
}

TEST_F(ProfilesPageTest, AnUnavailableWatcherIsLoggedOnce) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    watcher.reason = "no X display";
    Open();
    page->LoadProfiles();
    const auto lines = std::count_if(view.log.begin(), view.log.end(), [](const QString& line) {
        return line.contains("no X display");
    });
    EXPECT_EQ(lines, 1);
}

TEST_F(ProfilesPageTest, WithoutAWatcherThePageStillWorks) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Start();
    core->Forms().RegisterDialogs(&dialogs);
    page = std::make_unique<TfmnoxQuivraCplProfiles>(*core, nullptr);
    page->show(); // showing fills the list
    EXPECT_EQ(Names(), QStringList({"Default", "Game"}));
    EXPECT_TRUE(page->HookActive());
    Select("Game");
    page->acActivateProfile->trigger();
    EXPECT_EQ(Current(), "Game");
}

} // namespace

namespace {

// The whole program: the profiles navigation button stays hidden unless the configuration's
// "Common" "ShowProfiles" asks for it; then it hosts the page, which lists the folder.
TEST(ProfilesReachability, TheConfigurationKeyShowsTheNavigationButton) {
    QFile sample(QStringLiteral(QCC_SAMPLE_CONFIG));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QString config = QString::fromUtf8(sample.readAll());
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show);
        guitest::RunningApp running = guitest::StartApp(
            {}, show ? config + QStringLiteral("\n[Common]\nShowProfiles=1\n") : config);
        TfmnoxQuivraCplMain* main = running.app->MainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(main->isVisible());
        EXPECT_EQ(main->JvImageProfiles->isHidden(), !show);
        EXPECT_TRUE(main->JvImageProfilesActive->isHidden());
        if (!show)
            continue;
        const QString profiles = running.app->Core()->PathToProfiles;
        ASSERT_TRUE(QDir().mkpath(profiles));
        for (const char* file : {"Default.ini", "Game.ini"}) {
            QFile f(profiles + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Common]\nApplication=SIM.EXE\n");
        }
        QTest::mouseClick(main->JvImageProfiles, Qt::LeftButton);
        TfmnoxQuivraCplProfiles* page = running.app->View()->Profiles();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(main->HostedPage(), page);
        EXPECT_FALSE(main->JvImageProfilesActive->isHidden());
        guitest::SaveScreenshot(*main, QStringLiteral("main_profiles_shown"));
        // Showing the page filled the list.
        EXPECT_EQ(page->cdProfilesGrid->rowCount(), 2);
        EXPECT_EQ(page->cdProfilesGrid->FindCurrent(), 0);
        // Hidden to the tray and shown again: the button stays.
        main->hide();
        main->show();
        EXPECT_FALSE(main->JvImageProfilesActive->isHidden());
    }
}

} // namespace

namespace {

// The core's shutdown runs device exchanges that pump events: a window that appears then (here:
// as the shutdown starts) activates nothing, and the page does not watch again.
TEST_F(ProfilesPageTest, AWindowDuringTheCoresShutdownActivatesNothing) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Open();
    Select("Default");
    page->acAutopower->trigger(); // pending: an activation would ask the save question
    ASSERT_TRUE(core->ProfileChanged());
    QObject::connect(core.get(), &TDmTrackCpl::shutdownStarted,
                     [&] { watcher.Create("/opt/Sim.exe"); });
    core->DataModuleDestroy();
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_FALSE(watcher.watching);
    EXPECT_FALSE(page->HookActive());
    page->hide();
    page->show();
    EXPECT_FALSE(watcher.watching);
}

// A window that waits for an action of the page (its question open) while the core begins to end
// (the session ends inside the question) is dropped when the action ends.
TEST_F(ProfilesPageTest, AWindowWaitingForAnActionIsDroppedWhenTheCoreBeganToEnd) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Open();
    Select("Default");
    page->acAutopower->trigger();
    dialogs.answers = {2};
    dialogs.whileAsking = [&] {
        watcher.Create("/opt/Sim.exe");
        core->DataModuleDestroy();
    };
    page->acActivateProfile->trigger();
    EXPECT_EQ(dialogs.questions.size(), 1u);
    // The shutdown closed the profile; an activation would have opened Game.
    EXPECT_EQ(core->Profile.CurrentProfile, nullptr);
    EXPECT_FALSE(watcher.watching);
}

// At the program's end the core goes before the pages: the hook goes off with it.
TEST_F(ProfilesPageTest, TheHookGoesOffWithTheCore) {
    Profile("Default", "");
    Profile("Game", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    Open();
    ASSERT_TRUE(watcher.watching);
    core.reset();
    EXPECT_FALSE(watcher.watching);
    EXPECT_FALSE(page->HookActive());
    watcher.Create("/opt/SIM.EXE"); // reaches no core
    page->show();
    EXPECT_EQ(page->cdProfilesGrid->rowCount(), 2);
}

} // namespace
