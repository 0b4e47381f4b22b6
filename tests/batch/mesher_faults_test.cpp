// skyloom-batch when the mesher run goes wrong, with real processes: stand-in programs that are
// missing, die, hang or cannot write, in a scratch program folder; and two runs in one folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include "tests/support/process_state.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ProcessEnds;
using testing::ScratchFolder;

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

// The folder named by SKYLOOM_BIN_DIR, from which the fixture copies skyloom-batch, terra and
// waitmark.exe into each scratch folder.
const std::filesystem::path kBin = SKYLOOM_BIN_DIR;

// Replaces a program in the folder with a shell script. perms::owner_all with the default replace
// option leaves exactly owner read, write and execute, so the script can be run from there.
void WriteProgram(const ScratchFolder& folder, const std::string& name, const std::string& body) {
  folder.Write(name, "#!/bin/sh\n" + body);
  std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
}

// A program folder holding copies of skyloom-batch, terra and waitmark.exe, and a picture.
class MesherFaultsTest : public ::testing::Test {
 protected:
  // Each test starts with a folder holding the three programs and rings.png drawn at phase 0.
  MesherFaultsTest() {
    for (const char* program : {"skyloom-batch", "terra", "waitmark.exe"}) {
      folder_.CopyProgram(kBin / program);
    }
    SavePicture("rings.png", 0);
  }

  // Rings of light and colour, shifted by `phase`: every picture differs from the others.
  void SavePicture(const std::string& name, int phase) {
    // Worked example at phase 0: the centre (320,240) gives grey 0, a pixel of (0,0,255). The
    // corner (0,0) gives 160000 / 41 = 3902, and 3902 % 256 = 62, a pixel of (62,62,193).
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int grey = ((x - 320) * (x - 320) + (y - 240) * (y - 240) + phase) / 41 % 256;
        image.setPixel(x, y, qRgb(grey, (grey + phase) % 256, 255 - grey));
      }
    }
    // A failed save ends this helper and marks the test failed; the caller goes on.
    ASSERT_TRUE(image.save(QString::fromStdString((folder_ / name).string())));
  }

  // Returns a started, heap-allocated process without waiting, so two runs can overlap. The caller
  // must hand it to Finish, which deletes it. A non-empty path replaces PATH in a copy of this
  // process's environment.
  QProcess* Start(const QStringList& arguments, const QString& path = QString()) {
    auto* process = new QProcess();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!path.isEmpty()) environment.insert("PATH", path);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(QString::fromStdString(folder_.path().string()));
    process->start(QString::fromStdString((folder_ / "skyloom-batch").string()), arguments);
    return process;
  }

  // A run that does not end within 40 s records a failure, but its output is still read and the
  // process is deleted.
  static RunResult Finish(QProcess* process) {
    EXPECT_TRUE(process->waitForFinished(40000));
    RunResult result{process->exitCode(), process->readAllStandardOutput().toStdString(),
                     process->readAllStandardError().toStdString()};
    delete process;
    return result;
  }

  RunResult Run(const QStringList& arguments, const QString& path = QString()) {
    return Finish(Start(arguments, path));
  }

  // Any file left whose name begins with temp.obj.tmp counts, such as the temp.obj.tmp4242 written
  // by one case below.
  bool UnfinishedMeshLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      if (entry.path().filename().string().starts_with("temp.obj.tmp")) return true;
    }
    return false;
  }

  // The working directory of every run, and the folder the fault cases empty and refill.
  ScratchFolder folder_;
};

// An earlier run's valid mesh: what the batch program read and saved, exit 0, before.
constexpr char kEarlierMesh[] = "v 0 0 0\nv 639 0 0\nv 0 479 0\nf 1 3 2\n";

