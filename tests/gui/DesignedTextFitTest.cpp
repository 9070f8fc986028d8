// Designed texts on the tracker parameters page's selectors are readable in full: every item's
// text fits the selector's text area at the selector's font, under the program's style sheet.
#include "GuiTestSupport.h"
#include "ui/GuiView.h"
#include "ui/PageSets.h"
#include "ui/Skin.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>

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

} // namespace
