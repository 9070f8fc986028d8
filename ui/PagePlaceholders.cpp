/*
 * Builds the empty skinned page shared by the profiles and service pages, plus the service page
 * itself. That page registers with the core as its service page and its log, withdraws both
 * registrations when destroyed, and keeps a bounded list of log lines.
 */
#include "PagePlaceholders.h"

#include "Skin.h"
#include "core/CplData.h"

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

TfmnoxAbout::TfmnoxAbout(TDmTrackCpl& core, QWidget* parent)
    : TPlaceholderPage(QStringLiteral("fmnoxAbout"), parent), core_(core), coreAlive_(&core) {
    core_.Forms().RegisterServicePage(this);
    core_.Forms().RegisterLog(this);
}

TfmnoxAbout::~TfmnoxAbout() {
    // coreAlive_ becomes null once the core is destroyed, and then core_ is not touched.
    if (!coreAlive_)
        return;
    // A registration is cleared only while it still points at this page, so a page registered
    // later keeps its place.
    if (core_.Forms().ServicePage() == this)
        core_.Forms().RegisterServicePage(nullptr);
    if (core_.Forms().Log() == this)
        core_.Forms().RegisterLog(nullptr);
}

void TfmnoxAbout::LogMessage(const QString& line) {
    log_.append(line);
    constexpr qsizetype kLogLines = 500;
    // One line is dropped per append, so the list stays at 500: the 501st line pushes out the
    // oldest.
    if (log_.size() > kLogLines)
        log_.removeFirst();
}
