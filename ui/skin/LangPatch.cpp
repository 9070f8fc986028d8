#include "ui/skin/LangPatch.h"

#include "lang/Language.h"
#include "ui/skin/Skin.h"

#include <QColor>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

namespace ui {
namespace {

using lang::LangProperty;

// A colour value $00BBGGRR: red in the low byte. The high byte (system colours of the original
// platform) has no meaning here and is dropped.
QColor ColorFromValue(qint32 value) {
    const auto v = static_cast<quint32>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// A control of the form by name. Windows of their own (menus, dialogs the form owns) are not
// controls of the form: showing one from a language line would pop it up at creation.
QWidget* FindComponent(QWidget& form, const QString& name) {
    const QList<QWidget*> children = form.findChildren<QWidget*>();
    for (QWidget* w : children)
        if (!w->isWindow() && w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

// A new width or height; a control of fixed size keeps being fixed, at the new size (resize()
// alone is held to the fixed size).
void SetWidth(QWidget& w, int width) {
    if (w.minimumWidth() == w.maximumWidth())
        w.setFixedWidth(width);
    else
        w.resize(width, w.height());
}

void SetHeight(QWidget& w, int height) {
    if (w.minimumHeight() == w.maximumHeight())
        w.setFixedHeight(height);
    else
        w.resize(w.width(), height);
}

constexpr char kDesignedKindProperty[] = "qccDesignedKind";

void SetPaletteColor(QWidget& w, QPalette::ColorRole role, const QColor& c,
                     std::initializer_list<QPalette::ColorGroup> groups) {
    QPalette pal = w.palette();
    for (QPalette::ColorGroup g : groups)
        pal.setColor(g, role, c);
    w.setPalette(pal);
}

// The skin's application style sheet colours edit boxes, and a style sheet beats the palette. So
// the colours a language file gives an edit also go into the edit's own style sheet (which beats
// the application's), after whatever sheet the edit had before.
void SetEditSheetColor(QLineEdit& edit, const char* rule, const QColor& c) {
    static constexpr char kOwnSheet[] = "qccLangOwnStyleSheet";
    static constexpr char kRules[] = "qccLangRules";
    if (!edit.property(kOwnSheet).isValid())
        edit.setProperty(kOwnSheet, edit.styleSheet());
    QVariantMap rules = edit.property(kRules).toMap();
    rules.insert(QString::fromLatin1(rule), c.name());
    edit.setProperty(kRules, rules);

    QString sheet = edit.property(kOwnSheet).toString();
    // A sheet of bare declarations ("color: red") takes rules after it only inside a selector.
    if (!sheet.trimmed().isEmpty() && !sheet.contains(QLatin1Char('{')))
        sheet = QStringLiteral("QLineEdit { %1 }").arg(sheet);
    const auto add = [&](const char* key, const char* selector, const char* property) {
        const auto it = rules.constFind(QString::fromLatin1(key));
        if (it != rules.constEnd())
            sheet += QStringLiteral("\n%1 { %2: %3; }")
                         .arg(QLatin1String(selector), QLatin1String(property), it->toString());
    };
    add("base", "QLineEdit", "background");
    add("text", "QLineEdit:enabled", "color");
    add("disabled", "QLineEdit:disabled", "color");
    edit.setStyleSheet(sheet);
}

// Sets the Qt property `name` when the object declares it; a widget without it stays as it is.
void SetDeclaredColor(QWidget& w, const char* name, const QColor& c) {
    if (w.metaObject()->indexOfProperty(name) >= 0)
        w.setProperty(name, c);
}

const char* GridPropertyName(LangProperty p) {
    switch (p) {
    case LangProperty::DataColor:
        return "DataColor";
    case LangProperty::FixedColor:
        return "FixedColor";
    case LangProperty::HighlightColor:
        return "HighlightColor";
    case LangProperty::ShadowColor:
        return "ShadowColor";
    case LangProperty::TitleColor:
        return "TitleColor";
    default:
        return nullptr;
    }
}

void Apply(QWidget& target, bool isForm, const lang::LangParam& p) {
    const std::initializer_list<QPalette::ColorGroup> kAll = {QPalette::Active, QPalette::Inactive,
                                                              QPalette::Disabled};
    // The normal text colour; the disabled one is DISABLEDTEXTCOLOR's.
    const std::initializer_list<QPalette::ColorGroup> kEnabled = {QPalette::Active,
                                                                  QPalette::Inactive};
    const DesignedKind kind = DesignedKindOf(target);
    const bool edit = kind == DesignedKind::EditBox;
    const bool grid = kind == DesignedKind::Grid;
    // Edit boxes, labels and grids take the colour lines.
    const bool takesColours = kind != DesignedKind::Other;
    // The edit boxes' colours also go into their style sheet (see SetEditSheetColor).
    QLineEdit* lineEdit = edit ? qobject_cast<QLineEdit*>(&target) : nullptr;
    const QColor color = ColorFromValue(p.value);

    switch (p.property) {
    case LangProperty::Visible:
        target.setVisible(p.value != 0);
        break;
    case LangProperty::Left:
        target.move(p.value, target.y());
        break;
    case LangProperty::Top:
        target.move(target.x(), p.value);
        break;
    case LangProperty::Width:
        SetWidth(target, p.value);
        break;
    case LangProperty::Height:
        SetHeight(target, p.value);
        break;
    case LangProperty::Color:
        if (!takesColours)
            break;
        if (edit || grid) {
            SetPaletteColor(target, QPalette::Base, color, kAll);
            if (lineEdit)
                SetEditSheetColor(*lineEdit, "base", color);
        } else {
            SetPaletteColor(target, QPalette::Window, color, kAll);
            target.setAutoFillBackground(true);
        }
        break;
    case LangProperty::FontColor:
        if (takesColours)
            SetPaletteColor(target, edit || grid ? QPalette::Text : QPalette::WindowText, color,
                            kEnabled);
        if (lineEdit)
            SetEditSheetColor(*lineEdit, "text", color);
        break;
    case LangProperty::DisabledTextColor:
        if (edit) {
            SetPaletteColor(target, QPalette::Text, color, {QPalette::Disabled});
            if (lineEdit)
                SetEditSheetColor(*lineEdit, "disabled", color);
        }
        break;
    case LangProperty::DataColor:
    case LangProperty::FixedColor:
    case LangProperty::HighlightColor:
    case LangProperty::ShadowColor:
    case LangProperty::TitleColor:
        if (grid)
            SetDeclaredColor(target, GridPropertyName(p.property), color);
        break;
    case LangProperty::BrushHiColor:
        if (isForm)
            SetDeclaredColor(target, "BrushHiColor", color);
        break;
    case LangProperty::FontHiColor:
        if (isForm)
            SetDeclaredColor(target, "FontHiColor", color);
        break;
    case LangProperty::ColorHighlight:
    case LangProperty::ColorHighlightText:
        break; // reserved for a component kind the forms do not have
    }
}

// The picture file `imageName` of the language folder (its "@2x" twin on a high-density
// screen), or a null pixmap.
QPixmap LoadLangFile(const TLanguage& language, const QString& imageName) {
    const QString path = language.LangFolder() + imageName;
    if (imageName.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return Skin::PictureFile(path);
}

} // namespace

void SetDesignedKind(QWidget& component, DesignedKind kind) {
    component.setProperty(kDesignedKindProperty, static_cast<int>(kind));
}

DesignedKind DesignedKindOf(const QWidget& component) {
    const QVariant kind = component.property(kDesignedKindProperty);
    return kind.isValid() ? static_cast<DesignedKind>(kind.toInt()) : DesignedKind::Other;
}

void ApplyLangParams(QWidget& form, const TLanguage& language) {
    for (const lang::LangParam& p : language.LangParams(form.objectName())) {
        if (!p.Ok())
            continue;
        QWidget* target = p.self ? &form : FindComponent(form, p.component);
        if (target)
            Apply(*target, target == &form, p);
    }
}

QPixmap LangPicture(const TLanguage& language, const QString& imageName, const QPixmap& current) {
    const QPixmap picture = LoadLangFile(language, imageName);
    return picture.isNull() ? current : picture;
}

QPixmap LangImage(const TLanguage& language, const QString& imageName, QSize size,
                  const QPixmap& current) {
    const QPixmap picture = LoadLangFile(language, imageName);
    if (picture.isNull() || size.isEmpty())
        return picture.isNull() ? current : picture;
    // `size` is where the picture is placed; a 2x picture keeps its pixels.
    const qreal ratio = picture.devicePixelRatio();
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, picture);
    return image;
}

} // namespace ui
