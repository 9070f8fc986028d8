// The main window's notice line: one notice per cause, and room for all of them.
#include "ui/app/NoticeLine.h"

#include "ui/skin/Skin.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace {

// The band below the footer: the footer's left and right edges, a gap above and below the text.
constexpr int kBandLeft = 30;
constexpr int kBandRight = 30;
constexpr int kBandGap = 6;

} // namespace

NoticeLine::NoticeLine(QWidget& window, QSize designed) : window_(window), designed_(designed) {
    // In the size of the header's status lines; the tooltip and the accessible description
    // repeat the whole text.
    label_ = new QLabel(&window);
    label_->setObjectName(QStringLiteral("lbNotice"));
    label_->setTextFormat(Qt::PlainText); // device paths and reasons
    label_->setAccessibleName(QStringLiteral("Notice"));
    label_->setFont(Skin::FormFont(11));
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setGeometry(kPlace);
    label_->hide();
}

void NoticeLine::Show(const QString& text, bool fromDevices) {
    const Cause cause = fromDevices ? Cause::Devices : Cause::Program;
    // A caller may pass the line as shown with its own notice added: the other causes' lines
    // stay theirs, so that they go when their cause ends.
    QStringList others;
    for (int i = 0; i < static_cast<int>(notices_.size()); ++i) {
        if (i != static_cast<int>(cause)) {
            others << notices_[i].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
    }
    QStringList own;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!others.contains(line)) {
            own << line;
        }
    }
    Set(cause, own.join(QLatin1Char('\n')).trimmed());
}

void NoticeLine::Set(Cause cause, const QString& text) {
    QString& slot = notices_[static_cast<int>(cause)];
    if (slot == text) {
        return;
    }
    slot = text;
    QStringList shown;
    for (const QString& notice : notices_) {
        if (!notice.isEmpty()) {
            shown << notice;
        }
    }
    const QString line = shown.join(QLatin1Char('\n'));
    label_->setText(line);
    label_->setToolTip(line);
    label_->setAccessibleDescription(line);
    Place();
    label_->setVisible(!line.isEmpty());
    if (!text.isEmpty()) {
        emit noticeSet(text);
    }
}

void NoticeLine::Place() {
    if (label_->text().isEmpty() || label_->heightForWidth(kPlace.width()) <= kPlace.height()) {
        label_->setGeometry(kPlace);
        window_.setFixedSize(designed_);
        return;
    }
    const int width = designed_.width() - kBandLeft - kBandRight;
    const int height = label_->heightForWidth(width);
    label_->setGeometry(kBandLeft, designed_.height() + kBandGap, width, height);
    window_.setFixedSize(designed_.width(), designed_.height() + height + 2 * kBandGap);
}
