// What one frame of the orientation view costs at its size, 516 x 516, with its four textures:
//   1. the scene alone: draw, then glFinish, in a context of its own on a window of that size;
//   2. the view's own frame as its timer draws it (make current, draw, swap, release).
// Median and 99th percentile over [frames] frames each (default 500). It prints figures; it
// judges nothing. Run it from the build tree (it reads the textures beside it) on an X server:
//
//   xvfb-run -a build-rel/bin/qcc_bench_view [frames]

#include "view3d/OrientationScene.h"
#include "view3d/OrientationView.h"
#include "view3d/Textures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLContext>
#include <QWindow>

#include <GL/gl.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kPanel = 516;

// CPU time of the whole process (the renderer's threads too), in ms.
double CpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
}

struct Timings {
    std::vector<double> wallMs; // per frame
    double cpuMs = 0;           // all frames together
};

// Wall-clock figures depend on what else the machine runs; the CPU time per frame much less.
void Report(const char* what, Timings t) {
    std::vector<double>& ms = t.wallMs;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](size_t percent) {
        return ms[std::min(ms.size() - 1, percent * ms.size() / 100)];
    };
    std::printf("%-44s median %6.2f ms   p99 %6.2f ms   max %6.2f ms   CPU %6.2f ms/frame   "
                "(%zu frames)\n",
                what, at(50), at(99), ms.back(), t.cpuMs / double(ms.size()), ms.size());
}

// Untimed frames before the timed ones: the renderer builds its shaders first.
constexpr int kWarmUp = 20;

Timings Time(int frames, const std::function<void(int)>& frame) {
    for (int i = 0; i < kWarmUp; ++i)
        frame(i);
    Timings t;
    t.wallMs.reserve(size_t(frames));
    QElapsedTimer clock;
    const double cpu0 = CpuMs();
    for (int i = 0; i < frames; ++i) {
        clock.start();
        frame(i);
        t.wallMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    t.cpuMs = CpuMs() - cpu0;
    return t;
}

// A slow turn, so that every frame shows the sphere from a new angle.
float Yaw(int i) {
    return float(i % 360) - 180.0f;
}

bool WaitExposed(const std::function<bool()>& exposed) {
    QElapsedTimer clock;
    clock.start();
    while (!exposed() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return exposed();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    if (frames <= 0) {
        std::fprintf(stderr, "qcc_bench_view: not a positive number of frames: %s\n", argv[1]);
        return 2;
    }
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    view3d::SetTextureMessageSink([](const QString& text, const QString&) {
        std::fprintf(stderr, "qcc_bench_view: %s\n", qPrintable(text));
    });

    // 1. The scene alone.
    const QSurfaceFormat format = TfmnoxQuivraCplOpenGL::SetupPixelFormat();
    QOpenGLContext context;
    context.setFormat(format);
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(format);
    window.resize(kPanel, kPanel);
    window.show();
    if (!context.create() || !WaitExposed([&] { return window.isExposed(); }) ||
        !context.makeCurrent(&window)) {
        std::fprintf(stderr, "qcc_bench_view: no OpenGL window on this display\n");
        return 1;
    }
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("load average: %s", loadavg.readLine().constData());
    std::printf("renderer: %s, OpenGL %s\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    view3d::InitSceneState();
    view3d::SceneTextures textures;
    view3d::LoadTextureFile(folder + view3d::kTextureCursor, textures.Cur, false);
    view3d::LoadTextureFile(folder + view3d::kTextureCenter, textures.Cnt, false);
    view3d::LoadTextureFile(folder + view3d::kTextureTop, textures.Top, false);
    view3d::LoadTextureFile(folder + view3d::kTextureFront, textures.Frn, false);
    view3d::DrawFrame(kPanel, kPanel, {}, textures); // the eye point for the frames timed
    glFinish();
    Report("scene at 516 x 516 (draw + glFinish)", Time(frames, [&](int i) {
               view3d::DrawFrame(kPanel, kPanel, {Yaw(i), 0, 0}, textures);
               glFinish();
           }));
    context.doneCurrent();
    window.hide();

    // 2. The view's own frames, on screen.
    TfmnoxQuivraCplOpenGL view({folder, {}});
    view.show();
    // Its clock draws only once the view is on screen (the frame at creation is not shown).
    if (!view.HasOpenGL() || !WaitExposed([&] { return view.FramesDrawn() >= 2; })) {
        std::fprintf(stderr, "qcc_bench_view: the view draws nothing on this display\n");
        return 1;
    }
    view.Timer1.stop(); // only the frames timed here
    const int before = view.FramesDrawn();
    Report("view frame (draw + swap, as Timer1 draws it)", Time(frames, [&](int i) {
               view.AngleZ = Yaw(i);
               view.OpenGL_WMPaint();
           }));
    if (view.FramesDrawn() - before != kWarmUp + frames)
        std::printf("  (only %d of them were drawn)\n", view.FramesDrawn() - before - kWarmUp);
    return 0;
}
