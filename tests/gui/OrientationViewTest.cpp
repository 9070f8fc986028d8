// The orientation view on a real X server with Mesa: it loads its textures while reporting the
// splash progress, renders the designed scene, follows the angles, draws nothing while nobody
// can see it, and closing it leaves the program running.
#include "view3d/OrientationView.h"
#include "GuiTestSupport.h"
#include "X11Support.h"
#include "core/CplData.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/app/Splash.h"
#include "ui/pages/PageRavadOrora.h"
#include "view3d/OrientationScene.h"
#include "view3d/Textures.h"
#include "view3d/TgaReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

using guitest::Pump;
using guitest::WaitFor;

constexpr int kPanel = 516;
constexpr QPoint kMiddle(kPanel / 2, kPanel / 2);

QString BuiltFolder() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// The colour OpenGL's linear filter gives at the middle of a texture: the mean of the four
// texels around it, as the loader decodes the file.
QColor CentreTexel(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const view3d::TextureDecodeResult decoded = view3d::DecodeTga(
        {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}, path);
    if (!decoded.Ok())
        return {};
    const view3d::TexturePicture& p = decoded.Picture;
    int sum[3] = {};
    for (int y = p.Height / 2 - 1; y <= p.Height / 2; ++y) {
        for (int x = p.Width / 2 - 1; x <= p.Width / 2; ++x) {
            const size_t at = size_t(y * p.Width + x) * size_t(p.BytesPerPixel);
            for (int c = 0; c < 3; ++c)
                sum[c] += p.Pixels[at + size_t(c)];
        }
    }
    return QColor(sum[0] / 4, sum[1] / 4, sum[2] / 4);
}

::testing::AssertionResult Near(const QColor& seen, const QColor& wanted, int tolerance) {
    const int d =
        std::max({std::abs(seen.red() - wanted.red()), std::abs(seen.green() - wanted.green()),
                  std::abs(seen.blue() - wanted.blue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "seen " << seen.name().toStdString() << ", wanted " << wanted.name().toStdString();
}

// Share of the pixels in `area` whose colour differs by more than a little between two frames.
double ChangedShare(const QImage& a, const QImage& b, const QRect& area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (!Near(p, q, 24))
                ++changed;
        }
    }
    return double(changed) / double(area.width() * area.height());
}

// Counts the loader's messages instead of showing them.
class MessageRecorder {
public:
    MessageRecorder() {
        view3d::SetTextureMessageSink([this](const QString& text, const QString& caption) {
            messages.push_back(caption + QStringLiteral(": ") + text);
        });
    }
    ~MessageRecorder() { view3d::SetTextureMessageSink({}); }
    QStringList messages;
};

class OrientationView : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveXDisplay())
            GTEST_SKIP() << "no X display";
        Create(BuiltFolder());
        ASSERT_TRUE(view->HasOpenGL()) << "no OpenGL on this X server";
    }

    void Create(const QString& folder) {
        progress.clear();
        TfmnoxQuivraCplOpenGL::Setup setup;
        setup.TexturesFolder = folder;
        setup.SplashLogMessage = [this](int percent) { progress.push_back(percent); };
        view = std::make_unique<TfmnoxQuivraCplOpenGL>(std::move(setup));
    }

    // Runs the event loop until the view has drawn `more` frames more than now.
    bool DrawsMore(int more = 3) {
        const int target = view->FramesDrawn() + more;
        return WaitFor([&] { return view->FramesDrawn() >= target; }, 5000);
    }

    MessageRecorder recorder;
    std::vector<int> progress;
    std::unique_ptr<TfmnoxQuivraCplOpenGL> view;
};

TEST_F(OrientationView, CreationLoadsTheTexturesMovesTheSplashAndDrawsTheFirstFrame) {
    EXPECT_EQ(progress, (std::vector<int>{60, 70, 80, 90, 100}));
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();
    EXPECT_NE(view->TextureCur, 0u);
    EXPECT_NE(view->TextureCnt, 0u);
    EXPECT_NE(view->TextureTop, 0u);
    EXPECT_NE(view->TextureFrn, 0u);
    EXPECT_EQ(view->FramesDrawn(), 1);
    EXPECT_TRUE(view->Timer1.isActive());
    EXPECT_EQ(view->Timer1.interval(), 20);

    EXPECT_EQ(view->windowTitle(), QStringLiteral("Quivra Control Center"));
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(view->minimumSize(), QSize(532, 532));
    EXPECT_EQ(view->maximumSize(), QSize(532, 532));
    EXPECT_EQ(view->palette().color(QPalette::Window), QColor(0xC1, 0xDD, 0x38));
    EXPECT_EQ(view->GL_Panel->geometry(), QRect(8, 8, kPanel, kPanel));
    EXPECT_FALSE(view->accessibleName().isEmpty());
    EXPECT_FALSE(view->GL_Panel->accessibleName().isEmpty());
    view->show();
    EXPECT_EQ(view->pos(), QPoint(0, 0));
}

