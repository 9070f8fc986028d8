/*
 * Hosts one page form at a time in a main-window panel: PlaceFormInPanel hides the panel, detaches
 * its old children through ClearPanel, then reparents, positions and shows the form.
 */
#include "ui/app/PanelHosting.h"

#include <QWidget>

#include <algorithm>

namespace YnqUtils {

void ClearPanel(QWidget* panel) {
    if (!panel) {
        return;
    }
    // Looks up the direct children again on each pass, because detaching one changes the list; the
    // loop ends when none remain.
    for (;;) {
        const auto children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (children.isEmpty()) {
            return;
        }
        QWidget* child = children.first();
        child->hide();
        child->setParent(nullptr);
    }
}

void PlaceFormInPanel(QWidget* form, QWidget* panel, int mode) {
    if (!form || !panel) {
        return;
    }
    panel->hide();
    ClearPanel(panel);
    form->hide();
    form->setParent(panel, Qt::Widget); // a borderless child of the panel
    switch (mode) {
    case kPlaceFill:
        form->setGeometry(panel->rect());
        break;
    case kPlaceTopLeft:
        form->move(0, 0);
        break;
    case kPlaceCentred:
        // For example, a 500-wide form in a 400-wide panel gives (400 - 500) / 2 = -50, clamped to
        // 0.
        form->move(std::max(0, (panel->width() - form->width()) / 2),
                   std::max(0, (panel->height() - form->height()) / 2));
        break;
    default:
        break;
    }
    panel->update();
    form->show();
    panel->show();
}

} // namespace YnqUtils
