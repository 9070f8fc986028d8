#include "ui/pages/profiles/PageProfilesGrid.h"

#include "ui/pages/profiles/ProfilesModel.h"
#include "ui/skin/Skin.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints every cell: the current row in the page's colours, the others in the grid's palette
// (Base, Text), the image columns as their image at its own size, centred, the text columns as
// one elided line.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TProfilesGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool current =
            grid_->currentIndex().isValid() && grid_->currentIndex().row() == index.row();
        painter->save();
        const QPalette& palette = grid_->palette();
        painter->fillRect(option.rect,
                          current ? grid_->CurrentRowBrush() : palette.color(QPalette::Base));
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull()) {
            const QPixmap pixmap = decoration.value<QPixmap>();
            const QSize size = pixmap.deviceIndependentSize().toSize();
            QRect target(QPoint(), size);
            target.moveCenter(option.rect.center());
            painter->drawPixmap(target, pixmap);
        } else {
            painter->setFont(option.font);
            painter->setPen(current ? grid_->CurrentRowFont() : palette.color(QPalette::Text));
            const QRect text = option.rect.adjusted(2, 0, -2, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                            text.width()));
        }
        painter->restore();
    }

private:
    TProfilesGrid* grid_;
};

} // namespace

TProfilesGrid::TProfilesGrid(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("wwDBGrid1"));
    setItemDelegate(new GridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(false);
    setWordWrap(false);
    horizontalHeader()->hide(); // no title row
    verticalHeader()->hide();   // no indicator column
    setFont(Skin::FormFont(17));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // White with black text, whatever the desktop's colours.
    QPalette pal = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    pal.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    setPalette(pal);
}

void TProfilesGrid::SetCurrentRowColours(const QColor& brush, const QColor& font) {
    rowBrush_ = brush;
    rowFont_ = font;
    viewport()->update();
}

void TProfilesGrid::ApplyColumnWidths() {
    // 10, 21, 25 and 13 characters of the designed 17-pixel face: each column lies under its
    // header label (lbActivate, lbProfilename, lbApplication, lbAutoActivate), whatever face
    // this system substitutes.
    const int widths[] = {95, 193, 230, 121};
    for (int c = 0; c < TProfilesModel::ColumnCount; ++c)
        setColumnWidth(c, widths[c]);
}