TEST_F(OrientationView, TheSecondFrameShowsTheCentreMarkerInTheMiddle) {
    const QImage frame = view->GrabFramebuffer(); // the second frame: the designed eye point
    ASSERT_EQ(frame.size(), QSize(kPanel, kPanel));
    const QColor texel = CentreTexel(BuiltFolder() + view3d::kTextureCenter);
    ASSERT_TRUE(texel.isValid());
    EXPECT_TRUE(Near(frame.pixelColor(kMiddle), texel, 40));
    guitest::SaveScreenshot(*view, QStringLiteral("orientation_view"));
    frame.save(QStringLiteral(QCC_ARTIFACT_DIR) + QStringLiteral("/orientation_frame.png"));
}

TEST_F(OrientationView, TheSphereAndItsMarkerTurnWithEachAngleWhileTheCentreMarkerStays) {
    // The arrow markers sit in the upper (yaw) and lower (pitch) right corners.
    const QRect yawMarker(410, 0, 106, 120), pitchMarker(410, 396, 106, 120);
    struct Case {
        const char* name;
        float angleZ, angleX;
        QRect marker;
    };
    // Small turns: the view spans about 23 degrees, and the sphere's grid repeats.
    const Case cases[] = {
        {"yaw 10", 10, 0, yawMarker}, {"yaw -7", -7, 0, yawMarker}, {"pitch 8", 0, 8, pitchMarker}};
    // The sphere where no marker covers it: the left third of the picture.
    const QRect sphere(0, 0, 170, kPanel);
    const QImage before = view->GrabFramebuffer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->AngleZ = c.angleZ;
        view->AngleX = c.angleX;
        const QImage after = view->GrabFramebuffer();
        EXPECT_GT(ChangedShare(before, after, sphere), 0.03);
        EXPECT_GT(ChangedShare(before, after, c.marker), 0.05);
        EXPECT_TRUE(Near(after.pixelColor(kMiddle), before.pixelColor(kMiddle), 8));
    }
}

TEST_F(OrientationView, MissingTexturesShowTheLoadersMessagesAndTheSceneIsDrawnUntextured) {
    QTemporaryDir empty;
    const QString folder = empty.path() + QLatin1Char('/');
    Create(folder);
    EXPECT_EQ(progress, (std::vector<int>{60, 70, 80, 90, 100}));
    ASSERT_EQ(recorder.messages.size(), 4);
    EXPECT_EQ(recorder.messages[0],
              QStringLiteral("TGA Texture: File not found  - ") + folder + view3d::kTextureCursor);
    EXPECT_EQ(view->TextureCur, 0u);
    EXPECT_EQ(view->TextureCnt, 0u);
    // Untextured, the strong ambient light leaves the marker plain white.
    const QImage frame = view->GrabFramebuffer();
    EXPECT_TRUE(Near(frame.pixelColor(kMiddle), Qt::white, 8));
}

