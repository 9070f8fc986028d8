#pragma once
// wwDBGrid1, the profiles page's read-only grid: no title row, indicator column, grid lines or
// horizontal scroll bar; the image columns show their state image at its own size. Rows are
// painted in the palette's Base (background) and Text colours, which a language file's COLOR and
// FONTCOLOR set; the row under the cursor in the page's current-row colours. The line colours
// are properties a language file sets by name.

#include <QColor>
#include <QTableView>

class TProfilesGrid : public QTableView {
    Q_OBJECT
    // The lines between data cells, the fixed parts (title row, indicator column) and their
    // shadow and highlight edges; the grid draws none of them, the values are kept for a layout
    // that does.
    Q_PROPERTY(QColor DataColor READ DataColor WRITE SetDataColor)
    Q_PROPERTY(QColor FixedColor READ FixedColor WRITE SetFixedColor)
    Q_PROPERTY(QColor HighlightColor READ HighlightColor WRITE SetHighlightColor)
    Q_PROPERTY(QColor ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(QColor TitleColor READ TitleColor WRITE SetTitleColor)
public:
    explicit TProfilesGrid(QWidget* parent = nullptr);

    QColor DataColor() const { return dataColor_; }
    void SetDataColor(const QColor& colour) { dataColor_ = colour; }
    QColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(const QColor& colour) { fixedColor_ = colour; }
    QColor HighlightColor() const { return highlightColor_; }
    void SetHighlightColor(const QColor& colour) { highlightColor_ = colour; }
    QColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(const QColor& colour) { shadowColor_ = colour; }
    QColor TitleColor() const { return titleColor_; }
    void SetTitleColor(const QColor& colour) { titleColor_ = colour; }

    // The current row's background and text colours (the page's BrushHiColor, FontHiColor).
    void SetCurrentRowColours(const QColor& brush, const QColor& font);
    QColor CurrentRowBrush() const { return rowBrush_; }
    QColor CurrentRowFont() const { return rowFont_; }

    // Column widths: UseImageIndex, Name, Application and AutoPowerImageIndex, each under its
    // header label.
    void ApplyColumnWidths();

private:
    QColor dataColor_ = QColor(0xC0, 0xC0, 0xC0);   // silver, as grid lines usually are
    QColor fixedColor_ = QColor(0xF0, 0xF0, 0xF0);  // the system's button face
    QColor highlightColor_ = Qt::white;             // the system's 3D highlight
    QColor shadowColor_ = QColor(0xA0, 0xA0, 0xA0); // the system's 3D shadow
    QColor titleColor_ = QColor(0xF0, 0xF0, 0xF0);  // the system's button face
    QColor rowBrush_ = QColor(0xED, 0xF5, 0xC3);    // $C3F5ED
    QColor rowFont_ = Qt::black;
};
