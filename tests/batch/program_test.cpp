// skyloom-batch as a program: one picture to one BTG file with the real mesher, and what the
// program says and leaves behind: its lines on standard output and error, its exit status, the
// files it writes or leaves whole, its end by a signal, and its work folder when its own cannot be
// written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "batch/options.h"
#include "btg/btg_reader.h"
#include "platform/picture_image.h"
#include "prepare/prepare_picture.h"
#include "render/image_error.h"
#include "render/mesh_render.h"
#include "tests/batch/batch_program.h"
#include "tests/support/bytes.h"
#include "tests/support/process_state.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_pictures.h"

namespace skyloom {
namespace {

using testing::HangingMesher;
using testing::Hex;
using testing::Int32At;
using testing::kCornersObj;
using testing::Nebula;
using testing::RunResult;
using testing::Solid;
using testing::WaitForMeshers;

using BatchTest = testing::BatchProgramTest;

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
  // The glow stays clear of the sides and of the first and last 40 rows.
  const std::string sphere = "\nSeam: 0.00 levels mean, 0 largest\nPoles: 0.0% top, 0.0% bottom\n";
  EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), sphere.size())), sphere);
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

// Pure red beside pure blue: equal grey levels, so the standard pipeline's map is flat and its
// mesh is the four corners, while Best's colour map follows the edge. Best keeps a whole
// triangulation of its vertices (2 V - B - 2 faces, B of them on the border), not the standard
// mesh's two faces, and comes far closer to the picture.
TEST_F(BatchTest, BestQualityKeepsATriangulationOfItsVerticesWhereTheGreyMapIsFlat) {
  QImage picture = Solid(Qt::red);
  QPainter(&picture).fillRect(320, 0, 320, 480, Qt::blue);
  SavePicture("halves.png", picture);
  const RunResult standard = Run({"-p", "1000", "halves.png", "standard.BTG"});
  ASSERT_EQ(standard.exitCode, 0) << standard.err;
  EXPECT_EQ(standard.out.rfind("Vertices: 4\nPolygons: 2\n", 0), 0u) << standard.out;
  const RunResult best = Run({"--quality", "best", "-p", "1000", "halves.png", "best.BTG"});
  ASSERT_EQ(best.exitCode, 0) << best.err;

  BtgContents contents;
  ASSERT_TRUE(ReadBtgFile(folder_ / "best.BTG", &contents).ok());
  const PlainMesh& mesh = contents.mesh;
  const auto border = std::count_if(mesh.vertices.begin(), mesh.vertices.end(), [](auto& v) {
    return v.x == 0 || v.x == 639 || v.y == 0 || v.y == 479;
  });
  const auto vertices = static_cast<std::ptrdiff_t>(mesh.vertices.size());
  EXPECT_GT(vertices, 4);
  EXPECT_EQ(static_cast<std::ptrdiff_t>(mesh.faces.size()), 2 * vertices - border - 2);
  EXPECT_GT(SavedPsnr(folder_ / "best.BTG", picture),
            SavedPsnr(folder_ / "standard.BTG", picture) + 3.0);
}

