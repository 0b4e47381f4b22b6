// Reading skyloom's command line.
#include "app/start_options.h"

#include <algorithm>

namespace skyloom {

const char* const kStartUsage =
    "usage: skyloom [FILE]\n"
    "  Opens the Skyloom window. With FILE, starts without the splash window and opens FILE in\n"
    "  the main window: a BTG file (by its name's extension or its first bytes) as View > Open\n"
    "  BTG does, any other file as a picture, as File > Load Image does.\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

StartOptions ParseStartOptions(const std::vector<std::string>& arguments) {
  StartOptions options;
  // Options count only before the first "--". Everything after it is taken as a file name.
  const auto end = std::find(arguments.begin(), arguments.end(), "--");
  // The first help or version option wins over anything else on the line: "skyloom a b --version"
  // gives kVersion, not an error for two files.
  for (auto argument = arguments.begin(); argument != end; ++argument) {
    if (*argument == "-h" || *argument == "--help") {
      options.request = StartOptions::Request::kHelp;
      return options;
    }
    if (*argument == "--version") {
      options.request = StartOptions::Request::kVersion;
      return options;
    }
  }

  std::vector<std::string> files;
  // This is a second pass, reached only when there is neither help nor version, so that those
  // answers win over an unknown option.
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (argument == end) {
      files.insert(files.end(), end + 1, arguments.end());
      break;
    }
    // A lone "-" is longer than nothing but not longer than one character, so it counts as a file
    // name, not an option.
    if (argument->size() > 1 && argument->front() == '-') {
      options.request = StartOptions::Request::kUsageError;
      options.error = "unknown option " + *argument;
      return options;
    }
    files.push_back(*argument);
  }
  // "skyloom a b" and "skyloom a -- b" both fail here.
  if (files.size() > 1) {
    options.request = StartOptions::Request::kUsageError;
    options.error = "one FILE at most";
    return options;
  }
  if (!files.empty()) options.file = files.front();
  // An empty argument, such as "", is a file that was given but has no name. It is not the same as
  // giving no file.
  if (!files.empty() && options.file.empty()) {
    options.request = StartOptions::Request::kUsageError;
    options.error = "the FILE name is empty";
  }
  return options;
}

}  // namespace skyloom
