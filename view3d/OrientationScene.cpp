#include "OrientationScene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>

namespace view3d {
namespace {

// A directional light from the upper right front, and an ambient term so strong that every
// lit surface shows its texture at full brightness.
constexpr GLfloat kLightPosition[] = {5, 5, 5, 0};
constexpr GLfloat kLightAmbient[] = {5, 5, 5, 1};
constexpr GLfloat kFrontDiffuse[] = {0.54f, 0.89f, 0.63f, 1.0f};
constexpr GLfloat kBackDiffuse[] = {0.5f, 0.5f, 0.4f, 1.0f};
// Keeps the half of the sphere with y >= 0, the half away from the eye.
constexpr GLdouble kClipPlane[] = {0, 1, 0, 0};

constexpr GLdouble kSphereRadius = 10;
constexpr GLint kSphereSlices = 100;
constexpr GLint kSphereStacks = 100;

struct QuadricDeleter {
    void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};

void SetLights() {
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kLightAmbient);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

// A 2 x 2 textured square in the x-z plane of the current matrix, from x = -2 to 0.
void MarkerQuad() {
    glRotatef(90, 1, 0, 0);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-2, -1, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-2, 1, 0);
    glTexCoord2f(1, 1);
    glVertex3f(0, 1, 0);
    glTexCoord2f(1, 0);
    glVertex3f(0, -1, 0);
    glEnd();
    glRotatef(-90, 1, 0, 0);
}

} // namespace

void InitSceneState() {
    SetLights();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_2D);
    // Fully transparent texels of the markers are not drawn at all; the rest blend.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void DrawFrame(int width, int height, const SceneAngles& angles, const SceneTextures& textures) {
    // Built anew for every frame, as the sphere is.
    const std::unique_ptr<GLUquadric, QuadricDeleter> quadric(gluNewQuadric());
    if (quadric)
        gluQuadricTexture(quadric.get(), GL_TRUE);

    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The light and the clip plane are taken in the eye coordinates of the matrices the
    // previous frame left behind.
    SetLights();
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, kFrontDiffuse);
    glMaterialfv(GL_BACK, GL_DIFFUSE, kBackDiffuse);
    glClipPlane(GL_CLIP_PLANE0, kClipPlane);
    glEnable(GL_CLIP_PLANE0);

    // The sphere, seen from inside: roll, pitch, yaw, then half a turn.
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, textures.Cur);
    glRotatef(angles.AngleY, 0, 1, 0);
    glRotatef(angles.AngleX, 1, 0, 0);
    glRotatef(angles.AngleZ, 0, 0, 1);
    glRotatef(180, 0, 0, 1);
    if (quadric)
        gluSphere(quadric.get(), kSphereRadius, kSphereSlices, kSphereStacks);
    glPopMatrix();

    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_CLIP_PLANE0);

    // The fixed centre marker.
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, textures.Cnt);
    glTranslatef(1, 0, 0);
    MarkerQuad();
    glPopMatrix();

    // The yaw marker, upper right, spinning with yaw.
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, textures.Top);
    glTranslatef(3, 3, 3);
    glRotatef(angles.AngleZ, 0, 1, 0);
    glTranslatef(1, 1, 0);
    MarkerQuad();
    glPopMatrix();

    // The pitch marker, lower right, spinning with pitch.
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, textures.Frn);
    glTranslatef(3, 3, -3);
    glRotatef(-angles.AngleX, 0, 1, 0);
    glTranslatef(1, 1, 0);
    MarkerQuad();
    glPopMatrix();

    // What the next frame draws with: the eye 15 units from the sphere's centre, the near plane
    // touching the sphere, looking down the y axis with z up.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 5, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -15);
    glRotatef(-90, 1, 0, 0);
}

} // namespace view3d
