// skyloom's command line: a file to open, the questions answered at once, and usage errors.
#include "app/start_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skyloom {
namespace {

using Request = StartOptions::Request;

// Every case here is valid: help or version wins wherever it stands, even after a bad option or a
// second file, and a lone "-" is a file name.
TEST(StartOptionsTest, ReadsAtMostOneFileAndAnswersHelpAndVersionFirst) {
  const struct {
    std::vector<std::string> arguments;
    Request request;
    std::string file;
  } cases[] = {
      {{}, Request::kStart, ""},
      {{"nebula.jpg"}, Request::kStart, "nebula.jpg"},
      {{"--", "-dash.BTG"}, Request::kStart, "-dash.BTG"},
      {{"-"}, Request::kStart, "-"},
      {{"--help"}, Request::kHelp, ""},
      {{"-h"}, Request::kHelp, ""},
      {{"--version"}, Request::kVersion, ""},
      {{"a.png", "b.png", "--bogus", "--help"}, Request::kHelp, ""},
      {{"--bogus", "--version"}, Request::kVersion, ""},
      // After "--" even --help is a file name.
      {{"--", "--help"}, Request::kStart, "--help"},
  };
  for (const auto& [arguments, request, file] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // The arguments exclude the program name; the first element is already a FILE or an option.
    const StartOptions options = ParseStartOptions(arguments);
    EXPECT_EQ(options.request, request);
    EXPECT_EQ(options.file, file);
    // The error stays empty for every request that is not a usage error.
    EXPECT_EQ(options.error, "");
  }
}

// Each refusal gives kUsageError with its own message; "a.png -- b.png" is still two files, and an
// empty argument counts as an empty FILE name.
TEST(StartOptionsTest, RefusesWhatItDoesNotKnow) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},  {{"nebula.jpg", "-x"}, "unknown option -x"},
      {{"a.png", "b.png"}, "one FILE at most"}, {{"a.png", "--", "b.png"}, "one FILE at most"},
      {{""}, "the FILE name is empty"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const StartOptions options = ParseStartOptions(arguments);
    EXPECT_EQ(options.request, Request::kUsageError);
    EXPECT_EQ(options.error, error);
  }
}

}  // namespace
}  // namespace skyloom
