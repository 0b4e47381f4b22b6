// Game View's OpenGL drawing when the display's OpenGL refuses the shaders: the painter fails
// with the compiler's or the linker's log, and the window shows that reason where the view would
// be instead of a black canvas.
//
// The widget tests' offscreen platform has OpenGL only over an X server (GLX), and no OpenGL
// widgets at all. Each test runs again, alone, over a fresh Xvfb server whose GLX gives it Mesa's
// OpenGL: the painter's on the offscreen platform, the window's on xcb.
#include "app/game_view_painter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <string>

#include "app/game_view_window.h"
#include "platform/display_opengl.h"

namespace skyloom {
namespace {

// Whether the current test runs in this process: on `platform`, with OpenGL. When it does not, it
// runs again, alone, in a process of its own on `platform` over a fresh X server, whose failures
// become this test's.
bool RunsHere(const QString& platform) {
  constexpr char kRunAgain[] = "SKYLOOM_RUN_WITH_OPENGL";
  if (qEnvironmentVariableIsSet(kRunAgain)) {
    EXPECT_EQ(QGuiApplication::platformName(), platform);
    EXPECT_TRUE(DisplayOffersOpenGl()) << "the X server offers no OpenGL";
    return QGuiApplication::platformName() == platform && DisplayOffersOpenGl();
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kRunAgain, "1");
  environment.insert("QT_QPA_PLATFORM", platform);
  QProcess run;
  run.setProcessEnvironment(environment);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start("bash", {SKYLOOM_SOURCE_DIR "/tests/app/in_x_server.sh",
                     QCoreApplication::applicationFilePath(),
                     QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
  EXPECT_TRUE(run.waitForFinished(100000)) << "the run over an X server did not end";
  const std::string output = run.readAll().toStdString();
  EXPECT_EQ(run.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
  return false;
}

const char* const kBrokenShader = R"(#version 120
void main() {
  gl_Position = undeclared;
}
)";

// Reads a varying that no vertex shader writes: each shader compiles, the two do not link.
const char* const kUnlinkableFragmentShader = R"(#version 120
varying vec4 neverWritten;
void main() {
  gl_FragColor = neverWritten;
}
)";

TEST(GameViewPainterTest, ShadersTheDriverRefusesFailWithItsLog) {
  if (!RunsHere("offscreen")) return;
  QSurfaceFormat format;
  format.setVersion(2, 1);
  QOffscreenSurface surface;
  surface.setFormat(format);
  surface.create();
  QOpenGLContext context;
  context.setFormat(format);
  ASSERT_TRUE(context.create());
  ASSERT_TRUE(context.makeCurrent(&surface));
  QOpenGLFramebufferObject target(8, 6);
  ASSERT_TRUE(target.bind());

  const struct {
    GameViewShaders shaders;
    std::string reason;
  } cases[] = {
      {{kBrokenShader, kGameViewShaders.fragment}, "the vertex shader does not compile: "},
      {{kGameViewShaders.vertex, kBrokenShader}, "the fragment shader does not compile: "},
      {{kGameViewShaders.vertex, kUnlinkableFragmentShader}, "the shaders do not link: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    GameViewPainter painter;
    const Status initialized = painter.Initialize(c.shaders);
    ASSERT_FALSE(initialized.ok());
    const std::string& message = initialized.message();
    ASSERT_TRUE(message.starts_with(c.reason)) << message;
    // The driver's own words follow, with the name it could not place or the varying unwritten.
    const std::string log = message.substr(c.reason.size());
    EXPECT_NE(log.find(c.reason.find("link") == std::string::npos ? "undeclared" : "neverWritten"),
              std::string::npos)
        << log;
    EXPECT_NE(log.back(), '\n');

    // What it then draws is black, and nothing more.
    context.functions()->glClearColor(1, 1, 1, 1);
    context.functions()->glClear(GL_COLOR_BUFFER_BIT);
    painter.SetMesh(
        {{{300, 220, 255, 255, 255}, {340, 220, 255, 255, 255}, {320, 260, 255, 255, 255}},
         {PlainFace{{0, 1, 2}}}});
    painter.Paint(MakeViewCamera({}, 8, 6), {true, true, true});
    EXPECT_EQ(target.toImage().pixel(4, 3), qRgb(0, 0, 0));
    painter.Release();
  }

  GameViewPainter painter;
  const Status own = painter.Initialize();
  EXPECT_TRUE(own.ok()) << own.message();
  painter.Release();
  target.release();
  context.doneCurrent();
}

TEST(GameViewPainterTest, TheWindowShowsWhyItCannotDrawInPlaceOfTheView) {
  if (!RunsHere("xcb")) return;
  frmGameView window(nullptr);
  GameViewCanvas* canvas = window.canvas();
  ASSERT_NE(canvas, nullptr);
  canvas->SetShaders({kBrokenShader, kGameViewShaders.fragment});
  window.show();
  QLabel* notice = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    notice = window.findChild<QLabel*>("lblCannotDraw");
    return notice != nullptr && notice->isVisible();
  }));
  ASSERT_FALSE(canvas->drawing().ok());
  EXPECT_TRUE(canvas->drawing().message().starts_with("the vertex shader does not compile: "));
  EXPECT_EQ(notice->text().toStdString(), "Game View cannot draw: " + canvas->drawing().message());
  EXPECT_FALSE(canvas->isVisible());
  EXPECT_GE(notice->width(), 800);
  EXPECT_GE(notice->height(), 600);
  for (const char* name : {"chkSeam", "chkGrid", "chkEdges"})
    EXPECT_FALSE(window.findChild<QCheckBox*>(name)->isEnabled()) << name;
}

}  // namespace
}  // namespace skyloom
