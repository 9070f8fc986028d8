#include "view3d/Textures.h"

#include "view3d/BmpReader.h"
#include "view3d/JpegReader.h"
#include "view3d/TgaReader.h"

#include "platform/RegularFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

static_assert(std::is_same_v<GLuint, view3d::TextureName>);
static_assert(std::is_same_v<GLenum, unsigned>);

namespace view3d {
namespace {

// No valid texture file within kMaxTextureSide is longer: the worst is a run-length TGA of
// 8192 x 8192 32-bit pixels, each in its own packet, after the longest identification field.
// A larger file is refused before it is read, so it costs no memory.
constexpr qint64 kMaxTextureFileBytes =
    qint64{kTgaHeaderSize} + 255 + qint64{kMaxTextureSide} * kMaxTextureSide * 5;

TextureMessageSink& Sink() {
    static TextureMessageSink sink;
    return sink;
}

void ShowMessage(const QString& text, const QString& caption) {
    if (Sink()) {
        Sink()(text, caption);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
}

void ShowFailure(const TextureFailure& failure) {
    ShowMessage(failure.Text, failure.Caption);
}

bool Upload(const TextureDecodeResult& decoded, TextureName& Texture) {
    if (!decoded.Ok()) {
        ShowFailure(*decoded.Failure);
        return false;
    }
    const TexturePicture& picture = decoded.Picture;
    Texture =
        UploadTexture(static_cast<uint16_t>(picture.Width), static_cast<uint16_t>(picture.Height),
                      picture.BytesPerPixel == 4 ? GL_RGBA : GL_RGB, picture.Pixels.data());
    return true;
}

std::span<const uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

// The whole file, or nothing (with the reason in `error`) when it cannot be opened or read, is
// larger than any texture, or is no regular file: a named pipe would keep the program waiting
// for a writer, a device would never end.
std::optional<QByteArray> ReadTextureFile(const QString& fileName, QString* error) {
    return platform::ReadRegularFile(fileName, kMaxTextureFileBytes, error);
}

bool IsExistingFile(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() && !info.isDir();
}

} // namespace

void SetTextureMessageSink(TextureMessageSink sink) {
    Sink() = std::move(sink);
}

void LoadTextureFile(const QString& FileName, TextureName& Texture, bool FromResource) {
    const QString ending = FileName.toUpper().right(4);
    if (ending == QLatin1String(".BMP"))
        LoadBmpTexture(FileName, Texture, FromResource);
    else if (ending == QLatin1String(".JPG"))
        LoadJpegTexture(FileName, Texture, FromResource);
    else if (ending == QLatin1String(".TGA"))
        LoadTgaTexture(FileName, Texture, FromResource);
}

bool LoadTgaTexture(const QString& FileName, TextureName& Texture, bool FromResource) {
    const QString caption = QStringLiteral("TGA Texture");
    if (FromResource) {
        ShowMessage(QStringLiteral("File not found in resource - ") + FileName, caption);
        return false;
    }
    if (!IsExistingFile(FileName)) {
        ShowMessage(QStringLiteral("File not found  - ") + FileName, caption);
        return false;
    }
    QString error;
    const std::optional<QByteArray> data = ReadTextureFile(FileName, &error);
    if (!data) {
        ShowMessage(QStringLiteral("Couldn't open file \"") + FileName + QStringLiteral("\". ") +
                        error,
                    QStringLiteral("TGA File Error"));
        return false;
    }
    return Upload(DecodeTga(Bytes(*data), FileName), Texture);
}

bool LoadBmpTexture(const QString& FileName, TextureName& Texture, bool FromResource) {
    if (FromResource) {
        ShowMessage(QStringLiteral("File not found in resource - ") + FileName,
                    QStringLiteral("BMP Texture"));
        return false;
    }
    QString error;
    const std::optional<QByteArray> data = ReadTextureFile(FileName, &error);
    if (!data) {
        ShowMessage(QStringLiteral("Error opening ") + FileName, QStringLiteral("BMP Unit"));
        return false;
    }
    return Upload(DecodeBmp(Bytes(*data), FileName), Texture);
}

bool LoadJpegTexture(const QString& FileName, TextureName& Texture, bool FromResource) {
    if (FromResource) {
        ShowMessage(QStringLiteral("File not found in resource - ") + FileName,
                    QStringLiteral("JPG Texture"));
        return false;
    }
    QString error;
    const std::optional<QByteArray> data = ReadTextureFile(FileName, &error);
    // A file that cannot be read is one more JPEG that cannot be loaded: decoding no bytes fails
    // with the reader's own message.
    return Upload(DecodeJpeg(data ? Bytes(*data) : std::span<const uint8_t>{}, FileName), Texture);
}

TextureName UploadTexture(uint16_t Width, uint16_t Height, unsigned Format, const void* Pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The rows are tightly packed; OpenGL's default alignment of 4 would misread every row of a
    // 3-byte picture whose width is not a multiple of 4. The caller's setting is put back after.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (Format == GL_RGBA) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Pixels);
    } else {
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, Pixels);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return name;
}

} // namespace view3d