// Each case gets a fresh folder, an old out.BTG and an earlier temp.obj, then its own fault. The
// run must exit 1 with the case's message, leave out.BTG alone and leave no temporary mesh behind.
TEST_F(MesherFaultsTest, AFailedMesherRunSavesNothingAndSaysWhy) {
  const struct {
    const char* name;
    std::function<void(const ScratchFolder&)> arrange;
    const char* message;
    const char* flag;   // wait.tmp after the run
    bool meshFileKept;  // false: terra wrote a new temp.obj, but the flag was never set
    // Options placed before the picture and output; only the timeout case gives any.
    QStringList options = {};
  } cases[] = {
      {"terra missing",
       [](const ScratchFolder& folder) { std::filesystem::remove(folder / "terra"); },
       "The mesher terra was found neither in FOLDER nor on the PATH, so no mesh was made.\n", "1",
       true},
      {"terra killed during its run",
       [](const ScratchFolder& folder) {
         // $$ is the script's own shell, so the mesher dies of SIGKILL after 0.2 s of running.
         WriteProgram(folder, "terra", "sleep 0.2\nkill -KILL $$\n");
       },
       "The mesher terra was killed by signal 9 before it finished, so no mesh was made.\n", "1",
       true},
      {"terra killed after it created its temporary output",
       [](const ScratchFolder& folder) {
         // The partial temp.obj.tmp4242 must be gone after the run for UnfinishedMeshLeft to stay
         // false.
         WriteProgram(folder, "terra", "printf 'v 1 1 1\\n' > temp.obj.tmp4242\nkill -KILL $$\n");
       },
       "The mesher terra was killed by signal 9 before it finished, so no mesh was made.\n", "1",
       true},
      // The file-size limit makes the real terra's writes fail as a full disk does.
      {"terra cannot write its output",
       [](const ScratchFolder& folder) {
         std::filesystem::rename(folder / "terra", folder / "terra.real");
         // trap '' XFSZ ignores SIGXFSZ, so writes past the limit fail rather than kill. exec
         // keeps the same process, so the batch sees terra.real's own exit status and message.
         WriteProgram(folder, "terra", "trap '' XFSZ\nulimit -f 1\nexec ./terra.real \"$@\"\n");
       },
       "The mesher terra failed with exit status 1 (terra: temp.obj: cannot write: File too "
       "large), so no mesh was made.\n",
       "1", true},
      {"waitmark.exe missing",
       [](const ScratchFolder& folder) { std::filesystem::remove(folder / "waitmark.exe"); },
       "The command file FOLDER/temp.bat ended without setting the flag in FOLDER/wait.tmp: "
       "waitmark.exe was not found in FOLDER.\n",
       "0", false},
      {"waitmark.exe cannot write the flag",
       [](const ScratchFolder& folder) {
         // The stderr line and exit status 1 reappear in the expected message's parentheses.
         WriteProgram(folder, "waitmark.exe",
                      "echo 'waitmark.exe: wait.tmp: Read-only file system' >&2\nexit 1\n");
       },
       "The command file FOLDER/temp.bat ended without setting the flag in FOLDER/wait.tmp: "
       "waitmark.exe failed with exit status 1 (waitmark.exe: wait.tmp: Read-only file "
       "system).\n",
       "0", false},
      {"terra never ends",
       [](const ScratchFolder& folder) {
         // The pid file lets the end of the loop check that the mesher was stopped. sleep 60
         // outlasts --timeout 1.
         WriteProgram(folder, "terra", "echo $$ > terra.pid\nsleep 60\n");
       },
       "The mesher did not finish within 1 second, so it was stopped and no mesh was made.\n",
       "0",
       true,
       {"--timeout", "1"}},
  };
  // All cases share folder_, so each first empties it and restores what the constructor put there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder& folder = folder_;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      std::filesystem::remove(entry.path());
    }
    for (const char* program : {"skyloom-batch", "terra", "waitmark.exe"}) {
      folder.CopyProgram(kBin / program);
    }
    SavePicture("rings.png", 0);
    // The old out.BTG and the earlier mesh show what a failed run must leave untouched, or with
    // meshFileKept false, what it replaced.
    folder.Write("out.BTG", "old bytes");
    folder.Write("temp.obj", kEarlierMesh);
    c.arrange(folder);

    // No terra on the PATH either.
    const RunResult run = Run(c.options + QStringList{"rings.png", "out.BTG"}, "/usr/bin:/bin");
    std::string expected = c.message;
    // Replaces every FOLDER with the scratch path: "FOLDER/temp.bat" becomes "<path>/temp.bat".
    for (std::size_t at; (at = expected.find("FOLDER")) != std::string::npos;) {
      expected.replace(at, 6, folder.path().string());
    }
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // find, not equality, so other stderr lines may come before or after the message.
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Read("out.BTG"), "old bytes");
    // temp.obj must still equal the earlier mesh exactly when meshFileKept is true.
    EXPECT_EQ(folder.Read("temp.obj") == kEarlierMesh, c.meshFileKept);
    // Identical in every case: the default target 1000, two spaces after temp.pgm and a CRLF
    // between the two commands.
    EXPECT_EQ(folder.Read("temp.bat"), "terra -p 1000 -o temp.obj obj temp.pgm  \r\nwaitmark.exe");
    EXPECT_EQ(folder.Read("wait.tmp"), c.flag);
    EXPECT_FALSE(UnfinishedMeshLeft());
    // Only the timeout case writes terra.pid.
    if (folder.Exists("terra.pid")) {
      EXPECT_TRUE(ProcessEnds(std::stoi(folder.Read("terra.pid")))) << "the mesher runs on";
    }
  }
}

// Each run is first made alone to get its reference output. Then, three times over, both are
// started together in the same folder and must reproduce their lone results.
TEST_F(MesherFaultsTest, TwoRunsInOneFolderNeverMix) {
  // Phase 9000 makes other.png differ from rings.png.
  SavePicture("other.png", 9000);
  const QStringList first = {"-p", "400", "rings.png", "first.BTG"};
  const QStringList second = {"-p", "900", "other.png", "second.BTG"};
  const RunResult firstAlone = Run(first);
  const RunResult secondAlone = Run(second);
  ASSERT_EQ(firstAlone.exitCode, 0) << firstAlone.err;
  ASSERT_EQ(secondAlone.exitCode, 0) << secondAlone.err;
  const std::string firstReference = folder_.Read("first.BTG");
  const std::string secondReference = folder_.Read("second.BTG");
  // Identical references would let a swap of the two outputs go unseen.
  ASSERT_NE(firstReference, secondReference);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(folder_ / "first.BTG");
    std::filesystem::remove(folder_ / "second.BTG");
    // Both are started before either is waited on, so they run at once in one working directory.
    QProcess* a = Start(first);
    QProcess* b = Start(second);
    // b keeps running while a is waited on; each has its own 40 s limit.
    const RunResult firstTogether = Finish(a);
    const RunResult secondTogether = Finish(b);
    EXPECT_EQ(firstTogether.exitCode, 0) << firstTogether.err;
    EXPECT_EQ(secondTogether.exitCode, 0) << secondTogether.err;
    // Standard output must match the lone run too, not only the BTG files.
    EXPECT_EQ(firstTogether.out, firstAlone.out);
    EXPECT_EQ(secondTogether.out, secondAlone.out);
    EXPECT_EQ(folder_.Read("first.BTG"), firstReference);
    EXPECT_EQ(folder_.Read("second.BTG"), secondReference);
  }
}

}  // namespace
}  // namespace skyloom
