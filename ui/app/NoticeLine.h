#pragma once
// The main window's notice line: notices that must not block (session, device access, the
// tray), one per cause, each until its cause ends. The line sits between the check box's plate
// and "Ок"; when the notices shown together need more room than that place, the window grows a
// band below its footer where the line has the footer's whole width and as many lines as it
// needs, and gives the band back once they fit again.

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

class QLabel;
class QWidget;

class NoticeLine : public QObject {
    Q_OBJECT
public:
    enum class Cause { Program, Devices, Tray, Count };

    // Makes the line's label in `window` (hidden while no notice is there). `designed` is the
    // window's own size, which the window has while the notices fit their place.
    NoticeLine(QWidget& window, QSize designed);

    QLabel* Label() const { return label_; }

    // `text` as the program's notice (replaced by the next such) or, with `fromDevices`, as the
    // devices' one. Lines of the other causes' notices that `text` repeats stay theirs.
    void Show(const QString& text, bool fromDevices);
    // Sets the notice of `cause`; an empty text ends it.
    void Set(Cause cause, const QString& text);

    // Where the line stands while the notices fit between the check box's plate and "Ок".
    static constexpr QRect kPlace{286, 470, 290, 86};

signals:
    // A cause got a new, non-empty notice.
    void noticeSet(const QString& text);

private:
    // Puts the label where its text is whole, and sizes the window to hold it.
    void Place();

    QWidget& window_;
    QSize designed_;
    QLabel* label_ = nullptr;
    std::array<QString, static_cast<int>(Cause::Count)> notices_;
};
