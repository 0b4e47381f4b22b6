// The route of a conversion: the order of its steps as the program's callbacks and the mesher's
// stand-in see them, and that a failed step leaves every later output unwritten.
#include "pipeline/conversion.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/memory_limit.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::AddressSpaceLimit;
using testing::ScratchFolder;

// Two triangles over the whole grid: what terra writes for a flat picture and a target of 4.
constexpr char kFlatMesh[] = "v 0 0 0\nv 639 0 0\nv 639 479 0\nv 0 479 0\nf 1 3 2\nf 1 4 3\n";

// Records every step the conversion asks of the program and of the operating system, with which
// of the conversion's outputs existed when the mesher was started.
class Recorder : public FolderProcesses {
 public:
  explicit Recorder(const ScratchFolder& folder) : folder_(folder) {}

  std::vector<std::string> steps;
  std::vector<std::filesystem::path> outputs;  // watched when the mesher starts
  int questions = 0;                           // whether to stop, asked so far
  // Whether a signal has come, asked with each question: none when not set.
  std::function<bool()> signalled;

  MeshCommandHost Callbacks() {
    MeshCommandHost callbacks;
    callbacks.progress.setProgressBar1 = [this](int) { First("sample the picture"); };
    callbacks.progress.setProgressBar2 = [this](int) { First("write the height map"); };
    callbacks.wait.cancelRequested = [this] {
      Once("ask whether to stop");
      ++questions;
      return signalled && signalled();
    };
    callbacks.show = [this](MeshShowing stage) {
      steps.push_back(stage == MeshShowing::kMeshRead       ? "show the mesh read"
                      : stage == MeshShowing::kMeshColoured ? "show the mesh coloured"
                                                            : "draw the overlay");
    };
    return callbacks;
  }

  LockAttempt TryLock(const std::filesystem::path&) override {
    steps.push_back("take the folder");
    return {std::make_unique<Lock>(*this)};
  }

 private:
  // A question that repeats (the polls) is recorded when it first follows another step.
  void Once(const std::string& step) {
    if (steps.empty() || steps.back() != step) steps.push_back(step);
  }
  // Progress, which the export reports column by column and row by row, the first time only.
  void First(const std::string& step) {
    if (std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
  }

  class Lock : public FolderLock {
   public:
    explicit Lock(Recorder& recorder) : recorder_(recorder) {}
    Result<std::unique_ptr<CommandFileRun>> StartCommandFile(
        const std::filesystem::path&) override {
      std::string step = "start the mesher with";
      for (const std::filesystem::path& output : recorder_.outputs) {
        if (std::filesystem::exists(output)) step += " " + output.filename().string();
      }
      recorder_.steps.push_back(step);
      recorder_.folder_.Write("temp.obj", kFlatMesh);
      recorder_.folder_.Write("wait.tmp", "1");
      return std::unique_ptr<CommandFileRun>(std::make_unique<Ended>());
    }

   private:
    struct Ended : CommandFileRun {
      CommandFileState Poll() override { return {true, {0, 0}, ""}; }
      void Stop() override {}
    };
    Recorder& recorder_;
  };

  const ScratchFolder& folder_;
};

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage grey(64, 48, QImage::Format_RGB32);
    grey.fill(qRgb(90, 120, 150));
    ASSERT_TRUE(grey.save(QString::fromStdString((pictures_ / "grey.png").string())));
    request_.picture = (pictures_ / "grey.png").string();
    request_.output = (outputs_ / "grey.BTG").string();
    request_.vertexTarget = 4;
    request_.workFolder = work_.path();
    // Every step off: a plain picture's sky level is the picture, and its faded edges would
    // blacken every corner of the stand-in mesh.
    PrepareSettings none;
    none.blackPoint = none.denoise = none.stars = none.edges = none.edgeLines = false;
    request_.prepare = none;
    request_.savePrepared = (outputs_ / "prepared.png").string();
    request_.views.renderPng = (outputs_ / "render.png").string();
    recorder_.outputs = {request_.savePrepared, request_.views.renderPng, request_.output};
  }

  ScratchFolder pictures_, outputs_, work_;
  ConversionRequest request_;
  Recorder recorder_{work_};
};

