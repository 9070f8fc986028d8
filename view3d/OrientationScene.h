#pragma once
// The OpenGL drawing of the orientation view, with no window of its own: the one-time state and
// one frame, each call in its fixed order. The caller makes its context current first and keeps
// it current for the whole call. Old fixed-function OpenGL (a 2.1 compatibility context) and GLU.

#include <cstdint>

namespace view3d {

// The four texture names the frame binds; 0 draws that object untextured.
struct SceneTextures {
    uint32_t Cur = 0; // the sphere
    uint32_t Cnt = 0; // the fixed centre marker
    uint32_t Top = 0; // the marker that turns with yaw
    uint32_t Frn = 0; // the marker that turns with pitch
};

// Degrees. AngleZ is yaw (-180 .. 180), AngleX pitch (-90 .. 90), AngleY roll (always 0).
struct SceneAngles {
    float AngleZ = 0;
    float AngleY = 0;
    float AngleX = 0;
};

// Lights, depth test, texturing, alpha test and blending, nearest filters for the texture bound
// now. The textures are loaded afterwards by the caller.
void InitSceneState();

// One frame into the current draw buffer of a `width` x `height` pixel surface: the sphere, then
// the three markers, then the projection and view the NEXT frame draws with. So the first frame
// of a context draws with identity matrices, and every later one from the designed eye point.
void DrawFrame(int width, int height, const SceneAngles& angles, const SceneTextures& textures);

} // namespace view3d
