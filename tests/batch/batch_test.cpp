// skyloom-batch end to end: a scratch program folder with copies of the programs, one run per case.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "btg/btg_reader.h"
#include "render/image_error.h"
#include "render/mesh_render.h"
#include "tests/support/bytes.h"
#include "tests/support/process_state.h"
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

  RunResult Run(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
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
  double psnr = 0;
  ASSERT_EQ(std::sscanf(run.out.c_str(), "Vertices: %d\nPolygons: %d\nPSNR: %lf dB\n", &vertices,
                        &polygons, &psnr),
            3)
      << run.out;
  EXPECT_EQ(vertices, 500);
  EXPECT_GT(polygons, 0);
  EXPECT_GT(psnr, 20);
  const std::string btg = folder_.Read("out.BTG");
  EXPECT_EQ(btg.size(), 140u + 40u * vertices + 16u * polygons);
  EXPECT_EQ(Int32At(btg, 4), vertices);
  EXPECT_EQ(Int32At(btg, 12), polygons);
  EXPECT_EQ(folder_.Read("wait.tmp"), "1");
}

// The saved mesh rendered on the grid against the picture, in dB.
double SavedPsnr(const std::filesystem::path& btg, const QImage& picture) {
  BtgContents contents;
  const Status read = ReadBtgFile(btg, &contents);
  EXPECT_TRUE(read.ok()) << read.message();
  RgbImage render, original;
  RenderMesh(contents.mesh, &render);
  for (int y = 0; y < RgbImage::kHeight; ++y)
    for (int x = 0; x < RgbImage::kWidth; ++x) {
      const QRgb pixel = picture.pixel(x, y);
      original.Pixel(x, y)[0] = static_cast<std::uint8_t>(qRed(pixel));
      original.Pixel(x, y)[1] = static_cast<std::uint8_t>(qGreen(pixel));
      original.Pixel(x, y)[2] = static_cast<std::uint8_t>(qBlue(pixel));
    }
  return MeasureError(render, original).psnr;
}

