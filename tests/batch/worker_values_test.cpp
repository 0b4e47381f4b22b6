// What a batch hands its workers: every value of the call, exactly as given, so that a picture
// converted with -o comes out as the one-picture run makes it.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "tests/batch/batch_program.h"
#include "tests/support/test_pictures.h"

namespace skyloom {
namespace {

using testing::BatchProgramTest;
using testing::Nebula;
using testing::RunResult;

using WorkerValuesTest = BatchProgramTest;

// Strengths that print with 17 digits or below 0.0001, a vertex target and Best quality: the
// batch's BTG file and prepared picture equal the single run's, byte for byte.
TEST_F(WorkerValuesTest, WorkersConvertWithExactlyTheValuesOfTheCall) {
  SavePicture("nebula.png", Nebula());
  const QString steps =
      "black=20.123456789,denoise=0.30000000000000004,smooth=0.0000001,stars=39.99999999999999,"
      "sides=0.1%,poles=49.99999999999999%,lines=remove";
  const QStringList values = {"-p", "300", "--quality", "best", "--prepare", steps};

  const RunResult batch =
      Run(values + QStringList{"-o", "outs", "--save-prepared", "preps", "nebula.png"});
  ASSERT_EQ(batch.exitCode, 0) << batch.out << batch.err;
  EXPECT_NE(batch.out.find("[1/1] nebula.png: 300 vertices, "), std::string::npos) << batch.out;
  const RunResult single =
      Run(values + QStringList{"--save-prepared", "single.png", "nebula.png", "single.BTG"});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  EXPECT_EQ(folder_.Read("outs/nebula.BTG"), folder_.Read("single.BTG"));
  EXPECT_EQ(folder_.Read("preps/nebula.png"), folder_.Read("single.png"));
}

// The time limit reaches the workers too: a mesher that never ends is stopped after it.
TEST_F(WorkerValuesTest, WorkersStopTheMesherAfterTheBatchsTimeLimit) {
  SavePicture("nebula.png", Nebula());
  folder_.Write("terra", "#!/bin/sh\nexec sleep 60\n");
  std::filesystem::permissions(folder_ / "terra", std::filesystem::perms::owner_all);
  const RunResult batch = Run({"--timeout", "1", "-o", "outs", "nebula.png"});
  EXPECT_EQ(batch.exitCode, 1);
  EXPECT_NE(batch.out.find("[1/1] nebula.png: failed: The mesher did not finish within 1 second"),
            std::string::npos)
      << batch.out;
}

}  // namespace
}  // namespace skyloom
