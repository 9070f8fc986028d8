// The skin's pictures on a high-density screen and in the interface's language. The program runs
// at the QT_SCALE_FACTOR its registration sets (2, and 1.25 and 1.5 for the cases that hold at
// any density above 1): the navigation buttons and the logo must be drawn from their 2x
// pictures, not from the 1x ones stretched; every captioned picture the windows load under an
// English locale must be from the English set, under a Russian one from the Russian set.
#include "GuiTestSupport.h"
#include "ui/app/CplMain.h"
#include "ui/dialogs/QueryDialogs.h"
#include "ui/skin/LangPatch.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include "lang/Language.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Restores the default locale a case changed.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

QImage Argb(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

// How many of the pixels where `mask` is opaque differ (by more than one step in a channel)
// between `picture` and `shot`, all three of the same size. Elsewhere what shows through depends
// on what lies below.
int OpaqueMismatches(const QImage& mask, const QImage& picture, const QImage& shot) {
    const QImage m = Argb(mask);
    const QImage a = Argb(picture);
    const QImage b = Argb(shot);
    int mismatches = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (qAlpha(m.pixel(x, y)) != 255)
                continue;
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 ||
                std::abs(qBlue(p) - qBlue(q)) > 1)
                ++mismatches;
        }
    }
    return mismatches;
}

int OpaquePixels(const QImage& picture) {
    const QImage a = Argb(picture);
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += qAlpha(a.pixel(x, y)) == 255 ? 1 : 0;
    return count;
}

// `picture` drawn over `below` (both of the same size), as the window would show it.
QImage Over(QImage below, const QImage& picture) {
    below = below.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    below.setDevicePixelRatio(1);
    QImage top = picture;
    top.setDevicePixelRatio(1);
    QPainter p(&below);
    p.drawImage(0, 0, top);
    return below;
}

class SkinPictures : public ::testing::Test {
protected:
    void SetUp() override {
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        ASSERT_GT(factor, 1.0) << "the program must run at a QT_SCALE_FACTOR above 1";
        ASSERT_EQ(qApp->devicePixelRatio(), factor);
        ASSERT_EQ(Skin::PictureScale(), 2);
    }
};

TEST_F(SkinPictures, NavigationAndLogoAreDrawnFromTheirSharpPictures) {
    const LocaleGuard russian(QLocale(QLocale::Russian, QLocale::Russia));
    guitest::RunningApp running = guitest::StartApp();
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    const QImage shot = main.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(763, 559) * 2);

    struct Case {
        TJvImage* image;
        const char* picture;
    };
    const Case cases[] = {{main.JvImageHotkey, "nav_hotkey"},
                          {main.JvImageTrackActive, "nav_track_active"},
                          {main.JvImageSets, "nav_sets"},
                          {main.JvImageAbout, "nav_about"},
                          {main.JvImageLogo, "logo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // Shown after start: the indicator page is the current one.
        ASSERT_TRUE(c.image->isVisibleTo(&main));
        const QString name = QString::fromLatin1(c.picture);
        const QImage sharp = Skin::PictureAtScale(name, 2).toImage();
        const QImage plain = Skin::PictureAtScale(name, 1).toImage();
        // The designed place and size, whatever the scale.
        EXPECT_EQ(c.image->size(), plain.size());
        ASSERT_EQ(sharp.size(), plain.size() * 2);
        const QRect place(c.image->pos() * 2, sharp.size());
        const QImage crop = shot.copy(place);
        EXPECT_EQ(OpaqueMismatches(sharp, sharp, crop), 0);
        // The comparison tells the pictures apart: the 1x picture stretched to the same size and
        // drawn over the window's background differs on many of those pixels (edges of captions
        // and outlines).
        const QImage stretched =
            plain.scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage below = Skin::PictureAtScale(QStringLiteral("background"), 2).toImage();
        EXPECT_GT(OpaqueMismatches(sharp, Over(below.copy(place), stretched), crop),
                  OpaquePixels(sharp) / 50);
    }
    guitest::SaveScreenshot(main, QStringLiteral("skin_main_window_2x"));
}

