// Shared by the tests that run skyloom-batch as a program: a scratch program folder with copies of
// the programs, a run of it, plain pictures, and stand-in meshers that never end.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace skyloom::testing {

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

// A program folder holding copies of skyloom-batch, terra and waitmark.exe.
class BatchProgramTest : public ::testing::Test {
 protected:
  BatchProgramTest() {
    for (const char* program : {"skyloom-batch", "terra", "waitmark.exe"}) {
      folder_.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
    }
  }

  // Runs the folder's skyloom-batch with `arguments` from the folder; a run that has not ended
  // within 30 s fails the test.
  RunResult Run(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    process.start(QString::fromStdString((folder_ / "skyloom-batch").string()), arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  void SavePicture(const std::string& name, const QImage& image) {
    ASSERT_TRUE(image.save(QString::fromStdString((folder_ / name).string())));
  }

  // The system environment with TMPDIR, where a batch makes its private folders, set to `folder`.
  static QProcessEnvironment WithTemporaryFolder(const std::filesystem::path& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(folder.string()));
    return environment;
  }

  ScratchFolder folder_;
};

// A 640 x 480 picture of one colour: the mesher matches it exactly with the four corners.
inline QImage Solid(QColor color) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// A temp.obj of the four corners of the grid in two triangles.
inline constexpr char kCornersObj[] =
    "v 0 0 0\nv 639 0 0\nv 0 479 0\nv 639 479 0\nf 1 3 2\nf 2 3 4\n";

// A stand-in mesher that notes its process id in `meshers` and never ends by itself.
inline std::string HangingMesher(const std::filesystem::path& meshers) {
  return "#!/bin/sh\necho $$ >> '" + meshers.string() + "'\nexec sleep 30\n";
}

// The process ids noted in `meshers` once there are `count` of them (fewer after 10 s).
inline std::vector<int> WaitForMeshers(QProcess& batch, const ScratchFolder& folder, int count) {
  std::vector<int> ids;
  for (int i = 0; i < 400 && static_cast<int>(ids.size()) < count; ++i) {
    batch.waitForFinished(25);
    std::istringstream lines(folder.Exists("meshers") ? folder.Read("meshers") : "");
    ids.assign(std::istream_iterator<int>(lines), std::istream_iterator<int>());
  }
  return ids;
}

}  // namespace skyloom::testing
