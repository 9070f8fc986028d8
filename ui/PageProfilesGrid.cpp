#include "PageProfilesGrid.h"

#include "ProfilesModel.h"
#include "Skin.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints every cell: the current row in the page's colours, the image columns as their image
// at its own size, centred, the text columns as one elided line.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TProfilesGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool current =
            grid_->currentIndex().isValid() && grid_->currentIndex().row() == index.row();
        painter->save();
        painter->fillRect(option.rect, current ? grid_->CurrentRowBrush() : grid_->DataColor());
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull()) {
            const QPixmap pixmap = decoration.value<QPixmap>();
            const QSize size = pixmap.deviceIndependentSize().toSize();
            QRect target(QPoint(), size);
            target.moveCenter(option.rect.center());
            painter->drawPixmap(target, pixmap);
        } else {
            painter->setFont(option.font);
            painter->setPen(current ? grid_->CurrentRowFont() : grid_->TextColour());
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
    SetDataColor(dataColor_);
}

void TProfilesGrid::SetDataColor(const QColor& colour) {
    dataColor_ = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, dataColor_);
    setPalette(pal);
    viewport()->update();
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