// At every density above 1 (1.25 and 1.5 as well as 2) the windows hold the 2x pictures, which
// are drawn down to the screen's density, never the 1x ones stretched up.
TEST_F(SkinPictures, AtEveryDensityAboveOneTheWindowsHoldThe2xPictures) {
    const LocaleGuard russian(QLocale(QLocale::Russian, QLocale::Russia));
    guitest::RunningApp running = guitest::StartApp();
    TfmnoxQuivraCplMain& main = *running.app->MainWindow();
    const struct {
        TJvImage* image;
        const char* picture;
    } cases[] = {{main.JvImageHotkey, "nav_hotkey"}, {main.JvImageTrackActive, "nav_track_active"},
                 {main.JvImageSets, "nav_sets"},     {main.JvImageAbout, "nav_about"},
                 {main.JvImageLogo, "logo"},         {main.JvImageProfiles, "nav_profiles"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const QPixmap held = c.image->pixmap();
        const QImage sharp = Skin::PictureAtScale(QString::fromLatin1(c.picture), 2).toImage();
        EXPECT_EQ(held.devicePixelRatio(), 2.0);
        EXPECT_EQ(held.size(), c.image->size() * 2);
        EXPECT_TRUE(Argb(held.toImage()) == Argb(sharp)) << "not the 2x picture";
    }
}

// The save question's window is cut out of its picture's sky-blue surround: on this screen the
// 2x picture is shown, and none of its sky-blue pixels may lie inside the window's shape.
TEST_F(SkinPictures, SaveQuestionShowsNoSkyBlueInsideItsShape) {
    TLanguage language;
    TfmnoxSaveQuery2b dialog(language);
    ASSERT_EQ(dialog.JvImage1->pixmap().devicePixelRatio(), 2.0);
    const QImage shot = dialog.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(640, 300));
    const QRegion shape = dialog.mask();
    EXPECT_TRUE(shape.contains(QPoint(160, 75)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    int inside = 0;
    int skyBlue = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!shape.contains(QPoint(x / 2, y / 2)))
                continue;
            ++inside;
            skyBlue += shot.pixel(x, y) == TfmnoxSaveQuery2b::kSkyBlue.rgb() ? 1 : 0;
        }
    }
    EXPECT_EQ(skyBlue, 0) << "of " << inside;
    // The shape follows the plate: nearly the whole window, less its rounded corners.
    EXPECT_GT(inside, 640 * 300 * 95 / 100);
}

TEST_F(SkinPictures, EveryPictureHasATwinOfTwiceItsSize) {
    int pictures = 0;
    QDirIterator it(QStringLiteral(":/skin"), {QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("@2x")) || path.startsWith(QStringLiteral(":/skin/icons")))
            continue;
        SCOPED_TRACE(path.toStdString());
        ++pictures;
        QString twin = path;
        twin.insert(twin.size() - 4, QStringLiteral("@2x"));
        const QImage plain(path);
        const QImage sharp(twin);
        ASSERT_FALSE(sharp.isNull());
        EXPECT_EQ(sharp.size(), plain.size() * 2);
        EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    }
    EXPECT_GT(pictures, 60);
}

// Every captioned picture exists in both languages, and a window under each locale loads only its
// own language's set.
TEST_F(SkinPictures, CaptionedPicturesFollowTheInterfaceLanguage) {
    QStringList russianSet;
    QDirIterator it(QStringLiteral(":/skin/ru"), {QStringLiteral("*.png")}, QDir::Files);
    while (it.hasNext()) {
        const QString file = QFileInfo(it.next()).fileName();
        russianSet.append(file);
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/skin/en/") + file)) << file.toStdString();
    }
    EXPECT_EQ(QDir(QStringLiteral(":/skin/en")).count(), QDir(QStringLiteral(":/skin/ru")).count());
    ASSERT_FALSE(russianSet.isEmpty());

    struct Case {
        QLocale locale;
        const char* own;
        const char* other;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), ":/skin/en/", ":/skin/ru/"},
        {QLocale(QLocale::German, QLocale::Germany), ":/skin/en/", ":/skin/ru/"},
        {QLocale::c(), ":/skin/en/", ":/skin/ru/"},
        {QLocale(QLocale::Russian, QLocale::Russia), ":/skin/ru/", ":/skin/en/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const LocaleGuard locale(c.locale);
        QStringList loaded;
        Skin::SetPictureLog(&loaded);
        guitest::RunningApp running = guitest::StartApp();
        Skin::SetPictureLog(nullptr);
        const QString own = QString::fromLatin1(c.own);
        for (const QString& path : loaded)
            EXPECT_FALSE(path.startsWith(QString::fromLatin1(c.other))) << path.toStdString();
        // All navigation buttons, both looks, at the screen's scale.
        for (const char* nav :
             {"nav_hotkey", "nav_track", "nav_sets", "nav_about", "nav_profiles"}) {
            for (const char* look : {"@2x.png", "_active@2x.png"}) {
                const QString path = own + QString::fromLatin1(nav) + QString::fromLatin1(look);
                EXPECT_TRUE(loaded.contains(path)) << path.toStdString();
            }
        }
    }
}

