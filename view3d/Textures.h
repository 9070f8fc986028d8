#pragma once
// The orientation view and its texture loader live here. The view draws the tracker's yaw and
// pitch on a textured sphere; these are the texture files it reads from the program's folder.

#include <QString>

namespace view3d {
inline const QString kTextureCursor = QStringLiteral("Textures_cur.tga");
inline const QString kTextureCenter = QStringLiteral("Textures_cnt.tga");
inline const QString kTextureTop = QStringLiteral("Textures_top.tga");
inline const QString kTextureFront = QStringLiteral("Textures_frn.tga");
} // namespace view3d
