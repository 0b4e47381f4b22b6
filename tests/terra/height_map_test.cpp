// Reading PGM height maps: the forms that must read, and the bad files that must be refused.
#include "terra/height_map.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/terra/terra_fixtures.h"

namespace skyloom {
namespace {

// Bytes of a literal that may hold NUL bytes, without the terminating NUL.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the literal's final NUL, so dropping one keeps any NUL bytes inside it. Built from a
  // char pointer instead, "\x00\x01" would end at its first byte.
  return std::string(literal, N - 1);
}

// One map that must read: its bytes and the size, maximum and row-order values expected from them.
struct ReadCase {
  const char* name;
  std::string bytes;
  int width;
  int height;
  int maxValue;
  std::vector<std::uint16_t> values;
};

// Notes on some cases: in "binary words" the maximum 65535 makes every value two bytes, high byte
// first, so \x01\x02 reads as 0x0102. In "binary header comment" the single blank after 255 ends
// the header, so the next byte \x0a is already the first value 10, though it is a line feed.
TEST(HeightMapTest, ReadsPlainAndBinaryForms) {
  const ReadCase cases[] = {
      {"plain", "P2\n3 2\n255\n0 1 2\n3 4 255\n", 3, 2, 255, {0, 1, 2, 3, 4, 255}},
      // Skyloom's form: all values on one line, each followed by a space, one final LF.
      {"one line", "P2\n2 2\n255\n10 0 7 200 \n", 2, 2, 255, {10, 0, 7, 200}},
      {"comments and tabs",
       "P2 # made by hand\n#x\n2\t2\n# max\n9\n1 2 # row\n3\r\n4",
       2,
       2,
       9,
       {1, 2, 3, 4}},
      {"binary bytes", Bytes("P5\n2 2\n255\n\x00\x01\xfe\xff"), 2, 2, 255, {0, 1, 254, 255}},
      {"binary words",
       Bytes("P5 2 2 65535\n\x01\x02\xff\xff\x00\x00\x00\x09"),
       2,
       2,
       65535,
       {0x0102, 0xFFFF, 0, 9}},
      {"binary header comment",
       Bytes("P5\n# c\n2 2 255 \x0a\x0b\x0c\x0d"),
       2,
       2,
       255,
       {0x0A, 0x0B, 0x0C, 0x0D}},
      {"leading zeros", "P2\n2 2\n00255\n007 0 0255 1\n", 2, 2, 255, {7, 0, 255, 1}},
      {"five digits",
       "P2\n3 2\n65535\n65535 12345 00009\n1\t40000#c\n7   \n",
       3,
       2,
       65535,
       {65535, 12345, 9, 1, 40000, 7}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeightMap map;
    const Status status = ParseHeightMap(c.bytes, "in.pgm", &map);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(map.width, c.width);
    EXPECT_EQ(map.height, c.height);
    EXPECT_EQ(map.maxValue, c.maxValue);
    EXPECT_EQ(map.values, c.values);
  }
}

// Both colour forms keep all three channels and set each value to the integer mean of its pixel's
// channels. For example, (10 + 20 + 31) / 3 = 20 and (255 + 0 + 1) / 3 = 85. The truncated P3 map
// below holds 11 of its 12 numbers and is refused, leaving width 0.
TEST(HeightMapTest, ColourMapsKeepTheirChannelsAndMeshOnTheirMean) {
  const std::string forms[] = {"P3\n2 2\n255\n10 20 31 255 0 1\n0 0 0 9 9 9\n",
                               Bytes("P6 2 2 255\n\x0a\x14\x1f\xff\x00\x01\0\0\0\t\t\t")};
  for (const std::string& bytes : forms) {
    HeightMap map;
    const Status status = ParseHeightMap(bytes, "in.ppm", &map);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(map.channels, 3);
    EXPECT_EQ(map.colors, (std::vector<std::uint16_t>{10, 20, 31, 255, 0, 1, 0, 0, 0, 9, 9, 9}));
    EXPECT_EQ(map.values, (std::vector<std::uint16_t>{20, 85, 0, 9}));
  }
  HeightMap map;
  const Status truncated = ParseHeightMap("P3\n2 2\n255\n1 2 3 4 5 6 7 8 9 10 11\n", "c.ppm", &map);
  EXPECT_FALSE(truncated.ok());
  EXPECT_EQ(map.width, 0);
}

// The fixtures' plain and binary writers of one noise map must read back to the same values.
TEST(HeightMapTest, PlainAndBinaryOfTheSameMapReadAlike) {
  const HeightMap noise = testing::NoiseMap(13, 7, 1000, 5);
  HeightMap plain, binary;
  ASSERT_TRUE(ParseHeightMap(testing::PlainPgm(noise), "a", &plain).ok());
  ASSERT_TRUE(ParseHeightMap(testing::BinaryPgm(noise), "b", &binary).ok());
  EXPECT_EQ(plain.values, noise.values);
  EXPECT_EQ(binary.values, noise.values);
}

// One file that must be refused and the exact text of its message.
struct RefuseCase {
  const char* name;
  std::string bytes;
  const char* message;  // the whole message, after the file name and ": "
};

// Some cases need a closer look. "too many points" has each side within 2 to 16384, yet 16384 x
// 16384 is over 67108864 points. A P5 maximum must be followed by exactly one blank, so '#' there
// is refused. In "binary value above maximum" the maximum 300 makes values two bytes, and \x01\x2d
// is 301. Value numbers in messages count from 1; rows and columns count from 0.
TEST(HeightMapTest, RefusesBadFilesWithAMessage) {
  const RefuseCase cases[] = {
      {"empty", "", "not a PGM or PPM file (it must start with P2, P3, P5 or P6)"},
      {"other magic", "P4\n2 2\n255\n",
       "not a PGM or PPM file (it must start with P2, P3, P5 or P6)"},
      {"text", "hello world", "not a PGM or PPM file (it must start with P2, P3, P5 or P6)"},
      {"header cut short", "P2\n2", "the header ends after the width"},
      {"no height", "P2\n2 ", "the header ends before the height"},
      {"bad width", "P2\nx 2\n255\n", "the width is not a whole number"},
      {"negative height", "P2\n2 -2\n255\n", "the height is not a whole number"},
      {"width 0", "P2\n0 5\n255\n",
       "the size 0 x 5 is not supported (each side 2 to 16384, at "
       "most 67108864 points)"},
      {"height 1", "P2\n5 1\n255\n1 2 3 4 5\n",
       "the size 5 x 1 is not supported (each side 2 "
       "to 16384, at most 67108864 points)"},
      {"side too large", "P5\n16385 2\n255\n",
       "the size 16385 x 2 is not supported (each side "
       "2 to 16384, at most 67108864 points)"},
      {"absurd", "P5\n99999999999 99999999999\n255\n", "the width is too large"},
      {"binary comment after maximum", Bytes("P5\n2 2\n255#\n\x01\x02\x03\x04"),
       "the maximum value must be followed by one blank"},
      {"too many points", "P5\n16384 16384\n255\n",
       "the size 16384 x 16384 is not supported "
       "(each side 2 to 16384, at most 67108864 points)"},
      {"maximum 0", "P2\n2 2\n0\n0 0 0 0\n", "the maximum value 0 is outside 1 to 65535"},
      {"maximum too large", "P2\n2 2\n65536\n0 0 0 0\n",
       "the maximum value 65536 is outside 1 to 65535"},
      {"plain truncated", "P2\n3 3\n255\n1 2 3 4 ",
       "the data is truncated: the file is too short for 3 x 3 values"},
      {"plain values missing", "P2\n3 2\n255\n1 2 3 4                 ",
       "the data is truncated: 6 values expected, 4 found"},
      {"binary truncated", Bytes("P5\n2 2\n255\n\x01\x02\x03"),
       "the data is truncated: the file is too short for 2 x 2 values"},
      {"binary words truncated", Bytes("P5\n2 2\n300\n\x00\x01\x00\x02\x00\x03\x00"),
       "the data is truncated: the file is too short for 2 x 2 values"},
      {"value above maximum", "P2\n2 2\n10\n1 2 3 11\n",
       "value 4 (row 1, column 1) exceeds the maximum 10"},
      {"huge value", "P2\n2 2\n65535\n1 2 99999999999 1\n",
       "value 3 (row 1, column 0) exceeds the maximum 65535"},
      {"binary value above maximum", Bytes("P5\n2 2\n300\n\x00\x01\x01\x2d\x00\x03\x00\x04"),
       "value 2 (row 0, column 1) exceeds the maximum 300"},
      {"not a number", "P2\n2 2\n10\n1 2 x 3\n", "value 3 (row 1, column 0) is not a whole number"},
      {"sign", "P2\n2 2\n10\n1 -2 3 3\n", "value 2 (row 0, column 1) is not a whole number"},
      {"glued text", "P2\n2 2\n10\n1 2a 3 3\n", "value 2 (row 0, column 1) is not a whole number"},
  };
  for (const RefuseCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeightMap map;
    // A marker value: a refused file must leave the map untouched.
    map.width = 77;
    const Status status = ParseHeightMap(c.bytes, "in.pgm", &map);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), std::string("in.pgm: ") + c.message);
    EXPECT_EQ(map.width, 77) << "the map must be left as it was";
  }
}

