#pragma once
// The orientation view and its texture loader live here. The view draws the tracker's yaw and
// pitch on a textured sphere; these are the texture files it reads from the program's folder.
//
// The loader turns a BMP, JPEG or TGA file into an OpenGL texture object in the context that is
// current on the calling thread; the caller owns the objects it creates. Every failure shows its
// own message (see SetTextureMessageSink) and leaves the texture variable as it was.

#include "view3d/PixelOrder.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace view3d {
inline const QString kTextureCursor = QStringLiteral("Textures_cur.tga");
inline const QString kTextureCenter = QStringLiteral("Textures_cnt.tga");
inline const QString kTextureTop = QStringLiteral("Textures_top.tga");
inline const QString kTextureFront = QStringLiteral("Textures_frn.tga");

// An OpenGL texture name (GLuint); 0 means no texture.
using TextureName = uint32_t;

// Chooses the reader by the upper-cased last four characters of `FileName`: ".BMP", ".JPG" or
// ".TGA"; any other ending (".jpeg" too) does nothing and says nothing.
void LoadTextureFile(const QString& FileName, TextureName& Texture, bool FromResource);

// Each reads `FileName` and, on success, stores a new texture in `Texture` and returns true. On
// failure it shows its message, returns false and leaves `Texture` unchanged. The program carries
// no resources: with `FromResource` true each answers "File not found in resource - <name>".
// The TGA reader: a missing file (or a folder) gives "File not found  - <name>" (caption "TGA
// Texture"); a file that cannot be opened or read, that is no regular file (a named pipe, a
// device) or that is larger than any texture, "Couldn't open file \"<name>\". <reason>" (caption
// "TGA File Error"); for the rest see DecodeTga. The BMP reader: a file that cannot be read so
// gives "Error opening <name>" (caption "BMP Unit"); the rest, DecodeBmp. The JPEG reader: see
// DecodeJpeg (a file it cannot read is one of its failures).
bool LoadTgaTexture(const QString& FileName, TextureName& Texture, bool FromResource);
bool LoadBmpTexture(const QString& FileName, TextureName& Texture, bool FromResource);
bool LoadJpegTexture(const QString& FileName, TextureName& Texture, bool FromResource);

// Creates one texture object from `Pixels` (tightly packed rows, bottom row first) and returns
// its name: modulating texture environment, linear filters, every mipmap level built by
// gluBuild2DMipmaps. `Format` is GL_RGBA (4 bytes per pixel) or GL_RGB (3 bytes per pixel).
TextureName UploadTexture(uint16_t Width, uint16_t Height, unsigned Format, const void* Pixels);

// Where the loaders' messages go: (text, caption). By default a modal message box without an
// owner window and with an OK button only, or standard error when no QApplication runs. An empty
// function restores the default. Tests and headless tools install their own.
using TextureMessageSink = std::function<void(const QString& text, const QString& caption)>;
void SetTextureMessageSink(TextureMessageSink sink);

} // namespace view3d
