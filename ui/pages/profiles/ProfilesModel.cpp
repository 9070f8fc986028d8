/*
 * Holds the profiles list as a flat table model of Row values and builds the four default state
 * images its two image columns show. SetRows replaces every row in one model reset, cutting names
 * and applications to their lengths. SetRow changes one row's application and auto-activation and
 * reports that whole row as changed. data answers the image columns with an image index, the
 * picture at that index or an accessible check mark, and the text columns with the name or
 * application.
 */
#include "ui/pages/profiles/ProfilesModel.h"

#include "ui/skin/Skin.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A check box or radio button drawn the size of the grid's state images.
QPixmap StateImage(bool radio, bool pressed) {
    // Scale 2 gives a 34 x 34 pixmap with device pixel ratio 2, which still measures 17 x 17
    // logical pixels, so every coordinate below is logical.
    constexpr int s = TProfilesModel::kStateImageSize;
    // Drawn with the screen's pixels, so it is sharp on a high-density screen too.
    const int scale = Skin::PictureScale();
    QPixmap pixmap(s * scale, s * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
    p.setBrush(Qt::white);
    // With s = 17 the box spans 2.5 to 14.5, 12 wide; the radio dot inset by 3.5 on each side is 5
    // wide, from 6 to 11.
    const QRectF box(2.5, 2.5, s - 5, s - 5);
    if (radio) {
        p.drawEllipse(box);
        if (pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x20, 0x20, 0x20));
            p.drawEllipse(box.adjusted(3.5, 3.5, -3.5, -3.5));
        }
    } else {
        p.drawRect(box);
        if (pressed) {
            QPainterPath tick;
            tick.moveTo(5, 8.5);
            tick.lineTo(7.5, 11.5);
            tick.lineTo(12, 5);
            p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
    return pixmap;
}

} // namespace

// The order matches the indices Row::UseImage and Row::AutoPowerImage return: 0 check box, 1
// ticked, 2 radio, 3 filled radio.
std::array<QPixmap, 4> TProfilesModel::DefaultStateImages() {
    return {StateImage(false, false), StateImage(false, true), StateImage(true, false),
            StateImage(true, true)};
}

TProfilesModel::TProfilesModel(QObject* parent)
    : QAbstractTableModel(parent), stateImages_(DefaultStateImages()) {}

void TProfilesModel::SetStateImages(const std::array<QPixmap, 4>& images) {
    stateImages_ = images;
    // Skipped when empty: index(-1, …) would be invalid.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::DecorationRole});
}

void TProfilesModel::SetRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // Truncation happens here, so every stored row keeps within kNameLength and
    // kApplicationLength.
    for (Row& r : rows_) {
        r.Name.truncate(kNameLength);
        r.Application.truncate(kApplicationLength);
    }
    endResetModel();
}

void TProfilesModel::SetRow(int row, const QString& application, bool autoPower) {
    // at() throws std::out_of_range for a row outside the list.
    Row& r = rows_.at(static_cast<std::size_t>(row));
    r.Application = application.left(kApplicationLength);
    r.AutoPower = autoPower;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int TProfilesModel::FindApplication(const QString& application) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Case-insensitive, because ActivateForWindow passes an upper-cased file name while rows
        // keep the application as stored.
        if (rows_[i].Application.compare(application, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int TProfilesModel::FindCurrent() const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].Use)
            return static_cast<int>(i);
    }
    return -1;
}

int TProfilesModel::rowCount(const QModelIndex& parent) const {
    // Child indices have no rows: the model is a flat table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TProfilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TProfilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& r = RowAt(index.row());
    const int column = index.column();
    // With Use set, UseImage gives 3, so DecorationRole returns stateImages_[3], the filled radio
    // button.
    if (column == UseImageIndex || column == AutoPowerImageIndex) {
        const int image = column == UseImageIndex ? r.UseImage() : r.AutoPowerImage();
        if (role == ImageIndexRole)
            return image;
        if (role == Qt::DecorationRole)
            return stateImages_[static_cast<std::size_t>(image)];
        if (role == Qt::AccessibleTextRole) {
            const bool on = column == UseImageIndex ? r.Use : r.AutoPower;
            return on ? QStringLiteral("✓") : QString();
        }
        return {};
    }
    // Only the Name and Application columns reach here, so any column other than Name shows the
    // application.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return column == Name ? r.Name : r.Application;
    return {};
}

QVariant TProfilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const names[] = {"UseImageIndex", "Name", "Application",
                                        "AutoPowerImageIndex"};
    // Out-of-range sections get an invalid QVariant.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

Qt::ItemFlags TProfilesModel::flags(const QModelIndex& index) const {
    // No ItemIsEditable flag, so the view cannot edit a cell.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
