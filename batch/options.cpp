// Parsing skyloom-batch's command line against one table of options.
#include "batch/options.h"

#include <optional>
#include <string_view>

#include "mesh/mesh_tables.h"
#include "mesh/status.h"

namespace skyloom {

const char* const kUsage =
    "usage: skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [--redraw]\n"
    "                     [--render PNG] [--errors PNG] PICTURE OUTPUT\n"
    "       skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [-j JOBS] -o OUTDIR\n"
    "                     PICTURE...\n"
    "       skyloom-batch --show FILE.BTG [--render PNG] [--errors PNG] [PICTURE]\n"
    "  Turns PICTURE into a BTG background mesh saved as OUTPUT (used as given, no extension\n"
    "  added), with the work files and the mesher in this program's folder. With -o, turns\n"
    "  each PICTURE into OUTDIR/<its name without extension>.BTG, each run in a private\n"
    "  temporary folder of its own, and prints a line per picture and a summary. With --show,\n"
    "  makes no mesh: reads FILE.BTG and prints its figures, compared with PICTURE if given.\n"
    "  -p TARGET          vertices asked of the mesher, a whole number from 1 to 30000\n"
    "                     (default 1000)\n"
    "  --quality Q        standard (default): the grey map and the colour under each vertex;\n"
    "                     best: a colour map and colours fitted to the picture, closer to\n"
    "                     it at the same vertex count, in a little more time\n"
    "  --timeout SECONDS  stop a mesher that has not finished after SECONDS; nothing is\n"
    "                     saved for that picture (default 600)\n"
    "  -o OUTDIR          the folder for the BTG files (made when missing)\n"
    "  -j JOBS            with -o, pictures converted at once, 1 to 64 (default 1)\n"
    "  --redraw           do not run the mesher: read the temp.obj already in the program\n"
    "                     folder and colour it from PICTURE (not with -o)\n"
    "  --work-folder DIR  keep the work files in DIR, which holds copies of terra and\n"
    "                     waitmark.exe, instead of this program's folder\n"
    "  --render PNG       write the mesh as the game shades it (640 x 480) to PNG\n"
    "  --errors PNG       write the per-pixel error against PICTURE as a heat map to PNG\n"
    "                     (black 0, purple 16, red 48, yellow 112, white 255)\n"
    "  --show FILE.BTG    inspect an existing BTG file instead of making one\n"
    "  -h, --help         show this text\n"
    "On success prints the mesh's vertex and polygon counts and the PSNR of its render against\n"
    "PICTURE (\"PSNR: inf dB\" when they are identical); --show prints the counts, the file\n"
    "size, with PICTURE the PSNR and mean error, and a note per fixed field that holds a value\n"
    "Skyloom does not write. Exit status: 0 done; 1 a picture or file failed (nothing saved\n"
    "for it); 2 bad usage or a picture that cannot be loaded.\n";

namespace {

// At most this many pictures at once: far beyond the processors of any desktop machine, where
// each run is a process, a mesher and a private folder.
constexpr int kMaxJobs = 64;

// One option: its name, the name of its value (nullptr for a flag), and how it is taken into the
// options. `apply` fails with what is wrong with the value.
struct OptionSpec {
  const char* name;
  const char* valueName;
  Status (*apply)(std::string_view value, Options* options);
};

// `text` as a whole number from `least` to `most`: decimal digits alone, nothing else, not even a
// blank or a sign.
std::optional<int> WholeNumber(std::string_view text, int least, int most) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > most) return std::nullopt;
  }
  if (value < least) return std::nullopt;
  return static_cast<int>(value);
}

std::string Quoted(std::string_view value) {
  std::string quoted(1, '"');
  quoted.append(value).push_back('"');
  return quoted;
}

