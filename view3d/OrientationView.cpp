#include "OrientationView.h"

#include "OrientationScene.h"
#include "view3d/Textures.h"

#include <QDebug>
#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPalette>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/gl.h>

namespace view3d {

// The native window OpenGL draws on; it tells the form when it becomes visible on screen.
class GLSurface : public QWindow {
public:
    explicit GLSurface(std::function<void()> onExposed) : onExposed_(std::move(onExposed)) {
        setSurfaceType(QSurface::OpenGLSurface);
    }

protected:
    void exposeEvent(QExposeEvent*) override {
        if (isExposed() && onExposed_)
            onExposed_();
    }

private:
    std::function<void()> onExposed_;
};

} // namespace view3d

namespace {

constexpr int kClientSize = 532;
constexpr int kPanelOffset = 8;
constexpr int kPanelSize = 516;
constexpr int kFrameIntervalMs = 20;
// The form's background, a colour value with red in the low byte.
constexpr unsigned kBackgroundColour = 3726785;

QColor FromColourValue(unsigned value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Platforms that put no window on any screen: nobody could see what the view draws.
bool PlatformShowsWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

TfmnoxQuivraCplOpenGL::TfmnoxQuivraCplOpenGL(Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Tool), setup_(std::move(setup)) {
    FormCreate();
}

TfmnoxQuivraCplOpenGL::~TfmnoxQuivraCplOpenGL() {
    Timer1.stop();
    if (context_ && context_->makeCurrent(OpenGL_DC)) {
        const GLuint names[] = {TextureCur, TextureCnt, TextureTop, TextureFrn};
        glDeleteTextures(4, names);
        context_->doneCurrent();
    }
    context_.reset(); // before the surface, which GL_Panel owns
}

QSurfaceFormat TfmnoxQuivraCplOpenGL::SetupPixelFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // The scene tests depth; ask for the depth buffer it needs instead of whatever comes first.
    format.setDepthBufferSize(24);
    return format;
}

void TfmnoxQuivraCplOpenGL::FormCreate() {
    setObjectName(QStringLiteral("fmnoxQuivraCplOpenGL"));
    setWindowTitle(QStringLiteral("Quivra Control Center"));
    setAccessibleName(QStringLiteral("Quivra Control Center"));
    setFixedSize(kClientSize, kClientSize);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, FromColourValue(kBackgroundColour));
    setPalette(palette);
    setAutoFillBackground(true);
    move(0, 0);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(kFrameIntervalMs);
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(SetupPixelFormat());
    if (PlatformShowsWindows() && context->create()) {
        OpenGL_DC = new view3d::GLSurface([this] {
            exposed_ = true;
            WakeClock();
        });
        OpenGL_DC->setFormat(context->format());
        OpenGL_DC->resize(kPanelSize, kPanelSize); // the container sizes it only when shown
        GL_Panel = QWidget::createWindowContainer(OpenGL_DC, this);
        // The surface needs its native window now: the scene is set up and the first frame
        // drawn before the view is ever shown.
        winId();
        if (!OpenGL_DC->handle())
            OpenGL_DC->create();
        if (OpenGL_DC->handle() && context->makeCurrent(OpenGL_DC)) {
            context->doneCurrent();
            context_ = std::move(context);
        } else {
            qWarning("orientation view: the OpenGL context cannot draw on its window");
        }
    } else if (PlatformShowsWindows()) {
        qWarning("orientation view: no OpenGL context could be made; the view stays black");
    }
    if (!GL_Panel)
        GL_Panel = new QWidget(this);
    GL_Panel->setObjectName(QStringLiteral("GL_Panel"));
    GL_Panel->setGeometry(kPanelOffset, kPanelOffset, kPanelSize, kPanelSize);
    GL_Panel->setAccessibleName(tr("Ориентация трекера")); // the catalogue: ui/CMakeLists.txt
    QPalette black = GL_Panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    GL_Panel->setPalette(black);
    GL_Panel->setAutoFillBackground(true);

    InitScene();
    OpenGL_WMPaint();
    Timer1.start();
}

void TfmnoxQuivraCplOpenGL::Progress(int percent) {
    if (setup_.SplashLogMessage)
        setup_.SplashLogMessage(percent);
}

