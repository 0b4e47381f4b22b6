// Game View's frame time: the window's OpenGL drawing of a 30000-vertex mesh, timed frame by frame
// into an 800 x 600 framebuffer on whatever OpenGL the display offers (Mesa's software renderer
// under Xvfb), against the software view of the same looks in the same run. Also the time from a
// fresh context to the first frame, how closely that frame matches the software view, and the
// Game View window itself: opening to its first frame on the screen, and frames as it turns.
//
// Usage: game_view_frames [FRAMES]   (needs a display; bench/sphere/compare starts one)
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "app/game_view_painter.h"
#include "app/game_view_window.h"
#include "bench/sphere/bench_mesh.h"
#include "mesh/mesh_tables.h"
#include "sphere/sphere_view.h"

namespace skyloom {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time of the whole process, every thread of the OpenGL driver included, in ms: on
// a machine shared with other work it stays near what the frame costs, where the wall clock
// also counts the time the machine gave to others.
double ProcessorMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The look of frame i: a slow turn once round, nodding up and down, so that frames face the
// middle, the seam and both poles' surroundings.
Look LookOfFrame(int i, int frames) {
  const double turn = 360.0 * i / frames;
  return {turn, 60 * std::sin(turn * 3.14159265358979 / 90), 90};
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// The share of pixels whose channels all lie within 2 levels of the software view's.
double Agreement(const QImage& frame, const Picture& view) {
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
  long close = 0;
  for (int y = 0; y < view.height; ++y) {
    const uchar* line = rgb.constScanLine(y);
    for (int x = 0; x < view.width; ++x) {
      bool near = true;
      for (int ch = 0; ch < 3; ++ch)
        near = near && std::abs(line[3 * x + ch] - view.Pixel(x, y)[ch]) <= 2;
      close += near;
    }
  }
  return 100.0 * static_cast<double>(close) / (view.width * view.height);
}

int Run(int frames) {
  const PlainMesh mesh = FullSizeMesh();
  // Processor time at each step of the opening, from a fresh context to the first frame.
  std::vector<std::pair<const char*, double>> steps;
  double last = ProcessorMilliseconds();
  auto step = [&](const char* name) {
    const double now = ProcessorMilliseconds();
    steps.emplace_back(name, now - last);
    last = now;
  };
  const Clock::time_point opened = Clock::now();
  const double openedProcessor = last;
  QSurfaceFormat format;
  format.setVersion(2, 1);
  QOffscreenSurface surface;
  surface.setFormat(format);
  surface.create();
  QOpenGLContext context;
  context.setFormat(format);
  if (!context.create() || !context.makeCurrent(&surface)) {
    std::fprintf(stderr, "game_view_frames: no OpenGL context\n");
    return 1;
  }
  QOpenGLFunctions* gl = context.functions();
  QOpenGLFramebufferObject target(kWidth, kHeight);
  target.bind();
  step("context");
  GameViewPainter painter;
  if (const Status shaders = painter.Initialize(); !shaders.ok()) {
    std::fprintf(stderr, "game_view_frames: %s\n", shaders.message().c_str());
    return 1;
  }
  step("shaders");
  painter.SetMesh(mesh);
  step("mesh");
  painter.Paint(MakeViewCamera({}, kWidth, kHeight), {false, false, false});
  gl->glFinish();
  step("first frame");
  const double firstFrame = Milliseconds(Clock::now() - opened);
  const double firstFrameProcessor = ProcessorMilliseconds() - openedProcessor;
  const Result<Picture> firstView = RenderView(mesh, MakeViewCamera({}, kWidth, kHeight));
  if (!firstView.ok()) return 1;
  const double agreement = Agreement(target.toImage(), firstView.value());

  std::printf("OpenGL: %s, %s\n", reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(gl->glGetString(GL_VERSION)));
  std::printf("mesh: %zu vertices, %zu faces; frames of %d x %d pixels\n", mesh.vertices.size(),
              mesh.faces.size(), kWidth, kHeight);
  std::printf("context to first frame: %.1f ms (%.1f ms of processor time:", firstFrame,
              firstFrameProcessor);
  for (const auto& [name, milliseconds] : steps) std::printf(" %s %.1f", name, milliseconds);
  std::printf(")\n");
  std::printf("first frame against the software view: %.2f%% of pixels within 2 levels\n",
              agreement);

  for (const GameViewLines lines :
       {GameViewLines{false, false, false}, GameViewLines{true, true, true}}) {
    std::vector<double> times;
    const double processorStart = ProcessorMilliseconds();
    for (int i = 0; i < frames; ++i) {
      const Clock::time_point start = Clock::now();
      painter.Paint(MakeViewCamera(LookOfFrame(i, frames), kWidth, kHeight), lines);
      gl->glFinish();
      times.push_back(Milliseconds(Clock::now() - start));
    }
    const double processor = (ProcessorMilliseconds() - processorStart) / frames;
    const double median = Percentile(times, 0.5);
    std::printf(
        "OpenGL frame%s: median %.2f ms (%.0f frames per second), 95%% within %.2f ms; "
        "%.2f ms of processor time per frame\n",
        lines.edges ? " with seam, grid and edges" : "", median, 1000 / median,
        Percentile(times, 0.95), processor);
  }

  // The same looks drawn in software, fewer of them: the ratio is the figure that a busy machine
  // leaves standing.
  std::vector<double> software;
  for (int i = 0; i < frames; i += std::max(1, frames / 24)) {
    const Clock::time_point start = Clock::now();
    const Result<Picture> view =
        RenderView(mesh, MakeViewCamera(LookOfFrame(i, frames), kWidth, kHeight));
    software.push_back(Milliseconds(Clock::now() - start));
    if (!view.ok()) return 1;
  }
  std::printf("software view (skyloom-batch --game-view): median %.2f ms\n",
              Percentile(software, 0.5));
  painter.Release();
  target.release();
  context.doneCurrent();
  return 0;
}

// The Game View window itself, as View, Game View opens it over a 30000-vertex mesh: the time
// until its first frame is on the screen, then frames as the look turns, each until it is shown.
int OpenWindow(int frames) {
  ReplaceMeshTables(FullSizeMesh());
  const Clock::time_point opened = Clock::now();
  const double openedProcessor = ProcessorMilliseconds();
  frmGameView window(nullptr);
  GameViewCanvas* canvas = window.canvas();
  if (canvas == nullptr) {
    std::fprintf(stderr, "game_view_frames: the display offers no OpenGL\n");
    return 1;
  }
  QEventLoop loop;
  QObject::connect(canvas, &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
  window.show();
  loop.exec();
  std::printf("Game View window, open to first frame shown: %.1f ms (%.1f ms of processor time)\n",
              Milliseconds(Clock::now() - opened), ProcessorMilliseconds() - openedProcessor);

  std::vector<double> times;
  const double processorStart = ProcessorMilliseconds();
  const int shown = std::min(frames, 120);
  for (int i = 0; i < shown; ++i) {
    const Clock::time_point start = Clock::now();
    canvas->SetLook(LookOfFrame(i, shown));
    loop.exec();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  const double median = Percentile(times, 0.5);
  std::printf(
      "Game View window frame, turn to frame shown: median %.2f ms (%.0f frames per second); "
      "%.2f ms of processor time per frame\n",
      median, 1000 / median, (ProcessorMilliseconds() - processorStart) / shown);
  return 0;
}

}  // namespace
}  // namespace skyloom

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int frames = argc > 1 ? std::max(8, std::atoi(argv[1])) : 240;
  const int painted = skyloom::Run(frames);
  return painted != 0 ? painted : skyloom::OpenWindow(frames);
}
