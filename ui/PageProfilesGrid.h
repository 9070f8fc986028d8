#pragma once
// wwDBGrid1, the profiles page's read-only grid: no title row, indicator column, grid lines or
// horizontal scroll bar; the image columns show their state image at its own size; the row
// under the cursor is painted in the page's current-row colours. Its colours are properties a
// language file sets by name (form colour values, red in the low byte).

#include <QColor>
#include <QTableView>

class TProfilesGrid : public QTableView {
    Q_OBJECT
    // Background of the data cells.
    Q_PROPERTY(int DataColor READ DataColor WRITE SetDataColor)
    // The fixed parts (title row, indicator column) and their shadow and highlight edges; the
    // grid shows none of them, the values are kept for a layout that does.
    Q_PROPERTY(int FixedColor READ FixedColor WRITE SetFixedColor)
    Q_PROPERTY(int HighlightColor READ HighlightColor WRITE SetHighlightColor)
    Q_PROPERTY(int ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(int TitleColor READ TitleColor WRITE SetTitleColor)
public:
    explicit TProfilesGrid(QWidget* parent = nullptr);

    int DataColor() const { return dataColor_; }
    void SetDataColor(int bgr);
    int FixedColor() const { return fixedColor_; }
    void SetFixedColor(int bgr) { fixedColor_ = bgr; }
    int HighlightColor() const { return highlightColor_; }
    void SetHighlightColor(int bgr) { highlightColor_ = bgr; }
    int ShadowColor() const { return shadowColor_; }
    void SetShadowColor(int bgr) { shadowColor_ = bgr; }
    int TitleColor() const { return titleColor_; }
    void SetTitleColor(int bgr) { titleColor_ = bgr; }

    // The current row's background and text colours (the page's BrushHiColor, FontHiColor).
    void SetCurrentRowColours(int brushBgr, int fontBgr);
    QColor CurrentRowBrush() const { return rowBrush_; }
    QColor CurrentRowFont() const { return rowFont_; }
    QColor DataBrush() const;
    QColor TextColour() const;

    // Column widths in characters of the grid's font: UseImageIndex 10, Name 21,
    // Application 25, AutoPowerImageIndex 13.
    void ApplyColumnWidths();

private:
    int dataColor_ = 0xFFFFFF;                   // white
    int fixedColor_ = 0xF0F0F0;                  // the system's button face
    int highlightColor_ = 0xFFFFFF;              // the system's 3D highlight
    int shadowColor_ = 0xA0A0A0;                 // the system's 3D shadow
    int titleColor_ = 0xF0F0F0;                  // the system's button face
    QColor rowBrush_ = QColor(0xED, 0xF5, 0xC3); // $C3F5ED
    QColor rowFont_ = Qt::black;
};
