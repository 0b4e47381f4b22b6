// skyloom-batch end to end: a scratch program folder with copies of the programs, one run per case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "btg/btg_reader.h"
#include "btg/btg_writer.h"
#include "platform/picture_image.h"
#include "platform/safe_save.h"
#include "prepare/prepare_picture.h"
#include "render/image_error.h"
#include "render/mesh_render.h"
#include "tests/support/bytes.h"
#include "tests/support/process_state.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_pictures.h"

namespace skyloom {
namespace {

using testing::Hex;
using testing::Int32At;
using testing::Nebula;
using testing::ScratchFolder;

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

// A program folder holding copies of skyloom-batch, terra and waitmark.exe.
class BatchTest : public ::testing::Test {
 protected:
  // Each test gets its own program folder with fresh copies of the three programs from the build's
  // binary folder, so no test sees another's work files, and a test can overwrite terra with a
  // script without touching the build.
  BatchTest() {
    for (const char* program : {"skyloom-batch", "terra", "waitmark.exe"}) {
      folder_.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
    }
  }

  // The batch starts in the program folder, so relative picture and output names resolve there.
  // The 30 s limit is an EXPECT, not an ASSERT, so a run that hangs still returns whatever exit
  // code and output it has, and the test goes on to report its own mismatches.
  RunResult Run(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    process.start(QString::fromStdString((folder_ / "skyloom-batch").string()), arguments);
    // A false result here means the run was still going after 30 s; the exit code and streams read
    // below are then those of an unfinished process.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  // ASSERT inside a void helper ends only this helper, not the calling test. The caller then runs
  // the batch without the picture.
  void SavePicture(const std::string& name, const QImage& image) {
    ASSERT_TRUE(image.save(QString::fromStdString((folder_ / name).string())));
  }

  ScratchFolder folder_;
};

// Format_RGB32 gives every pixel full opacity, so a picture loaded back and converted to this
// format compares equal with QImage's operator==, as the render checks below rely on.
QImage Solid(QColor color) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// One plain conversion checks three things together: the three counts printed on standard output,
// the header counts in the saved BTG, and the file size that those counts imply.
TEST_F(BatchTest, GeneratesAndSavesTheMeshAndPrintsItsCounts) {
  SavePicture("nebula.png", Nebula());
  const RunResult run = Run({"-p", "500", "nebula.png", "out.BTG"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int vertices = 0, polygons = 0;
  double psnr = 0;
  // sscanf must fill all three fields, so the output has to begin with exactly these three lines
  // in this order.
  ASSERT_EQ(std::sscanf(run.out.c_str(), "Vertices: %d\nPolygons: %d\nPSNR: %lf dB\n", &vertices,
                        &polygons, &psnr),
            3)
      << run.out;
  EXPECT_EQ(vertices, 500);
  EXPECT_GT(polygons, 0);
  EXPECT_GT(psnr, 20);
  // The glow stays clear of the sides and of the first and last 40 rows.
  const std::string sphere = "\nSeam: 0.00 levels mean, 0 largest\nPoles: 0.0% top, 0.0% bottom\n";
  // The min keeps substr from starting before the string when the output is shorter than the
  // expected tail. In that case the whole output is compared and the check fails plainly.
  EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), sphere.size())), sphere);
  const std::string btg = folder_.Read("out.BTG");
  // Size is 140 fixed bytes plus 40 per vertex and 16 per polygon: with 500 vertices and, say, 900
  // polygons that is 140 + 20000 + 14400 = 34540 bytes.
  EXPECT_EQ(btg.size(), 140u + 40u * vertices + 16u * polygons);
  // The little-endian int at offset 4 holds the vertex count, and the one at offset 12 holds the
  // polygon count. Both must agree with the printed figures.
  EXPECT_EQ(Int32At(btg, 4), vertices);
  EXPECT_EQ(Int32At(btg, 12), polygons);
  // A finished run leaves wait.tmp in the program folder holding just "1".
  EXPECT_EQ(folder_.Read("wait.tmp"), "1");
}

// The saved mesh rendered on the grid against the picture, in dB.
double SavedPsnr(const std::filesystem::path& btg, const QImage& picture) {
  // A read failure is only an EXPECT, so the render below is then drawn from whatever the contents
  // hold, and the PSNR comparison in the caller fails instead.
  BtgContents contents;
  const Status read = ReadBtgFile(btg, &contents);
  EXPECT_TRUE(read.ok()) << read.message();
  RgbImage render, original;
  RenderMesh(contents.mesh, &render);
  // The picture must be at least RgbImage::kWidth by kHeight, because every grid pixel is read
  // from it. Callers pass the 640 by 480 pictures the batch itself meshed.
  for (int y = 0; y < RgbImage::kHeight; ++y)
    for (int x = 0; x < RgbImage::kWidth; ++x) {
      const QRgb pixel = picture.pixel(x, y);
      original.Pixel(x, y)[0] = static_cast<std::uint8_t>(qRed(pixel));
      original.Pixel(x, y)[1] = static_cast<std::uint8_t>(qGreen(pixel));
      original.Pixel(x, y)[2] = static_cast<std::uint8_t>(qBlue(pixel));
    }
  // Both sides are on the same grid, so the figure measures only how far the saved mesh's colours
  // are from the picture, independent of what the batch printed.
  return MeasureError(render, original).psnr;
}

// The nebula with red and blue swapped beyond a diagonal: a hue edge that the grey levels hide.
QImage SwappedNebula() {
  // Swapping red and blue keeps each pixel's grey level roughly alike but changes its hue, so only
  // a colour-aware mesher sees the diagonal.
  QImage image = Nebula();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (2 * x + y > 800) {
        const QRgb p = image.pixel(x, y);
        image.setPixel(x, y, qRgb(qBlue(p), qGreen(p), qRed(p)));
      }
  return image;
}

TEST_F(BatchTest, BestQualityMeshesTheColourMapAndComesCloserToThePicture) {
  const QImage picture = SwappedNebula();
  SavePicture("nebula.png", picture);
  const RunResult standard = Run({"-p", "300", "nebula.png", "standard.BTG"});
  ASSERT_EQ(standard.exitCode, 0) << standard.err;
  // The standard run writes a temp.bat that meshes the grey temp.pgm and then runs waitmark.exe.
  // The two spaces and the CRLF are part of the expected bytes.
  EXPECT_EQ(folder_.Read("temp.bat"), "terra -p 300 -o temp.obj obj temp.pgm  \r\nwaitmark.exe");
  const RunResult best = Run({"--quality", "best", "-p", "300", "nebula.png", "best.BTG"});
  ASSERT_EQ(best.exitCode, 0) << best.err;
  // Best quality changes only the mesher's input, to the colour map temp.ppm. The target and the
  // output file stay the same.
  EXPECT_EQ(folder_.Read("temp.bat"), "terra -p 300 -o temp.obj obj temp.ppm  \r\nwaitmark.exe");
  const std::string map = folder_.Read("temp.ppm");
  // Binary PPM: the 15-byte header "P6\n640 480\n255\n" plus 3 bytes per pixel, 15 + 3 × 307200 =
  // 921615 bytes.
  ASSERT_EQ(map.size(), 15u + 3u * 640 * 480);
  EXPECT_EQ(map.substr(0, 15), "P6\n640 480\n255\n");
  const QRgb centre = picture.pixel(320, 240);
  // Pixel (320, 240) starts at 15 + 3 × (240 × 640 + 320) = 461775. Its three bytes must be the
  // picture's own red, green and blue, unchanged.
  EXPECT_EQ(map.substr(15 + 3 * (240 * 640 + 320), 3),
            std::string({char(qRed(centre)), char(qGreen(centre)), char(qBlue(centre))}));

  int standardVertices = 0, standardPolygons = 0, bestVertices = 0, bestPolygons = 0;
  ASSERT_EQ(std::sscanf(standard.out.c_str(), "Vertices: %d\nPolygons: %d\n", &standardVertices,
                        &standardPolygons),
            2);
  ASSERT_EQ(
      std::sscanf(best.out.c_str(), "Vertices: %d\nPolygons: %d\n", &bestVertices, &bestPolygons),
      2);
  EXPECT_EQ(bestVertices, 300);
  EXPECT_EQ(standardVertices, 300);
  // Best may keep at most twice the target of 300 in polygons, however many faces its colour map
  // would allow.
  EXPECT_LE(bestPolygons, 2 * 300);
  // The colour map must buy more than 3 dB over the grey-level mesh on the same picture with the
  // same vertex budget.
  EXPECT_GT(SavedPsnr(folder_ / "best.BTG", picture),
            SavedPsnr(folder_ / "standard.BTG", picture) + 3.0);

  // An unknown quality value is a usage error, exit 2. The rfind at position 0 requires standard
  // error to begin with exactly this message.
  const RunResult wrong = Run({"--quality", "better", "nebula.png", "kept.BTG"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(
      wrong.err.rfind("skyloom-batch: --quality Q must be best or standard, not \"better\"\n", 0),
      0u);
}

// Pure red beside pure blue: equal grey levels, so the standard pipeline's map is flat and its
// mesh is the four corners, while Best's colour map follows the edge. Best keeps a whole
// triangulation of its vertices (2 V - B - 2 faces, B of them on the border), not the standard
// mesh's two faces, and comes far closer to the picture.
TEST_F(BatchTest, BestQualityKeepsATriangulationOfItsVerticesWhereTheGreyMapIsFlat) {
  QImage picture = Solid(Qt::red);
  // The temporary QPainter paints the right half, x 320 to 639, blue. It is destroyed at the end
  // of the statement, so painting is finished before the picture is saved.
  QPainter(&picture).fillRect(320, 0, 320, 480, Qt::blue);
  SavePicture("halves.png", picture);
  const RunResult standard = Run({"-p", "1000", "halves.png", "standard.BTG"});
  ASSERT_EQ(standard.exitCode, 0) << standard.err;
  // With equal grey levels the standard mesh is just the four corners and two triangles, whatever
  // the target of 1000.
  EXPECT_EQ(standard.out.rfind("Vertices: 4\nPolygons: 2\n", 0), 0u) << standard.out;
  const RunResult best = Run({"--quality", "best", "-p", "1000", "halves.png", "best.BTG"});
  ASSERT_EQ(best.exitCode, 0) << best.err;

  BtgContents contents;
  ASSERT_TRUE(ReadBtgFile(folder_ / "best.BTG", &contents).ok());
  const PlainMesh& mesh = contents.mesh;
  // A vertex counts as on the border when it lies on any of the four sides of the 640 by 480 grid,
  // corners included.
  const auto border = std::count_if(mesh.vertices.begin(), mesh.vertices.end(), [](auto& v) {
    return v.x == 0 || v.x == 639 || v.y == 0 || v.y == 479;
  });
  const auto vertices = static_cast<std::ptrdiff_t>(mesh.vertices.size());
  EXPECT_GT(vertices, 4);
  // For a triangulation of the rectangle, faces = 2V − B − 2. The four-corner mesh gives 2 × 4 − 4
  // − 2 = 2. A Best mesh with, say, 50 vertices, 12 of them on the border, must hold 86 faces.
  EXPECT_EQ(static_cast<std::ptrdiff_t>(mesh.faces.size()), 2 * vertices - border - 2);
  EXPECT_GT(SavedPsnr(folder_ / "best.BTG", picture),
            SavedPsnr(folder_ / "standard.BTG", picture) + 3.0);
}

TEST_F(BatchTest, RedrawColoursAHandWrittenMeshFromThePicture) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  // A hand-written temp.obj of the four corners in two triangles, with 1-based OBJ indices.
  // --redraw reads it from the program folder instead of running the mesher.
  folder_.Write("temp.obj", "v 0 0 0\nv 639 0 0\nv 0 479 0\nv 639 479 0\nf 1 3 2\nf 2 3 4\n");
  const RunResult run = Run({"--redraw", "solid.png", "hand.BTG"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // One colour, drawn exactly over the whole grid: its sides match, it fills both poles' rows.
  EXPECT_EQ(run.out,
            "Vertices: 4\nPolygons: 2\nPSNR: inf dB\nSeam: 0.00 levels mean, 0 largest\nPoles: "
            "100.0% top, 100.0% bottom\n");

  // The same per-vertex colour block is spliced into each of the four vertex records below,
  // because a one-colour picture gives every corner the same colour.
  const std::string colour = "c8 00 00 00 | 64 00 00 00 | 32 00 00 00 | ff 00 00 00 | ff 00 00 00";
  const std::string expected =
      Hex("00 06 00 00 | 04 00 00 00 | 00 00 00 00 | 02 00 00 00 | c8 00 00 00 | c8 00 00 00"
          "| 00 00 00 3f | 80 02 00 00 | e0 01 00 00 | 00 00 00 00 00 00 00 00 00 00 00 00"
          "| 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | ff 00 00 00"
          "| 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
          // vertices (0, 0), (639, 0), (0, 479), (639, 479)
          "| 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 |" +
          colour +
          "| 00 00 00 00"
          "| 00 00 00 00 00 f8 83 40 | 00 00 00 00 00 00 00 00 |" +
          colour +
          "| 00 00 00 00"
          "| 00 00 00 00 00 00 00 00 | 00 00 00 00 00 f0 7d 40 |" +
          colour +
          "| 00 00 00 00"
          "| 00 00 00 00 00 f8 83 40 | 00 00 00 00 00 f0 7d 40 |" +
          colour +
          "| 00 00 00 00"
          // polygons 0 2 1 and 1 2 3, the last one's final word under the trailer
          "| 00 00 00 00 | 02 00 00 00 | 01 00 00 00 | 00 00 00 00"
          "| 01 00 00 00 | 02 00 00 00 | 03 00 00 00"
          // trailer
          "| 00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 59 40 | 00 00 00 00 00 00 59 40"
          "| 64 00 00 00 | 64 00 00 00 | 64 00 00 00 | 64 00 00 00"
          "| 64 00 00 00 | 64 00 00 00 | 64 00 00 00 | 64 00 00 00");
  // 140 + 4 × 40 + 2 × 16 = 332. This checks the hand-built table's own length before it is
  // compared with the file.
  ASSERT_EQ(expected.size(), 332u);
  EXPECT_EQ(folder_.Read("hand.BTG"), expected);
}

TEST_F(BatchTest, FailuresExitWithTheirMessageAndLeaveTheOutputAlone) {
  SavePicture("black.png", Solid(Qt::black));
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("notes.txt", "not a picture");
  // Each case gives its arguments, an optional temp.obj, the exit code expected, and a piece of
  // text that must appear somewhere in standard error.
  struct Case {
    QStringList arguments;
    std::string temporaryObj;  // written before the run when not empty
    int exitCode;
    std::string message;
  };
  // Exit 1 covers runs that start and then fail: no mesh, a bad temp.obj, or a render that cannot
  // be saved. Exit 2 covers input or usage refused up front. The leading and trailing spaces in "
  // No Mesh to save " are part of the message.
  const Case cases[] = {
      {{"-p", "300", "black.png", "kept.BTG"}, "", 1, " No Mesh to save \n"},
      {{"--redraw", "solid.png", "kept.BTG"},
       "v 0 0\nv 1 1\nf 1 2\n",
       1,
       "face 1 (token 7): corner 2 is missing"},
      {{"--redraw", "solid.png", "kept.BTG"}, "v 0 0\n", 1, " No Mesh to save \n"},
      {{"notes.txt", "kept.BTG"}, "", 2, " Not a valid image file \n"},
      {{"missing.png", "kept.BTG"}, "", 2, " Not a valid image file \n"},
      {{"--bogus", "solid.png", "kept.BTG"}, "", 2, "unknown option --bogus\nusage:"},
      {{"solid.png"}, "", 2, "usage:"},
      {{"solid.png", "kept.BTG", "-p"}, "", 2, "-p needs a TARGET"},
      {{"--redraw", "--render", "missing/r.png", "solid.png", "kept.BTG"},
       "v 0 0\nv 9 0\nv 0 9\nf 1 2 3\n",
       1,
       "Could not save the render: missing/r.png: "},
  };
  for (const Case& c : cases) {
    // kept.BTG is rewritten before every case, so each case's check that the output is untouched
    // does not depend on the cases before it.
    folder_.Write("kept.BTG", "old bytes");
    // An empty temporaryObj leaves the previous case's temp.obj in place. Only the --redraw cases
    // read it, and each of those writes its own.
    if (!c.temporaryObj.empty()) folder_.Write("temp.obj", c.temporaryObj);
    const RunResult run = Run(c.arguments);
    const std::string label = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << label << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << label << ": " << run.err;
    // Every failure reports on standard error only. Standard output must stay empty, with no
    // counts printed.
    EXPECT_EQ(run.out, "") << label;
    EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes") << label;
  }
}

TEST_F(BatchTest, BadUsageIsRefusedBeforeAnythingRuns) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  SavePicture("other.png", Solid(QColor(10, 20, 30)));
  // The -p cases probe the edges of the parser: commas, blanks, an empty value, a fraction, a
  // leading space or plus sign, 0, 30001 just past the top, and a 20-digit value beyond any int.
  // Each must be refused with the value quoted as given.
  const std::string target =
      "-p TARGET must be a whole number from 1 to 30000 (the most "
      "vertices a mesh holds), not ";
  const std::string look =
      "--look YAW,PITCH must be two numbers of degrees, the pitch from -90 to 90, not ";
  const std::string fov = "--fov DEG must be a number from 30 to 120, not ";
  const std::string size = "--size WxH must be two whole numbers from 1 to 8192 joined by x, not ";
  struct Case {
    QStringList arguments;
    std::string message;
  };
  // Each case names the message expected after the "skyloom-batch: " prefix. The loop below
  // requires standard error to begin with exactly that line.
  const Case cases[] = {
      {{"-p", "abc", "solid.png", "kept.BTG"}, target + "\"abc\""},
      {{"-p", "1,000", "solid.png", "kept.BTG"}, target + "\"1,000\""},
      {{"-p", " ", "solid.png", "kept.BTG"}, target + "\" \""},
      {{"-p", "", "solid.png", "kept.BTG"}, target + "\"\""},
      {{"-p", "2.5", "solid.png", "kept.BTG"}, target + "\"2.5\""},
      {{"-p", " 500", "solid.png", "kept.BTG"}, target + "\" 500\""},
      {{"-p", "+500", "solid.png", "kept.BTG"}, target + "\"+500\""},
      {{"-p", "0", "solid.png", "kept.BTG"}, target + "\"0\""},
      {{"-p", "30001", "solid.png", "kept.BTG"}, target + "\"30001\""},
      {{"-p", "100000", "solid.png", "kept.BTG"}, target + "\"100000\""},
      {{"-p", "99999999999999999999", "solid.png", "kept.BTG"},
       target + "\"99999999999999999999\""},
      {{"--timeout", "0", "solid.png", "kept.BTG"},
       "--timeout SECONDS must be a whole number from 1, not \"0\""},
      {{"--timeout", "1m", "solid.png", "kept.BTG"},
       "--timeout SECONDS must be a whole number from 1, not \"1m\""},
      {{"-j", "0", "-o", "outs", "solid.png"},
       "-j JOBS must be a whole number from 1 to 64, not \"0\""},
      {{"-j", "2", "solid.png", "kept.BTG"}, "-j needs -o OUTDIR"},
      {{"-o", "outs"}, "expected at least one PICTURE after -o OUTDIR"},
      {{"--redraw", "-o", "outs", "solid.png"},
       "--redraw reads the program folder's temp.obj: not with -o"},
      {{"-o", "outs", "solid.png", "sub/solid.jpg"},
       "\"solid.png\" and \"sub/solid.jpg\" would both be saved as outs/solid.BTG"},
      {{"--render", "r.png", "-o", "outs", "solid.png"}, "--render and --errors: not with -o"},
      {{"--show", "kept.BTG", "-o", "outs"}, "--show: not with -o"},
      {{"--show", "kept.BTG", "--redraw"}, "--show reads a BTG file: not with --redraw"},
      {{"--show", "kept.BTG", "solid.png", "other.png"},
       "--show FILE.BTG takes at most one PICTURE"},
      {{"--show", "kept.BTG", "--errors", "e.png"}, "--errors needs a PICTURE"},
      {{"--prepare", "black=abc", "solid.png", "kept.BTG"},
       "--prepare STEPS: \"black=abc\": expected auto, off or a number from 0 to 254"},
      {{"--prepare", "auto,stars=keep", "-o", "outs", "solid.png"},
       "--prepare STEPS: \"auto\": expected auto, off or key=value items (black, denoise, "
       "smooth, stars, sides, poles, lines)"},
      {{"--prepare", "sides=80%", "solid.png", "kept.BTG"},
       "--prepare STEPS: \"sides=80%\": expected auto, off or a number from 0 to 50 (a "
       "percentage)"},
      {{"--save-prepared", "p.png", "solid.png", "kept.BTG"}, "--save-prepared needs --prepare"},
      {{"--show", "kept.BTG", "--prepare", "auto"}, "--show makes no mesh: not with --prepare"},

      {{"--game-view", "v.png", "-o", "outs", "solid.png"},
       "--game-view and --panorama: not with -o"},
      {{"--look", "10,20", "solid.png", "kept.BTG"},
       "--look, --fov and --size shape the view of --game-view PNG"},
      {{"--game-view", "v.png", "--look", "10", "solid.png", "kept.BTG"}, look + "\"10\""},
      {{"--game-view", "v.png", "--look", "10,91", "solid.png", "kept.BTG"}, look + "\"10,91\""},
      {{"--game-view", "v.png", "--look", "east,0", "solid.png", "kept.BTG"}, look + "\"east,0\""},
      {{"--game-view", "v.png", "--fov", "29.9", "solid.png", "kept.BTG"}, fov + "\"29.9\""},
      {{"--game-view", "v.png", "--fov", "inf", "solid.png", "kept.BTG"}, fov + "\"inf\""},
      {{"--game-view", "v.png", "--size", "800", "solid.png", "kept.BTG"}, size + "\"800\""},
      {{"--game-view", "v.png", "--size", "0x600", "solid.png", "kept.BTG"}, size + "\"0x600\""},
      {{"--game-view", "v.png", "--size", "800x9000", "solid.png", "kept.BTG"},
       size + "\"800x9000\""},
  };
  // Beyond exit 2 and the message, the loop checks that nothing has happened yet. kept.BTG is
  // unchanged, no temp.pgm was written for the mesher, and no output folder exists, so the
  // arguments are refused before any work starts.
  for (const Case& c : cases) {
    folder_.Write("kept.BTG", "old bytes");
    const RunResult run = Run(c.arguments);
    const std::string label = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.exitCode, 2) << label << ": " << run.err;
    EXPECT_EQ(run.err.rfind("skyloom-batch: " + c.message + "\n", 0), 0u)
        << label << ": " << run.err;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes") << label;
    EXPECT_FALSE(folder_.Exists("temp.pgm")) << label;
    EXPECT_FALSE(folder_.Exists("outs")) << label;
  }
}

// The top and bottom of each documented range must run cleanly with empty standard error, so the
// limits in the usage messages are inclusive.
TEST_F(BatchTest, TheLargestValuesTheUsageAllowsAreAccepted) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  const QStringList cases[] = {
      {"-p", "30000", "solid.png", "out.BTG"},
      {"-p", "1", "solid.png", "out.BTG"},
      {"-j", "64", "-p", "30000", "-o", "outs", "solid.png"},
  };
  for (const QStringList& arguments : cases) {
    const RunResult run = Run(arguments);
    EXPECT_EQ(run.exitCode, 0) << arguments.join(' ').toStdString() << ": " << run.err;
    EXPECT_EQ(run.err, "") << arguments.join(' ').toStdString();
  }
  // A solid picture is exact with its four corners, whatever the target.
  EXPECT_EQ(Int32At(folder_.Read("outs/solid.BTG"), 4), 4);
}

TEST_F(BatchTest, TheWaitForAMesherThatNeverEndsIsBoundedAndSavesNothing) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("terra", "#!/bin/sh\nsleep 30\n");
  folder_.Write("kept.BTG", "old bytes");
  const RunResult run = Run({"--timeout", "1", "solid.png", "kept.BTG"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "The mesher did not finish within 1 second, so it was stopped and no mesh was made.\n");
  EXPECT_EQ(run.out, "");
  // A timed-out mesh must not replace the existing output file.
  EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes");
}

// Many pictures in one call: each output equals the one-picture run's, byte for byte, and a bad
// picture among them fails alone, with no private folder left behind.
TEST_F(BatchTest, ManyPicturesConvertAsSingleRunsDoAndOneFailureStopsNothing) {
  const QColor colours[] = {QColor(200, 100, 50), QColor(20, 200, 90), QColor(90, 60, 250)};
  QStringList arguments = {"-j", "2", "-p", "300", "-o", "outs"};
  for (int i = 0; i < 3; ++i) {
    QImage picture = Nebula();
    // Each nebula gets a coloured block at a different place, x = 0, 40 and 80, so the three
    // outputs differ and a mix-up between pictures would show.
    QPainter(&picture).fillRect(40 * i, 30, 120, 90, colours[i]);
    SavePicture("picture" + std::to_string(i) + ".png", picture);
    arguments << QString("picture%1.png").arg(i);
    // broken.png goes third of four items, so the progress counter reaches "[4/4]" and a failure
    // in the middle must not stop the picture after it.
    if (i == 1) arguments << "broken.png";
  }
  folder_.Write("broken.png", "not a picture");
  // TMPDIR points into the scratch folder, so the emptiness check after the run sees exactly the
  // private folders this batch made.
  std::filesystem::create_directory(folder_ / "tmp");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", QString::fromStdString((folder_ / "tmp").string()));

  const RunResult run = Run(arguments, environment);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("] broken.png: failed: Not a valid image file: broken.png: Unsupported "
                         "image format\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("[4/4] "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n3 converted, 1 failed\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err,
            "failed: broken.png: Not a valid image file: broken.png: Unsupported image format\n");
  // An empty tmp after a run with a failure shows that each private folder was removed, including
  // the failed picture's.
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "tmp"));
  EXPECT_FALSE(folder_.Exists("outs/broken.BTG"));
  EXPECT_FALSE(folder_.Exists("temp.pgm"));  // the program folder's work files are not used

  for (int i = 0; i < 3; ++i) {
    const std::string name = "picture" + std::to_string(i);
    const RunResult single =
        Run({"-p", "300", QString::fromStdString(name + ".png"), "single.BTG"});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    EXPECT_NE(run.out.find("] " + name + ".png: 300 vertices, "), std::string::npos) << run.out;
    EXPECT_EQ(folder_.Read("outs/" + name + ".BTG"), folder_.Read("single.BTG")) << name;
  }
}

