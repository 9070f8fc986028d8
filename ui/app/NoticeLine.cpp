// The main window's notice line: one notice per cause, and room for all of them.
#include "ui/app/NoticeLine.h"

#include "ui/skin/Skin.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

NoticeLine::NoticeLine(QWidget& window) {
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
    label_->setVisible(!line.isEmpty());
    if (!text.isEmpty()) {
        emit noticeSet(text);
    }
}
