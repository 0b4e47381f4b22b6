// What skyloom-batch loads: OpenCV only when a picture is prepared, through the preparation module,
// and a clear failure when that module is missing.
#include <gtest/gtest.h>

#include <string>

#include "tests/batch/batch_program.h"

namespace skyloom::testing {
namespace {

class StartUpTest : public BatchProgramTest {
 protected:
  // A run with the dynamic loader telling every library it loads on standard error.
  RunResult RunTellingLibraries(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_DEBUG", "files");
    return Run(arguments, environment);
  }
};

TEST_F(StartUpTest, OpenCvIsLoadedOnlyForAPreparation) {
  // A drawn gradient from blue to red, which Auto leaves as it is: a mesh to save either way.
  QImage gradient(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      gradient.setPixel(x, y, qRgb(y * 255 / 479, 0, 255 - y * 255 / 479));
  SavePicture("sky.png", gradient);
  struct Case {
    QStringList arguments;
    bool prepares;
  };
  const Case cases[] = {
      {{"--version"}, false},
      {{"-p", "50", "sky.png", "plain.BTG"}, false},
      {{"-p", "50", "--prepare", "auto", "sky.png", "prepared.BTG"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const RunResult run = RunTellingLibraries(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(run.err.rfind('\n', run.err.size() - 2));
    EXPECT_EQ(run.err.find("file=libopencv_photo") != std::string::npos, c.prepares);
    EXPECT_EQ(run.err.find("/libskyloom-prepare.so") != std::string::npos, c.prepares);
  }
}

TEST_F(StartUpTest, AMissingPreparationModuleFailsThePictureAndSavesNothing) {
  SavePicture("sky.png", Solid(QColor(40, 30, 90)));
  folder_.Write("kept.BTG", "an earlier file");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("SKYLOOM_MODULE_DIR");
  const RunResult run = Run({"--prepare", "auto", "sky.png", "kept.BTG"}, environment);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("Could not load the module libskyloom-prepare.so: it is not in " +
                              folder_.path().string() + " beside the program.",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(folder_.Read("kept.BTG"), "an earlier file");
  // Without a preparation the same program converts as ever.
  EXPECT_EQ(Run({"-p", "50", "sky.png", "plain.BTG"}, environment).exitCode, 0);
}

}  // namespace
}  // namespace skyloom::testing
