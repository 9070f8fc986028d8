#include "ui/dialogs/QueryDialogs.h"

#include "profiles/ProfileName.h"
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
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

// A dialog button: the skin's picture button with a dark dotted mark while it has the keyboard
// focus, drawn over the skin's light one, which the dialogs' pale green pictures would swallow.
class TDialogButton : public TPictureButton {
public:
    using TPictureButton::TPictureButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        TPictureButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setPen(QPen(QColor(0x20, 0x30, 0x00), 1, Qt::DotLine));
        p.drawRoundedRect(rect().adjusted(3, 3, -4, -5), 4, 4);
    }
};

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
    auto* button = new TDialogButton(QString::fromLatin1(name), caption, Skin::Picture(face),
                                     Skin::Picture(face + QStringLiteral("_pressed")), parent);
    button->move(at);
    button->setFont(Skin::FormFont(13));
    button->SetTextColour(Qt::black);
    button->setFocusPolicy(Qt::StrongFocus); // Tab reaches every answer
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
    // Keys a focused button or the edit left unhandled come here.
    auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
    if (focused && !isAncestorOf(focused))
        focused = nullptr;
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            reject();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (QAbstractButton* button = focused ? focused : acceptButton_;
                button && button->isEnabled()) {
                button->click();
            }
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (focused) { // the arrows move between the buttons as Tab does
                focusNextPrevChild(event->key() == Qt::Key_Right || event->key() == Qt::Key_Down);
                return;
            }
            break;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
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
    // No frame shows it; window lists and the task bar do.
    setWindowTitle(tr("Подтверждение"));
    setWindowIcon(Skin::ProgramIcon());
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

    SetAcceptButton(BtnYes);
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

void TfmnoxSaveQuery2b::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text().toLower();
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && typed.size() == 1 && typed.front().isLetter()) {
        const auto press = [](TPictureButton* button) {
            if (!button->isVisible() || !button->isEnabled())
                return false;
            button->click();
            return true;
        };
        for (TPictureButton* button : {BtnYes, BtnNo, BtnCancel}) {
            if (button->text().left(1).toLower() == typed && press(button))
                return;
        }
        // "y" and "n" answer whatever the captions' language and the keyboard layout's.
        if ((typed == QLatin1String("y") && press(BtnYes)) ||
            (typed == QLatin1String("n") && press(BtnNo))) {
            return;
        }
    }
    TQueryDialog::keyPressEvent(event);
}

void TfmnoxSaveQuery2b::showEvent(QShowEvent* event) {
    TQueryDialog::showEvent(event);
    BtnYes->setFocus(Qt::ActiveWindowFocusReason); // Return answers "Да", as the mark shows
}

// ---- TfmnoxCreateFile ----------------------------------------------------------------------

TfmnoxCreateFile::TfmnoxCreateFile(const TLanguage& language)
    : TQueryDialog(QStringLiteral("fmnoxCreateFile"),
                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(tr("Имя профиля"));
    setWindowIcon(Skin::ProgramIcon());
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
    lbRefusal = new QLabel(this);
    lbRefusal->setObjectName(QStringLiteral("lbRefusal"));
    lbRefusal->setTextFormat(Qt::PlainText);
    lbRefusal->setAlignment(Qt::AlignCenter);
    lbRefusal->setWordWrap(true);
    lbRefusal->setContentsMargins(8, 0, 8, 0); // clear of the window's edges
    lbRefusal->setFont(Skin::FormFont(13, true));
    QPalette refusalColours = lbRefusal->palette();
    refusalColours.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    lbRefusal->setPalette(refusalColours);
    lbRefusal->hide();
    SetLanguagePictures(language);
    SetAcceptButton(BtnOk);

    connect(JvEditName, &QLineEdit::textEdited, this, [this] { ShowRefusal(QString()); });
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

QString TfmnoxCreateFile::NameRefusal(const QString& name) {
    return name.isEmpty() ? QString() : profiles::NameRefusal(name);
}

void TfmnoxCreateFile::BtnOkClick() {
    const QString reason = NameRefusal(JvEditName->text());
    if (reason.isEmpty()) {
        done(kOk);
        return;
    }
    ShowRefusal(reason);
    JvEditName->setFocus(Qt::OtherFocusReason); // to mend the name at once
}

void TfmnoxCreateFile::ShowRefusal(const QString& reason) {
    // The reason takes the prompt's place (wherever the language file put it) until the name
    // is edited.
    if (!reason.isEmpty()) {
        lbRefusal->setGeometry(JvLabel1->geometry());
        promptShown_ = promptShown_ || JvLabel1->isVisibleTo(this);
        JvLabel1->hide();
    } else if (promptShown_) {
        JvLabel1->show();
        promptShown_ = false;
    }
    lbRefusal->setText(reason);
    lbRefusal->setVisible(!reason.isEmpty());
    JvEditName->setAccessibleDescription(reason);
}

QString TfmnoxCreateFile::Ask(const QString& prompt, const QWidget* over) {
    JvLabel1->setText(prompt);
    JvEditName->clear();
    ShowRefusal(QString());
    const QRect area = over && over->isVisible() ? over->geometry() : ScreenArea();
    return ExecAt(CentredOn(area, size())) == kOk ? JvEditName->text() : QString();
}

void TfmnoxCreateFile::showEvent(QShowEvent* event) {
    TQueryDialog::showEvent(event);
    JvEditName->setFocus(Qt::ActiveWindowFocusReason); // typing goes to the name at once
}
