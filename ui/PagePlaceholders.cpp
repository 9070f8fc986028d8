#include "PagePlaceholders.h"

#include "Skin.h"

#include <QLabel>

TPlaceholderPage::TPlaceholderPage(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    resize(763, 317);
    Skin::ApplyFormLook(*this);
    auto* frame = new QLabel(this);
    frame->setObjectName(QStringLiteral("JvImageFrame"));
    frame->setPixmap(Skin::Picture(QStringLiteral("frame_placeholder")));
    frame->setGeometry(36, 21, 691, 275);
}

TfmnoxQuivraCplProfiles::TfmnoxQuivraCplProfiles(QWidget* parent)
    : TPlaceholderPage(QStringLiteral("fmnoxQuivraCplProfiles"), parent) {}
