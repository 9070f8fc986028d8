#include "ui/dialogs/QueryDialogs.h"

#include "ui/skin/LangPatch.h"
#include "ui/skin/PictureButton.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"
#include "ui/skin/WindowDrag.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace {

QLabel* AddTextLabel(QWidget* parent, QRect box) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("JvLabel1"));
    label->setTextFormat(Qt::PlainText); // the questions carry profile names
    label->setGeometry(box);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(Skin::FormFont(19));
    return label;
}

// A button of the dialogs' image list: its normal and pressed pictures of `width` x 30, the
// caption in black Tahoma 13 px.
TPictureButton* AddButton(QWidget* parent, const char* name, const QString& caption, int width,
                          QPoint at) {
    const QString face = QStringLiteral("dialog_button_%1x30").arg(width);
    auto* button = new TPictureButton(QString::fromLatin1(name), caption, Skin::Picture(face),
                                      Skin::Picture(face + QStringLiteral("_pressed")), parent);
    button->move(at);
    button->setFont(Skin::FormFont(13));
    button->SetTextColour(Qt::black);
    // Buttons take no keyboard focus: the keyboard does not answer these dialogs.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPoint CentredOn(const QRect& area, QSize size) {
    return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

QRect ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// ---- TQueryDialog --------------------------------------------------------------------------

TQueryDialog::TQueryDialog(const QString& formName, Qt::WindowFlags flags)
    : QDialog(nullptr, flags) {
    setObjectName(formName);
    setModal(true);
    drag_ = new TWindowDrag(*this);
}

int TQueryDialog::ExecAt(QPoint topLeft) {
    move(topLeft);
    setResult(kCancel);
    const int answer = exec();
    return answer == 0 ? kCancel : answer;
}

void TQueryDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept(); // no keyboard answer, as designed
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TQueryDialog::reject() {
    done(kCancel); // the window closed by its close box or the system
}

// ---- TfmnoxSaveQuery2b ---------------------------------------------------------------------

QRegion TfmnoxSaveQuery2b::ShapeOf(const QPixmap& picture) {
    QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
    // The region is in the window's pixels. A picture drawn at a higher ratio keeps a window
    // pixel only when none of the picture's pixels on it is sky blue, so none ever shows.
    const int ratio = std::max(1, qRound(picture.devicePixelRatio()));
    if (ratio > 1) {
        QImage shape(image.width() / ratio, image.height() / ratio, QImage::Format_RGB32);
        shape.fill(kSkyBlue);
        for (int y = 0; y < shape.height(); ++y) {
            for (int x = 0; x < shape.width(); ++x) {
                bool inside = true;
                for (int dy = 0; dy < ratio && inside; ++dy)
                    for (int dx = 0; dx < ratio && inside; ++dx)
                        inside = image.pixel(x * ratio + dx, y * ratio + dy) != kSkyBlue.rgb();
                if (inside)
                    shape.setPixel(x, y, qRgb(0, 0, 0));
            }
        }
        image = shape;
    }
    // The mask gives the sky-blue pixels the bitmap's clear colour, which a region leaves out.
    return QRegion(QBitmap::fromImage(image.createMaskFromColor(kSkyBlue.rgb(), Qt::MaskInColor)));
}

TfmnoxSaveQuery2b::TfmnoxSaveQuery2b(const TLanguage& language)
    : TQueryDialog(QStringLiteral("fmnoxSaveQuery2b"), Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("noxCloseQuery"));
    setFixedSize(320, 150);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    JvImage1 = new TJvImage(QStringLiteral("JvImage1"), QStringLiteral("query_background"), this);
    JvImage1->move(0, 0);
    JvLabel1 = AddTextLabel(this, {23, 16, 276, 80});
    BtnYes = AddButton(this, "BtnYes", tr("Да"), 80, {23, 102});
    BtnNo = AddButton(this, "BtnNo", tr("Нет"), 80, {121, 102});
    BtnCancel = AddButton(this, "BtnCancel", tr("Отмена"), 80, {219, 102});
    // Designed just right of the window, where nobody could reach it; it sits in the frame's
    // top right corner instead.
    JvImage2 = new TJvImage(QStringLiteral("JvImage2"), QStringLiteral("query_close"), this);
    JvImage2->move(286, 6);
    JvImage2->setCursor(Qt::PointingHandCursor);
    JvImage2->setAccessibleName(tr("Закрыть"));

    connect(BtnYes, &TPictureButton::clicked, this, [this] { BtnYesClick(); });
    connect(BtnNo, &TPictureButton::clicked, this, [this] { BtnNoClick(); });
    connect(BtnCancel, &TPictureButton::clicked, this, [this] { BtnCancelClick(); });
    connect(JvImage2, &TJvImage::clicked, this, [this] { JvImage2Click(); });
    drag_->Watch(this);
    drag_->Watch(JvImage1);
    drag_->Watch(JvLabel1);

    setMask(ShapeOf(JvImage1->pixmap()));
    ui::SetDesignedKind(*JvLabel1, ui::DesignedKind::Label);
    ui::ApplyLangParams(*this, language); // section fmnoxSaveQuery2b
}

