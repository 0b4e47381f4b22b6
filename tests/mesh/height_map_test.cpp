// Height-map export: sampling points, grey rounding, the temp.pgm bytes, progress and errors.
#include "mesh/height_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mesh/grid.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

// The plain PGM header the writer must emit; it is 15 bytes long, so the first grey value of
// temp.pgm starts at byte 15.
constexpr char kHeader[] = "P2\n640 480\n255\n";

// Hands each raw window (twip) coordinate straight to a lambda, so a test can count, log or check
// every point the exporter samples.
class LambdaSource : public ColorSource {
 public:
  explicit LambdaSource(std::function<ColorValue(int, int)> color) : color_(std::move(color)) {}
  ColorValue ColorAt(int twipX, int twipY) const override { return color_(twipX, twipY); }

 private:
  std::function<ColorValue(int, int)> color_;
};

// Compares whole files but reports only where they first differ, not a megabyte of digits.
void ExpectSameBytes(const std::string& actual, const std::string& expected) {
  // With both ends given, std::mismatch stops at the shorter string, so a file that is only too
  // long or too short still reports the byte where the shorter one ends.
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) return;
  const std::size_t at = static_cast<std::size_t>(a - actual.begin());
  ADD_FAILURE() << "sizes " << actual.size() << " and " << expected.size()
                << ", first difference at byte " << at << ": \"" << actual.substr(at, 16)
                << "\" instead of \"" << expected.substr(at, 16) << "\"";
}

// The colour is captured by value, so the source stays usable after this call returns.
LambdaSource Uniform(ColorValue color) {
  return LambdaSource([color](int, int) { return color; });
}

// temp.pgm of a picture whose every grid point has the same grey, built without the writer.
std::string UniformPgm(const std::string& grey) {
  std::string bytes = kHeader;
  // Each of the 640 * 480 written points is its grey followed by one space, and the file ends with
  // a single LF.
  for (int i = 0; i < 640 * 480; ++i) bytes += grey + " ";
  return bytes + "\n";
}

TEST(ExportHeightMap, UniformPicturesGiveOneRoundedDownGreyEverywhere) {
  struct Case {
    int red, green, blue;
    std::string grey;
  };
  // The grey is the channel sum divided by 3 and rounded down: 255 + 0 + 0 gives 85, 255 + 255 +
  // 254 = 764 gives 254, and 2 + 2 + 1 = 5 gives 1.
  const Case cases[] = {
      {0, 0, 0, "0"},    {255, 255, 255, "255"}, {1, 1, 0, "0"},
      {2, 2, 1, "1"},    {255, 0, 0, "85"},      {255, 255, 254, "254"},
      {0, 0, 255, "85"}, {0, 255, 0, "85"},      {100, 101, 102, "101"},
  };
  // One folder serves every case, so each export must overwrite the temp.pgm left by the one
  // before.
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grey);
    ASSERT_TRUE(
        ExportHeightMap(Uniform(MakeColorValue(c.red, c.green, c.blue)), folder.path(), {}).ok());
    ExpectSameBytes(folder.Read("temp.pgm"), UniformPgm(c.grey));
  }
}

TEST(ExportHeightMap, BlackAndWhiteFilesHaveTheirKnownSizes) {
  ScratchFolder folder;
  ASSERT_TRUE(ExportHeightMap(Uniform(MakeColorValue(255, 255, 255)), folder.path(), {}).ok());
  // 15 header bytes, plus 307200 points of "255 " at 4 bytes each, plus the final LF, make
  // 1228816.
  EXPECT_EQ(std::filesystem::file_size(folder / "temp.pgm"), 1228816u);
  // The shorter file replaces the longer one whole: nothing of it survives at the end.
  ASSERT_TRUE(ExportHeightMap(Uniform(MakeColorValue(0, 0, 0)), folder.path(), {}).ok());
  // With "0 " at 2 bytes per point: 15 + 614400 + 1 = 614416.
  EXPECT_EQ(std::filesystem::file_size(folder / "temp.pgm"), 614416u);
  ExpectSameBytes(folder.Read("temp.pgm"), UniformPgm("0"));
}

// A picture whose grey differs from point to point, read only at whole grid points.
int PatternGrey(int gridX, int gridY) { return (gridX * 7 + gridY * 3) % 256; }

