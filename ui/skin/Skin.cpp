#include "ui/skin/Skin.h"

#include "ui/skin/InterfaceLanguage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cmath>

#include <algorithm>

// The pictures are compiled into this static library; their registration has to be pulled in.
static void RegisterSkinResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(skin);
        return true;
    }();
    (void)registered;
}

namespace Skin {

QColor FormColour(unsigned bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

namespace {

QStringList* pictureLog = nullptr;

// "name.png" or, at scale 2, "name@2x.png" (Qt's naming of high-density pictures).
QString FileName(const QString& name, int scale) {
    return name + (scale > 1 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
}

} // namespace

int PictureScale() {
    // The highest ratio of all screens: a window moved to the denser screen stays sharp.
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return gui && gui->devicePixelRatio() > 1.0 ? 2 : 1;
}

QString PicturePath(const QString& name, int scale) {
    RegisterSkinResources();
    // A picture with a caption lives in the folder of each language; the others at the root.
    const QString language =
        ui::InterfaceIsRussian() ? QStringLiteral(":/skin/ru/") : QStringLiteral(":/skin/en/");
    const QString captioned = language + FileName(name, 1);
    const QString folder = QFile::exists(captioned) ? language : QStringLiteral(":/skin/");
    return folder + FileName(name, scale);
}

QPixmap PictureAtScale(const QString& name, int scale) {
    const QString path = PicturePath(name, scale);
    // The reader gives a picture named "@2x" the device pixel ratio 2.
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        qWarning().noquote() << "program error: the skin has no picture" << path;
    } else if (pictureLog) {
        pictureLog->append(path);
    }
    return pixmap;
}

QPixmap Picture(const QString& name) {
    return PictureAtScale(name, PictureScale());
}

QPixmap PictureFile(const QString& path) {
    if (PictureScale() > 1) {
        const QFileInfo file(path);
        const QString twin =
            file.dir().filePath(file.completeBaseName() + QStringLiteral("@2x.") + file.suffix());
        if (QFileInfo(twin).isFile()) {
            // A twin of another size would move what the plain picture places.
            QPixmap plain(path);
            QPixmap sharp(twin);
            if (!sharp.isNull() && sharp.size() == plain.size() * 2)
                return sharp;
            qWarning().noquote() << "ignored" << twin << "(not twice the size of" << path << ")";
            return plain;
        }
    }
    return QPixmap(path);
}

void SetPictureLog(QStringList* log) {
    pictureLog = log;
}

QIcon ProgramIcon() {
    RegisterSkinResources();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/skin/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

namespace {

// Debian's fonts-wine ships a free face with Tahoma's metrics and Cyrillic, outside the font
// folders that fontconfig searches, so the program loads it itself.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/wine/fonts/tahomabd.ttf"};

bool TahomaAvailable() {
    static const bool available = [] {
        const QString tahoma = QStringLiteral("Tahoma");
        if (QFontDatabase::hasFamily(tahoma)) {
            return true;
        }
        for (const char* file : kTahomaFiles) {
            if (QFile::exists(QString::fromLatin1(file)) &&
                QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
                qWarning().noquote() << "cannot load the font" << file;
            }
        }
        return QFontDatabase::hasFamily(tahoma);
    }();
    return available;
}

} // namespace

QFont FormFont(int pixelSize, bool bold) {
    // The forms were laid out for Tahoma. Where it is missing, DejaVu Sans a little smaller
    // takes the same room (it runs about 8 % wider at the same size).
    const bool haveTahoma = TahomaAvailable();
    QFont font(haveTahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(haveTahoma ? pixelSize
                                 : std::max(1, static_cast<int>(std::lround(pixelSize * 0.92))));
    font.setBold(bold);
    return font;
}

bool HaveFormFace() {
    return TahomaAvailable();
}

int FitItemsFont(QComboBox& box, int designedPixelSize) {
    constexpr int kSmallest = 7;
    int size = std::max(designedPixelSize, kSmallest);
    for (; size >= kSmallest; --size) {
        box.setFont(FormFont(size));
        box.ensurePolished();
        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.editable = box.isEditable();
        option.frame = box.hasFrame();
        const QRect area = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, &box);
        const QFontMetrics metrics(box.font());
        bool fits = metrics.height() <= area.height();
        for (int i = 0; fits && i < box.count(); ++i) {
            fits = metrics.horizontalAdvance(box.itemText(i)) <= area.width();
        }
        if (fits) {
            break;
        }
    }
    if (size < kSmallest) {
        qWarning().noquote() << "the items of" << box.objectName() << "do not fit it at any size";
        size = kSmallest;
        box.setFont(FormFont(size));
    }
    // The list draws its items with an ordinary item delegate, whose size hint is the room it
    // really takes (the menu-like one a style sheet gives it cuts the text short well before its
    // own size hint), and is at least that wide.
    box.setItemDelegate(new QStyledItemDelegate(&box));
    QAbstractItemView& list = *box.view();
    list.setFont(box.font());
    list.ensurePolished();
    list.setMinimumWidth(list.sizeHintForColumn(0) + 2 * list.frameWidth());
    return size;
}

void ApplyFormLook(QWidget& widget, int fontPixelSize) {
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, FormColour(kBackgroundColour));
    pal.setColor(QPalette::WindowText, QColor(0x2F, 0x3A, 0x08));
    widget.setPalette(pal);
    widget.setAutoFillBackground(true);
    widget.setFont(FormFont(fontPixelSize));
}

QString StyleSheet() {
    RegisterSkinResources();
    return QStringLiteral(R"(
QLineEdit, QComboBox {
    background: #FFFFFF;
    color: #1E2605;
    border: 1px solid #7E9720;
    border-radius: 3px;
    padding: 0px 3px;
    selection-background-color: #3A93B8;
}
QLineEdit:focus, QComboBox:focus { border: 1px solid #1F5C7A; }
QLineEdit:disabled, QComboBox:disabled {
    background: #E4EBC8;
    color: #8A9460;
    border: 1px solid #A9B77A;
}
QComboBox { padding: 0px 1px 0px 3px; }
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 13px;
    border-left: 1px solid #C3D27A;
}
QComboBox::down-arrow { image: url(:/skin/combo_arrow.png); }
QComboBox#YNQ_CMN_ddz { padding: 0px 0px 0px 2px; }
QComboBox#YNQ_CMN_ddz::drop-down { width: 11px; border-left: none; }
QComboBox::down-arrow:disabled { image: none; }
QComboBox QAbstractItemView {
    background: #FFFFFF;
    border: 1px solid #7E9720;
    selection-background-color: #3A93B8;
    selection-color: #FFFFFF;
}
QCheckBox { color: #2F3A08; spacing: 7px; }
QCheckBox::indicator { width: 16px; height: 16px; }
QCheckBox::indicator:unchecked { image: url(:/skin/check_off.png); }
QCheckBox::indicator:checked { image: url(:/skin/check_on.png); }
QToolTip {
    background: #FBFDEB;
    color: #2F3A08;
    border: 1px solid #7E9720;
    padding: 2px 4px;
}
QProgressBar {
    background: #F4F9DC;
    border: 1px solid #7E9720;
    border-radius: 6px;
    color: transparent;
}
QProgressBar::chunk {
    border-radius: 5px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3A93B8, stop:1 #1F5C7A);
    margin: 2px;
}
QMenu {
    background: #FBFDEB;
    color: #2F3A08;
    border: 1px solid #7E9720;
    padding: 3px;
}
QMenu::item { padding: 4px 22px 4px 24px; }
QMenu::item:selected { background: #3A93B8; color: #FFFFFF; }
QMenu::item:disabled, QMenu::item:disabled:selected { background: transparent; color: #A4AC86; }
QMenu::indicator { width: 16px; height: 16px; left: 4px; }
QMenu::indicator:checked { image: url(:/skin/check_on.png); }
QMenu::indicator:unchecked { image: url(:/skin/check_off.png); }
)");
}

} // namespace Skin
