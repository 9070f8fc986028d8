// libFuzzer entry for the TGA and BMP readers: every input goes through both. Besides the
// sanitizers' checks it holds the readers to their contract: a picture within the size limit
// whose buffer holds exactly its pixels, or a message with a caption.
#include "view3d/BmpReader.h"
#include "view3d/TgaReader.h"

#include <cstdlib>

namespace {

void Check(const view3d::TextureDecodeResult& result, bool fourBytesAllowed) {
    if (!result.Ok()) {
        if (result.Failure->Text.isEmpty() || result.Failure->Caption.isEmpty() ||
            !result.Picture.Pixels.empty()) {
            std::abort();
        }
        return;
    }
    const view3d::TexturePicture& picture = result.Picture;
    const bool depthOk =
        picture.BytesPerPixel == 3 || (fourBytesAllowed && picture.BytesPerPixel == 4);
    if (!depthOk || picture.Width < 1 || picture.Height < 1 ||
        picture.Width > view3d::kMaxTextureSide || picture.Height > view3d::kMaxTextureSide ||
        picture.Pixels.size() !=
            static_cast<std::size_t>(picture.Width) * picture.Height * picture.BytesPerPixel) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const QString name = QStringLiteral("fuzz");
    Check(view3d::DecodeTga(bytes, name), true);
    Check(view3d::DecodeBmp(bytes, name), false);
    return 0;
}
