// The mesher's options: Skyloom's own line, any order, number forms, and the refused lines.
#include "terra/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "terra/vertex_count.h"

namespace skyloom {
namespace {

// Reads the exact line Skyloom passes: a -p count, one -o with a file name and the type obj, and
// the input last. Options left out keep their defaults: 0 for the error and false for stats.
TEST(CommandLineTest, ReadsSkyloomsLine) {
  CommandLine line;
  ASSERT_TRUE(ParseCommandLine({"-p", "1000", "-o", "temp.obj", "obj", "temp.pgm"}, &line).ok());
  EXPECT_EQ(line.points, 1000.0);
  EXPECT_EQ(line.maxError, 0.0);
  EXPECT_EQ(line.outputs, std::vector<std::string>{"temp.obj"});
  EXPECT_EQ(line.input, "temp.pgm");
  EXPECT_FALSE(line.stats);
}

// Options and the input may come in any order. -o may be given more than once, and the outputs are
// kept in the order given. "1e3" reads as 1000.
TEST(CommandLineTest, TakesOptionsInAnyOrder) {
  CommandLine line;
  ASSERT_TRUE(ParseCommandLine({"--stats", "in.pgm", "-o", "a.obj", "obj", "-e", "2.5", "-p", "1e3",
                                "-o", "b.obj", "obj"},
                               &line)
                  .ok());
  EXPECT_EQ(line.points, 1000.0);
  EXPECT_EQ(line.maxError, 2.5);
  EXPECT_EQ(line.outputs, (std::vector<std::string>{"a.obj", "b.obj"}));
  EXPECT_EQ(line.input, "in.pgm");
  EXPECT_TRUE(line.stats);

  // With only an input, points stays infinite; VertexTarget turns that into every point of the
  // map, as the next test's last check shows.
  CommandLine bare;
  ASSERT_TRUE(ParseCommandLine({"in.pgm"}, &bare).ok());
  EXPECT_TRUE(std::isinf(bare.points));
  EXPECT_TRUE(bare.outputs.empty());
}

// Each case goes through ParseCommandLine and then VertexTarget for a map of 307200 points.
// Fractions round down (5.99 gives 5), anything below 4 is raised to 4 (2.5, 0 and -7 all give 4),
// and anything above the point count is capped (307201 gives 307200). "1e999" is taken and capped,
// while the literal "inf" is refused below.
TEST(CommandLineTest, VertexTargetRoundsDownRaisesAndCaps) {
  struct Case {
    const char* text;
    std::int64_t expected;
  };
  const Case cases[] = {{"1000", 1000},     {"2.5", 4},         {"4.99", 4},
                        {"5.99", 5},        {"0", 4},           {"-7", 4},
                        {"1e3", 1000},      {"1E+2", 100},      {".9e1", 9},
                        {"300000", 300000}, {"307200", 307200}, {"307201", 307200},
                        {"1e300", 307200},  {"1e999", 307200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CommandLine line;
    ASSERT_TRUE(ParseCommandLine({"-p", c.text, "in.pgm"}, &line).ok());
    EXPECT_EQ(VertexTarget(line.points, 640 * 480), c.expected);
  }
  EXPECT_EQ(VertexTarget(std::numeric_limits<double>::infinity(), 12), 12);
}

// Every refused line gives its own text followed by " (" + kUsage + ")".
TEST(CommandLineTest, RefusesBadLinesWithAMessage) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;  // the message before the usage summary
  };
  const Case cases[] = {
      {{}, "no input file given"},
      {{"-p", "10"}, "no input file given"},
      {{"-q", "in.pgm"}, "unknown option '-q'"},
      {{"in.pgm", "--verbose"}, "unknown option '--verbose'"},
      {{"in.pgm", "-p"}, "-p needs a number"},
      {{"in.pgm", "-e"}, "-e needs a number"},
      {{"-p", "ten", "in.pgm"}, "-p: 'ten' is not a number"},
      {{"-p", "10x", "in.pgm"}, "-p: '10x' is not a number"},
      {{"-p", "nan", "in.pgm"}, "-p: 'nan' is not a number"},
      {{"-p", "inf", "in.pgm"}, "-p: 'inf' is not a number"},
      {{"-p", "0x10", "in.pgm"}, "-p: '0x10' is not a number"},
      {{"-p", "", "in.pgm"}, "-p: '' is not a number"},
      {{"-p", "1e", "in.pgm"}, "-p: '1e' is not a number"},
      {{"-p", ".", "in.pgm"}, "-p: '.' is not a number"},
      {{"-e", "-1", "in.pgm"}, "-e: the error must not be negative"},
      {{"in.pgm", "-o", "temp.obj"}, "-o needs a file name and a type"},
      {{"in.pgm", "-o", "temp.obj", "stl"}, "-o: unknown output type 'stl' (only obj)"},
      {{"in.pgm", "-o", "", "obj"}, "-o: the file name is empty"},
      {{"a.pgm", "b.pgm"}, "more than one input file ('a.pgm' and 'b.pgm')"},
      {{""}, "the input file name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CommandLine line;
    // A marker value: the parser must leave the CommandLine unchanged when it fails, so input must
    // still read "untouched" afterwards.
    line.input = "untouched";
    const Status status = ParseCommandLine(c.arguments, &line);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), std::string(c.message) + " (" + kUsage + ")");
    EXPECT_EQ(line.input, "untouched");
  }
}

}  // namespace
}  // namespace skyloom
