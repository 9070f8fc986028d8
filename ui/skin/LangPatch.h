#pragma once
// The language file's effects on the widgets of a form: property lines that move, resize, hide,
// show and recolour components found by objectName, and pictures replaced by files of the
// language folder. Each form calls these once, when it is created.

#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;
class TLanguage;

namespace ui {

// What a component is in the forms' design. It decides which colour lines the component takes:
// edit boxes, labels and grids take COLOR and FONTCOLOR, edit boxes DISABLEDTEXTCOLOR, grids the
// line colours; every other kind (pictures, buttons, memos, panels) takes none. The Qt class
// does not tell it: a picture is a QLabel, a link label is drawn as a button. A form marks its
// components when it creates them; an unmarked component counts as Other.
enum class DesignedKind { Other, EditBox, Label, Grid };
void SetDesignedKind(QWidget& component, DesignedKind kind);
DesignedKind DesignedKindOf(const QWidget& component);

// Applies the language file's property lines of the section named like form.objectName().
// Components are the form's descendant widgets, found by objectName ignoring case; SELF is the
// form. Lines for missing components, of the wrong kind or with unfit values do nothing.
void ApplyLangParams(QWidget& form, const TLanguage& language);
// The language folder's picture `imageName`, or `current` when the folder has no such file
// (or it is no picture).
QPixmap LangPicture(const TLanguage& language, const QString& imageName, const QPixmap& current);
// The same, cropped or extended (right and bottom, transparent; never scaled) to `size`.
QPixmap LangImage(const TLanguage& language, const QString& imageName, QSize size,
                  const QPixmap& current);

} // namespace ui