TEST_F(ConversionTest, StepsRunInTheWindowsOrderAndTheBtgIsSavedLast) {
  const Result<ConvertedMesh> converted =
      ConvertPicture(request_, recorder_.Callbacks(), recorder_);
  ASSERT_TRUE(converted.ok()) << converted.status().message();

  // The load stops when asked (the first question); the prepared picture is saved before
  // anything is meshed; the mesh is shown as the window shows it; the render and the BTG file are
  // written only once the mesh is read, and only when no stop was asked for.
  EXPECT_EQ(
      recorder_.steps,
      (std::vector<std::string>{
          "ask whether to stop", "take the folder", "sample the picture", "write the height map",
          "start the mesher with prepared.png", "ask whether to stop", "show the mesh read",
          "show the mesh coloured", "draw the overlay", "ask whether to stop"}));
  for (const std::filesystem::path& output : recorder_.outputs)
    EXPECT_TRUE(std::filesystem::exists(output)) << output;
  EXPECT_EQ(converted->vertexCount, 4);
  EXPECT_EQ(converted->faceCount, 2);
  EXPECT_GT(converted->psnr, 40);
}

TEST_F(ConversionTest, WithoutViewFilesTheFiguresAndTheBtgFileAreTheSame) {
  // With no view file asked for, the figures are measured while the BTG file is saved.
  const Result<ConvertedMesh> withRender =
      ConvertPicture(request_, recorder_.Callbacks(), recorder_);
  ASSERT_TRUE(withRender.ok()) << withRender.status().message();
  const std::string withRenderBytes = ScratchFolder::ReadFile(request_.output);
  ConversionRequest bare = request_;
  bare.views = {};
  bare.output = (outputs_ / "bare.BTG").string();
  Recorder recorder(work_);
  const Result<ConvertedMesh> without = ConvertPicture(bare, recorder.Callbacks(), recorder);
  ASSERT_TRUE(without.ok()) << without.status().message();

  EXPECT_GT(without->psnr, 40);
  EXPECT_EQ(without->psnr, withRender->psnr);
  EXPECT_EQ(without->seam.meanLevels, withRender->seam.meanLevels);
  EXPECT_EQ(without->poles.topPercent, withRender->poles.topPercent);
  EXPECT_EQ(without->faceCount, withRender->faceCount);
  EXPECT_EQ(ScratchFolder::ReadFile(bare.output), withRenderBytes);
}