// A map of Skyloom's one-line form, larger than one read of the file, with `spots` put in place of
// the text of some values: value i (0-based) becomes spots.at(i).
std::string OneLinePgm(const HeightMap& map, const std::map<std::size_t, std::string>& spots) {
  // The header is followed by every value and its blank on one single line.
  std::string text = "P2\n" + std::to_string(map.width) + " " + std::to_string(map.height) + "\n" +
                     std::to_string(map.maxValue) + "\n";
  for (std::size_t i = 0; i < map.values.size(); ++i) {
    const auto spot = spots.find(i);
    // A spot replaces both the value and its trailing blank, so its text must bring its own
    // separator.
    text += spot != spots.end() ? spot->second : std::to_string(map.values[i]) + " ";
  }
  return text + "\n";
}

// Long runs of values are read a quicker way than the rest: whatever breaks a run deep inside the
// file, between two reads of it or not, reads as anywhere else, and a bad value there is named
// as anywhere else.
TEST(HeightMapTest, LongRunsReadAndFailAsAnywhereElse) {
  // 300 x 250 gives 75000 values of up to three digits each, since the maximum is 999. Index 74999
  // is the last one.
  const HeightMap noise = testing::NoiseMap(300, 250, 999, 13);
  testing::ScratchFolder folder;
  // The test goes through a file on disk, so that ReadHeightMap reads it in pieces and the
  // oddities can fall on the edges between reads.
  const auto read = [&](const std::string& bytes, HeightMap* map) {
    folder.Write("map.pgm", bytes);
    return ReadHeightMap(folder / "map.pgm", map);
  };
  const auto text = [&](std::size_t i) { return std::to_string(noise.values[i]); };
  // Value 50000 has no blank after it; value 50001 brings two blanks in front, so the two numbers
  // still stay apart.
  const std::map<std::size_t, std::string> oddities = {
      {3, text(3) + "  "},
      {16380, text(16380) + " # a comment\n"},
      {16381, text(16381) + "\r\n"},
      {40000, "000" + text(40000) + "\t"},
      {50000, text(50000)},  // no blank after it: the next one starts with two
      {50001, "  " + text(50001) + " "},
      {74999, text(74999)},  // the last value, ended by the final LF alone
  };
  HeightMap map;
  ASSERT_TRUE(read(OneLinePgm(noise, oddities), &map).ok());
  EXPECT_EQ(map.values, noise.values);

  // Builds the expected place text. For example, i = 54321 gives value 54322, row 54321 / 300 =
  // 181, column 54321 % 300 = 21.
  const auto where = [&](std::size_t i) {
    return "value " + std::to_string(i + 1) + " (row " + std::to_string(i / 300) + ", column " +
           std::to_string(i % 300) + ") ";
  };
  // Each fault sits deep inside a long run. "123456" is reported as above the maximum, not as not
  // a number.
  const struct {
    const char* name;
    std::size_t at;
    std::string spot;
    std::string message;
  } faults[] = {
      {"above the maximum", 54321, "1000 ", where(54321) + "exceeds the maximum 999"},
      {"six digits", 12345, "123456 ", where(12345) + "exceeds the maximum 999"},
      {"glued text", 33333, "12a ", where(33333) + "is not a whole number"},
      {"sign", 44444, "-3 ", where(44444) + "is not a whole number"},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    // The marker is reset before each fault, because the successful read above left width at 300.
    map.width = 77;
    const Status status = read(OneLinePgm(noise, {{fault.at, fault.spot}}), &map);
    ASSERT_FALSE(status.ok());
    // Messages from ReadHeightMap start with the file's path as a string.
    EXPECT_EQ(status.message(), (folder / "map.pgm").string() + ": " + fault.message);
    EXPECT_EQ(map.width, 77);
  }
}

// A file that can't be opened is named, followed by the system's error text.
TEST(HeightMapTest, ReadsAFileAndNamesAMissingOne) {
  testing::ScratchFolder folder;
  const HeightMap noise = testing::NoiseMap(5, 4, 255, 9);
  folder.Write("map.pgm", testing::BinaryPgm(noise));
  HeightMap map;
  ASSERT_TRUE(ReadHeightMap(folder / "map.pgm", &map).ok());
  EXPECT_EQ(map.values, noise.values);

  const Status missing = ReadHeightMap(folder / "none.pgm", &map);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(),
            (folder / "none.pgm").string() + ": cannot open: No such file or directory");
}

}  // namespace
}  // namespace skyloom
