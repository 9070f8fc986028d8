// Designed texts are readable in full: every item of the tracker parameters page's selectors
// fits the selector's text area at the selector's font, under the program's style sheet, and is
// drawn whole at the screen scales 1, 1.5 and 2, in the closed selector left of its arrow in both
// languages; every text of the service page, in every
// language the program ships, is drawn inside its designed box and under no other component;
// and every text of every window, in Russian and in English, is drawn whole inside its box.
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/Splash.h"
#include "ui/dialogs/NewBtnDlg.h"
#include "ui/dialogs/QueryDialogs.h"
#include "ui/pages/PageAbout.h"
#include "ui/pages/PageButtons.h"
#include "ui/pages/PageRavadOrora.h"
#include "ui/pages/PageSets.h"
#include "ui/pages/profiles/PageProfiles.h"
#include "ui/skin/PictureButton.h"
#include "ui/skin/Skin.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

class DesignedTextFit : public ::testing::Test {
protected:
    void SetUp() override {
        running = guitest::StartApp();
        ASSERT_NE(running.app->View(), nullptr);
        page = running.app->View()->Sets();
        ASSERT_NE(page, nullptr);
    }
    guitest::RunningApp running;
    TfmnoxQuivraCplSets* page = nullptr;
};

// Where a selector draws the text of its current item.
QRect TextArea(QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    return box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                       &box);
}

TEST_F(DesignedTextFit, EverySelectorItemFitsItsSelector) {
    struct Case {
        QComboBox* box;
        QStringList designedItems;
    };
    const Case cases[] = {
        {page->YNQ_CMN_mode, {QStringLiteral("Джойстик"), QStringLiteral("Хатка")}},
        {page->YNQ_CMN_ddz,
         {QStringLiteral("Динамическая МЗ выключена"),
          QStringLiteral("Динамическая МЗ включена.")}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.box, nullptr);
        SCOPED_TRACE(c.box->objectName().toStdString());
        ASSERT_EQ(c.box->count(), c.designedItems.size());
        const QRect area = TextArea(*c.box);
        ASSERT_TRUE(area.isValid());
        const QFontMetrics metrics(c.box->font());
        for (int i = 0; i < c.box->count(); ++i) {
            const QString text = c.box->itemText(i);
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(text, c.designedItems.at(i));
            EXPECT_LE(metrics.horizontalAdvance(text), area.width())
                << "font " << c.box->font().family().toStdString() << " "
                << c.box->font().pixelSize() << " px in a text area " << area.width() << " wide";
            EXPECT_LE(metrics.height(), area.height());
        }
    }
}