TEST_F(SkinPictures, LanguageFolderPicturesTakeTheirTwin) {
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    ASSERT_TRUE(QDir(images.path()).mkdir(QStringLiteral("ENU")));
    const QDir dir(images.filePath(QStringLiteral("ENU")));
    const auto write = [&](const QString& file, QSize size, QColor colour) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir.filePath(file)));
    };
    write(QStringLiteral("create.png"), {13, 3}, Qt::red);
    write(QStringLiteral("create@2x.png"), {26, 6}, Qt::blue);
    write(QStringLiteral("delete.png"), {13, 3}, Qt::red);
    write(QStringLiteral("delete@2x.png"), {20, 6}, Qt::blue); // not twice the size: ignored
    write(QStringLiteral("export.png"), {13, 3}, Qt::red);

    struct Case {
        const char* file;
        qreal ratio;
        QColor colour;
    };
    const Case cases[] = {
        {"create.png", 2.0, Qt::blue}, {"delete.png", 1.0, Qt::red}, {"export.png", 1.0, Qt::red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QPixmap picture = Skin::PictureFile(dir.filePath(QString::fromLatin1(c.file)));
        EXPECT_EQ(picture.devicePixelRatio(), c.ratio);
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(13, 3));
        EXPECT_EQ(QColor(picture.toImage().pixel(0, 0)), c.colour);
    }

    // A button's language picture cut to the button's size keeps its 2x pixels.
    TLanguage language;
    language.SetLanguage(images.path() + QLatin1Char('/'),
                         QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(language.LangFolder(), dir.path() + QLatin1Char('/'));
    const QPixmap cut = ui::LangImage(language, QStringLiteral("create.png"), {10, 5}, QPixmap());
    EXPECT_EQ(cut.devicePixelRatio(), 2.0);
    EXPECT_EQ(cut.deviceIndependentSize().toSize(), QSize(10, 5));
    const QImage pixels = cut.toImage();
    EXPECT_EQ(QColor(pixels.pixel(19, 5)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(pixels.pixel(19, 6)), 0); // extended below, never stretched
}

TEST_F(SkinPictures, ProgramIconHasEverySize) {
    const QIcon icon = Skin::ProgramIcon();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        // The theme's icon of that size is the same picture.
        const QImage theme(QStringLiteral(QCC_ICON_THEME "/%1x%1/apps/quivra-cc.png").arg(size));
        ASSERT_EQ(theme.size(), QSize(size, size));
        EXPECT_EQ(Argb(theme), Argb(QImage(QStringLiteral(":/skin/icons/%1.png").arg(size))));
    }
    // A 16-pixel tray slot on this screen gets the 32-pixel drawing, not a stretched 16.
    const QImage tray = icon.pixmap(QSize(16, 16), 2.0).toImage();
    EXPECT_EQ(Argb(tray), Argb(QImage(QStringLiteral(":/skin/icons/32.png"))));

    guitest::RunningApp running = guitest::StartApp();
    const QSystemTrayIcon& trayIcon = *running.app->MainWindow()->JvTrayIcon1;
    EXPECT_EQ(trayIcon.icon().availableSizes().size(), 8);
}

} // namespace