TEST_F(OrientationView, NothingIsDrawnWhileNobodyCanSeeTheView) {
    struct Case {
        const char* name;
        void (QWidget::*away)();
        void (QWidget::*back)();
    };
    const Case cases[] = {{"hidden", &QWidget::hide, &QWidget::show},
                          {"minimised", &QWidget::showMinimized, &QWidget::showNormal}};
    view->show();
    ASSERT_TRUE(DrawsMore(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (view.get()->*c.away)();
        // Asleep, not ticking 50 times a second, once a frame already under way has ended.
        ASSERT_TRUE(WaitFor([&] { return !view->Timer1.isActive(); }));
        const int frames = view->FramesDrawn();
        Pump(400);
        EXPECT_EQ(view->FramesDrawn(), frames);
        EXPECT_FALSE(view->Timer1.isActive());
        (view.get()->*c.back)();
        EXPECT_TRUE(DrawsMore(1));
    }
}

// A frame depends only on the angles, the textures and the size. On screen the view draws one
// when the angles change or its window is exposed again (covered, then uncovered), and none
// while nothing changes: a still head costs no frames and the clock sleeps.
TEST_F(OrientationView, OnScreenItDrawsOnlyWhenTheAnglesChangeOrTheWindowIsExposed) {
    view->show();
    ASSERT_TRUE(DrawsMore(1)); // the picture of the first expose
    Pump(300);
    QWidget cover(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    cover.setGeometry(view->geometry());
    struct Case {
        const char* name;
        std::function<void()> change;
        bool draws;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the same angles again", [&] { view->SetAngles(view->AngleZ, view->AngleX); }, false},
        {"yaw", [&] { view->SetAngles(12, 0); }, true},
        {"pitch", [&] { view->SetAngles(12, -30); }, true},
        {"yaw and pitch back", [&] { view->SetAngles(0, 0); }, true},
        {"covered",
         [&] {
             cover.show();
             ASSERT_TRUE(WaitFor([&] { return cover.windowHandle()->isExposed(); }));
         },
         false},
        {"uncovered", [&] { cover.hide(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = view->FramesDrawn();
        c.change();
        if (c.draws) {
            EXPECT_TRUE(DrawsMore(1));
        }
        // What is left to draw is drawn, then the clock sleeps.
        EXPECT_TRUE(WaitFor([&] { return !view->Timer1.isActive(); }));
        const int after = view->FramesDrawn();
        EXPECT_EQ(after > before, c.draws) << before << " frames before, " << after << " after";
        Pump(300);
        EXPECT_EQ(view->FramesDrawn(), after) << "a still view draws nothing more";
    }
}

// The designed frame order on its own: a context's first frame draws with identity matrices,
// which show nothing of the scene; the frame after it draws from the eye point it left behind.
TEST(OrientationScene, TheFirstFrameUsesIdentityMatricesAndSetsUpTheNext) {
    if (!guitest::HaveXDisplay())
        GTEST_SKIP() << "no X display";
    const QSurfaceFormat format = TfmnoxQuivraCplOpenGL::SetupPixelFormat();
    QOpenGLContext context;
    context.setFormat(format);
    ASSERT_TRUE(context.create());
    constexpr int size = 64;
    QWindow surface; // never shown: its back buffer is enough
    surface.setSurfaceType(QSurface::OpenGLSurface);
    surface.setFormat(context.format());
    surface.resize(size, size);
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));
    auto middle = [] {
        uint8_t rgba[4] = {};
        glReadPixels(size / 2, size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return QColor(rgba[0], rgba[1], rgba[2]);
    };
    view3d::InitSceneState();
    view3d::DrawFrame(size, size, {}, {});
    EXPECT_EQ(middle(), QColor(Qt::black));
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 5.0f); // 2 near / (right - left)
    EXPECT_FLOAT_EQ(projection[11], -1.0f);
    view3d::DrawFrame(size, size, {}, {});
    EXPECT_EQ(middle(), QColor(Qt::white)); // the untextured centre marker
    context.doneCurrent();
}

// The whole program on the X server with the simulated devices.
class OrientationViewInProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveXDisplay())
            GTEST_SKIP() << "no X display";
        running = guitest::StartApp();
        ASSERT_NE(running.app->View(), nullptr);
        view = running.app->View()->OpenGL();
        ASSERT_NE(view, nullptr);
    }

    // What a window manager sends when the user clicks the close box.
    static bool SendCloseBox(QWidget& window) {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(window.winId());
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
        XCloseDisplay(display);
        return sent;
    }

    MessageRecorder recorder;
    guitest::RunningApp running;
    TfmnoxQuivraCplOpenGL* view = nullptr;
};

TEST_F(OrientationViewInProgram, ShownAfterTheSplashItFollowsTheTrackerAxes) {
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(running.app->Splash()->isVisible());
    EXPECT_TRUE(WaitFor([&] { return view->FramesDrawn() >= 2; }));

    TfmnoxQuivraCplRavadOrora* page = running.app->View()->RavadOrora();
    ASSERT_NE(page, nullptr);
    Pump(300);
    const int still = view->FramesDrawn();
    page->SetLbAxis(65535, 0);
    EXPECT_FLOAT_EQ(view->AngleZ, 180.0f);
    EXPECT_FLOAT_EQ(view->AngleX, -90.0f);
    EXPECT_FLOAT_EQ(view->AngleY, 0.0f);
    // The new angles are drawn.
    EXPECT_TRUE(WaitFor([&] { return view->FramesDrawn() > still; }));
}

TEST_F(OrientationViewInProgram, TheCloseBoxHidesItForTheRestOfTheRunAndTheProgramGoesOn) {
    bool quitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitting = true; });
    ASSERT_TRUE(WaitFor([&] { return view->isVisible() && view->FramesDrawn() >= 2; }));
    ASSERT_TRUE(SendCloseBox(*view));
    ASSERT_TRUE(WaitFor([&] { return !view->isVisible(); }));

    // The program runs on: the core still answers, the loop still delivers timers.
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    EXPECT_TRUE(WaitFor([&] { return ticked; }));
    EXPECT_FALSE(quitting);
    ASSERT_NE(running.app->Core(), nullptr);
    EXPECT_TRUE(running.app->Core()->IsCreated());

    // Nothing brings the view back, also not the main window coming forward.
    const int frames = view->FramesDrawn();
    running.app->MainWindow()->ShowApplication();
    Pump(300);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->FramesDrawn(), frames);
}

} // namespace