// A worker that dies takes only the picture it was converting with it: a new worker converts the
// rest, and no private folder is left behind.
TEST_F(BatchTest, AWorkerThatDiesFailsOnlyItsPicture) {
  const QColor colours[] = {QColor(200, 100, 50), QColor(20, 200, 90), QColor(90, 60, 250)};
  QStringList arguments = {"-j", "1", "-p", "300", "-o", "outs"};
  for (int i = 0; i < 3; ++i) {
    SavePicture("picture" + std::to_string(i) + ".png", Solid(colours[i]));
    arguments << QString("picture%1.png").arg(i);
  }
  // The first mesher run kills the worker that started it (found by its command line, which
  // names this folder's skyloom-batch); the others run the real mesher.
  std::filesystem::copy_file(folder_ / "terra", folder_ / "real-terra");
  // mkdir succeeds only once, so only the first mesher run does the killing. It turns each
  // process's NUL-separated command line into spaces, matches the ones that start with this
  // folder's skyloom-batch and mention --worker, kills them with SIGKILL, and exits 1. Every later
  // run execs the real mesher.
  folder_.Write("terra",
                "#!/bin/sh\n"
                "if mkdir '" +
                    (folder_ / "killed").string() +
                    "' 2>/dev/null; then\n"
                    "  for p in /proc/[0-9]*; do\n"
                    "    case \"$(tr '\\0' ' ' < $p/cmdline 2>/dev/null)\" in\n"
                    "      '" +
                    (folder_ / "skyloom-batch").string() +
                    " '*--worker*)"
                    " kill -KILL ${p#/proc/};;\n"
                    "    esac\n"
                    "  done\n"
                    "  exit 1\n"
                    "fi\n"
                    "exec '" +
                    (folder_ / "real-terra").string() + "' \"$@\"\n");
  std::filesystem::create_directory(folder_ / "tmp");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", QString::fromStdString((folder_ / "tmp").string()));

  const RunResult run = Run(arguments, environment);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // With -j 1 the one worker was converting picture0 when it was killed. A new worker must take
  // picture1 and picture2, and only picture0 is reported as failed.
  EXPECT_EQ(run.err, "failed: picture0.png: the conversion crashed\n");
  // A solid picture needs only the four corners to match it exactly.
  EXPECT_EQ(run.out,
            "[1/3] picture0.png: failed: the conversion crashed\n"
            "[2/3] picture1.png: 4 vertices, 2 polygons, PSNR inf dB\n"
            "[3/3] picture2.png: 4 vertices, 2 polygons, PSNR inf dB\n"
            "2 converted, 1 failed\n");
  EXPECT_FALSE(folder_.Exists("outs/picture0.BTG"));
  // Even a worker killed without warning leaves no private folder behind once the batch ends.
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "tmp"));
}