TEST_F(BatchTest, RedrawColoursAHandWrittenMeshFromThePicture) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("temp.obj", kCornersObj);
  const RunResult run = Run({"--redraw", "solid.png", "hand.BTG"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // One colour, drawn exactly over the whole grid: its sides match, it fills both poles' rows.
  EXPECT_EQ(run.out,
            "Vertices: 4\nPolygons: 2\nPSNR: inf dB\nSeam: 0.00 levels mean, 0 largest\nPoles: "
            "100.0% top, 100.0% bottom\n");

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
      {{"--bogus", "solid.png", "kept.BTG"}, "", 2, "unknown option --bogus\n"},
      {{"solid.png"}, "", 2, "expected PICTURE and OUTPUT\n"},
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

// A command line the options refuse: exit status 2, the message and one line saying where the
// usage is on stderr (the usage itself is for --help), and nothing run, made or touched. Each
// message is pinned in options_test.cpp.
TEST_F(BatchTest, BadUsageIsRefusedBeforeAnythingRuns) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  const struct {
    QStringList arguments;
    std::string message;
  } cases[] = {
      {{"-p", "abc", "solid.png", "kept.BTG"},
       "-p TARGET must be a whole number from 1 to 30000 (the most vertices a mesh holds), not "
       "\"abc\""},
      {{"-j", "0", "-o", "outs", "solid.png"},
       "-j JOBS must be a whole number from 1 to 64, not \"0\""},
      {{"--show", "kept.BTG", "-o", "outs"}, "--show: not with -o"},
      {{"--prepare", "sides=80%", "solid.png", "kept.BTG"},
       "--prepare STEPS: \"sides=80%\": expected auto, off or a number from 0 to 50 (a "
       "percentage)"},
      {{}, "expected PICTURE and OUTPUT"},
      {{"--bogus", "solid.png", "kept.BTG"}, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    folder_.Write("kept.BTG", "old bytes");
    const RunResult run = Run(c.arguments);
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "skyloom-batch: " + c.message + "\nTry 'skyloom-batch --help'.\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes");
    EXPECT_FALSE(folder_.Exists("temp.pgm"));
    EXPECT_FALSE(folder_.Exists("outs"));
  }
}

// The ends of the vertex target's range run the mesher to the end: 1 is raised to the four
// corners, and 30000 is what the tables hold.
TEST_F(BatchTest, TheLargestAndSmallestTargetsAreAccepted) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  for (const char* target : {"30000", "1"}) {
    const RunResult run = Run({"-p", target, "solid.png", "out.BTG"});
    EXPECT_EQ(run.exitCode, 0) << target << ": " << run.err;
    EXPECT_EQ(run.err, "") << target;
    // A solid picture is exact with its four corners, whatever the target.
    EXPECT_EQ(Int32At(folder_.Read("out.BTG"), 4), 4) << target;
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

// The render files of a conversion, and --show on the file it saved (the figures of --show are
// pinned in show_btg_test.cpp).
TEST_F(BatchTest, RendersAMeshAndShowsTheFileItSaved) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("temp.obj", kCornersObj);
  const RunResult made =
      Run({"--redraw", "--render", "made.png", "--errors", "errors.png", "solid.png", "hand.BTG"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const QImage render(QString::fromStdString((folder_ / "made.png").string()));
  ASSERT_EQ(render.size(), QSize(640, 480));
  EXPECT_EQ(render.convertToFormat(QImage::Format_RGB32), Solid(QColor(200, 100, 50)));
  EXPECT_EQ(QImage(QString::fromStdString((folder_ / "errors.png").string()))
                .convertToFormat(QImage::Format_RGB32),
            Solid(Qt::black));

  const RunResult alone = Run({"--show", "hand.BTG"});
  EXPECT_EQ(alone.exitCode, 0);
  EXPECT_EQ(alone.out,
            "Vertices: 4\nPolygons: 2\nFile size: 332 bytes\nSeam: 0.00 levels mean, 0 "
            "largest\nPoles: 100.0% top, 100.0% bottom\n");
  EXPECT_EQ(alone.err, "");

  folder_.Write("cut.BTG", folder_.Read("hand.BTG").substr(0, 300));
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
  EXPECT_FALSE(std::filesystem::exists(render));
}

// A view that cannot be written fails the run and saves nothing.
TEST_F(BatchTest, AGameViewThatCannotBeWrittenFailsTheRun) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("temp.obj", kCornersObj);
  const RunResult unwritable =
      Run({"--redraw", "--game-view", "no/such/folder/v.png", "solid.png", "kept.BTG"});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(unwritable.err.rfind("Could not save the game view: no/such/folder/v.png: ", 0), 0u)
      << unwritable.err;
  EXPECT_EQ(unwritable.out, "");
  EXPECT_FALSE(folder_.Exists("kept.BTG"));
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

TEST_F(BatchTest, HelpAndVersionGoToStandardOutput) {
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
  EXPECT_EQ(version.out, std::string("skyloom-batch ") + SKYLOOM_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

// A program folder this user cannot write, as an installed copy's: the work files go to the
// user's cache folder, the BTG file is the one a writable folder gives, and --verbose says so.
// The superuser writes anywhere, so it runs the batch as nobody.
TEST_F(BatchTest, UnwritableProgramFolderWorksInTheUsersCacheFolder) {
  SavePicture("nebula.png", Nebula());
  const RunResult writable = Run({"-p", "700", "nebula.png", "expected.BTG"});
  ASSERT_EQ(writable.exitCode, 0) << writable.err;
  const std::string expected = folder_.Read("expected.BTG");
  for (const char* name : {"temp.pgm", "temp.bat", "wait.tmp", "temp.obj", "skyloom.lock"}) {
    std::filesystem::remove(folder_ / name);
  }

  // The results and the home of the cache are the runner's; the program folder nobody's to write.
  const bool superuser = ::geteuid() == 0;
  std::filesystem::create_directories(folder_ / "results");
  std::filesystem::create_directories(folder_ / "home");
  std::filesystem::permissions(folder_ / "results", std::filesystem::perms::all);
  if (superuser) ASSERT_EQ(::chown((folder_ / "home").c_str(), 65534, 65534), 0);
  std::filesystem::permissions(
      folder_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                          std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                          std::filesystem::perms::others_read |
                          std::filesystem::perms::others_exec);
  const std::filesystem::path cache = folder_ / "home" / "cache";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
  EXPECT_EQ(verbose.err, "skyloom-batch: work files in " + (cache / "skyloom").string() +
                             " (the program folder " + folder_.path().string() +
                             " cannot be written)\n");
  EXPECT_TRUE(folder_.Read("results/a.BTG") == expected);
  EXPECT_EQ(folder_.Read("home/cache/skyloom/wait.tmp"), "1");
  EXPECT_TRUE(folder_.Exists("home/cache/skyloom/skyloom.lock"));
  EXPECT_FALSE(folder_.Exists("temp.obj"));

  // Said only when asked; the second run finds the folder ready.
  const RunResult quiet = runAs({"-p", "700", "nebula.png", "results/b.BTG"});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(folder_.Read("results/b.BTG") == expected);
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
}

// The nebula as a camera brings it home: a lifted sky, noise, and a few stars.
QImage RawNebula() {
  QImage image = Nebula();
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  for (int star = 0; star < 12; ++star)
    painter.drawEllipse(QPointF(40 + 47 * star, 30 + 33 * star), 1.5, 1.5);
  painter.end();
  std::mt19937 random(17);
  std::normal_distribution<double> noise(0, 4);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const auto channel = [&](int value) {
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
  EXPECT_NE(folder_.Read("single.BTG"), folder_.Read("plain.BTG"));

  // The saved picture is the preparation's own, pixel for pixel (what Apply shows in the window).
  QImage loaded;
  ASSERT_TRUE(loaded.load(QString::fromStdString((folder_ / "raw.png").string())));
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
  EXPECT_EQ(folder_.Read("off.BTG"), folder_.Read("plain.BTG"));

  // A prepared picture that cannot be saved fails the picture and saves no mesh.
  folder_.Write("kept.BTG", "old bytes");
  const RunResult unsaved =
      Run({"--prepare", "auto", "--save-prepared", "missing/p.png", "raw.png", "kept.BTG"});
  EXPECT_EQ(unsaved.exitCode, 1);
  EXPECT_EQ(unsaved.err.rfind("Could not save the prepared picture: missing/p.png", 0), 0u)
      << unsaved.err;
  EXPECT_EQ(folder_.Read("kept.BTG"), "old bytes");
}

}  // namespace
}  // namespace skyloom
