#pragma once
// A decoded texture picture, or the message that says why a file gave none. The readers produce
// it from bytes alone, without OpenGL, so they can be tested and fuzzed without a context.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace view3d {

// The longest side a texture file may have. Larger pictures are refused before any pixel
// memory is taken: 8192 x 8192 x 4 bytes is already 256 MiB, far beyond what the view needs.
inline constexpr int kMaxTextureSide = 8192;

// Pixels in the order OpenGL takes them: rows from the bottom of the picture upwards, tightly
// packed (no row padding), each pixel red, green, blue and, with 4 bytes per pixel, alpha.
struct TexturePicture {
    int Width = 0;
    int Height = 0;
    int BytesPerPixel = 0; // 3 (GL_RGB) or 4 (GL_RGBA)
    std::vector<uint8_t> Pixels;
};

// The message box a failed load shows: its text and its caption.
struct TextureFailure {
    QString Text;
    QString Caption;
};

// Either a picture (Failure empty) or the reason there is none (Picture empty).
struct TextureDecodeResult {
    TexturePicture Picture;
    std::optional<TextureFailure> Failure;

    bool Ok() const { return !Failure.has_value(); }
    static TextureDecodeResult Failed(QString text, QString caption) {
        TextureDecodeResult result;
        result.Failure = TextureFailure{std::move(text), std::move(caption)};
        return result;
    }
};

} // namespace view3d
