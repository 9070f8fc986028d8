#pragma once
// Hand-made texture files for the tests: TGA headers and BMP files byte by byte, and the
// conversions between byte vectors and the spans the readers take.

#include "view3d/TexturePicture.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace view3d::test {

using Bytes = std::vector<uint8_t>;

inline std::span<const uint8_t> Span(const Bytes& bytes) {
    return {bytes.data(), bytes.size()};
}

inline Bytes& operator<<(Bytes& bytes, std::initializer_list<uint8_t> more) {
    bytes.insert(bytes.end(), more);
    return bytes;
}

inline Bytes& operator<<(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

struct TgaHeaderFields {
    uint8_t imageType = 2;
    uint8_t colourMapType = 0;
    int width = 1;
    int height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    uint8_t idLength = 0;
};

// The 18 header bytes for `fields` (the colour-map fields and the origin left 0).
inline Bytes TgaHeader(const TgaHeaderFields& fields) {
    return Bytes{fields.idLength,
                 fields.colourMapType,
                 fields.imageType,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 static_cast<uint8_t>(fields.width & 0xFF),
                 static_cast<uint8_t>(fields.width >> 8),
                 static_cast<uint8_t>(fields.height & 0xFF),
                 static_cast<uint8_t>(fields.height >> 8),
                 fields.depth,
                 fields.descriptor};
}

inline void Put32(Bytes& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct BmpFields {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    // Pixel rows as stored (each padded to 4 bytes by the caller), placed after the colour table.
    Bytes rows;
};

// A BMP file: 14-byte file header, 40-byte information header, a colour table of
// `coloursUsed` entries, then `rows`; the file header points at the rows.
inline Bytes MakeBmp(const BmpFields& fields) {
    Bytes file(54 + fields.coloursUsed * 4, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 10, static_cast<uint32_t>(file.size()));
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<uint32_t>(fields.width));
    Put32(file, 22, static_cast<uint32_t>(fields.height));
    file[26] = 1; // planes
    file[28] = static_cast<uint8_t>(fields.bitCount);
    file[29] = static_cast<uint8_t>(fields.bitCount >> 8);
    Put32(file, 30, fields.compression);
    Put32(file, 34, static_cast<uint32_t>(fields.rows.size()));
    Put32(file, 46, fields.coloursUsed);
    file << fields.rows;
    Put32(file, 2, static_cast<uint32_t>(file.size()));
    return file;
}

inline Bytes FromQByteArray(const QByteArray& data) {
    return Bytes(data.begin(), data.end());
}

} // namespace view3d::test