int TfmnoxSaveQuery2b::Ask(const QString& text) {
    JvLabel1->setText(text);
    const int answer = ExecAt(CentredOn(ScreenArea(), size()));
    return answer == kYes || answer == kNo ? answer : kCancel; // e.g. accept() from outside
}

// ---- TfmnoxCreateFile ----------------------------------------------------------------------

TfmnoxCreateFile::TfmnoxCreateFile(const TLanguage& language)
    : TQueryDialog(QStringLiteral("fmnoxCreateFile"),
                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("noxCreateFile"));
    setFixedSize(320, 150);
    Skin::ApplyFormLook(*this);

    JvImage1 =
        new TJvImage(QStringLiteral("JvImage1"), QStringLiteral("createfile_background"), this);
    JvImage1->move(0, 0);
    JvLabel1 = AddTextLabel(this, {0, 13, 320, 33});
    JvImage2 =
        new TJvImage(QStringLiteral("JvImage2"), QStringLiteral("createfile_edit_frame"), this);
    JvImage2->move(23, 54);
    JvEditName = new QLineEdit(this);
    JvEditName->setObjectName(QStringLiteral("JvEditName"));
    JvEditName->setGeometry(32, 61, 261, 18);
    JvEditName->setFrame(false);
    JvEditName->setFont(Skin::FormFont(15));
    JvEditName->setStyleSheet(QStringLiteral("QLineEdit { border: none; padding: 0; }"));
    JvEditName->setAccessibleName(tr("Имя"));
    BtnOk = AddButton(this, "BtnOk", tr("Ок"), 130, {23, 102});
    BtnCancel = AddButton(this, "BtnCancel", tr("Отмена"), 130, {169, 102});
    SetLanguagePictures(language);

    connect(BtnOk, &TPictureButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &TPictureButton::clicked, this, [this] { BtnCancelClick(); });
    drag_->Watch(JvImage1);
    drag_->Watch(JvLabel1);
    ui::SetDesignedKind(*JvLabel1, ui::DesignedKind::Label);
    ui::SetDesignedKind(*JvEditName, ui::DesignedKind::EditBox);
    ui::ApplyLangParams(*this, language); // section fmnoxCreateFile
}

void TfmnoxCreateFile::SetLanguagePictures(const TLanguage& language) {
    // The language folder names a cancel and an OK look (indexes 0-1 and 2-3 of the designed
    // image list, which holds one normal and one pressed look for both buttons): each goes to
    // its own button.
    const auto lookOf = [&language](TPictureButton* button, const char* normal,
                                    const char* pressed) {
        const QSize size = button->size();
        const QPixmap designed = button->NormalPicture();
        button->SetPictures(
            ui::LangImage(language, QString::fromLatin1(normal), size, designed),
            ui::LangImage(language, QString::fromLatin1(pressed), size, button->PressedPicture()));
        // A language's button pictures carry their captions.
        button->SetCaptionInPictures(button->NormalPicture().cacheKey() != designed.cacheKey());
    };
    lookOf(BtnCancel, "window-cancel.png", "window-cancel-press.png");
    lookOf(BtnOk, "window-ok.png", "window-ok-press.png");
    // The pictures keep their designed places and sizes.
    JvImage1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    JvImage2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    JvImage1->setPixmap(
        ui::LangPicture(language, QStringLiteral("close-frame.png"), JvImage1->pixmap()));
    JvImage2->setPixmap(
        ui::LangPicture(language, QStringLiteral("createframe.png"), JvImage2->pixmap()));
}

QString TfmnoxCreateFile::Ask(const QString& prompt, const QWidget* over) {
    JvLabel1->setText(prompt);
    JvEditName->clear();
    const QRect area = over && over->isVisible() ? over->geometry() : ScreenArea();
    return ExecAt(CentredOn(area, size())) == kOk ? JvEditName->text() : QString();
}

void TfmnoxCreateFile::showEvent(QShowEvent* event) {
    TQueryDialog::showEvent(event);
    JvEditName->setFocus(Qt::ActiveWindowFocusReason); // typing goes to the name at once
}