// The nebula with red and blue swapped beyond a diagonal: a hue edge that the grey levels hide.
QImage SwappedNebula() {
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
  EXPECT_EQ(folder_.Read("temp.bat"), "terra -p 300 -o temp.obj obj temp.pgm  \r\nwaitmark.exe");
  const RunResult best = Run({"--quality", "best", "-p", "300", "nebula.png", "best.BTG"});
  ASSERT_EQ(best.exitCode, 0) << best.err;
  EXPECT_EQ(folder_.Read("temp.bat"), "terra -p 300 -o temp.obj obj temp.ppm  \r\nwaitmark.exe");
  const std::string map = folder_.Read("temp.ppm");
  ASSERT_EQ(map.size(), 15u + 3u * 640 * 480);
  EXPECT_EQ(map.substr(0, 15), "P6\n640 480\n255\n");
  const QRgb centre = picture.pixel(320, 240);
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
  EXPECT_LE(bestPolygons, 2 * 300);
  EXPECT_GT(SavedPsnr(folder_ / "best.BTG", picture),
            SavedPsnr(folder_ / "standard.BTG", picture) + 3.0);

  const RunResult wrong = Run({"--quality", "better", "nebula.png", "kept.BTG"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(
      wrong.err.rfind("skyloom-batch: --quality Q must be best or standard, not \"better\"\n", 0),
      0u);
}

TEST_F(BatchTest, RedrawColoursAHandWrittenMeshFromThePicture) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("temp.obj", "v 0 0 0\nv 639 0 0\nv 0 479 0\nv 639 479 0\nf 1 3 2\nf 2 3 4\n");
  const RunResult run = Run({"--redraw", "solid.png", "hand.BTG"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Vertices: 4\nPolygons: 2\nPSNR: inf dB\n");  // one colour, drawn exactly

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

TEST_F(BatchTest, BadUsageIsRefusedBeforeAnythingRuns) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  SavePicture("other.png", Solid(QColor(10, 20, 30)));
  const std::string target =
      "-p TARGET must be a whole number from 1 to 30000 (the most "
      "vertices a mesh holds), not ";
  struct Case {
    QStringList arguments;
    std::string message;
  };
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
  };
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

TEST_F(BatchTest, TheWaitForAMesherThatNeverEndsIsBoundedAndSavesNothing) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("terra", "#!/bin/sh\nsleep 30\n");
  folder_.Write("kept.BTG", "old bytes");
  const RunResult run = Run({"--timeout", "1", "solid.png", "kept.BTG"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "The mesher did not finish within 1 second, so it was stopped and no mesh was made.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes");
}

// Many pictures in one call: each output equals the one-picture run's, byte for byte, and a bad
// picture among them fails alone, with no private folder left behind.
TEST_F(BatchTest, ManyPicturesConvertAsSingleRunsDoAndOneFailureStopsNothing) {
  const QColor colours[] = {QColor(200, 100, 50), QColor(20, 200, 90), QColor(90, 60, 250)};
  QStringList arguments = {"-j", "2", "-p", "300", "-o", "outs"};
  for (int i = 0; i < 3; ++i) {
    QImage picture = Nebula();
    QPainter(&picture).fillRect(40 * i, 30, 120, 90, colours[i]);
    SavePicture("picture" + std::to_string(i) + ".png", picture);
    arguments << QString("picture%1.png").arg(i);
    if (i == 1) arguments << "broken.png";
  }
  folder_.Write("broken.png", "not a picture");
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
  EXPECT_EQ(run.err, "failed: picture0.png: the conversion crashed\n");
  // A solid picture needs only the four corners to match it exactly.
  EXPECT_EQ(run.out,
            "[1/3] picture0.png: failed: the conversion crashed\n"
            "[2/3] picture1.png: 4 vertices, 2 polygons, PSNR inf dB\n"
            "[3/3] picture2.png: 4 vertices, 2 polygons, PSNR inf dB\n"
            "2 converted, 1 failed\n");
  EXPECT_FALSE(folder_.Exists("outs/picture0.BTG"));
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
  EXPECT_EQ(shown.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\nPSNR: 12.90 dB\nMean error: 33.33\n");
  EXPECT_EQ(folder_.Read("shown.png"), folder_.Read("made.png"));

  const RunResult alone = Run({"--show", "hand.BTG"});
  EXPECT_EQ(alone.out, "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\n");

  std::string foreign = folder_.Read("hand.BTG");
  foreign[16] = 100;
  folder_.Write("foreign.BTG", foreign);
  const RunResult noted = Run({"--show", "foreign.BTG"});
  EXPECT_EQ(noted.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\n"
            "Note: header offset 16 holds 100 where Skyloom writes 200\n");

  folder_.Write("cut.BTG", foreign.substr(0, 300));
  const RunResult cut = Run({"--show", "cut.BTG"});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_EQ(cut.err,
            "cut.BTG: trailer is cut short: the file ends at byte 300, but vertexCount 4 "
            "and polygonCount 2 make a file of 332 bytes\n");
  EXPECT_EQ(cut.out, "");
}

// A stand-in mesher that notes its process id in `meshers` and never ends by itself.
std::string HangingMesher(const std::filesystem::path& meshers) {
  return "#!/bin/sh\necho $$ >> '" + meshers.string() + "'\nexec sleep 30\n";
}

// The process ids noted in `meshers` once there are `count` of them (fewer after a few seconds).
std::vector<int> WaitForMeshers(QProcess& batch, const ScratchFolder& folder, int count) {
  std::vector<int> ids;
  for (int i = 0; i < 400 && static_cast<int>(ids.size()) < count; ++i) {
    batch.waitForFinished(25);
    std::istringstream lines(folder.Exists("meshers") ? folder.Read("meshers") : "");
    ids.assign(std::istream_iterator<int>(lines), std::istream_iterator<int>());
  }
  return ids;
}

// The process ids of the batch workers started from `folder`'s skyloom-batch.
std::vector<int> WorkersOf(const ScratchFolder& folder) {
  const std::string command = (folder / "skyloom-batch").string() + '\0';
  std::vector<int> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string line = ScratchFolder::ReadFile(entry.path() / "cmdline");
    if (line.rfind(command, 0) == 0 && line.find(std::string("--worker\0")) != std::string::npos &&
        testing::ProcessRunning(std::stoi(name))) {
      ids.push_back(std::stoi(name));
    }
  }
  return ids;
}

// An interrupted run stops its mesher and saves nothing, then ends by the signal.
TEST_F(BatchTest, AnInterruptStopsTheMesherAndSavesNothing) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("terra", HangingMesher(folder_ / "meshers"));
  folder_.Write("kept.BTG", "old bytes");
  QProcess batch;
  batch.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
  batch.start(QString::fromStdString((folder_ / "skyloom-batch").string()),
              {"solid.png", "kept.BTG"});
  const std::vector<int> meshers = WaitForMeshers(batch, folder_, 1);
  ASSERT_EQ(meshers.size(), 1u);
  batch.terminate();
  ASSERT_TRUE(batch.waitForFinished(10000));
  EXPECT_EQ(batch.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(batch.exitCode(), SIGTERM);
  EXPECT_EQ(batch.readAllStandardError().toStdString(), "Interrupted: the mesher was stopped.\n");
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
  const qint64 endedId = ended.processId();
  ASSERT_TRUE(ended.waitForFinished(5000));
  ASSERT_GT(endedId, 0);
  const std::string abandoned = "skyloom-batch-" + std::to_string(endedId) + "-abcdef";
  std::filesystem::create_directories(folder_ / "tmp" / abandoned / "sub");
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
  EXPECT_EQ(count(), 3);
  EXPECT_FALSE(folder_.Exists("tmp/" + abandoned));
  const std::vector<int> workers = WorkersOf(folder_);
  EXPECT_EQ(workers.size(), 2u);
  batch.terminate();
  ASSERT_TRUE(batch.waitForFinished(10000));
  EXPECT_EQ(batch.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(batch.exitCode(), SIGTERM);
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(folder_.Exists("tmp/skyloom-batch-notes"));
  for (const int mesher : meshers) EXPECT_TRUE(testing::ProcessEnds(mesher)) << mesher;
  for (const int worker : workers) EXPECT_TRUE(testing::ProcessEnds(worker)) << worker;
}

TEST_F(BatchTest, HelpGoesToStandardOutput) {
  const RunResult run = Run({"-h"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("usage: skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] "
                          "[--redraw]\n",
                          0),
            0u);
  EXPECT_NE(run.out.find("skyloom-batch --show FILE.BTG [--render PNG] [--errors PNG] [PICTURE]\n"),
            std::string::npos);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace skyloom
