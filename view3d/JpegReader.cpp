#include "view3d/JpegReader.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace view3d {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours jumps back
// to the decoding routine instead of ending the process as the library's default does.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Runs libjpeg over `file` into `picture`. Everything that outlives a jump belongs to the
// caller, and nothing in this frame has a destructor, so the jump skips no clean-up.
bool RunDecoder(jpeg_decompress_struct* info, JpegErrorManager* errors,
                std::span<const uint8_t> file, TexturePicture* picture) {
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(info, TRUE);
    if (info->image_width > static_cast<JDIMENSION>(kMaxTextureSide) ||
        info->image_height > static_cast<JDIMENSION>(kMaxTextureSide)) {
        return false;
    }
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (info->output_components != 3)
        return false;
    const std::size_t width = info->output_width;
    const std::size_t height = info->output_height;
    picture->Width = static_cast<int>(width);
    picture->Height = static_cast<int>(height);
    picture->BytesPerPixel = 4;
    picture->Pixels.resize(width * height * 4);
    // Decode each row into the top of its bottom-up slot, then spread it to 4 bytes per pixel
    // from the right, so no second buffer is needed.
    while (info->output_scanline < info->output_height) {
        const std::size_t fileRow = info->output_scanline;
        uint8_t* target = picture->Pixels.data() + (height - 1 - fileRow) * width * 4;
        JSAMPROW row = target;
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
        for (std::size_t x = width; x-- > 0;) {
            target[x * 4 + 3] = 255;
            target[x * 4 + 2] = target[x * 3 + 2];
            target[x * 4 + 1] = target[x * 3 + 1];
            target[x * 4 + 0] = target[x * 3 + 0];
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

TextureDecodeResult DecodeJpeg(std::span<const uint8_t> file, const QString& fileName) {
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    errors.base.output_message = IgnoreMessage;

    TextureDecodeResult result;
    const bool decoded = !file.empty() && RunDecoder(&info, &errors, file, &result.Picture);
    jpeg_destroy_decompress(&info);
    if (!decoded) {
        return TextureDecodeResult::Failed(QStringLiteral("Couldn't load JPG - \"") + fileName +
                                               QStringLiteral("\""),
                                           QStringLiteral("BMP Unit"));
    }
    return result;
}

} // namespace view3d
