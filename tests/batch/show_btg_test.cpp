// skyloom-batch --show in this process: an existing BTG file's figures and notes, alone and
// against a picture, its render and views as files, and a damaged file refused.
#include "batch/show_btg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <string>
#include <utility>

#include "batch/options.h"
#include "btg/btg_writer.h"
#include "mesh/plain_mesh.h"
#include "platform/safe_save.h"
#include "tests/batch/batch_program.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;
using testing::Solid;

struct Shown {
  int exitCode;
  std::string out;
  std::string err;
};

// ShowBtg of `options`, with what it printed.
Shown Show(const Options& options) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int exitCode = ShowBtg(options);
  std::string out = ::testing::internal::GetCapturedStdout();
  return {exitCode, std::move(out), ::testing::internal::GetCapturedStderr()};
}

Options ShowOf(const std::filesystem::path& btg) {
  Options options;
  options.showFile = btg.string();
  return options;
}

QImage Loaded(const std::filesystem::path& file) {
  return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

// The whole grid in two triangles of one colour, as Redraw Mesh makes of a temp.obj of the four
// corners on a solid picture:
//   (0,0) 0 ---- 1 (639,0)
//         |  \   |
//   (0,479) 2 -- 3 (639,479)
PlainMesh Corners(int red, int green, int blue) {
  PlainMesh mesh;
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}}) {
    mesh.vertices.push_back({x, y, red, green, blue});
  }
  mesh.faces = {{{0, 2, 1}}, {{1, 2, 3}}};
  return mesh;
}

// One colour drawn exactly over the whole grid: its sides match and it fills both poles' rows.
constexpr char kCornersFigures[] =
    "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\n"
    "Seam: 0.00 levels mean, 0 largest\nPoles: 100.0% top, 100.0% bottom\n";

TEST(ShowBtgTest, PrintsTheFiguresOfAFileAloneAndAgainstAPicture) {
  const ScratchFolder folder;
  ASSERT_TRUE(
      WriteBtgFile(folder / "corners.BTG", Corners(200, 100, 50), SystemOutputFiles()).ok());
  ASSERT_TRUE(
      Solid(QColor(100, 100, 50)).save(QString::fromStdString((folder / "other.png").string())));

  const Shown alone = Show(ShowOf(folder / "corners.BTG"));
  EXPECT_EQ(alone.exitCode, 0);
  EXPECT_EQ(alone.out, kCornersFigures);
  EXPECT_EQ(alone.err, "");

  // Against another picture every channel of red is 100 away: MSE 10000 / 3, PSNR 12.90 dB; the
  // render is written as the game shades it, the one colour all over.
  Options against = ShowOf(folder / "corners.BTG");
  against.pictures = {(folder / "other.png").string()};
  against.renderPng = (folder / "shown.png").string();
  const Shown compared = Show(against);
  EXPECT_EQ(compared.exitCode, 0) << compared.err;
  EXPECT_EQ(compared.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\nPSNR: 12.90 dB\nMean error: 33.33\n"
            "Seam: 0.00 levels mean, 0 largest\nPoles: 100.0% top, 100.0% bottom\n");
  EXPECT_EQ(Loaded(folder / "shown.png"), Solid(QColor(200, 100, 50)));
}

TEST(ShowBtgTest, AFileMadeElsewhereIsShownWithNotesAndADamagedOneIsRefused) {
  const ScratchFolder folder;
  ASSERT_TRUE(
      WriteBtgFile(folder / "corners.BTG", Corners(200, 100, 50), SystemOutputFiles()).ok());
  std::string foreign = folder.Read("corners.BTG");
  foreign[16] = 100;
  folder.Write("foreign.BTG", foreign);
  const Shown noted = Show(ShowOf(folder / "foreign.BTG"));
  EXPECT_EQ(noted.exitCode, 0);
  EXPECT_EQ(noted.out, std::string(kCornersFigures) +
                           "Note: header offset 16 holds 100 where Skyloom writes 200\n");

  folder.Write("cut.BTG", foreign.substr(0, 300));
  Options cut = ShowOf(folder / "cut.BTG");
  cut.renderPng = (folder / "cut.png").string();
  const Shown refused = Show(cut);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, (folder / "cut.BTG").string() +
                             ": trailer is cut short: the file ends at byte 300, but vertexCount 4 "
                             "and polygonCount 2 make a file of 332 bytes\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_FALSE(folder.Exists("cut.png"));
}

// A named pipe is no BTG file: refused by its kind at once, not waited on for a writer.
TEST(ShowBtgTest, ANamedPipeIsRefusedAsNotARegularFile) {
  const ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "pipe.BTG").c_str(), 0600), 0);
  const Shown refused = Show(ShowOf(folder / "pipe.BTG"));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, (folder / "pipe.BTG").string() +
                             ": cannot be read: a named pipe, not a regular file\n");
  EXPECT_EQ(refused.out, "");
}

// The mesh seen from the centre of the sphere: a small green patch round the middle of the
// picture, straight ahead at yaw 0 and behind the viewer at yaw 180; the panorama's middle.
TEST(ShowBtgTest, WritesTheGameViewAndThePanoramaOfAMesh) {
  const ScratchFolder folder;
  PlainMesh patch;
  for (const auto& [x, y] : {std::pair{300, 220}, {340, 220}, {300, 260}, {340, 260}}) {
    patch.vertices.push_back({x, y, 10, 200, 30});
  }
  patch.faces = {{{0, 1, 2}}, {{1, 3, 2}}};
  ASSERT_TRUE(WriteBtgFile(folder / "patch.BTG", patch, SystemOutputFiles()).ok());

  Options ahead = ShowOf(folder / "patch.BTG");
  ahead.sphereFiles.gameViewPng = (folder / "ahead.png").string();
  ahead.sphereFiles.viewWidth = 64;
  ahead.sphereFiles.viewHeight = 48;
  ahead.sphereFiles.panoramaPng = (folder / "panorama.png").string();
  const Shown shown = Show(ahead);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\n"
            "Seam: 0.00 levels mean, 0 largest\nPoles: 0.0% top, 0.0% bottom\n");
  const QImage view = Loaded(folder / "ahead.png");
  ASSERT_EQ(view.size(), QSize(64, 48));
  EXPECT_EQ(view.pixel(32, 24), qRgb(10, 200, 30));
  EXPECT_EQ(view.pixel(0, 0), qRgb(0, 0, 0));
  const QImage panorama = Loaded(folder / "panorama.png");
  ASSERT_EQ(panorama.size(), QSize(2048, 1024));
  EXPECT_EQ(panorama.pixel(1024, 512), qRgb(10, 200, 30));
  EXPECT_EQ(panorama.pixel(0, 512), qRgb(0, 0, 0));

  Options behind = ShowOf(folder / "patch.BTG");
  behind.sphereFiles.gameViewPng = (folder / "behind.png").string();
  behind.sphereFiles.look = {.yawDegrees = 180, .pitchDegrees = 0, .fovDegrees = 30};
  behind.sphereFiles.viewWidth = 64;
  behind.sphereFiles.viewHeight = 48;
  ASSERT_EQ(Show(behind).exitCode, 0);
  EXPECT_EQ(Loaded(folder / "behind.png").pixel(32, 24), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace skyloom
