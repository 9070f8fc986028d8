// Draws the orientation view's four textures and writes them as TGA files into the folder given
// on the command line: the sphere and the centre marker run-length encoded, the yaw and pitch
// markers uncompressed with 32 bits and transparency.
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "TexturePictures.h"
#include "TgaWriter.h"

namespace {

// The picture's pixels red first (with or without alpha), rows from the bottom up, as the TGA
// writer takes them.
std::vector<uint8_t> BottomUpPixels(const texgen::Picture& picture, bool alpha) {
    const auto side = static_cast<std::size_t>(picture.side);
    std::vector<uint8_t> pixels;
    pixels.reserve(side * side * (alpha ? 4 : 3));
    for (std::size_t y = side; y-- > 0;) {
        for (std::size_t x = 0; x < side; ++x) {
            const uint8_t* pixel = &picture.rgba[(y * side + x) * 4];
            pixels.insert(pixels.end(), pixel, pixel + (alpha ? 4 : 3));
        }
    }
    return pixels;
}

bool WriteTga(const QString& path, const texgen::Picture& picture, bool alpha,
              texgen::TgaCompression compression) {
    const std::vector<uint8_t> bytes = texgen::EncodeTga(
        picture.side, picture.side, alpha ? 4 : 3, BottomUpPixels(picture, alpha), compression);
    QFile file(path);
    return !bytes.empty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
           file.flush();
}

} // namespace

int main(int argc, char** argv) {
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: qcc_texgen <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }
    using texgen::TgaCompression;
    const struct {
        const char* name;
        texgen::Picture picture;
        bool alpha;
        TgaCompression compression;
    } files[] = {
        {"Textures_cur.tga", texgen::DrawSphere(), false, TgaCompression::RunLength},
        {"Textures_cnt.tga", texgen::DrawCentreMarker(), true, TgaCompression::RunLength},
        {"Textures_top.tga", texgen::DrawYawMarker(), true, TgaCompression::None},
        {"Textures_frn.tga", texgen::DrawPitchMarker(), true, TgaCompression::None},
    };
    for (const auto& file : files) {
        const QString path = out.filePath(QString::fromLatin1(file.name));
        if (!WriteTga(path, file.picture, file.alpha, file.compression)) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