TEST(ExportHeightMap, SamplesEveryGridPointAndWritesRowByRow) {
  int samples = 0;
  std::vector<std::string> offGrid;
  const LambdaSource pattern([&](int twipX, int twipY) {
    ++samples;
    const int dx = twipX - kPreviewLeft;
    const int dy = twipY - kPreviewTop;
    // Grid point (i, j) lies at kPreviewLeft + 10 i, kPreviewTop + 10 j twips; anything between
    // points, or past point 640 or 480, is recorded as off the grid.
    if (dx % 10 != 0 || dy % 10 != 0 || dx < 0 || dy < 0 || dx > 6400 || dy > 4800) {
      offGrid.push_back(std::to_string(twipX) + "," + std::to_string(twipY));
    }
    const int grey = PatternGrey(dx / 10, dy / 10);
    // Channels that differ, summing to 3 * grey.
    if (grey == 0 || grey == 255) return MakeColorValue(grey, grey, grey);
    return MakeColorValue(grey - 1, grey, grey + 1);
  });
  ScratchFolder folder;
  ASSERT_TRUE(ExportHeightMap(pattern, folder.path(), {}).ok());

  // Sampling covers points 0..640 by 0..480 inclusive, one column and one row more than the file
  // holds.
  EXPECT_EQ(samples, 641 * 481);
  EXPECT_TRUE(offGrid.empty()) << offGrid.front();
  std::string expected = kHeader;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) expected += std::to_string(PatternGrey(x, y)) + " ";
  }
  expected += "\n";
  const std::string written = folder.Read("temp.pgm");
  ExpectSameBytes(written, expected);
  // First value: grid point (0, 0) = 0; last: (639, 479) = (4473 + 1437) % 256 = 22.
  EXPECT_EQ(written.substr(15, 2), "0 ");
  // The file ends with the last value, its trailing space and the LF.
  EXPECT_EQ(written.substr(written.size() - 5), " 22 \n");
  // Column 640 and row 480 are sampled into the grid but not written.
  EXPECT_EQ(HeightGrid()[640][480], PatternGrey(640, 480));
  EXPECT_EQ(HeightGrid()[640][0], PatternGrey(640, 0));
  EXPECT_EQ(HeightGrid()[0][480], PatternGrey(0, 480));
}

TEST(ExportHeightMap, WindowGetsBarsRepaintAndEventsBeforeSampling) {
  std::vector<std::string> log;
  std::vector<int> bar1, bar2;
  const ExportProgress progress{
      .setProgressBar1 =
          [&](int value) {
            bar1.push_back(value);
            log.push_back("bar1");
          },
      .setProgressBar2 =
          [&](int value) {
            bar2.push_back(value);
            log.push_back("bar2");
          },
      .repaintPreview = [&] { log.push_back("repaint"); },
      .runEvents = [&] { log.push_back("events"); },
  };
  const LambdaSource picture([&](int, int) {
    // Consecutive samples collapse into one "sample" entry, so the log shows where sampling falls
    // between progress calls.
    if (log.back() != "sample") log.push_back("sample");
    return MakeColorValue(9, 9, 9);
  });
  ScratchFolder folder;
  ASSERT_TRUE(ExportHeightMap(picture, folder.path(), progress).ok());

  const std::vector<std::string> start(log.begin(), log.begin() + 6);
  // Both bars are zeroed, the preview is repainted and pending events run before the first
  // column's progress value and its first sample.
  EXPECT_EQ(start,
            (std::vector<std::string>{"bar1", "bar2", "repaint", "events", "bar1", "sample"}));
  // bar1 gets its initial 0 and then one value per sampled column, 1 through 641; bar2 gets its
  // initial 0 and then one value per written row, 0 through 479.
  ASSERT_EQ(bar1.size(), 642u);
  ASSERT_EQ(bar2.size(), 481u);
  for (int c = 0; c <= 641; ++c) EXPECT_EQ(bar1[c], c) << c;
  EXPECT_EQ(bar2[0], 0);
  for (int r = 0; r < 480; ++r) EXPECT_EQ(bar2[r + 1], r) << r;
  // The last call is the final row's bar2 update, so nothing is reported after writing ends.
  EXPECT_EQ(log.back(), "bar2");
}

TEST(ExportHeightMap, FileThatCannotBeWrittenIsNamedInTheError) {
  struct Case {
    std::string name;
    std::function<std::filesystem::path(const ScratchFolder&)> prepare;
  };
  const Case cases[] = {
      {"missing folder", [](const ScratchFolder& f) { return f / "absent"; }},
      {"temp.pgm is a folder",
       [](const ScratchFolder& f) {
         // A directory named temp.pgm makes opening the file for writing fail.
         std::filesystem::create_directory(f / "temp.pgm");
         return f.path();
       }},
      {"device full",
       [](const ScratchFolder& f) {
         // On Linux, /dev/full accepts the open but fails each write with no space left, so this
         // case fails while writing rather than at the open.
         std::filesystem::create_symlink("/dev/full", f / "temp.pgm");
         return f.path();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::filesystem::path programFolder = c.prepare(folder);
    const Status status = ExportHeightMap(Uniform(0), programFolder, {});
    ASSERT_FALSE(status.ok());
    // Whichever step failed, the message must hold the full path of temp.pgm in the folder that
    // was passed.
    EXPECT_NE(status.message().find((programFolder / "temp.pgm").string()), std::string::npos)
        << status.message();
  }
}

}  // namespace
}  // namespace skyloom
