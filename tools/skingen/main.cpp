// Writes every picture of the skin as a PNG file into the folder given on the command line, and
// with a second folder the English language folder's pictures into that one. With "--icons
// FOLDER" it writes the program's icon in the sizes of the icon theme instead, as
// FOLDER/<N>x<N>/apps/quivra-cc.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include "Pictures.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--icons")) {
        for (const int size : {48, 64, 128, 256}) {
            const QString folder =
                QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
            const QString path = folder + QStringLiteral("/quivra-cc.png");
            if (!QDir().mkpath(folder) || !skin::Icon(size).save(path, "PNG")) {
                err << "cannot write " << path << "\n";
                return 1;
            }
        }
        return 0;
    }
    if (argc != 2 && argc != 3) {
        err << "usage: qcc_skingen <output folder> [<English language folder>]\n"
               "       qcc_skingen --icons <icon theme folder>\n";
        return 2;
    }
    const auto write = [&err](const QString& folder, const std::vector<skin::PictureDef>& list) {
        const QDir out(folder);
        if (!out.exists() && !QDir().mkpath(out.path())) {
            err << "cannot create " << out.path() << "\n";
            return false;
        }
        for (const skin::PictureDef& def : list) {
            const QString path = out.filePath(def.name + ".png");
            if (!def.draw().save(path, "PNG")) {
                err << "cannot write " << path << "\n";
                return false;
            }
        }
        return true;
    };
    if (!write(QString::fromLocal8Bit(argv[1]), skin::AllPictures()))
        return 1;
    if (argc == 3 && !write(QString::fromLocal8Bit(argv[2]), skin::EnglishPictures()))
        return 1;
    return 0;
}