void TfmnoxQuivraCplOpenGL::InitScene() {
    const bool current = context_ && context_->makeCurrent(OpenGL_DC);
    if (current)
        view3d::InitSceneState();
    struct Load {
        int progress;
        const QString& file;
        uint32_t& texture;
    };
    const Load loads[] = {
        {60, view3d::kTextureCursor, TextureCur},
        {70, view3d::kTextureCenter, TextureCnt},
        {80, view3d::kTextureTop, TextureTop},
        {90, view3d::kTextureFront, TextureFrn},
    };
    for (const Load& load : loads) {
        Progress(load.progress);
        // Without a context there is nothing to load into; the splash still moves.
        if (current)
            view3d::LoadTextureFile(setup_.TexturesFolder + load.file, load.texture, false);
    }
    Progress(100);
    if (current)
        context_->doneCurrent();
}

void TfmnoxQuivraCplOpenGL::SetAngles(float angleZ, float angleX) {
    AngleZ = angleZ;
    AngleX = angleX;
    // Unseen, the view draws nothing; showing or exposing it wakes the clock then.
    if (Seen() && OutOfDate())
        WakeClock();
}

TfmnoxQuivraCplOpenGL::FrameInputs TfmnoxQuivraCplOpenGL::CurrentInputs() const {
    const qreal scale = GL_Panel->devicePixelRatioF();
    FrameInputs inputs;
    inputs.angleZ = AngleZ;
    inputs.angleY = AngleY;
    inputs.angleX = AngleX;
    inputs.textures[0] = TextureCur;
    inputs.textures[1] = TextureCnt;
    inputs.textures[2] = TextureTop;
    inputs.textures[3] = TextureFrn;
    inputs.width = qRound(GL_Panel->width() * scale);
    inputs.height = qRound(GL_Panel->height() * scale);
    return inputs;
}

bool TfmnoxQuivraCplOpenGL::OutOfDate() const {
    return exposed_ || !onScreen_ || *onScreen_ != CurrentInputs();
}

bool TfmnoxQuivraCplOpenGL::Seen() const {
    return OpenGL_DC && isVisible() && !isMinimized() && OpenGL_DC->isExposed();
}

void TfmnoxQuivraCplOpenGL::WakeClock() {
    if (!Timer1.isActive())
        Timer1.start();
}

void TfmnoxQuivraCplOpenGL::Timer1Timer() {
    Timer1.stop();
    // Asleep until new angles, showEvent, a restore or an expose wake the clock.
    if (!Seen() || !OutOfDate())
        return;
    OpenGL_WMPaint();
    // The next tick, 20 ms on, draws what changed meanwhile or finds nothing and sleeps.
    Timer1.start();
}

void TfmnoxQuivraCplOpenGL::OpenGL_WMPaint() {
    if (!context_)
        return;
    // The frame at creation comes before the window is shown; it only sets the eye point up.
    const bool creating = frames_ == 0;
    if (!creating && !Seen())
        return;
    DrawOneFrame(nullptr, !creating);
}

QImage TfmnoxQuivraCplOpenGL::GrabFramebuffer() {
    QImage picture;
    if (context_)
        DrawOneFrame(&picture, Seen());
    return picture;
}

bool TfmnoxQuivraCplOpenGL::DrawOneFrame(QImage* grab, bool present) {
    if (!context_->makeCurrent(OpenGL_DC))
        return false;
    // The panel's size: the surface has none of its own until the view is first shown.
    const FrameInputs inputs = CurrentInputs();
    const int width = inputs.width;
    const int height = inputs.height;
    view3d::DrawFrame(
        width, height, {inputs.angleZ, inputs.angleY, inputs.angleX},
        {inputs.textures[0], inputs.textures[1], inputs.textures[2], inputs.textures[3]});
    ++frames_;
    if (grab) {
        QImage picture(width, height, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
        // OpenGL's rows run bottom-up.
        *grab = picture.mirrored(false, true);
    }
    // Qt swaps while the context is current; it is released right after, so no context stays
    // current between ticks.
    if (present) {
        context_->swapBuffers(OpenGL_DC);
        onScreen_ = inputs;
        exposed_ = false;
    }
    context_->doneCurrent();
    return true;
}

void TfmnoxQuivraCplOpenGL::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    WakeClock();
}

void TfmnoxQuivraCplOpenGL::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        WakeClock();
}
