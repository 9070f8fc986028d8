#pragma once
// The profiles list of the profiles page (cdProfilesGrid): one row per profile with the fields
// Use, Name, Application and AutoPower, shown in four columns: the Use image, Name, Application
// and the AutoPower image. Rows change only through the page's actions; the view cannot edit.

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>

#include <array>
#include <vector>

class TProfilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns in display order.
    enum Column { UseImageIndex, Name, Application, AutoPowerImageIndex, ColumnCount };

    struct Row {
        bool Use = false;       // the current profile
        QString Name;           // up to 100 characters
        QString Application;    // up to 512 characters
        bool AutoPower = false; // activated automatically with its application
        // 3 (pressed radio button) for the current profile, else 2 (radio button).
        int UseImage() const { return Use ? 3 : 2; }
        // 1 (pressed check box) with auto-activation, else 0 (check box).
        int AutoPowerImage() const { return AutoPower ? 1 : 0; }
    };

    // The four state images: 0 check box, 1 check box pressed, 2 radio button, 3 radio
    // button pressed, each 17 x 17.
    static constexpr int kStateImageSize = 17;
    static std::array<QPixmap, 4> DefaultStateImages();

    explicit TProfilesModel(QObject* parent = nullptr);

    void SetStateImages(const std::array<QPixmap, 4>& images);
    const std::array<QPixmap, 4>& StateImages() const { return stateImages_; }

    // Replaces every row.
    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return rows_; }
    const Row& RowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // Changes the editable fields of `row` (Name and Use only change with a reload). Fields
    // are cut to their lengths.
    void SetRow(int row, const QString& application, bool autoPower);
    // The first row whose Application equals `application` ignoring case; -1 when none does.
    int FindApplication(const QString& application) const;
    // The first row whose Use is set; -1 when none is.
    int FindCurrent() const;

    static constexpr int kNameLength = 100;
    static constexpr int kApplicationLength = 512;
    // The image index of a column's cell, for the two image columns (Qt::UserRole).
    static constexpr int ImageIndexRole = Qt::UserRole;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Row> rows_;
    std::array<QPixmap, 4> stateImages_;
};
