// Writes every picture of the skin as PNG files into the folder given on the command line, each
// at 1x ("name.png") and 2x ("name@2x.png", Qt's naming for high-density screens); pictures with
// a painted caption once per language, into the folders "ru" and "en"; the program's icon in
// every size into "icons"; and the resource list "skin.qrc" of all of them beside the folder.
// With a second folder, the English language folder's pictures (at 1x and 2x) into that one.
// With "--icons FOLDER" it writes the program's icon in the sizes of the icon theme instead, as
// FOLDER/<N>x<N>/apps/quivra-cc.png.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include "Pictures.h"
#include "Shapes.h"

namespace {

QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

bool Save(const QImage& image, const QString& path) {
    if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
        Err() << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

QString FileName(const QString& name, int scale) {
    return name + (scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png"));
}

// Every picture of `list` at both scales into `folder` (a captioned one into its language's
// folder below it); the written paths relative to `folder` are added to `written`.
bool WriteAll(const QString& folder, const std::vector<skin::PictureDef>& list,
              QStringList& written) {
    for (const int scale : {1, 2}) {
        skin::SetDrawingScale(scale);
        for (const skin::PictureDef& def : list) {
            const QString file = FileName(def.name, scale);
            if (!Save(def.draw(), folder + '/' + file))
                return false;
            written.append(file);
        }
    }
    skin::SetDrawingScale(1);
    return true;
}

bool WriteResourceList(const QString& path, const QString& folderName, const QStringList& files) {
    QFile qrc(path);
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Err() << "cannot write " << path << "\n";
        return false;
    }
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC>\n<!-- The skin's pictures, drawn and listed by tools/skingen. -->\n"
           "<RCC version=\"1.0\">\n    <qresource prefix=\"/skin\">\n";
    for (const QString& file : files)
        out << "        <file alias=\"" << file << "\">" << folderName << '/' << file
            << "</file>\n";
    out << "    </qresource>\n</RCC>\n";
    return out.status() == QTextStream::Ok;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--icons")) {
        for (const int size : skin::kIconSizes) {
            const QString path = QStringLiteral("%1/%2x%2/apps/quivra-cc.png")
                                     .arg(QString::fromLocal8Bit(argv[2]))
                                     .arg(size);
            if (!Save(skin::Icon(size), path))
                return 1;
        }
        return 0;
    }
    if (argc != 2 && argc != 3) {
        Err() << "usage: qcc_skingen <skin folder> [<English language folder>]\n"
                 "       qcc_skingen --icons <icon theme folder>\n";
        return 2;
    }
    const QDir skinFolder(QString::fromLocal8Bit(argv[1]));
    QStringList written;
    if (!WriteAll(skinFolder.path(), skin::AllPictures(), written))
        return 1;
    for (const int size : skin::kIconSizes) {
        const QString file = QStringLiteral("icons/%1.png").arg(size);
        if (!Save(skin::Icon(size), skinFolder.filePath(file)))
            return 1;
        written.append(file);
    }
    written.sort();
    const QString qrc = QFileInfo(skinFolder.absolutePath()).dir().filePath("skin.qrc");
    if (!WriteResourceList(qrc, skinFolder.dirName(), written))
        return 1;
    QStringList english;
    if (argc == 3 && !WriteAll(QString::fromLocal8Bit(argv[2]), skin::EnglishPictures(), english))
        return 1;
    return 0;
}
