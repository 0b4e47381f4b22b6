// The worker protocol: the bytes a job is handed over in, the answers read back, and a real
// worker process of this test serving jobs over it.
#include "batch/worker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <string>

#include "tests/batch/batch_program.h"
#include "tests/support/bytes.h"

namespace skyloom {
namespace {

using namespace std::string_literals;
using testing::BatchProgramTest;
using testing::Solid;

TEST(WorkerProtocolTest, AJobIsItsThreeFieldsEachEndedByANul) {
  EXPECT_EQ(EncodeJob({"/tmp/skyloom-batch-1-abc", "sky.png", "outs/sky.BTG"}).toStdString(),
            "/tmp/skyloom-batch-1-abc\0sky.png\0outs/sky.BTG\0"s);
  // Blanks, tabs and line feeds are bytes like any other; empty fields keep their NUL.
  EXPECT_EQ(EncodeJob({"w", "a b\tc\nd.png", ""}).toStdString(), "w\0a b\tc\nd.png\0\0"s);
}

TEST(WorkerProtocolTest, AnAnswerLineReadsAsTheOutcomeItNames) {
  const struct {
    std::string line;
    bool converted;
    std::string detail;  // the counts, or the failure's message
  } cases[] = {
      {"ok\t300 vertices, 590 polygons, PSNR 31.52 dB", true,
       "300 vertices, 590 polygons, PSNR 31.52 dB"},
      {"ok\t", true, ""},
      {"failed\tNot a valid image file: a.png: Unsupported image format", false,
       "Not a valid image file: a.png: Unsupported image format"},
      // Only the first tab parts the verdict from the detail.
      {"failed\tone\ttwo", false, "one\ttwo"},
      // Anything else is no answer, and says what came instead.
      {"ok", false, "the conversion gave no answer but \"ok\""},
      {"", false, "the conversion gave no answer but \"\""},
      {"OK\t4 vertices", false, "the conversion gave no answer but \"OK\t4 vertices\""},
      {"done\tfine", false, "the conversion gave no answer but \"done\tfine\""},
      {" ok\tfine", false, "the conversion gave no answer but \" ok\tfine\""},
  };
  for (const auto& c : cases) {
    const Result<std::string> outcome = DecodeOutcome(c.line);
    SCOPED_TRACE(c.line);
    ASSERT_EQ(outcome.ok(), c.converted);
    if (c.converted) {
      EXPECT_EQ(outcome.value(), c.detail);
    } else {
      EXPECT_EQ(outcome.status().message(), c.detail);
      EXPECT_FALSE(outcome.status().badInput());
    }
  }
}

using WorkerTest = BatchProgramTest;

// The next line `worker` writes, line feed included; what it has written when no whole line comes
// within 30 s.
std::string NextLine(QProcess& worker) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!worker.canReadLine() && worker.state() == QProcess::Running &&
         std::chrono::steady_clock::now() < giveUp) {
    worker.waitForReadyRead(1000);
  }
  return worker.canReadLine() ? worker.readLine().toStdString()
                              : worker.readAllStandardOutput().toStdString();
}

// skyloom-batch --worker started by this test, which is then its batch: each job handed over as
// EncodeJob writes it is answered by one line that DecodeOutcome reads, the end of the input ends
// the worker with status 0.
TEST_F(WorkerTest, AWorkerAnswersEachJobOnALineAndEndsWithItsInput) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  folder_.Write("broken.png", "not a picture");
  QProcess worker;
  worker.start(QString::fromStdString((folder_ / "skyloom-batch").string()),
               {"-p", "300", "--worker", QString::number(::getpid())});
  ASSERT_TRUE(worker.waitForStarted(10000));

  const auto serve = [&](const std::string& picture, const std::string& output) {
    worker.write(
        EncodeJob({folder_.path(), (folder_ / picture).string(), (folder_ / output).string()}));
    std::string line = NextLine(worker);
    EXPECT_EQ(line.empty() ? ' ' : line.back(), '\n') << line;
    if (!line.empty()) line.pop_back();
    return DecodeOutcome(line);
  };
  // A solid picture is matched exactly by its four corners.
  const Result<std::string> converted = serve("solid.png", "solid.BTG");
  ASSERT_TRUE(converted.ok()) << converted.status().message();
  EXPECT_EQ(converted.value(), "4 vertices, 2 polygons, PSNR inf dB");
  EXPECT_EQ(testing::Int32At(folder_.Read("solid.BTG"), 4), 4);
  // A failure is told on one line, and the worker goes on to the next job.
  const Result<std::string> failed = serve("broken.png", "broken.BTG");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().message(),
            "Not a valid image file: " + (folder_ / "broken.png").string() +
                ": Unsupported image format");
  EXPECT_FALSE(folder_.Exists("broken.BTG"));
  EXPECT_TRUE(serve("solid.png", "again.BTG").ok());

  worker.closeWriteChannel();
  ASSERT_TRUE(worker.waitForFinished(10000));
  EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(worker.exitCode(), 0);
  EXPECT_EQ(worker.readAllStandardOutput().toStdString(), "");
  EXPECT_EQ(worker.readAllStandardError().toStdString(), "");
}

// A worker serves only the batch that started it: named for another process, it ends at once
// with status 1 and takes no job.
TEST_F(WorkerTest, AWorkerOfAnotherProcessServesNothing) {
  SavePicture("solid.png", Solid(QColor(200, 100, 50)));
  QProcess worker;
  worker.start(QString::fromStdString((folder_ / "skyloom-batch").string()),
               {"--worker", QString::number(::getppid())});
  worker.write(EncodeJob(
      {folder_.path(), (folder_ / "solid.png").string(), (folder_ / "solid.BTG").string()}));
  ASSERT_TRUE(worker.waitForFinished(10000));
  EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(worker.exitCode(), 1);
  EXPECT_EQ(worker.readAllStandardOutput().toStdString(), "");
  EXPECT_FALSE(folder_.Exists("solid.BTG"));
}

}  // namespace
}  // namespace skyloom
