// Many pictures in one call: where each picture's files go and which calls are refused for it, read
// in this process; then the pool of workers through the real program: outputs as single runs
// make them, a failure or a dead worker stopping nothing, and private folders that never outlive
// their batch.
#include "batch/picture_batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QPainter>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/options.h"
#include "tests/batch/batch_program.h"
#include "tests/support/bytes.h"
#include "tests/support/process_state.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_pictures.h"

namespace skyloom {
namespace {

namespace fs = std::filesystem;
using testing::BatchProgramTest;
using testing::HangingMesher;
using testing::Int32At;
using testing::Nebula;
using testing::RunResult;
using testing::ScratchFolder;
using testing::Solid;
using testing::WaitForMeshers;

// Options of a batch of `pictures` into `outputFolder`, the prepared pictures into
// `savePrepared` when not empty.
Options Batch(const std::string& outputFolder, const std::vector<std::string>& pictures,
              const std::string& savePrepared = "") {
  Options options;
  options.outputFolder = outputFolder;
  options.pictures = pictures;
  options.prepare = !savePrepared.empty();
  options.savePrepared = savePrepared;
  return options;
}

TEST(PlanOutputsTest, EachPictureGoesToItsBaseNameInTheOutputFolder) {
  const struct {
    std::vector<std::string> pictures;
    std::vector<std::string> outputs;
  } cases[] = {
      {{"a.png"}, {"outs/a.BTG"}},
      // Folders and extensions of the pictures go; only the last extension goes.
      {{"sub/b.jpg", "/abs/c", "sky.tar.gz", "d.BTG"},
       {"outs/b.BTG", "outs/c.BTG", "outs/sky.tar.BTG", "outs/d.BTG"}},
      // Names that differ in letter case are different names.
      {{"Sky.png", "sky.png"}, {"outs/Sky.BTG", "outs/sky.BTG"}},
  };
  for (const auto& c : cases) {
    std::vector<BatchPicture> planned;
    const Status status = PlanOutputs(Batch("outs", c.pictures), &planned);
    SCOPED_TRACE(c.pictures.front());
    ASSERT_TRUE(status.ok()) << status.message();
    ASSERT_EQ(planned.size(), c.pictures.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
      EXPECT_EQ(planned[i].name, c.pictures[i]);
      EXPECT_EQ(planned[i].output.string(), c.outputs[i]);
    }
  }
}

// Two pictures sharing an output, or an output (a BTG file or a prepared picture) that is one of
// the pictures by whatever name: refused as bad input naming both.
TEST(PlanOutputsTest, AnOutputThatAnotherPictureOrAPictureItselfWouldTakeIsRefused) {
  const ScratchFolder folder;
  const auto at = [&](const std::string& name) { return (folder / name).string(); };
  fs::create_directories(folder / "outs");
  fs::create_directories(folder / "preps");
  folder.Write("a.png", "picture");
  folder.Write("outs/x.BTG", "picture");
  fs::create_hard_link(folder / "outs" / "x.BTG", folder / "outs" / "x.png");
  fs::create_symlink(at("a.png"), folder / "preps" / "b.png");
  const struct {
    Options options;
    std::string message;
  } cases[] = {
      {Batch("outs", {"a.png", "sub/a.jpg"}),
       "\"a.png\" and \"sub/a.jpg\" would both be saved as outs/a.BTG"},
      {Batch("outs", {"a.png", "b.png", "./a.BTG"}),
       "\"a.png\" and \"./a.BTG\" would both be saved as outs/a.BTG"},
      // The picture is the file its output would replace, by its own name or another.
      {Batch(at("outs"), {at("outs/x.BTG")}), "PICTURE " + at("outs/x.BTG") + " and the output " +
                                                  at("outs/x.BTG") + " are the same file"},
      {Batch(at("outs/../outs"), {at("a.png"), at("outs/x.png")}),
       "PICTURE " + at("outs/x.png") + " and the output " + at("outs/../outs/x.BTG") +
           " are the same file"},
      // A prepared picture written over a picture, by its own name or through a link.
      {Batch(at("outs"), {at("a.png")}, folder.path().string()),
       "PICTURE " + at("a.png") + " and the prepared picture " + at("a.png") +
           " are the same file"},
      {Batch(at("outs"), {at("a.png"), at("b.jpg")}, at("preps")),
       "PICTURE " + at("a.png") + " and the prepared picture " + at("preps/b.png") +
           " are the same file"},
  };
  for (const auto& c : cases) {
    std::vector<BatchPicture> planned;
    const Status status = PlanOutputs(c.options, &planned);
    SCOPED_TRACE(c.message);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.badInput());
    EXPECT_EQ(status.message(), c.message);
  }
  EXPECT_EQ(folder.Read("outs/x.BTG"), "picture");
  EXPECT_FALSE(folder.Exists("preps/a.png"));
}

using PictureBatchTest = BatchProgramTest;

// A clash is found before anything runs: exit status 2, no output folder, no picture converted.
TEST_F(PictureBatchTest, AClashOfOutputsIsRefusedBeforeTheOutputFolderIsMade) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  const RunResult run = Run({"-o", "outs", "solid.png", "sub/solid.jpg"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("skyloom-batch: \"solid.png\" and \"sub/solid.jpg\" would both be saved "
                          "as outs/solid.BTG\n",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(folder_.Exists("outs"));
  EXPECT_FALSE(folder_.Exists("temp.pgm"));
}

// The most jobs and vertices the usage allows, for one picture.
TEST_F(PictureBatchTest, TheLargestValuesTheUsageAllowsAreAccepted) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  const RunResult run = Run({"-j", "64", "-p", "30000", "-o", "outs", "solid.png"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // A solid picture is exact with its four corners, whatever the target.
  EXPECT_EQ(Int32At(folder_.Read("outs/solid.BTG"), 4), 4);
}

// Many pictures in one call: each output equals the one-picture run's, byte for byte, and a bad
// picture among them fails alone, with no private folder left behind.
TEST_F(PictureBatchTest, ManyPicturesConvertAsSingleRunsDoAndOneFailureStopsNothing) {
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
  fs::create_directory(folder_ / "tmp");

  const RunResult run = Run(arguments, WithTemporaryFolder(folder_ / "tmp"));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("] broken.png: failed: Not a valid image file: broken.png: Unsupported "
                         "image format\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("[4/4] "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n3 converted, 1 failed\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err,
            "failed: broken.png: Not a valid image file: broken.png: Unsupported image format\n");
  EXPECT_TRUE(fs::is_empty(folder_ / "tmp"));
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
TEST_F(PictureBatchTest, AWorkerThatDiesFailsOnlyItsPicture) {
  const QColor colours[] = {QColor(200, 100, 50), QColor(20, 200, 90), QColor(90, 60, 250)};
  QStringList arguments = {"-j", "1", "-p", "300", "-o", "outs"};
  for (int i = 0; i < 3; ++i) {
    SavePicture("picture" + std::to_string(i) + ".png", Solid(colours[i]));
    arguments << QString("picture%1.png").arg(i);
  }
  // The first mesher run kills the worker that started it (found by its command line, which
  // names this folder's skyloom-batch); the others run the real mesher.
  fs::copy_file(folder_ / "terra", folder_ / "real-terra");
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
  fs::create_directory(folder_ / "tmp");

  const RunResult run = Run(arguments, WithTemporaryFolder(folder_ / "tmp"));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "failed: picture0.png: the conversion crashed\n");
  // A solid picture needs only the four corners to match it exactly.
  EXPECT_EQ(run.out,
            "[1/3] picture0.png: failed: the conversion crashed\n"
            "[2/3] picture1.png: 4 vertices, 2 polygons, PSNR inf dB\n"
            "[3/3] picture2.png: 4 vertices, 2 polygons, PSNR inf dB\n"
            "2 converted, 1 failed\n");
  EXPECT_FALSE(folder_.Exists("outs/picture0.BTG"));
  EXPECT_TRUE(fs::is_empty(folder_ / "tmp"));
}

// The process ids of the batch workers started from `folder`'s skyloom-batch.
std::vector<int> WorkersOf(const ScratchFolder& folder) {
  const std::string command = (folder / "skyloom-batch").string() + '\0';
  std::vector<int> ids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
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

// Private folders go with the batch that made them: on a termination signal at once (the
// workers and their meshers stopped), and after a kill by the next batch (a folder named for a
// process that has ended).
TEST_F(PictureBatchTest, PrivateFoldersDoNotOutliveTheirBatch) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  SavePicture("black.png", Solid(Qt::black));
  folder_.Write("terra", HangingMesher(folder_ / "meshers"));
  fs::create_directory(folder_ / "tmp");
  QProcess ended;
  ended.start("true", {});
  const qint64 endedId = ended.processId();
  ASSERT_TRUE(ended.waitForFinished(5000));
  ASSERT_GT(endedId, 0);
  const std::string abandoned = "skyloom-batch-" + std::to_string(endedId) + "-abcdef";
  fs::create_directories(folder_ / "tmp" / abandoned / "sub");
  fs::create_directory(folder_ / "tmp" / "skyloom-batch-notes");

  QProcess batch;
  batch.setProcessEnvironment(WithTemporaryFolder(folder_ / "tmp"));
  batch.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
  batch.start(QString::fromStdString((folder_ / "skyloom-batch").string()),
              {"-j", "2", "-o", "outs", "solid.png", "black.png"});
  // Both pictures are waiting for their (never ending) mesher: two private folders and the one
  // that is not a private folder.
  const std::vector<int> meshers = WaitForMeshers(batch, folder_, 2);
  ASSERT_EQ(meshers.size(), 2u);
  const auto count = [&] { return std::distance(fs::directory_iterator(folder_ / "tmp"), {}); };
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

// A stand-in mesher that notes its process id in `meshers` and makes the mesh of the four corners
// only once the file `go` exists.
std::string MesherWaitingFor(const fs::path& meshers, const fs::path& go) {
  return "#!/bin/sh\necho $$ >> '" + meshers.string() + "'\nwhile [ ! -e '" + go.string() +
         "' ]; do sleep 0.01; done\nprintf '" + testing::kCornersObj + "' > temp.obj\n";
}

// The bytes process `pid` has read so far (its rchar), 0 once it has ended.
long long BytesRead(int pid) {
  const std::string io = ScratchFolder::ReadFile("/proc/" + std::to_string(pid) + "/io");
  const std::size_t field = io.find("rchar: ");
  return field == std::string::npos ? 0 : std::stoll(io.substr(field + 7));
}

// The processor time process `pid` has used so far, in clock ticks (user and system, all threads).
long long CpuTicks(int pid) {
  const std::string stat = ScratchFolder::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(") ");
  if (end == std::string::npos) return 0;
  // After the name: the state, then fields 4 to 13; user and system time are fields 14 and 15.
  std::istringstream fields(stat.substr(end + 2));
  std::string skipped;
  for (int field = 3; field <= 13; ++field) fields >> skipped;
  long long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

// A batch killed outright while its worker waits for the mesher: the worker stops the mesher at
// once and saves nothing, even once the mesher would have finished.
TEST_F(PictureBatchTest, AWorkerWhoseBatchIsKilledStopsItsMesherAndSavesNothing) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("terra", MesherWaitingFor(folder_ / "meshers", folder_ / "go"));
  fs::create_directory(folder_ / "tmp");
  QProcess batch;
  batch.setProcessEnvironment(WithTemporaryFolder(folder_ / "tmp"));
  batch.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
  batch.start(QString::fromStdString((folder_ / "skyloom-batch").string()),
              {"-o", "outs", "solid.png"});
  const std::vector<int> meshers = WaitForMeshers(batch, folder_, 1);
  ASSERT_EQ(meshers.size(), 1u);
  const std::vector<int> workers = WorkersOf(folder_);
  ASSERT_EQ(workers.size(), 1u);

  ::kill(static_cast<pid_t>(batch.processId()), SIGKILL);
  ASSERT_TRUE(batch.waitForFinished(10000));
  folder_.Write("go", "");
  EXPECT_TRUE(testing::ProcessEnds(workers[0]));
  EXPECT_TRUE(testing::ProcessEnds(meshers[0]));
  EXPECT_FALSE(folder_.Exists("outs/solid.BTG"));
}

// A batch killed outright while its worker prepares a picture: the prepared picture is not saved
// after it, nor anything else of that picture.
TEST_F(PictureBatchTest, AWorkerWhoseBatchIsKilledWhilePreparingSavesNoPreparedPicture) {
  // Noise, large enough that preparing it takes far longer than the kill after it has been read.
  QImage large(3200, 2400, QImage::Format_RGB32);
  std::mt19937 random(29);
  for (int y = 0; y < large.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
    for (int x = 0; x < large.width(); ++x) line[x] = random() | 0xff000000u;
  }
  ASSERT_TRUE(large.save(QString::fromStdString((folder_ / "large.bmp").string())));
  const long long pictureBytes = static_cast<long long>(fs::file_size(folder_ / "large.bmp"));
  folder_.Write("terra", MesherWaitingFor(folder_ / "meshers", folder_ / "go"));
  folder_.Write("go", "");
  fs::create_directory(folder_ / "tmp");
  QProcess batch;
  batch.setProcessEnvironment(WithTemporaryFolder(folder_ / "tmp"));
  batch.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
  batch.start(QString::fromStdString((folder_ / "skyloom-batch").string()),
              {"-o", "outs", "--prepare", "auto", "--save-prepared", "prepared", "large.bmp"});

  // Killed while its worker prepares the picture: once it has read the whole picture and then
  // worked for longer than the rest of the load takes (about 50 ms of processor time here), well
  // short of the preparation and its PNG (about 400 ms).
  constexpr long long kTicksAfterTheRead = 10;
  std::vector<int> workers;
  long long readAt = -1;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < giveUp &&
         (readAt < 0 || CpuTicks(workers[0]) < readAt + kTicksAfterTheRead)) {
    if (workers.size() != 1) {
      workers = WorkersOf(folder_);
    } else if (readAt < 0 && BytesRead(workers[0]) >= pictureBytes) {
      readAt = CpuTicks(workers[0]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(workers.size(), 1u);
  ASSERT_GE(CpuTicks(workers[0]), readAt + kTicksAfterTheRead);
  ASSERT_FALSE(folder_.Exists("prepared/large.png")) << "prepared before the kill";
  ::kill(static_cast<pid_t>(batch.processId()), SIGKILL);
  ASSERT_TRUE(batch.waitForFinished(10000));

  EXPECT_TRUE(testing::ProcessEnds(workers[0]));
  EXPECT_FALSE(folder_.Exists("prepared/large.png"));
  EXPECT_FALSE(folder_.Exists("outs/large.BTG"));
  EXPECT_FALSE(folder_.Exists("meshers"));
}

// The system's temporary folder on another file system than the program folder: the programs
// cannot be linked into the private folders, so they are copied, and every picture converts.
TEST_F(PictureBatchTest, PrivateFoldersOnAnotherFileSystemGetCopiesOfThePrograms) {
  const testing::SmallFileSystem tmp(256 * 1024 * 1024);
  if (!tmp.mounted()) GTEST_SKIP() << "no tmpfs for TMPDIR: " << tmp.reason();
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  SavePicture("other.png", Solid(QColor(20, 200, 90)));
  const RunResult run =
      Run({"-j", "2", "-o", "outs", "solid.png", "other.png"}, WithTemporaryFolder(tmp.path()));
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n2 converted, 0 failed\n"), std::string::npos) << run.out;
  EXPECT_TRUE(folder_.Exists("outs/solid.BTG"));
  EXPECT_TRUE(folder_.Exists("outs/other.BTG"));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A temporary folder too small for the programs: each picture fails with the system's reason,
// and nothing of the copies is left there.
TEST_F(PictureBatchTest, AFullTemporaryFolderFailsEachPictureWithTheSystemsReason) {
  const testing::SmallFileSystem tmp(64 * 1024);
  if (!tmp.mounted()) GTEST_SKIP() << "no tmpfs for TMPDIR: " << tmp.reason();
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  const RunResult run = Run({"-o", "outs", "solid.png"}, WithTemporaryFolder(tmp.path()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.starts_with("failed: solid.png: cannot put " + (folder_ / "terra").string() +
                                  " in the private work folder " + tmp.path().string() + "/"))
      << run.err;
  EXPECT_TRUE(run.err.ends_with(": No space left on device\n")) << run.err;
  EXPECT_FALSE(folder_.Exists("outs/solid.BTG"));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A batch whose parent process has ended (started in the background, in a session of its own, by
// a shell that is gone) still runs: a second batch leaves its private folder alone, and it removes
// the folder itself when it is stopped.
TEST_F(PictureBatchTest, ASecondBatchLeavesTheFoldersOfALiveBatchWhoseParentHasGone) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("broken.png", "not a picture");
  folder_.Write("terra", HangingMesher(folder_ / "meshers"));
  fs::create_directory(folder_ / "tmp");
  const QProcessEnvironment environment = WithTemporaryFolder(folder_ / "tmp");

  QProcess shell;
  shell.setProcessEnvironment(environment);
  shell.setWorkingDirectory(QString::fromStdString(folder_.path().string()));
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
  // Its mesher has started: the private folder is made and in use.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!folder_.Exists("meshers") && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(folder_.Exists("meshers"));
  ASSERT_TRUE(testing::ProcessRunning(first));
  const std::vector<fs::path> live = {fs::directory_iterator(folder_ / "tmp"), {}};
  ASSERT_EQ(live.size(), 1u);

  const RunResult second = Run({"-o", "outs", "broken.png"}, environment);
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_TRUE(fs::exists(live[0] / "terra"));
  EXPECT_TRUE(testing::ProcessRunning(first));

  ::kill(first, SIGTERM);
  stop.batch = 0;
  EXPECT_TRUE(testing::ProcessEnds(first));
  EXPECT_TRUE(fs::is_empty(folder_ / "tmp"));
}

}  // namespace
}  // namespace skyloom