const OptionSpec kOptionSpecs[] = {
    {"-p", "TARGET",
     [](std::string_view value, Options* options) -> Status {
       const std::optional<int> target = WholeNumber(value, 1, kMaxVertices);
       if (!target) {
         return Status::BadInput("-p TARGET must be a whole number from 1 to " +
                                 std::to_string(kMaxVertices) +
                                 " (the most vertices a mesh holds), not " + Quoted(value));
       }
       options->vertexTarget = *target;
       return Status::Ok();
     }},
    {"--timeout", "SECONDS",
     [](std::string_view value, Options* options) -> Status {
       const std::optional<int> seconds = WholeNumber(value, 1, INT32_MAX);
       if (!seconds)
         return Status::BadInput("--timeout SECONDS must be a whole number from 1, not " +
                                 Quoted(value));
       options->timeoutSeconds = *seconds;
       return Status::Ok();
     }},
    {"-o", "OUTDIR",
     [](std::string_view value, Options* options) -> Status {
       if (value.empty()) return Status::BadInput("-o OUTDIR must not be empty");
       options->outputFolder = value;
       return Status::Ok();
     }},
    {"-j", "JOBS",
     [](std::string_view value, Options* options) -> Status {
       const std::optional<int> jobs = WholeNumber(value, 1, kMaxJobs);
       if (!jobs) {
         return Status::BadInput("-j JOBS must be a whole number from 1 to " +
                                 std::to_string(kMaxJobs) + ", not " + Quoted(value));
       }
       options->jobs = *jobs;
       return Status::Ok();
     }},
    {"--quality", "Q",
     [](std::string_view value, Options* options) -> Status {
       if (value != "best" && value != "standard")
         return Status::BadInput("--quality Q must be best or standard, not " + Quoted(value));
       options->bestQuality = value == "best";
       return Status::Ok();
     }},
    {"--redraw", nullptr,
     [](std::string_view, Options* options) -> Status {
       options->redraw = true;
       return Status::Ok();
     }},
    {"--render", "PNG",
     [](std::string_view value, Options* options) -> Status {
       if (value.empty()) return Status::BadInput("--render PNG must not be empty");
       options->renderPng = value;
       return Status::Ok();
     }},
    {"--errors", "PNG",
     [](std::string_view value, Options* options) -> Status {
       if (value.empty()) return Status::BadInput("--errors PNG must not be empty");
       options->errorsPng = value;
       return Status::Ok();
     }},
    {"--show", "FILE.BTG",
     [](std::string_view value, Options* options) -> Status {
       if (value.empty()) return Status::BadInput("--show FILE.BTG must not be empty");
       options->showFile = value;
       return Status::Ok();
     }},
    {"--worker", nullptr,
     [](std::string_view, Options* options) -> Status {
       options->worker = true;
       return Status::Ok();
     }},
    {"--work-folder", "DIR",
     [](std::string_view value, Options* options) -> Status {
       if (value.empty()) return Status::BadInput("--work-folder DIR must not be empty");
       options->workFolder = value;
       return Status::Ok();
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

// The operands and the options that only go with one form of the call.
Status CheckForm(Options* options, std::vector<std::string> operands) {
  if (options->worker) {
    // Started by a batch, which gives the pictures on standard input.
    const bool alone = operands.empty() && options->outputFolder.empty() &&
                       options->showFile.empty() && !options->redraw &&
                       options->renderPng.empty() && options->errorsPng.empty() &&
                       options->workFolder.empty() && options->jobs == 1;
    return alone ? Status::Ok()
                 : Status::BadInput("--worker takes only -p, --quality and --timeout");
  }
  if (!options->showFile.empty()) {
    if (!options->outputFolder.empty()) return Status::BadInput("--show: not with -o");
    if (options->redraw) return Status::BadInput("--show reads a BTG file: not with --redraw");
    if (operands.size() > 1) return Status::BadInput("--show FILE.BTG takes at most one PICTURE");
    if (!options->errorsPng.empty() && operands.empty())
      return Status::BadInput("--errors needs a PICTURE");
    options->pictures = std::move(operands);
    return Status::Ok();
  }
  if (options->outputFolder.empty()) {
    if (operands.size() != 2) return Status::BadInput("expected PICTURE and OUTPUT");
    if (options->jobs != 1) return Status::BadInput("-j needs -o OUTDIR");
    options->pictures = {operands[0]};
    options->output = operands[1];
    return Status::Ok();
  }
  if (operands.empty()) return Status::BadInput("expected at least one PICTURE after -o OUTDIR");
  if (!options->renderPng.empty() || !options->errorsPng.empty()) {
    return Status::BadInput("--render and --errors: not with -o");
  }
  if (options->redraw)
    return Status::BadInput("--redraw reads the program folder's temp.obj: not with -o");
  if (!options->workFolder.empty())
    return Status::BadInput("--work-folder: not with -o, which makes its own");
  options->pictures = std::move(operands);
  return Status::Ok();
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
    if (const Status applied = spec->apply(value, &parsed.options); !applied.ok()) {
      return UsageError(applied.message());
    }
  }
  if (const Status form = CheckForm(&parsed.options, std::move(operands)); !form.ok()) {
    return UsageError(form.message());
  }
  return parsed;
}

}  // namespace skyloom