// With the forms' own face the mode selector has the page's designed size (11 pixels) and the
// dynamic-dead-zone selector, whose items are long for it, at most a pixel less.
TEST_F(DesignedTextFit, WithTheFormFaceTheSelectorsKeepNearlyTheDesignedSize) {
    if (!Skin::HaveFormFace()) {
        GTEST_SKIP() << "no Tahoma-metric face here (Debian: fonts-wine)";
    }
    EXPECT_EQ(page->YNQ_CMN_mode->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(page->YNQ_CMN_mode->font().pixelSize(), 11);
    EXPECT_EQ(page->YNQ_CMN_ddz->font().family(), QStringLiteral("Tahoma"));
    EXPECT_GE(page->YNQ_CMN_ddz->font().pixelSize(), 10);
    EXPECT_EQ(page->YNQ_CMN_ddz->geometry(), QRect(310, 61, 153, 23)) << "the designed place";
    page->YNQ_CMN_ddz->setEnabled(true);
    page->YNQ_CMN_mode->setEnabled(true);
    page->YNQ_CMN_ddz->setCurrentIndex(0);
    page->YNQ_CMN_mode->setCurrentIndex(0);
    EXPECT_FALSE(guitest::SaveScreenshot(*page, QStringLiteral("sets_page_selectors")).isEmpty());
}

// ---- Texts as drawn at each screen scale ----------------------------------------------------

constexpr qreal kScales[] = {1.0, 1.5, 2.0};

// `widget` drawn at `size` (its own size meanwhile) on a plain `fill`, at `scale` device pixels
// per pixel, without its background.
QImage Drawn(QWidget& widget, QSize size, qreal scale, const QColor& fill) {
    const QSize designed = widget.size();
    widget.resize(size);
    QPixmap pixmap(QSize(qCeil(size.width() * scale), qCeil(size.height() * scale)));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(fill);
    widget.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    widget.resize(designed);
    return pixmap.toImage();
}

// The rectangle, in widget pixels, that holds every device pixel where `a` and `b` differ
// (within `area` of device pixels when given); empty when none do.
QRect InkRect(const QImage& a, const QImage& b, qreal scale, QRect area = {}) {
    if (area.isNull())
        area = a.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return QRect(
        QPoint(int(std::floor(left / scale)), int(std::floor(top / scale))),
        QPoint(int(std::ceil((right + 1) / scale)) - 1, int(std::ceil((bottom + 1) / scale)) - 1));
}

QImage Plain(QSize size, qreal scale, const QColor& fill) {
    QImage image(QSize(qCeil(size.width() * scale), qCeil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

std::string Describe(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// Each item of the selectors, drawn in a selector as wide as designed and in a much wider one:
// the wider one's text must end inside the designed one's text area, so nothing is cut off.
// The last column of `row` in `image` that holds text: a pixel other than the row's background
// (its most frequent colour) on its middle lines (its first and last lines may carry a focus
// frame); -1 when none does.
int InkRight(const QImage& image, const QRect& row) {
    const QRect middle = row.adjusted(0, 2, 0, -2);
    std::map<QRgb, int> counts;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            ++counts[image.pixel(x, y)];
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    int right = -1;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right() - 2; ++x)
            if (image.pixel(x, y) != background)
                right = std::max(right, x);
    return right;
}

// The drop-down list shows each item whole: drawn in a list far wider than shown, each item's
// text must end inside the list as shown (else the list cuts it short, as it did with
// "Динамическая МЗ включена.").
TEST_F(DesignedTextFit, EveryItemIsShownWholeInTheDropDownList) {
    for (QComboBox* box : {page->YNQ_CMN_mode, page->YNQ_CMN_ddz}) {
        box->setEnabled(true);
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(guitest::WaitFor([&] { return list->isVisible(); }));
        QWidget* popup = list->window();
        // Plain rows only: no current row, no selection.
        list->selectionModel()->clear();
        list->viewport()->update();
        guitest::Pump(50);
        const int shownWidth = list->viewport()->width();
        const QImage shown = list->viewport()->grab().toImage();
        popup->grab().save(QStringLiteral(QCC_ARTIFACT_DIR) + QStringLiteral("/list_") +
                           box->objectName() + QStringLiteral(".png"));
        popup->resize(popup->width() + 300, popup->height());
        guitest::Pump(50);
        const QImage wide = list->viewport()->grab().toImage();
        for (int i = 0; i < box->count(); ++i) {
            SCOPED_TRACE(box->itemText(i).toStdString());
            QRect row = list->visualRect(list->model()->index(i, 0));
            row.setRight(wide.width() - 1);
            const int textEnd = InkRight(wide, row);
            ASSERT_GE(textEnd, 0);
            EXPECT_LT(textEnd, shownWidth) << "the list shows " << shownWidth << " pixels";
            // And the list as shown draws the same text (not one cut short with "...").
            const QRect text(row.left(), row.top(), std::min(textEnd + 1, shownWidth),
                             row.height());
            EXPECT_EQ(shown.copy(text), wide.copy(text));
        }
        box->hidePopup();
    }
}

TEST_F(DesignedTextFit, EverySelectorItemIsDrawnWholeAtEveryScale) {
    for (QComboBox* box : {page->YNQ_CMN_mode, page->YNQ_CMN_ddz}) {
        box->setEnabled(true);
        const QRect area = TextArea(*box);
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            const QString item = box->itemText(i);
            for (const qreal scale : kScales) {
                SCOPED_TRACE(item.toStdString() + " at scale " + std::to_string(scale));
                const QSize wide = box->size() + QSize(200, 0);
                const QImage text = Drawn(*box, wide, scale, Qt::magenta);
                box->setItemText(i, QString());
                const QImage none = Drawn(*box, wide, scale, Qt::magenta);
                box->setItemText(i, item);
                const QRect ink = InkRect(text, none, scale);
                ASSERT_FALSE(ink.isEmpty());
                EXPECT_LE(ink.right(), area.right())
                    << "text " << Describe(ink) << ", text area " << Describe(area);
            }
        }
    }
}

// ---- Closed selectors in both languages -----------------------------------------------------

struct SelectorLanguage {
    const char* name;
    QLocale locale;
};

class ClosedSelectorText : public ::testing::TestWithParam<SelectorLanguage> {};

// The closed selector shows its current item whole, left of its drop-down arrow, enabled and
// disabled, at the screen scales 1, 1.5 and 2: the text as drawn at the designed size is the
// text as drawn in a far wider selector (nothing cut off), and none of it lies over the arrow's
// place.
TEST_P(ClosedSelectorText, ShowsTheWholeItemLeftOfTheArrow) {
    guitest::LocaleScope scope(GetParam().locale);
    guitest::RunningApp running = guitest::StartApp();
    TfmnoxQuivraCplSets* page = running.app->View()->Sets();
    ASSERT_NE(page, nullptr);
    for (QComboBox* box : {page->YNQ_CMN_mode, page->YNQ_CMN_ddz}) {
        for (const bool enabled : {true, false}) {
            box->setEnabled(enabled);
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.frame = box->hasFrame();
            const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                             QStyle::SC_ComboBoxArrow, box);
            ASSERT_TRUE(arrow.isValid());
            for (int i = 0; i < box->count(); ++i) {
                box->setCurrentIndex(i);
                const QString item = box->itemText(i);
                for (const qreal scale : kScales) {
                    SCOPED_TRACE(box->objectName().toStdString() + " \"" + item.toStdString() +
                                 "\" " + (enabled ? "enabled" : "disabled") + " at scale " +
                                 std::to_string(scale));
                    const QSize designed = box->size();
                    const QSize wide = designed + QSize(200, 0);
                    const QImage shown = Drawn(*box, designed, scale, Qt::magenta);
                    const QImage whole = Drawn(*box, wide, scale, Qt::magenta);
                    box->setItemText(i, QString());
                    const QImage shownEmpty = Drawn(*box, designed, scale, Qt::magenta);
                    const QImage wholeEmpty = Drawn(*box, wide, scale, Qt::magenta);
                    box->setItemText(i, item);
                    const QRect inkShown = InkRect(shown, shownEmpty, scale);
                    const QRect inkWhole = InkRect(whole, wholeEmpty, scale);
                    ASSERT_FALSE(inkWhole.isEmpty());
                    EXPECT_EQ(inkShown, inkWhole)
                        << "drawn " << Describe(inkShown) << ", whole " << Describe(inkWhole);
                    EXPECT_LT(inkShown.right(), arrow.left())
                        << "text " << Describe(inkShown) << ", arrow " << Describe(arrow);
                }
            }
        }
    }
    for (QComboBox* box : {page->YNQ_CMN_mode, page->YNQ_CMN_ddz}) {
        box->setEnabled(true);
        box->setCurrentIndex(box->count() - 1);
    }
    EXPECT_FALSE(guitest::SaveScreenshot(*page, QStringLiteral("closed_selectors_") +
                                                    QString::fromLatin1(GetParam().name))
                     .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    ShippedLanguages, ClosedSelectorText,
    ::testing::Values(SelectorLanguage{"ru", QLocale(QLocale::Russian, QLocale::Russia)},
                      SelectorLanguage{"en", QLocale(QLocale::English, QLocale::UnitedStates)}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- The service page in every shipped language --------------------------------------------

// The program's language folders as shipped, chosen by an English and a Russian user.
struct ShippedLanguage {
    const char* name;
    QLocale locale;
};

QString ShippedImages() {
    return QDir::cleanPath(QFileInfo(QStringLiteral(QCC_SAMPLE_CONFIG))
                               .dir()
                               .filePath(QStringLiteral("../data/Images"))) +
           QLatin1Char('/');
}

// Where a text may be drawn on `page`: the component's own box, less the part that a visible
// component above it in the stacking order covers from below.
QRect FreeBox(const QWidget& page, const QWidget& component) {
    QRect box = component.geometry();
    const QObjectList& children = page.children();
    for (qsizetype i = children.indexOf(const_cast<QWidget*>(&component)) + 1; i < children.size();
         ++i) {
        const auto* other = qobject_cast<const QWidget*>(children[i]);
        if (!other || !other->isVisibleTo(&page) || !other->geometry().intersects(box))
            continue;
        if (other->y() > box.top())
            box.setBottom(other->y() - 1);
    }
    return box.translated(-component.pos());
}

TEST_F(DesignedTextFit, EveryServicePageTextFitsItsBoxInEveryShippedLanguage) {
    const ShippedLanguage languages[] = {
        {"Russian (built in)", QLocale(QLocale::Russian, QLocale::Russia)},
        {"English", QLocale(QLocale::English, QLocale::UnitedStates)},
    };
    TDmTrackCpl* core = running.app->Core();
    ASSERT_NE(core, nullptr);
    for (const ShippedLanguage& language : languages) {
        SCOPED_TRACE(language.name);
        core->Language.SetLanguage(ShippedImages(), language.locale);
        TfmnoxAbout about(*core);
        about.ensurePolished();
        // Labels: drawn in a box far larger than designed (they are aligned to the top left or
        // auto-sized), the text must stay where the design lets it be.
        for (QWidget* label :
             std::initializer_list<QWidget*>{about.JvLabel2, about.JvLabel3, about.JvLabel4}) {
            const QRect free = FreeBox(about, *label);
            for (const qreal scale : kScales) {
                SCOPED_TRACE(label->objectName().toStdString() + " at scale " +
                             std::to_string(scale));
                // The notice is aligned to the top, the links are centred vertically.
                const QSize large =
                    label->size() + (label == about.JvLabel2 ? QSize(0, 200) : QSize(300, 0));
                const QRect ink = InkRect(Drawn(*label, large, scale, Qt::magenta),
                                          Plain(large, scale, Qt::magenta), scale);
                ASSERT_FALSE(ink.isEmpty());
                EXPECT_TRUE(free.contains(ink))
                    << "text " << Describe(ink) << ", free box " << Describe(free);
            }
        }
        // The version line stands vertically centred on one line: wider, never higher.
        for (const qreal scale : kScales) {
            SCOPED_TRACE("JvLabel1 at scale " + std::to_string(scale));
            QLabel& line = *about.JvLabel1;
            const QSize wide = line.size() + QSize(300, 0);
            const QRect ink = InkRect(Drawn(line, wide, scale, Qt::magenta),
                                      Plain(wide, scale, Qt::magenta), scale);
            EXPECT_TRUE(FreeBox(about, line).contains(ink)) << "text " << Describe(ink);
        }
        // Buttons: the caption, drawn over the picture, keeps a pixel off every edge.
        for (TPictureButton* button : {about.JvBtn_YNQ_CLR_PARAM, about.JvBtn_YNQ_TrackerGoBoot,
                                       about.JvBtn_YNQ_RavadOroraGoBoot}) {
            const QString caption = button->text();
            for (const qreal scale : kScales) {
                SCOPED_TRACE(caption.toStdString() + " at scale " + std::to_string(scale));
                const QImage with = Drawn(*button, button->size(), scale, Qt::magenta);
                button->setText(QString());
                const QImage without = Drawn(*button, button->size(), scale, Qt::magenta);
                button->setText(caption);
                const QRect ink = InkRect(with, without, scale);
                ASSERT_FALSE(ink.isEmpty());
                EXPECT_TRUE(button->rect().adjusted(1, 1, -1, -1).contains(ink))
                    << "caption " << Describe(ink) << " in a button " << Describe(button->rect());
            }
        }
        EXPECT_FALSE(guitest::SaveScreenshot(about, QStringLiteral("service_page_") +
                                                        QString::fromLatin1(language.name).left(7))
                         .isEmpty());
    }
    // The program's page again for whatever runs after.
    core->Forms().RegisterServicePage(running.app->View()->About());
    core->Forms().RegisterLog(running.app->View()->About());
}

// ---- Every window in both shipped languages ------------------------------------------------

// Labels and buttons that show data (device names, values, captured keys, notices, questions
// put in by their callers) rather than a text of the windows' own.
bool ShowsData(const QWidget& widget) {
    static const QStringList kData = {QStringLiteral("lbTrackerName"),
                                      QStringLiteral("lbIndicatorName"),
                                      QStringLiteral("lbNotice"),
                                      QStringLiteral("lbX"),
                                      QStringLiteral("lbY"),
                                      QStringLiteral("lbHis"),
                                      QStringLiteral("lbDevice1"),
                                      QStringLiteral("lbDevice2"),
                                      QStringLiteral("lbDevice3"),
                                      QStringLiteral("lbSetCenterBtn"),
                                      QStringLiteral("lbResetCenterBtn"),
                                      QStringLiteral("lbOnBtn")};
    if (kData.contains(widget.objectName()))
        return true;
    // The capture dialog's captured key and device.
    const QWidget* window = widget.window();
    return window && window->inherits("TfmNewBtnDlg") &&
           (widget.objectName() == QLatin1String("JvLabel2") ||
            widget.objectName() == QLatin1String("JvLabel3"));
}

// How a text widget places its text, and whether it wraps it.
struct Placement {
    Qt::Alignment alignment;
    bool wraps;
};

std::optional<Placement> TextPlacement(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return std::nullopt;
        return Placement{label->alignment(), label->wordWrap()};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().isEmpty())
            return std::nullopt;
        if (qobject_cast<const QCheckBox*>(button) || button->inherits("TLinkLabel"))
            return Placement{Qt::AlignLeft | Qt::AlignVCenter, false};
        // The picture buttons centre their captions; those of the service page may wrap.
        return Placement{Qt::AlignCenter, button->inherits("TPictureButton")};
    }
    return std::nullopt;
}

void SetText(QWidget& widget, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(&widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        button->setText(text);
}

QString TextOf(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    return {};
}

// Where `widget` draws its text at `scale`, in its own pixels, as if nothing cut it off: drawn
// in a box that grows away from where the text is anchored (a centred text both ways; a wrapped
// text only downwards and upwards), with and without its text. A widget of fixed size is drawn
// at its size: a text too long for it then touches its edges. Empty when nothing is drawn.
QRect TextInk(QWidget& widget, const Placement& placement, qreal scale) {
    constexpr int kRoom = 120;
    const Qt::Alignment h = placement.alignment & Qt::AlignHorizontal_Mask;
    const Qt::Alignment v = placement.alignment & Qt::AlignVertical_Mask;
    // A widget of fixed size does not grow: its text then stays in place, cut at its edges.
    const QSize designed = widget.size();
    widget.resize(designed + QSize(kRoom, kRoom));
    const bool wider = widget.width() > designed.width();
    const bool higher = widget.height() > designed.height();
    widget.resize(designed);
    const bool growsAcross = wider && !placement.wraps;
    const int left = growsAcross && (h & (Qt::AlignRight | Qt::AlignHCenter)) ? kRoom : 0;
    const int right = growsAcross && !(h & Qt::AlignRight) ? kRoom : 0;
    const int top = higher && (v & (Qt::AlignBottom | Qt::AlignVCenter)) ? kRoom : 0;
    const int bottom = higher && !(v & Qt::AlignBottom) ? kRoom : 0;
    const QSize size = widget.size() + QSize(left + right, top + bottom);
    const QString text = TextOf(widget);
    const QImage with = Drawn(widget, size, scale, Qt::magenta);
    SetText(widget, QString());
    const QImage without = Drawn(widget, size, scale, Qt::magenta);
    SetText(widget, text);
    // A device pixel counts where it starts: at 1.5 the widget's last device pixel is only half
    // inside it, and a text that ends at its edge reaches into it.
    const QRect device = InkRect(with, without, 1.0);
    if (device.isEmpty())
        return {};
    const auto at = [scale](int pixel) { return int(std::floor(pixel / scale)); };
    return QRect(QPoint(at(device.left()), at(device.top())),
                 QPoint(at(device.right()), at(device.bottom())))
        .translated(-left, -top);
}

std::string Name(const QWidget& widget) {
    return std::string(widget.metaObject()->className()) + " '" +
           widget.objectName().toStdString() + "'";
}

struct FitLanguage {
    const char* name;
    QLocale locale;
};

class EveryWindowText : public ::testing::TestWithParam<FitLanguage> {};

// Every designed text of every window, in each language the program ships, is drawn whole inside
// its own box (a picture button's caption a pixel off its edges), inside its window, and over no
// other component of its window but the pictures behind it, at the screen scales 1, 1.5 and 2.
TEST_P(EveryWindowText, FitsItsBoxAtEveryScale) {
    const FitLanguage& language = GetParam();
    guitest::LocaleScope scope(language.locale);
    guitest::RunningApp running = guitest::StartApp();
    TQuivraApp& app = *running.app;
    TGuiView& v = *app.View();
    TfmnoxQuivraCplMain* main = app.MainWindow();
    const std::vector<QWidget*> windows = {
        main,      v.Buttons(),  v.Buttons()->Dialog(), v.RavadOrora(),  v.Sets(),
        v.About(), v.Profiles(), v.CreateFileDialog(),  v.SaveQuery2b(), app.Splash()};
    int checked = 0;
    for (QWidget* window : windows) {
        ASSERT_NE(window, nullptr);
        window->ensurePolished();
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (main->PNPage->isAncestorOf(widget) && window == main)
                continue; // the hosted page is checked as a window of its own
            if (widget->isWindow() || !widget->isVisibleTo(window) || ShowsData(*widget))
                continue;
            const std::optional<Placement> placement = TextPlacement(*widget);
            if (!placement)
                continue;
            ++checked;
            const bool button = widget->inherits("TJvImgBtn") || widget->inherits("TPictureButton");
            const QRect own = button ? widget->rect().adjusted(1, 1, -1, -1) : widget->rect();
            QWidget* parent = widget->parentWidget();
            for (const qreal scale : kScales) {
                SCOPED_TRACE(
                    window->objectName().toStdString() + " " + widget->objectName().toStdString() +
                    " \"" + TextOf(*widget).toStdString() + "\" at scale " + std::to_string(scale));
                const QRect ink = TextInk(*widget, *placement, scale);
                ASSERT_FALSE(ink.isEmpty());
                EXPECT_TRUE(own.contains(ink))
                    << "text " << Describe(ink) << " in a box " << Describe(own);
                const QRect inWindow = ink.translated(widget->mapTo(window, QPoint()));
                EXPECT_TRUE(window->rect().contains(inWindow))
                    << "text " << Describe(inWindow) << " in a window " << Describe(window->rect());
                // Components above it hide its text; a label below it is drawn first and
                // checked itself against this one; the pictures behind it frame it.
                const QRect inParent = ink.translated(widget->pos());
                const QObjectList& siblings = parent->children();
                const qsizetype self = siblings.indexOf(widget);
                for (qsizetype i = 0; i < siblings.size(); ++i) {
                    auto* other = qobject_cast<QWidget*>(siblings[i]);
                    if (!other || other == widget || other->isWindow() ||
                        !other->isVisibleTo(window) ||
                        other->geometry().contains(widget->geometry()) ||
                        (i < self && qobject_cast<QLabel*>(other)))
                        continue;
                    EXPECT_FALSE(other->geometry().intersects(inParent))
                        << "text " << Describe(inParent) << " over " << Name(*other) << " "
                        << Describe(other->geometry());
                }
            }
        }
        EXPECT_FALSE(guitest::SaveScreenshot(*window, QStringLiteral("fit_") +
                                                          QString::fromLatin1(language.name) +
                                                          QLatin1Char('_') + window->objectName())
                         .isEmpty());
    }
    EXPECT_GT(checked, 60) << "the walk found the windows' texts";
}

INSTANTIATE_TEST_SUITE_P(
    ShippedLanguages, EveryWindowText,
    ::testing::Values(FitLanguage{"ru", QLocale(QLocale::Russian, QLocale::Russia)},
                      FitLanguage{"en", QLocale(QLocale::English, QLocale::UnitedStates)}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