TEST_F(ConversionTest, AFailedStepLeavesEveryLaterOutputUnwritten) {
  const struct {
    const char* name;
    std::string ConversionRequest::*file;  // made a folder, so that it cannot be written
    std::vector<std::string> written;
    bool meshed;
  } cases[] = {
      {"prepared picture", &ConversionRequest::savePrepared, {}, false},
      {"render", nullptr, {"prepared.png"}, true},
      {"BTG file", &ConversionRequest::output, {"prepared.png", "render.png"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder outputs;
    ConversionRequest request = request_;
    request.savePrepared = (outputs / "prepared.png").string();
    request.views.renderPng = (outputs / "render.png").string();
    request.output = (outputs / "grey.BTG").string();
    std::string* blocked = c.file != nullptr ? &(request.*c.file) : &request.views.renderPng;
    std::filesystem::create_directory(*blocked);
    Recorder recorder(work_);

    EXPECT_FALSE(ConvertPicture(request, recorder.Callbacks(), recorder).ok());

    std::vector<std::string> written;
    for (const char* name : {"prepared.png", "render.png", "grey.BTG"}) {
      if (std::filesystem::is_regular_file(outputs / name)) written.push_back(name);
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(std::find(recorder.steps.begin(), recorder.steps.end(), "take the folder") !=
                  recorder.steps.end(),
              c.meshed);
  }
}

// A signal stops the conversion before the next file it would write, and the message names
// exactly the files written before it.
TEST_F(ConversionTest, ASignalStopsBeforeTheNextSaveAndTheMessageSaysWhatWasSaved) {
  // Every question until the mesher is asked for comes from the load, but the last: the one
  // before the prepared picture is written.
  Recorder counting(work_);
  ConversionRequest request = request_;
  request.views.sphere.gameViewPng = (outputs_ / "view.png").string();
  std::vector<std::string> beforeMeshing;
  int renderWritten = 0;  // the question after the render was written: before the game view
  counting.signalled = [&] {
    if (std::find(counting.steps.begin(), counting.steps.end(), "take the folder") ==
        counting.steps.end())
      beforeMeshing.push_back(std::to_string(counting.questions));
    if (renderWritten == 0 && std::filesystem::exists(request.views.renderPng))
      renderWritten = counting.questions;
    return false;
  };
  ASSERT_TRUE(ConvertPicture(request, counting.Callbacks(), counting).ok());
  const int preparedQuestion = std::stoi(beforeMeshing.back());
  ASSERT_GT(renderWritten, 0);
  for (const char* name : {"prepared.png", "render.png", "view.png", "grey.BTG"}) {
    std::filesystem::remove(outputs_ / name);
  }

  const std::string prepared = "the prepared picture " + request.savePrepared;
  const std::string render = "the render " + request.views.renderPng;
  const struct {
    const char* when;
    std::function<bool(const Recorder&)> signalled;
    std::string message;
    std::vector<std::string> written;
  } cases[] = {
      {"while preparing",
       [&](const Recorder& r) { return r.questions >= preparedQuestion; },
       "Interrupted: nothing was saved.",
       {}},
      {"while meshing",
       [](const Recorder& r) {
         return std::find(r.steps.begin(), r.steps.end(), "take the folder") != r.steps.end();
       },
       "Interrupted: the mesher was stopped; only " + prepared + " was saved.",
       {"prepared.png"}},
      {"while the render is saved",
       [&](const Recorder&) { return std::filesystem::exists(request.views.renderPng); },
       "Interrupted: only " + prepared + " and " + render + " were saved.",
       {"prepared.png", "render.png"}},
      // The question after that one comes once the game view is drawn, before it is written.
      {"while the game view is drawn",
       [&](const Recorder& r) { return r.questions > renderWritten; },
       "Interrupted: only " + prepared + " and " + render + " were saved.",
       {"prepared.png", "render.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    Recorder recorder(work_);
    recorder.signalled = [&] { return c.signalled(recorder); };
    const Result<ConvertedMesh> converted = ConvertPicture(request, recorder.Callbacks(), recorder);
    ASSERT_FALSE(converted.ok());
    EXPECT_EQ(converted.status().message(), c.message);
    std::vector<std::string> written;
    for (const char* name : {"prepared.png", "render.png", "view.png", "grey.BTG"}) {
      if (std::filesystem::exists(outputs_ / name)) written.push_back(name);
      std::filesystem::remove(outputs_ / name);
    }
    EXPECT_EQ(written, c.written);
  }
}

// A picture that loads but leaves too little memory to be prepared fails as bad input, nothing
// thrown and nothing written.
TEST_F(ConversionTest, APictureTooLargeForTheMemoryLeftToPrepareIsBadInput) {
  QImage large(4000, 4000, QImage::Format_RGB32);
  large.fill(qRgb(40, 50, 60));
  ASSERT_TRUE(large.save(QString::fromStdString((pictures_ / "large.png").string())));
  request_.picture = (pictures_ / "large.png").string();
  // The picture takes 64 MB; its copy for the preparation is made through a 48 MB image into
  // 48 MB of plain pixels, either of which may be what runs out.
  for (const rlim_t megabytes : {100, 130}) {
    SCOPED_TRACE(megabytes);
    std::optional<Result<ConvertedMesh>> converted;
    {
      const AddressSpaceLimit limit(megabytes << 20);
      converted.emplace(ConvertPicture(request_, recorder_.Callbacks(), recorder_));
    }
    ASSERT_FALSE(converted->ok());
    EXPECT_TRUE(converted->status().badInput());
    EXPECT_EQ(converted->status().message(),
              request_.picture + ": the picture is too large for memory");
    for (const std::filesystem::path& output : recorder_.outputs)
      EXPECT_FALSE(std::filesystem::exists(output)) << output;
  }
}

TEST_F(ConversionTest, APictureThatCannotBeReadIsBadInputAndNothingRuns) {
  request_.picture = (pictures_ / "missing.png").string();
  const Result<ConvertedMesh> converted =
      ConvertPicture(request_, recorder_.Callbacks(), recorder_);
  ASSERT_FALSE(converted.ok());
  EXPECT_TRUE(converted.status().badInput());
  EXPECT_EQ(converted.status().message().rfind(" Not a valid image file \n", 0), 0u)
      << converted.status().message();
  EXPECT_EQ(recorder_.steps, std::vector<std::string>{});
}

TEST(PsnrText, OneWordingForEveryProgram) {
  EXPECT_EQ(PsnrText(31.519), "31.52 dB");
  EXPECT_EQ(PsnrText(0), "0.00 dB");
  EXPECT_EQ(PsnrText(std::numeric_limits<double>::infinity()), "inf dB");
}

TEST(PreparedPicturePath, TheOutputsNameWithPngInPlaceOfItsExtension) {
  EXPECT_EQ(PreparedPicturePath("out", "meshes/moon.BTG"), "out/moon.png");
  EXPECT_EQ(PreparedPicturePath("out", "meshes/a.b.BTG"), "out/a.b.png");
  EXPECT_EQ(PreparedPicturePath("out/", "noextension"), "out/noextension.png");
}

}  // namespace
}  // namespace skyloom
