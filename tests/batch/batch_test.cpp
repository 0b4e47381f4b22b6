// skyloom-batch end to end: a scratch program folder with copies of the programs, one run per case.
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::Hex;
using testing::Int32At;
using testing::ScratchFolder;

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

// A program folder holding copies of skyloom-batch, terra and waitmark.exe.
class BatchTest : public ::testing::Test {
 protected:
  BatchTest() {
    for (const char* program : {"skyloom-batch", "terra", "waitmark.exe"}) {
      folder_.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
    }
  }

  RunResult Run(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    process.start(QString::fromStdString((folder_ / "skyloom-batch").string()), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  void SavePicture(const std::string& name, const QImage& image) {
    ASSERT_TRUE(image.save(QString::fromStdString((folder_ / name).string())));
  }

  ScratchFolder folder_;
};

QImage Nebula() {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  QRadialGradient glow(QPointF(320, 240), 180);
  glow.setColorAt(0, QColor(255, 220, 180));
  glow.setColorAt(0.5, QColor(160, 60, 200));
  glow.setColorAt(1, Qt::black);
  painter.fillRect(image.rect(), glow);
  return image;
}

QImage Solid(QColor color) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(color);
  return image;
}



TEST_F(BatchTest, GeneratesAndSavesTheMeshAndPrintsItsCounts) {
  SavePicture("nebula.png", Nebula());
  const RunResult run = Run({"-p", "500", "nebula.png", "out.BTG"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int vertices = 0, polygons = 0;
  ASSERT_EQ(std::sscanf(run.out.c_str(), "Vertices: %d\nPolygons: %d\n", &vertices, &polygons), 2)
      << run.out;
  EXPECT_EQ(vertices, 500);
  EXPECT_GT(polygons, 0);
  const std::string btg = folder_.Read("out.BTG");
  EXPECT_EQ(btg.size(), 140u + 40u * vertices + 16u * polygons);
  EXPECT_EQ(Int32At(btg, 4), vertices);
  EXPECT_EQ(Int32At(btg, 12), polygons);
  EXPECT_EQ(folder_.Read("wait.tmp"), "1");
}

TEST_F(BatchTest, RedrawColoursAHandWrittenMeshFromThePicture) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("temp.obj", "v 0 0 0\nv 639 0 0\nv 0 479 0\nv 639 479 0\nf 1 3 2\nf 2 3 4\n");
  const RunResult run = Run({"--redraw", "solid.png", "hand.BTG"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Vertices: 4\nPolygons: 2\n");

  const std::string colour = "c8 00 00 00 | 64 00 00 00 | 32 00 00 00 | ff 00 00 00 | ff 00 00 00";
  const std::string expected = Hex(
      "00 06 00 00 | 04 00 00 00 | 00 00 00 00 | 02 00 00 00 | c8 00 00 00 | c8 00 00 00"
      "| 00 00 00 3f | 80 02 00 00 | e0 01 00 00 | 00 00 00 00 00 00 00 00 00 00 00 00"
      "| 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | ff 00 00 00"
      "| 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      // vertices (0, 0), (639, 0), (0, 479), (639, 479)
      "| 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 |" + colour + "| 00 00 00 00"
      "| 00 00 00 00 00 f8 83 40 | 00 00 00 00 00 00 00 00 |" + colour + "| 00 00 00 00"
      "| 00 00 00 00 00 00 00 00 | 00 00 00 00 00 f0 7d 40 |" + colour + "| 00 00 00 00"
      "| 00 00 00 00 00 f8 83 40 | 00 00 00 00 00 f0 7d 40 |" + colour + "| 00 00 00 00"
      // polygons 0 2 1 and 1 2 3, the last one's final word under the trailer
      "| 00 00 00 00 | 02 00 00 00 | 01 00 00 00 | 00 00 00 00"
      "| 01 00 00 00 | 02 00 00 00 | 03 00 00 00"
      // trailer
      "| 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 59 40 | 00 00 00 00 00 00 59 40"
      "| 64 00 00 00 | 64 00 00 00 | 64 00 00 00 | 64 00 00 00"
      "| 64 00 00 00 | 64 00 00 00 | 64 00 00 00 | 64 00 00 00");
  ASSERT_EQ(expected.size(), 332u);
  EXPECT_EQ(folder_.Read("hand.BTG"), expected);
}

TEST_F(BatchTest, FailuresExitWithTheirMessageAndLeaveTheOutputAlone) {
  SavePicture("black.png", Solid(Qt::black));
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("notes.txt", "not a picture");
  struct Case {
    QStringList arguments;
    std::string temporaryObj;  // written before the run when not empty
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{"-p", "300", "black.png", "kept.BTG"}, "", 1, " No Mesh to save \n"},
      {{"--redraw", "solid.png", "kept.BTG"}, "v 0 0\nv 1 1\nf 1 2\n", 1,
       "face 1 (token 7): corner 2 is missing"},
      {{"--redraw", "solid.png", "kept.BTG"}, "v 0 0\n", 1, " No Mesh to save \n"},
      {{"notes.txt", "kept.BTG"}, "", 2, " Not a valid image file \n"},
      {{"missing.png", "kept.BTG"}, "", 2, " Not a valid image file \n"},
      {{"--bogus", "solid.png", "kept.BTG"}, "", 2, "unknown option --bogus\nusage:"},
      {{"solid.png"}, "", 2, "usage:"},
      {{"solid.png", "kept.BTG", "-p"}, "", 2, "-p needs a TARGET"},
  };
  for (const Case& c : cases) {
    folder_.Write("kept.BTG", "old bytes");
    if (!c.temporaryObj.empty()) folder_.Write("temp.obj", c.temporaryObj);
    const RunResult run = Run(c.arguments);
    const std::string label = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << label << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << label << ": " << run.err;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes") << label;
  }
}

TEST_F(BatchTest, HelpGoesToStandardOutput) {
  const RunResult run = Run({"-h"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("usage: skyloom-batch [-p TARGET] [--redraw] PICTURE OUTPUT\n", 0), 0u);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace skyloom
