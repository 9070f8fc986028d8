#pragma once
// TfmnoxQuivraCplOpenGL: the orientation view. A small tool window whose black panel GL_Panel
// shows, with OpenGL, a textured sphere turned by the tracker's yaw and pitch and three flat
// markers (one fixed, one turning with yaw, one with pitch). Others write AngleZ and AngleX; the
// view has no controls and no input of its own.
//
// Creation sets up the context, loads the four textures (reporting the splash progress 60, 70,
// 80, 90 and 100 on the way) and draws the first frame. A frame depends only on the two angles,
// the textures and the panel's size in pixels, so Timer1 draws one only when one of them changed
// since the frame on screen, or the window was exposed (its picture must be drawn again), at
// most one every 20 ms: a tick that finds nothing new, or the window hidden, minimised or not
// exposed, draws nothing and lets the clock sleep until new angles, a show or an expose wake it.
// So a still head costs nothing, and a moving one the designed 50 frames a second at most.
//
// Where no OpenGL context can be made, or the platform shows no windows (offscreen), the view
// still exists with a plain black panel and draws nothing. Closing it only hides it.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QOpenGLContext;
class QSurfaceFormat;

namespace view3d {
class GLSurface;
}

class TfmnoxQuivraCplOpenGL : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        // Where "Textures_cur.tga" and the other three are read, ending in a slash.
        QString TexturesFolder;
        // Receives the loading progress (60 ... 100); may be empty.
        std::function<void(int)> SplashLogMessage;
    };

    // Creates the window (not shown), its context and scene, and draws the first frame. A
    // missing texture file shows the texture loader's message and leaves that object untextured.
    explicit TfmnoxQuivraCplOpenGL(Setup setup, QWidget* parent = nullptr);
    ~TfmnoxQuivraCplOpenGL() override;

    TfmnoxQuivraCplOpenGL(const TfmnoxQuivraCplOpenGL&) = delete;
    TfmnoxQuivraCplOpenGL& operator=(const TfmnoxQuivraCplOpenGL&) = delete;

    // Degrees: yaw -180 .. 180, roll (nothing writes it), pitch -90 .. 90. Written through
    // SetAngles, which wakes the clock; a frame drawn on demand (GrabFramebuffer) reads them too.
    float AngleZ = 0;
    float AngleY = 0;
    float AngleX = 0;

    // New yaw and pitch from the tracker's axes. The next tick draws them, unless they are what
    // the view shows already or nobody can see the view (then the next show or expose does).
    void SetAngles(float angleZ, float angleX);

    QWidget* GL_Panel = nullptr; // 516 x 516 at (8, 8), black
    QTimer Timer1;               // 20 ms, enabled from creation

    // The clock's tick: stop; when the view can be seen and its picture is out of date, draw one
    // frame and start again. Otherwise the clock stays stopped until something wakes it.
    void Timer1Timer();
    // One frame, when there is a context to draw with and the panel can be seen (the frame at
    // creation is drawn unseen, so that the next frame starts from the designed eye point).
    void OpenGL_WMPaint();

    // The panel has an OpenGL context and surface.
    bool HasOpenGL() const { return context_ != nullptr; }
    // Frames drawn so far, the one at creation included.
    int FramesDrawn() const { return frames_; }
    // Draws one more frame (counted) and returns its picture, 516 x 516 at scale 1; a null image
    // without OpenGL.
    QImage GrabFramebuffer();

    // The format asked of the system: double-buffered window drawing with a depth buffer, old
    // fixed-function OpenGL. Other drawings of the scene (tests, the benchmark) ask the same.
    static QSurfaceFormat SetupPixelFormat();

    // The texture names (0 while not loaded).
    uint32_t TextureCur = 0;
    uint32_t TextureCnt = 0;
    uint32_t TextureTop = 0;
    uint32_t TextureFrn = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void InitScene();
    void Progress(int percent);
    // What a frame shows: the angles, the textures and the panel's size in pixels.
    struct FrameInputs {
        float angleZ = 0, angleY = 0, angleX = 0;
        uint32_t textures[4] = {};
        int width = 0, height = 0;
        bool operator==(const FrameInputs&) const = default;
    };
    FrameInputs CurrentInputs() const;
    // The picture on screen is not the frame of the current inputs, or was lost.
    bool OutOfDate() const;
    // Somebody can see the panel now.
    bool Seen() const;
    // Starts the clock unless it runs.
    void WakeClock();
    // One frame: make current, draw, read it back into `grab` when asked, show it when the panel
    // can be seen, release the context. False when the context could not be made current.
    bool DrawOneFrame(QImage* grab, bool present);

    Setup setup_;
    view3d::GLSurface* OpenGL_DC = nullptr;   // the panel's drawing surface, owned by GL_Panel
    std::unique_ptr<QOpenGLContext> context_; // OpenGL_HRC
    int frames_ = 0;
    // What the frame last put on screen showed; none before the first.
    std::optional<FrameInputs> onScreen_;
    // The window was exposed since that frame: its picture has to be drawn again.
    bool exposed_ = false;
};
