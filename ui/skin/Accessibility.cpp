/*
 * Gives each TJvImage widget a Qt accessibility interface whose role and actions depend on whether
 * the image is clickable at the moment it is asked; the factory returns null for every other
 * class, which leaves those to Qt.
 */
#include "ui/skin/Accessibility.h"

#include "ui/skin/SkinWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class TJvImageAccessible : public QAccessibleWidget {
public:
    explicit TJvImageAccessible(TJvImage* image) : QAccessibleWidget(image) {}

    // Asked each time, since a click handler may be connected after the interface was made.
    QAccessible::Role role() const override {
        return Image()->Clickable() ? QAccessible::Button : QAccessible::Graphic;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Image()->Clickable()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& actionName) override {
        // Pressing emits the image's clicked signal only while the image is clickable and enabled;
        // every other action goes to the base class.
        if (actionName == pressAction() && Image()->Clickable() && Image()->isEnabled()) {
            emit Image()->clicked();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    TJvImage* Image() const { return static_cast<TJvImage*>(widget()); }
};

QAccessibleInterface* SkinFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TJvImage") && object && object->isWidgetType()) {
        return new TJvImageAccessible(static_cast<TJvImage*>(object));
    }
    return nullptr;
}

} // namespace

namespace ui {

void InstallAccessibility() {
    // The static's initializer runs once, so repeated calls never register the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(SkinFactory);
        return true;
    }();
    (void)installed;
}

} // namespace ui
