// The English language folder's pictures. A language folder's button pictures carry their
// captions (the program draws none over them), so the English ones say "Create", "OK" ...
#include "Palette.h"
#include "Pictures.h"
#include "Shapes.h"

#include <QPainter>

namespace skin {

namespace {

// The profiles page's buttons: the green face with a white caption on a dark shadow.
QImage CommandPicture(const QString& caption, bool pressed) {
    QImage img = CommandButtonFace(130, 30, pressed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF text = QRectF(0, pressed ? 1 : 0, 130, 28);
    CentredText(p, text.translated(0, 1), caption, 13, true, QColor(0x14, 0x3F, 0x55));
    CentredText(p, text, caption, 13, true, Qt::white);
    return img;
}

// The name dialog's buttons: the light face with a black caption.
QImage DialogPicture(const QString& caption, bool pressed) {
    QImage img = DialogButtonFace(130, 30, pressed);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    CentredText(p, QRectF(0, pressed ? 1 : 0, 130, 28), caption, 13, false, Qt::black);
    return img;
}

} // namespace

std::vector<PictureDef> EnglishPictures() {
    std::vector<PictureDef> list;
    const std::pair<const char*, const char*> commands[] = {
        {"create", "Create"}, {"delete", "Delete"}, {"import", "Import"}, {"export", "Export"}};
    for (const auto& [file, caption] : commands) {
        const QString name = QString::fromLatin1(file);
        const QString text = QString::fromLatin1(caption);
        list.push_back({name, [text] { return CommandPicture(text, false); }});
        list.push_back(
            {name + QStringLiteral("-press"), [text] { return CommandPicture(text, true); }});
    }
    const std::pair<const char*, const char*> dialog[] = {{"window-ok", "OK"},
                                                          {"window-cancel", "Cancel"}};
    for (const auto& [file, caption] : dialog) {
        const QString name = QString::fromLatin1(file);
        const QString text = QString::fromLatin1(caption);
        list.push_back({name, [text] { return DialogPicture(text, false); }});
        list.push_back(
            {name + QStringLiteral("-press"), [text] { return DialogPicture(text, true); }});
    }
    return list;
}

} // namespace skin
