// Parsing skyloom-batch's command line against one table of options.
#include "batch/options.h"

#include <string_view>
#include <vector>

#include "mesh/vertex_target.h"

namespace skyloom {

const char* const kUsage =
    "usage: skyloom-batch [-p TARGET] [--redraw] PICTURE OUTPUT\n"
    "  Turns PICTURE into a BTG background mesh saved as OUTPUT (used as given, no extension\n"
    "  added), with the work files and the mesher in this program's folder.\n"
    "  -p TARGET   vertices asked of the mesher, read like the Vertex Target box (default 1000)\n"
    "  --redraw    do not run the mesher: read the temp.obj already in the program folder and\n"
    "              colour it from PICTURE\n"
    "  -h, --help  show this text\n"
    "On success prints the mesh's vertex and polygon counts.\n";

namespace {

// One option: its name, the name of its value (nullptr for a flag), and how it is taken into the
// options. `apply` returns an empty string, or what is wrong with the value.
struct OptionSpec {
  const char* name;
  const char* valueName;
  std::string (*apply)(std::string_view value, Options* options);
};

const OptionSpec kOptionSpecs[] = {
    {"-p", "TARGET",
     [](std::string_view value, Options* options) {
       options->vertexTarget = ReadVertexTarget(value);
       return std::string();
     }},
    {"--redraw", nullptr,
     [](std::string_view, Options* options) {
       options->redraw = true;
       return std::string();
     }},
};

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& spec : kOptionSpecs) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

ParsedCommandLine UsageError(std::string error) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::kUsageError;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

ParsedCommandLine ParseOptions(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      parsed.outcome = ParsedCommandLine::Outcome::kHelp;
      return parsed;
    }
    if (arg == "--") {
      operands.insert(operands.end(), argv + i + 1, argv + argc);
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      operands.emplace_back(arg);
      continue;
    }
    const OptionSpec* spec = FindOption(arg);
    if (spec == nullptr) return UsageError("unknown option " + std::string(arg));
    std::string_view value;
    if (spec->valueName != nullptr) {
      if (i + 1 == argc) {
        return UsageError(std::string(arg) + " needs a " + spec->valueName);
      }
      value = argv[++i];
    }
    if (std::string error = spec->apply(value, &parsed.options); !error.empty()) {
      return UsageError(std::move(error));
    }
  }
  if (operands.size() != 2) return UsageError("expected PICTURE and OUTPUT");
  parsed.options.picture = operands[0];
  parsed.options.output = operands[1];
  return parsed;
}

}  // namespace skyloom