// The render files of a conversion, and --show on the file it saved: the same render, the same
// figures, and the notes of a file made elsewhere.
TEST_F(BatchTest, RendersAndShowsAMeshWithItsFigures) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  SavePicture("other.png", Solid(QColor(100, 100, 50)));
  folder_.Write("temp.obj", "v 0 0 0\nv 639 0 0\nv 0 479 0\nv 639 479 0\nf 1 3 2\nf 2 3 4\n");
  const RunResult made =
      Run({"--redraw", "--render", "made.png", "--errors", "errors.png", "solid.png", "hand.BTG"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const QImage render(QString::fromStdString((folder_ / "made.png").string()));
  ASSERT_EQ(render.size(), QSize(640, 480));
  EXPECT_EQ(render.convertToFormat(QImage::Format_RGB32), Solid(QColor(200, 100, 50)));
  EXPECT_EQ(QImage(QString::fromStdString((folder_ / "errors.png").string()))
                .convertToFormat(QImage::Format_RGB32),
            Solid(Qt::black));

  // Against another picture every channel of red is 100 away: MSE 10000 / 3, PSNR 12.90 dB.
  const RunResult shown = Run({"--show", "hand.BTG", "--render", "shown.png", "other.png"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // MSE 10000 / 3 gives PSNR 10·log10(255² × 3 / 10000) = 12.90 dB. The mean error is 100 / 3 =
  // 33.33 per channel.
  EXPECT_EQ(shown.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\nPSNR: 12.90 dB\nMean error: 33.33\n"
            "Seam: 0.00 levels mean, 0 largest\nPoles: 100.0% top, 100.0% bottom\n");
  // The --show render of the saved file must be byte for byte the render written at conversion
  // time, so the saved file keeps all that the render needs.
  EXPECT_EQ(folder_.Read("shown.png"), folder_.Read("made.png"));

  // Without a PICTURE, --show prints only what the file alone tells: counts, size, seam and poles,
  // with no PSNR or mean error.
  const RunResult alone = Run({"--show", "hand.BTG"});
  EXPECT_EQ(alone.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\nSeam: 0.00 levels mean, 0 "
            "largest\nPoles: 100.0% top, 100.0% bottom\n");

  std::string foreign = folder_.Read("hand.BTG");
  // Byte 16 is changed from the 200 that Skyloom writes to 100. The file still reads, and --show
  // adds a Note line naming the offset and both values.
  foreign[16] = 100;
  folder_.Write("foreign.BTG", foreign);
  const RunResult noted = Run({"--show", "foreign.BTG"});
  EXPECT_EQ(noted.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\nSeam: 0.00 levels mean, 0 "
            "largest\nPoles: 100.0% top, 100.0% bottom\n"
            "Note: header offset 16 holds 100 where Skyloom writes 200\n");

  // A file cut to 300 of its 332 bytes fails with exit 1. The message gives where the file ends
  // and the size its two counts demand.
  folder_.Write("cut.BTG", foreign.substr(0, 300));
  const RunResult cut = Run({"--show", "cut.BTG"});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_EQ(cut.err,
            "cut.BTG: trailer is cut short: the file ends at byte 300, but vertexCount 4 "
            "and polygonCount 2 make a file of 332 bytes\n");
  EXPECT_EQ(cut.out, "");
}

// --render onto a disk with no room left: the PNG is small enough to wait in a write's buffer
// until it is flushed, where the full disk shows. The run fails and says so; no render is left.
TEST_F(BatchTest, ARenderOntoAFullDiskFailsTheRun) {
  // A 64 KiB tmpfs is filled completely below. Where none can be mounted, the test is skipped with
  // the reason given.
  const testing::SmallFileSystem disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to fill: " << disk.reason();
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  disk.Fill();
  const std::string render = (disk / "render.png").string();
  const RunResult run = Run({"--render", QString::fromStdString(render), "solid.png", "out.BTG"});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.err.find("Could not save the render: " + render + ": "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  // The failed render must not leave a partial PNG behind on the full disk.
  EXPECT_FALSE(std::filesystem::exists(render));
}

// A stand-in mesher that notes its process id in `meshers` and never ends by itself.
std::string HangingMesher(const std::filesystem::path& meshers) {
  // $$ is the shell's own id, and exec makes sleep take over that same process, so the id noted is
  // the process that must be stopped later. >> appends, so meshers started at once each add their
  // own line.
  return "#!/bin/sh\necho $$ >> '" + meshers.string() + "'\nexec sleep 30\n";
}

// The process ids noted in `meshers` once there are `count` of them (fewer after a few seconds).
std::vector<int> WaitForMeshers(QProcess& batch, const ScratchFolder& folder, int count) {
  std::vector<int> ids;
  // At most 400 rounds of 25 ms each, about 10 s. The loop stops early once `count` ids have been
  // read.
  for (int i = 0; i < 400 && static_cast<int>(ids.size()) < count; ++i) {
    batch.waitForFinished(25);
    // Before the first mesher starts the file does not exist, and the empty stream yields no ids.
    std::istringstream lines(folder.Exists("meshers") ? folder.Read("meshers") : "");
    // The whole file is re-read each round and the list replaced, so ids are never counted twice.
    ids.assign(std::istream_iterator<int>(lines), std::istream_iterator<int>());
  }
  return ids;
}

// The process ids of the batch workers started from `folder`'s skyloom-batch.
std::vector<int> WorkersOf(const ScratchFolder& folder) {
  // /proc cmdline separates arguments with NUL bytes. Ending the prefix with a NUL makes the first
  // argument match this exact path, not a longer one that starts with it.
  const std::string command = (folder / "skyloom-batch").string() + '\0';
  std::vector<int> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only numeric entries of /proc are processes. Names such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string line = ScratchFolder::ReadFile(entry.path() / "cmdline");
    // A process counts when its command line starts with this folder's skyloom-batch and mentions
    // --worker, and it passes the ProcessRunning check as well.
    if (line.rfind(command, 0) == 0 && line.find(std::string("--worker\0")) != std::string::npos &&
        testing::ProcessRunning(std::stoi(name))) {
      ids.push_back(std::stoi(name));
    }
  }
  return ids;
}

// An interrupted run stops its mesher and saves nothing, then ends by the signal.
// The mesh seen from the centre of the sphere: a small green patch round the middle of the
// picture, straight ahead at yaw 0 and behind the viewer at yaw 180; the panorama's middle.
TEST_F(BatchTest, WritesTheGameViewAndThePanoramaOfAMesh) {
  PlainMesh patch;
  // The four vertices span x 300 to 340 and y 220 to 260 around the grid centre (320, 240). The
  // last three numbers are the colour drawn there, green (10, 200, 30).
  for (const auto& [x, y] : {std::pair{300, 220}, {340, 220}, {300, 260}, {340, 260}}) {
    patch.vertices.push_back({x, y, 10, 200, 30});
  }
  patch.faces = {{{0, 1, 2}}, {{1, 3, 2}}};
  // The mesh is written directly as a BTG file, without running the batch, so --show has a known
  // patch to look at.
  ASSERT_TRUE(WriteBtgFile(folder_ / "patch.BTG", patch, SystemOutputFiles()).ok());

  const RunResult ahead = Run({"--show", "patch.BTG", "--game-view", "ahead.png", "--size", "64x48",
                               "--panorama", "panorama.png"});
  ASSERT_EQ(ahead.exitCode, 0) << ahead.err;
  EXPECT_EQ(ahead.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\n"
            "Seam: 0.00 levels mean, 0 largest\nPoles: 0.0% top, 0.0% bottom\n");
  const QImage view(QString::fromStdString((folder_ / "ahead.png").string()));
  ASSERT_EQ(view.size(), QSize(64, 48));
  // At yaw 0 the centre of the 64 by 48 view looks straight at the patch. The top-left corner sees
  // no mesh and stays black.
  EXPECT_EQ(view.pixel(32, 24), qRgb(10, 200, 30));
  EXPECT_EQ(view.pixel(0, 0), qRgb(0, 0, 0));
  const QImage panorama(QString::fromStdString((folder_ / "panorama.png").string()));
  // The panorama is 2048 by 1024 whatever --size says. Its middle pixel shows the patch, and the
  // left edge at mid-height, behind the viewer, is black.
  ASSERT_EQ(panorama.size(), QSize(2048, 1024));
  EXPECT_EQ(panorama.pixel(1024, 512), qRgb(10, 200, 30));
  EXPECT_EQ(panorama.pixel(0, 512), qRgb(0, 0, 0));

  // At yaw 180 the view looks away from the patch, so even a narrow 30° field finds only black at
  // its centre.
  const RunResult behind = Run({"--show", "patch.BTG", "--game-view", "behind.png", "--look",
                                "180,0", "--fov", "30", "--size", "64x48"});
  ASSERT_EQ(behind.exitCode, 0) << behind.err;
  EXPECT_EQ(QImage(QString::fromStdString((folder_ / "behind.png").string())).pixel(32, 24),
            qRgb(0, 0, 0));

  // A view that cannot be written fails the run and saves nothing.
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("temp.obj", "v 0 0 0\nv 639 0 0\nv 0 479 0\nv 639 479 0\nf 1 3 2\nf 2 3 4\n");
  // The game view goes into a folder that does not exist. The run must fail, and kept.BTG, never
  // written before, must not appear.
  const RunResult unwritable =
      Run({"--redraw", "--game-view", "no/such/folder/v.png", "solid.png", "kept.BTG"});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(unwritable.err.rfind("Could not save the game view: no/such/folder/v.png: ", 0), 0u)
      << unwritable.err;
  EXPECT_FALSE(folder_.Exists("kept.BTG"));
}

TEST_F(BatchTest, AnInterruptStopsTheMesherAndSavesNothing) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("terra", HangingMesher(folder_ / "meshers"));
  folder_.Write("kept.BTG", "old bytes");
  QProcess batch;
  batch.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
  // This run uses the real system environment and a mesher that never ends, so the batch can be
  // stopped while it is still waiting.
  batch.start(QString::fromStdString((folder_ / "skyloom-batch").string()),
              {"solid.png", "kept.BTG"});
  const std::vector<int> meshers = WaitForMeshers(batch, folder_, 1);
  ASSERT_EQ(meshers.size(), 1u);
  // QProcess::terminate sends SIGTERM on Unix. The batch must stop its mesher and then end by the
  // signal itself, which QProcess reports as a crash exit with the signal number as the code.
  batch.terminate();
  ASSERT_TRUE(batch.waitForFinished(10000));
  EXPECT_EQ(batch.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(batch.exitCode(), SIGTERM);
  EXPECT_EQ(batch.readAllStandardError().toStdString(), "Interrupted: the mesher was stopped.\n");
  // The mesher's id was noted before the signal. The stopped batch must not leave that sleeping
  // process running.
  EXPECT_TRUE(testing::ProcessEnds(meshers[0]));
  EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes");
}

// Private folders go with the batch that made them: on a termination signal at once (the
// workers and their meshers stopped), and after a kill by the next batch (a folder named for a
// process that has ended).
TEST_F(BatchTest, PrivateFoldersDoNotOutliveTheirBatch) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  SavePicture("black.png", Solid(Qt::black));
  folder_.Write("terra", HangingMesher(folder_ / "meshers"));
  std::filesystem::create_directory(folder_ / "tmp");
  QProcess ended;
  ended.start("true", {});
  // The id is taken before waiting, since QProcess reports 0 once no process runs. After the wait
  // it is the id of a process that has ended.
  const qint64 endedId = ended.processId();
  ASSERT_TRUE(ended.waitForFinished(5000));
  ASSERT_GT(endedId, 0);
  // A folder named in the private-folder pattern for that ended id, with a subfolder inside,
  // stands for one left by a batch that was killed.
  const std::string abandoned = "skyloom-batch-" + std::to_string(endedId) + "-abcdef";
  std::filesystem::create_directories(folder_ / "tmp" / abandoned / "sub");
  // This name lacks the id part of the pattern, so it must be left alone by both runs.
  std::filesystem::create_directory(folder_ / "tmp" / "skyloom-batch-notes");

  QProcess batch;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", QString::fromStdString((folder_ / "tmp").string()));
  batch.setProcessEnvironment(environment);
  batch.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
  batch.start(QString::fromStdString((folder_ / "skyloom-batch").string()),
              {"-j", "2", "-o", "outs", "solid.png", "black.png"});
  // Both pictures are waiting for their (never ending) mesher: two private folders and the one
  // that is not a private folder.
  const std::vector<int> meshers = WaitForMeshers(batch, folder_, 2);
  ASSERT_EQ(meshers.size(), 2u);
  const auto count = [&] {
    return std::distance(std::filesystem::directory_iterator(folder_ / "tmp"), {});
  };
  // Three entries: the two live private folders plus the notes folder. The abandoned folder has
  // already been removed by this batch.
  EXPECT_EQ(count(), 3);
  EXPECT_FALSE(folder_.Exists("tmp/" + abandoned));
  const std::vector<int> workers = WorkersOf(folder_);
  EXPECT_EQ(workers.size(), 2u);
  batch.terminate();
  ASSERT_TRUE(batch.waitForFinished(10000));
  EXPECT_EQ(batch.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(batch.exitCode(), SIGTERM);
  // After SIGTERM only the notes folder is left. Both private folders were removed before the
  // batch ended.
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(folder_.Exists("tmp/skyloom-batch-notes"));
  for (const int mesher : meshers) EXPECT_TRUE(testing::ProcessEnds(mesher)) << mesher;
  for (const int worker : workers) EXPECT_TRUE(testing::ProcessEnds(worker)) << worker;
}

// The system's temporary folder on another file system than the program folder: the programs
// cannot be linked into the private folders, so they are copied, and every picture converts.
TEST_F(BatchTest, PrivateFoldersOnAnotherFileSystemGetCopiesOfThePrograms) {
  // A separate 256 MiB tmpfs as TMPDIR puts the private folders on another file system than the
  // program folder.
  const testing::SmallFileSystem tmp(256 * 1024 * 1024);
  if (!tmp.mounted()) GTEST_SKIP() << "no tmpfs for TMPDIR: " << tmp.reason();
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  SavePicture("other.png", Solid(QColor(20, 200, 90)));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", QString::fromStdString(tmp.path().string()));
  const RunResult run = Run({"-j", "2", "-o", "outs", "solid.png", "other.png"}, environment);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n2 converted, 0 failed\n"), std::string::npos) << run.out;
  EXPECT_TRUE(folder_.Exists("outs/solid.BTG"));
  EXPECT_TRUE(folder_.Exists("outs/other.BTG"));
  // Both conversions succeed, and TMPDIR is empty afterwards, so the copied programs are removed
  // along with their private folders.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// A batch whose parent process has ended (started in the background, in a session of its own, by
// a shell that is gone) still runs: a second batch leaves its private folder alone, and it removes
// the folder itself when it is stopped.
TEST_F(BatchTest, ASecondBatchLeavesTheFoldersOfALiveBatchWhoseParentHasGone) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("broken.png", "not a picture");
  folder_.Write("terra", HangingMesher(folder_ / "meshers"));
  std::filesystem::create_directory(folder_ / "tmp");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", QString::fromStdString((folder_ / "tmp").string()));

  QProcess shell;
  shell.setProcessEnvironment(environment);
  shell.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
  // setsid starts the shell in a new session. The shell backgrounds the batch, prints its id with
  // $!, and exits, so the batch's parent process is gone while it keeps running.
  shell.start("setsid",
              {"/bin/sh", "-c",
               "./skyloom-batch --timeout 30 -o outs solid.png >/dev/null 2>&1 & echo $!"});
  ASSERT_TRUE(shell.waitForFinished(10000));
  const int first = std::stoi(shell.readAllStandardOutput().toStdString());
  // Stopped on every way out of the test, so that no batch outlives it.
  struct Stop {
    int batch;
    ~Stop() {
      if (batch > 0) ::kill(batch, SIGTERM);
    }
  } stop{first};
  // Wait up to 10 s, 400 rounds of 25 ms, until the hanging mesher has noted itself, so the first
  // batch's private folder is certain to exist.
  for (int i = 0; i < 400 && !folder_.Exists("meshers"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(folder_.Exists("meshers"));
  ASSERT_TRUE(testing::ProcessRunning(first));
  // tmp holds exactly one entry, the first batch's private folder.
  const std::vector<std::filesystem::path> live = {
      std::filesystem::directory_iterator(folder_ / "tmp"), {}};
  ASSERT_EQ(live.size(), 1u);

  // A second batch in the same TMPDIR fails on its broken picture. Its check for folders left by
  // ended batches must spare the live one, which still holds its copy of terra.
  const RunResult second = Run({"-o", "outs", "broken.png"}, environment);
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_TRUE(std::filesystem::exists(live[0] / "terra"));
  EXPECT_TRUE(testing::ProcessRunning(first));

  ::kill(first, SIGTERM);
  // The batch has been signalled by hand, so the guard is cleared to avoid signalling an id that
  // may be reused.
  stop.batch = 0;
  EXPECT_TRUE(testing::ProcessEnds(first));
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "tmp"));
}

TEST_F(BatchTest, HelpAndVersionGoToStandardOutput) {
  // Help wins even after a bad -p value: exit 0, usage on standard output, nothing on standard
  // error.
  for (const QStringList& help : {QStringList{"-h"}, QStringList{"-p", "abc", "--help"}}) {
    const RunResult run = Run(help);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("usage: skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] "
                            "[--redraw]\n",
                            0),
              0u);
    EXPECT_NE(
        run.out.find("skyloom-batch --show FILE.BTG [--render PNG] [--errors PNG] [PICTURE]\n"),
        std::string::npos);
    EXPECT_EQ(run.err, "");
  }
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // SKYLOOM_VERSION comes from the build, so the printed version must match the one the program
  // was built with.
  EXPECT_EQ(version.out, std::string("skyloom-batch ") + SKYLOOM_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

// A program folder this user cannot write, as an installed copy's: the work files go to the
// user's cache folder, the BTG file is the one a writable folder gives, and --verbose says so.
// The superuser writes anywhere, so it runs the batch as nobody.
TEST_F(BatchTest, UnwritableProgramFolderWorksInTheUsersCacheFolder) {
  SavePicture("nebula.png", Nebula());
  // A run from the writable folder gives the reference bytes. Its work files are then removed, so
  // their absence later shows that the second run wrote none there.
  const RunResult writable = Run({"-p", "700", "nebula.png", "expected.BTG"});
  ASSERT_EQ(writable.exitCode, 0) << writable.err;
  const std::string expected = folder_.Read("expected.BTG");
  for (const char* name : {"temp.pgm", "temp.bat", "wait.tmp", "temp.obj", "skyloom.lock"}) {
    std::filesystem::remove(folder_ / name);
  }

  // The results and the cache home are the runner's; the program folder nobody's to write.
  const bool superuser = ::geteuid() == 0;
  const auto open = std::filesystem::perms::all;
  std::filesystem::create_directories(folder_ / "results");
  std::filesystem::create_directories(folder_ / "home");
  std::filesystem::permissions(folder_ / "results", open);
  std::filesystem::permissions(folder_ / "home", open);
  // The program folder becomes read and execute only, for every class of user, so the batch must
  // place its work files elsewhere.
  std::filesystem::permissions(
      folder_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                          std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                          std::filesystem::perms::others_read |
                          std::filesystem::perms::others_exec);
  const std::filesystem::path cache = folder_ / "home" / "cache";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // XDG_CACHE_HOME points into the scratch folder. The work files are expected in its skyloom
  // subfolder.
  environment.insert("XDG_CACHE_HOME", QString::fromStdString(cache.string()));
  auto runAs = [&](QStringList arguments) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    const QString batch = QString::fromStdString((folder_ / "skyloom-batch").string());
    if (superuser) {
      arguments =
          QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", batch} + arguments;
      process.start("setpriv", arguments);
    } else {
      process.start(batch, arguments);
    }
    EXPECT_TRUE(process.waitForFinished(30000));
    return RunResult{process.exitCode(), process.readAllStandardOutput().toStdString(),
                     process.readAllStandardError().toStdString()};
  };

  const RunResult verbose = runAs({"--verbose", "-p", "700", "nebula.png", "results/a.BTG"});
  ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
  // --verbose reports the move on standard error: the cache folder used and the program folder
  // that cannot be written.
  EXPECT_EQ(verbose.err, "skyloom-batch: work files in " + (cache / "skyloom").string() +
                             " (the program folder " + folder_.path().string() +
                             " cannot be written)\n");
  // The BTG made from the cache folder must be byte for byte the one the writable folder gave.
  EXPECT_TRUE(folder_.Read("results/a.BTG") == expected);
  EXPECT_EQ(folder_.Read("home/cache/skyloom/wait.tmp"), "1");
  EXPECT_TRUE(folder_.Exists("home/cache/skyloom/skyloom.lock"));
  // No work file appears in the program folder. wait.tmp and skyloom.lock are found in the cache
  // folder instead.
  EXPECT_FALSE(folder_.Exists("temp.obj"));

  // Said only when asked; the second run finds the folder ready.
  const RunResult quiet = runAs({"-p", "700", "nebula.png", "results/b.BTG"});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(folder_.Read("results/b.BTG") == expected);
  // Owner write access is given back to the program folder, so its entries can be removed again
  // afterwards.
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
}

// The nebula as a camera brings it home: a lifted sky, noise, and a few stars.
QImage RawNebula() {
  QImage image = Nebula();
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // Twelve white stars, 1.5 pixels in radius, along a diagonal from (40, 30) in steps of (47, 33).
  for (int star = 0; star < 12; ++star)
    painter.drawEllipse(QPointF(40 + 47 * star, 30 + 33 * star), 1.5, 1.5);
  painter.end();
  // A fixed seed gives the same noise on every run, so the byte comparisons of BTG files below are
  // repeatable.
  std::mt19937 random(17);
  std::normal_distribution<double> noise(0, 4);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const auto channel = [&](int value) {
        // Each channel is lifted by 20, given noise of standard deviation 4, rounded, and clamped
        // to 0 to 255. A channel of 240 with noise +3 becomes 263, which is clamped to 255.
        return std::clamp(static_cast<int>(std::lround(value + 20 + noise(random))), 0, 255);
      };
      line[x] = qRgb(channel(qRed(line[x])), channel(qGreen(line[x])), channel(qBlue(line[x])));
    }
  }
  return image;
}

TEST_F(BatchTest, APreparedPictureIsMeshedAlikeInBothFormsAndSaved) {
  SavePicture("raw.png", RawNebula());
  const RunResult plain = Run({"-p", "400", "raw.png", "plain.BTG"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const RunResult single = Run({"-p", "400", "--prepare", "auto", "--save-prepared", "prepared.png",
                                "raw.png", "single.BTG"});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  // Preparing the picture must change the mesh. Otherwise the comparisons below would pass without
  // any preparation taking place.
  EXPECT_NE(folder_.Read("single.BTG"), folder_.Read("plain.BTG"));

  // The saved picture is the preparation's own, pixel for pixel (what Apply shows in the window).
  QImage loaded;
  ASSERT_TRUE(loaded.load(QString::fromStdString((folder_ / "raw.png").string())));
  // The expected prepared picture is computed in this process from the same file with the
  // automatic steps. The saved PNG must equal it exactly.
  const Result<PreparedPicture> expected = PreparePicture(PictureOf(loaded), AutoPreparation());
  ASSERT_TRUE(expected.ok());
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString((folder_ / "prepared.png").string())));
  EXPECT_TRUE(PictureOf(saved) == expected->picture);

  // With -o: the same BTG bytes, and the same prepared picture in the folder asked for.
  const RunResult many =
      Run({"-p", "400", "--prepare", "auto", "--save-prepared", "preps", "-o", "outs", "raw.png"});
  ASSERT_EQ(many.exitCode, 0) << many.err;
  EXPECT_EQ(folder_.Read("outs/raw.BTG"), folder_.Read("single.BTG"));
  QImage fromMany;
  ASSERT_TRUE(fromMany.load(QString::fromStdString((folder_ / "preps/raw.png").string())));
  EXPECT_TRUE(PictureOf(fromMany) == expected->picture);

  // No step chosen: the bytes of no preparation at all.
  ASSERT_EQ(Run({"-p", "400", "--prepare", "off", "raw.png", "off.BTG"}).exitCode, 0);
  // --prepare off must give exactly the bytes of a run without --prepare.
  EXPECT_EQ(folder_.Read("off.BTG"), folder_.Read("plain.BTG"));

  // A prepared picture that cannot be saved fails the picture and saves no mesh.
  folder_.Write("kept.BTG", "old bytes");
  const RunResult unsaved =
      Run({"--prepare", "auto", "--save-prepared", "missing/p.png", "raw.png", "kept.BTG"});
  // A prepared picture that cannot be saved fails the run with exit 1 before the mesh is saved, so
  // kept.BTG keeps its old bytes.
  EXPECT_EQ(unsaved.exitCode, 1);
  EXPECT_EQ(unsaved.err.rfind("Could not save the prepared picture: missing/p.png", 0), 0u)
      << unsaved.err;
  EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes");
}

}  // namespace
}  // namespace skyloom
