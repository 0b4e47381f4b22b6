// Parsing skyloom-batch's command line against one table of options.
#include "batch/options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "mesh/mesh_tables.h"
#include "mesh/status.h"

namespace skyloom {

// The text that -h and --help print on stdout, before anything else runs. It is a literal written
// apart from kOptionSpecs, so an option that is added or changed there needs its line here too;
// --worker, being internal, has none.
const char* const kUsage =
    "usage: skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [--redraw]\n"
    "                     [--render PNG] [--errors PNG] PICTURE OUTPUT\n"
    "       skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [-j JOBS] -o OUTDIR\n"
    "                     PICTURE...\n"
    "       skyloom-batch --show FILE.BTG [--render PNG] [--errors PNG] [PICTURE]\n"
    "  Both conversions also take [--prepare STEPS] [--save-prepared PNG|DIR].\n"
    "  The first and the last form also take [--game-view PNG [--look YAW,PITCH] [--fov DEG]\n"
    "  [--size WxH]] [--panorama PNG].\n"
    "  Turns PICTURE into a BTG background mesh saved as OUTPUT (used as given, no extension\n"
    "  added), with the work files in this program's folder, or in $XDG_CACHE_HOME/skyloom\n"
    "  (~/.cache/skyloom) where that cannot be written. With -o, turns each PICTURE into\n"
    "  OUTDIR/<its name without extension>.BTG, each run in a private temporary folder of its\n"
    "  own, and prints a line per picture and a summary. With --show, makes no mesh: reads\n"
    "  FILE.BTG and prints its figures, compared with PICTURE if given.\n"
    "  -p TARGET          vertices asked of the mesher, a whole number from 1 to 30000\n"
    "                     (default 1000)\n"
    "  --quality Q        standard (default): the grey map and the colour under each vertex;\n"
    "                     best: a colour map and colours fitted to the picture, closer to\n"
    "                     it at the same vertex count, in a little more time\n"
    "  --timeout SECONDS  stop a mesher that has not finished after SECONDS; nothing is\n"
    "                     saved for that picture (default 600)\n"
    "  -o OUTDIR          the folder for the BTG files (made when missing)\n"
    "  -j JOBS            with -o, pictures converted at once, 1 to 64 (default 1)\n"
    "  --redraw           do not run the mesher: read the temp.obj already in the work\n"
    "                     folder and colour it from PICTURE (not with -o)\n"
    "  --work-folder DIR  keep the work files in DIR, which holds copies of terra and\n"
    "                     waitmark.exe, instead of this program's folder\n"
    "  --render PNG       write the mesh as the game shades it (640 x 480) to PNG\n"
    "  --errors PNG       write the per-pixel error against PICTURE as a heat map to PNG\n"
    "                     (black 0, purple 16, red 48, yellow 112, white 255)\n"
    "  --game-view PNG    write the mesh as the game shows it, seen from the centre of its\n"
    "                     sphere through a pinhole camera, to PNG\n"
    "  --look YAW,PITCH   where --game-view looks, in degrees: 0,0 faces the middle of the\n"
    "                     picture; yaw (-1e15 to 1e15, taken modulo 360) grows towards its\n"
    "                     right, pitch (-90 to 90) towards its top (default 0,0)\n"
    "  --fov DEG          --game-view's horizontal field of view, 30 to 120 (default 90)\n"
    "  --size WxH         --game-view's width and height in pixels, each 1 to 8192\n"
    "                     (default 800x600)\n"
    "  --panorama PNG     write every direction seen from the centre as a 2048 x 1024\n"
    "                     equirectangular panorama to PNG, laid out as the picture\n"
    "  --show FILE.BTG    inspect an existing BTG file instead of making one\n"
    "  --verbose          say on stderr where the work files go when not in this program's\n"
    "                     folder\n"
    "  --prepare STEPS    prepare the picture before meshing it, as the window's Prepare\n"
    "                     Picture does: auto, or a list of the steps to run, such as\n"
    "                     black=auto,denoise=auto,stars=remove,sides=5%,poles=8%\n"
    "                     (black=auto|off|LEVEL denoise=auto|off|H smooth=auto|off|SIGMA\n"
    "                     stars=auto|remove|keep|SIZE sides=auto|off|PERCENT\n"
    "                     poles=auto|off|PERCENT lines=auto|remove|keep\n"
    "                     jpeg=auto|soften|keep hot=auto|off|LEVEL\n"
    "                     vignetting=auto|off|PERCENT trails=auto|remove|keep)\n"
    "  --save-prepared PNG  with --prepare, write the prepared picture to PNG; with -o,\n"
    "                     a folder (made when missing) that takes each as <name>.png\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n"
    "On success prints the mesh's vertex and polygon counts and the PSNR of its render against\n"
    "PICTURE (\"PSNR: inf dB\" when they are identical); --show prints the counts, the file\n"
    "size, with PICTURE the PSNR and mean error. Both then print where the render's left and\n"
    "right sides meet on the sphere (\"Seam: 3.21 levels mean, 41 largest\") and how much of\n"
    "it lies within 15 degrees of each pole (\"Poles: 12.5% top, 0.0% bottom\"); --show ends\n"
    "with a note per fixed field that holds a value Skyloom does not write. Exit status: 0\n"
    "done; 1 a picture or file failed (nothing saved for it); 2 bad usage or a picture that\n"
    "cannot be loaded.\n";

// Printed after a usage error's own line on stderr, so a failed parse ends by pointing at the full
// text.
const char* const kTryHelp = "Try 'skyloom-batch --help'.\n";

namespace {

// At most this many pictures at once: far beyond the processors of any desktop machine, where
// each run is a process, a mesher and a private folder.
constexpr int kMaxJobs = 64;

// The widest or tallest --game-view: 8192 x 8192 pixels take 200 MB, beyond any screen.
constexpr int kMaxViewSide = 8192;

// The largest --look yaw either way. The view takes it modulo 360, exactly; up to here a number
// keeps an eighth of a degree (below 2^53, where doubles still count every whole number), beyond
// it what was typed is lost before it is reduced.
constexpr double kMaxYawDegrees = 1e15;

// One option: its name, the name of its value (nullptr for a flag), and how it is taken into the
// options. `apply` fails with what is wrong with the value. An internal option is one the program
// gives itself, which the usage does not offer.
struct OptionSpec {
  // Matched against a whole argument, exactly: there is no abbreviation and no NAME=VALUE form, so
  // "--timeout=5" is reported as an unknown option.
  const char* name;
  // Null marks a flag, which is applied with an empty value. Otherwise the next argument is taken
  // as the value, even when it begins with '-', and this name also goes into the "needs a ..."
  // message and into OfferedOptions.
  const char* valueName;
  // Writes the value into the options and returns Ok, or returns a BadInput whose message becomes
  // the usage error word for word. An option given twice is applied twice, so the later value
  // overwrites the earlier.
  Status (*apply)(std::string_view value, Options* options);
  // Keeps the entry out of OfferedOptions; only --worker sets it.
  bool internal = false;
};

// The questions, answered before anything else on the line is read.
struct Question {
  const char* name;
  ParsedCommandLine::Outcome outcome;
};
// Kept apart from kOptionSpecs because ParseOptions looks for these in a pass of their own, so a
// question wins even over a bad option or value elsewhere on the line.
constexpr Question kQuestions[] = {
    {"-h", ParsedCommandLine::Outcome::kHelp},
    {"--help", ParsedCommandLine::Outcome::kHelp},
    {"--version", ParsedCommandLine::Outcome::kVersion},
};

// `text` as a whole number from `least` to `most`: decimal digits alone, nothing else, not even a
// blank or a sign.
std::optional<int> WholeNumber(std::string_view text, int least, int most) {
  // The loop below would read an empty text as 0, which passes whenever least is 0.
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The value cannot overflow long long, because it is checked against most after every digit,
    // so it never goes past most * 10 + 9. Example: "30001" with most 30000 fails at its fifth
    // digit, since 30001 > 30000.
    value = value * 10 + (c - '0');
    if (value > most) return std::nullopt;
  }
  // The lower bound is tested only at the end, since a prefix is never larger than the whole.
  // Leading zeros pass: "007" with least 1 gives 7, while "0" fails here.
  if (value < least) return std::nullopt;
  return static_cast<int>(value);
}

// `text` as a finite decimal number (digits, a point, a sign, an exponent), nothing more.
std::optional<double> DecimalNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // std::from_chars in its general format takes a leading minus, a point and an exponent, and it
  // also reads "inf" and "nan". It takes no leading plus or blank.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Each way of failing ends here: an empty text, no number at the start, trailing text such as
  // "45deg" (stop short of end), a value beyond double's range such as "1e400"
  // (result_out_of_range), or an infinity or NaN that was read whole.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A number of degrees as the messages write it: "30", "22.5".
std::string Degrees(double degrees) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros, so 30.0 prints as "30" and 22.5 as
  // "22.5"; 32 bytes hold any double written this way.
  std::snprintf(text, sizeof text, "%g", degrees);
  return text;
}

// Puts a rejected value between double quotes in the messages, so an empty or blank value still
// shows; quotes inside the value are left as they are.
std::string Quoted(std::string_view value) {
  std::string quoted(1, '"');
  quoted.append(value).push_back('"');
  return quoted;
}

// The one table that both ParseOptions and OfferedOptions read; an entry's place here sets the
// order in which OfferedOptions lists it.
const OptionSpec kOptionSpecs[] = {
    {"-p", "TARGET",
     [](std::string_view value, Options* options) -> Status {
       // With kMaxVertices as the bound, a longer number fails while its digits are read, so
       // something like "99999999999" never overflows.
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
       // Any positive int is taken; "0" fails the lower bound of 1.
       const std::optional<int> seconds = WholeNumber(value, 1, INT32_MAX);
       if (!seconds)
         return Status::BadInput("--timeout SECONDS must be a whole number from 1, not " +
                                 Quoted(value));
       options->timeoutSeconds = *seconds;
       return Status::Ok();
     }},
    {"-o", "OUTDIR",
     [](std::string_view value, Options* options) -> Status {
       // An empty -o is refused, because CheckForm reads an empty outputFolder as no -o at all,
       // and the run would quietly take the one-picture form.
       if (value.empty()) return Status::BadInput("-o OUTDIR must not be empty");
       options->outputFolder = value;
       return Status::Ok();
     }},
    {"-j", "JOBS",
     [](std::string_view value, Options* options) -> Status {
       // The bound kMaxJobs makes "65" fail as soon as its digits are read.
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
       // Compared exactly and case-sensitively, so "Best" or "BEST" is refused.
       if (value != "best" && value != "standard")
         return Status::BadInput("--quality Q must be best or standard, not " + Quoted(value));
       options->bestQuality = value == "best";
       return Status::Ok();
     }},
    {"--redraw", nullptr,
     [](std::string_view, Options* options) -> Status {
       // A flag: its empty value is ignored, and giving it twice changes nothing.
       options->redraw = true;
       return Status::Ok();
     }},
    {"--render", "PNG",
     [](std::string_view value, Options* options) -> Status {
       // An empty path is refused, because an empty renderPng is how CheckForm and the request
       // tell that no render was asked for.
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
    {"--game-view", "PNG",
     [](std::string_view value, Options* options) {
       // An empty path is refused, because CheckForm counts an empty gameViewPng as no
       // --game-view, and it would then refuse --look, --fov and --size.
       if (value.empty()) return Status::BadInput("--game-view PNG must not be empty");
       options->sphereFiles.gameViewPng = value;
       return Status::Ok();
     }},
    {"--look", "YAW,PITCH",
     [](std::string_view value, Options* options) {
       // The text is split at the first comma. "10,20,30" fails because the pitch text "20,30" has
       // trailing characters, and "10" fails because there is no comma.
       const std::size_t comma = value.find(',');
       const std::optional<double> yaw =
           comma == std::string_view::npos ? std::nullopt : DecimalNumber(value.substr(0, comma));
       const std::optional<double> pitch =
           yaw ? DecimalNumber(value.substr(comma + 1)) : std::nullopt;
       // pitch is only read once yaw has parsed, so a non-null pitch means a non-null yaw. This
       // one test covers a missing comma, a bad yaw and a bad pitch alike, and the yaw can be
       // dereferenced below.
       if (!pitch || *pitch < -90 || *pitch > 90) {
         return Status::BadInput(
             "--look YAW,PITCH must be two numbers of degrees, the pitch from -90 to 90, not " +
             Quoted(value));
       }
       // Checked after the pitch, so "-2e15,0" gets the yaw message, while "-2e15,95" gets the
       // pitch message.
       if (std::abs(*yaw) > kMaxYawDegrees) {
         return Status::BadInput("--look YAW,PITCH must have a yaw from -1e15 to 1e15, not " +
                                 Quoted(value));
       }
       options->sphereFiles.look.yawDegrees = *yaw;
       options->sphereFiles.look.pitchDegrees = *pitch;
       // Records that the view was shaped, so that CheckForm can refuse these options without
       // --game-view.
       options->viewShaped = true;
       return Status::Ok();
     }},
    {"--fov", "DEG",
     [](std::string_view value, Options* options) {
       const std::optional<double> fov = DecimalNumber(value);
       // The bounds are shown in the message through Degrees, so the message reads "30 to 120"
       // even when the constants are doubles.
       if (!fov || *fov < kMinFovDegrees || *fov > kMaxFovDegrees) {
         return Status::BadInput("--fov DEG must be a number from " + Degrees(kMinFovDegrees) +
                                 " to " + Degrees(kMaxFovDegrees) + ", not " + Quoted(value));
       }
       options->sphereFiles.look.fovDegrees = *fov;
       options->viewShaped = true;
       return Status::Ok();
     }},
    {"--size", "WxH",
     [](std::string_view value, Options* options) {
       // The text is split at the first lowercase x: "800X600" fails for want of one, and
       // "800x600x2" fails because "600x2" is not all digits.
       const std::size_t times = value.find('x');
       const std::optional<int> width = times == std::string_view::npos
                                            ? std::nullopt
                                            : WholeNumber(value.substr(0, times), 1, kMaxViewSide);
       const std::optional<int> height =
           width ? WholeNumber(value.substr(times + 1), 1, kMaxViewSide) : std::nullopt;
       // height is only read once width has parsed, so a non-null height means both parsed, within
       // 1 to kMaxViewSide each.
       if (!height) {
         return Status::BadInput("--size WxH must be two whole numbers from 1 to " +
                                 std::to_string(kMaxViewSide) + " joined by x, not " +
                                 Quoted(value));
       }
       options->sphereFiles.viewWidth = *width;
       options->sphereFiles.viewHeight = *height;
       options->viewShaped = true;
       return Status::Ok();
     }},
    {"--panorama", "PNG",
     [](std::string_view value, Options* options) {
       // An empty path is refused, because CheckForm counts an empty panoramaPng as no panorama.
       if (value.empty()) return Status::BadInput("--panorama PNG must not be empty");
       options->sphereFiles.panoramaPng = value;
       return Status::Ok();
     }},
    {"--show", "FILE.BTG",
     [](std::string_view value, Options* options) -> Status {
       // An empty path is refused, because CheckForm and main take an empty showFile to mean the
       // conversion forms.
       if (value.empty()) return Status::BadInput("--show FILE.BTG must not be empty");
       options->showFile = value;
       return Status::Ok();
     }},
    {"--verbose", nullptr,
     [](std::string_view, Options* options) -> Status {
       options->verbose = true;
       return Status::Ok();
     }},
    {"--worker", "PID",
     [](std::string_view value, Options* options) -> Status {
       // The least is 1 because workerOf 0 is what CheckForm and main read as no worker.
       const std::optional<int> batch = WholeNumber(value, 1, INT32_MAX);
       if (!batch)
         return Status::BadInput("--worker PID must be a process id, not " + Quoted(value));
       options->workerOf = *batch;
       return Status::Ok();
     },
     /*internal=*/true},
    {"--prepare", "STEPS",
     [](std::string_view value, Options* options) -> Status {
       // ParsePrepareSettings' own message follows the option's name.
       const Result<PrepareSettings> settings = ParsePrepareSettings(std::string(value));
       if (!settings.ok())
         return Status::BadInput("--prepare STEPS: " + settings.status().message());
       // A later --prepare replaces the earlier settings as a whole; the two are not merged.
       options->prepare = true;
       options->preparation = settings.value();
       return Status::Ok();
     }},
    {"--save-prepared", "PNG",
     [](std::string_view value, Options* options) -> Status {
       // With -o this names a folder, without it a file; which one is not checked here.
       if (value.empty()) return Status::BadInput("--save-prepared PNG must not be empty");
       options->savePrepared = value;
       return Status::Ok();
     }},
    {"--work-folder", "DIR",
     [](std::string_view value, Options* options) -> Status {
       // An empty value is refused, because an empty workFolder makes main choose a folder by
       // itself.
       if (value.empty()) return Status::BadInput("--work-folder DIR must not be empty");
       options->workFolder = value;
       return Status::Ok();
     }},
};

// A linear search of the table in order; it returns null for a name that no entry has, which
// ParseOptions reports as an unknown option.
const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& spec : kOptionSpecs) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

// Keeps the default options, which main never reads for this outcome; it prints only the error and
// kTryHelp.
ParsedCommandLine UsageError(std::string error) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::kUsageError;
  parsed.error = std::move(error);
  return parsed;
}

// The operands and the options that only go with one form of the call.
Status CheckForm(Options* options, std::vector<std::string> operands) {
  // Tested before the forms are told apart, so the rule holds for a worker too.
  if (!options->savePrepared.empty() && !options->prepare)
    return Status::BadInput("--save-prepared needs --prepare");
  const SphereFiles& sphere = options->sphereFiles;
  // views counts only the output paths. viewShaped is kept apart, because --look, --fov and --size
  // write no file.
  const bool views = !sphere.gameViewPng.empty() || !sphere.panoramaPng.empty();
  // The worker form is checked first: apart from the options listed in the message, everything
  // must still have its empty or default value, and -j must not differ from 1.
  if (options->workerOf != 0) {
    // Started by a batch, which gives the pictures on standard input.
    const bool alone = operands.empty() && options->outputFolder.empty() &&
                       options->showFile.empty() && !options->redraw &&
                       options->renderPng.empty() && options->errorsPng.empty() && !views &&
                       !options->viewShaped && options->workFolder.empty() && options->jobs == 1;
    return alone ? Status::Ok()
                 : Status::BadInput(
                       "--worker takes only -p, --quality, --timeout, --prepare and "
                       "--save-prepared");
  }
  // Holds for every form other than the worker's. With -o, gameViewPng is then refused below, so
  // shaping options there fail in any case.
  if (options->viewShaped && sphere.gameViewPng.empty()) {
    return Status::BadInput("--look, --fov and --size shape the view of --game-view PNG");
  }
  // The --show form takes zero or one operand as PICTURE. With none, pictures stays empty, and a
  // later RequestOf leaves the picture empty.
  if (!options->showFile.empty()) {
    if (!options->outputFolder.empty()) return Status::BadInput("--show: not with -o");
    if (options->prepare) return Status::BadInput("--show makes no mesh: not with --prepare");
    if (options->redraw) return Status::BadInput("--show reads a BTG file: not with --redraw");
    if (operands.size() > 1) return Status::BadInput("--show FILE.BTG takes at most one PICTURE");
    if (!options->errorsPng.empty() && operands.empty())
      return Status::BadInput("--errors needs a PICTURE");
    options->pictures = std::move(operands);
    return Status::Ok();
  }
  // The one-picture form: exactly two operands, the first being PICTURE and the second OUTPUT.
  if (options->outputFolder.empty()) {
    if (operands.size() != 2) return Status::BadInput("expected PICTURE and OUTPUT");
    if (options->jobs != 1) return Status::BadInput("-j needs -o OUTDIR");
    options->pictures = {operands[0]};
    options->output = operands[1];
    return Status::Ok();
  }
  // The batch form: every operand is a picture, and the options that name a single file or folder
  // are refused.
  if (operands.empty()) return Status::BadInput("expected at least one PICTURE after -o OUTDIR");
  if (!options->renderPng.empty() || !options->errorsPng.empty()) {
    return Status::BadInput("--render and --errors: not with -o");
  }
  if (views) return Status::BadInput("--game-view and --panorama: not with -o");
  if (options->redraw)
    return Status::BadInput("--redraw reads the program folder's temp.obj: not with -o");
  if (!options->workFolder.empty())
    return Status::BadInput("--work-folder: not with -o, which makes its own");
  options->pictures = std::move(operands);
  return Status::Ok();
}

}  // namespace

// Lists the options that a user may give: each non-internal entry in table order, with its value
// name or "" for a flag, followed by -h, --help and --version.
std::vector<OfferedOption> OfferedOptions() {
  std::vector<OfferedOption> offered;
  for (const OptionSpec& spec : kOptionSpecs) {
    if (!spec.internal) offered.push_back({spec.name, spec.valueName ? spec.valueName : ""});
  }
  for (const Question& question : kQuestions) offered.push_back({question.name, ""});
  return offered;
}

ParsedCommandLine ParseOptions(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  std::vector<std::string> operands;
  // A question is answered whatever else the line holds.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    for (const Question& question : kQuestions) {
      if (argv[i] == std::string_view(question.name)) {
        parsed.outcome = question.outcome;
        return parsed;
      }
    }
  }
  // The second pass lets options and operands come in any order; the first problem met ends the
  // parse with its message.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      // Everything after "--" is an operand, even names that look like options.
      operands.insert(operands.end(), argv + i + 1, argv + argc);
      break;
    }
    // "-" alone and an empty argument are taken as operands, not options.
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
      // The next argument is taken even when it looks like an option, so "-o -p" sets the output
      // folder to "-p".
      value = argv[++i];
    }
    if (const Status applied = spec->apply(value, &parsed.options); !applied.ok()) {
      return UsageError(applied.message());
    }
  }
  // The form is checked only after every option has been applied, so the operands and options may
  // appear in any order.
  if (const Status form = CheckForm(&parsed.options, std::move(operands)); !form.ok()) {
    return UsageError(form.message());
  }
  return parsed;
}

// Maps the parsed options onto one conversion, which main runs in the one-picture form.
ConversionRequest RequestOf(const Options& options) {
  ConversionRequest request;
  // Only the first picture is taken; in the --show form without PICTURE, the picture stays empty.
  if (!options.pictures.empty()) request.picture = options.pictures.front();
  request.output = options.output;
  request.vertexTarget = options.vertexTarget;
  request.redraw = options.redraw;
  request.quality = options.bestQuality ? MeshQuality::kBest : MeshQuality::kStandard;
  request.workFolder = options.workFolder;
  // Without --prepare, request.prepare keeps its default, even though preparation was never set.
  if (options.prepare) request.prepare = options.preparation;
  request.savePrepared = options.savePrepared;
  // The render, the error map and the sphere files travel together, so that empty paths pass
  // through unchanged as "not asked for".
  request.views = {options.renderPng, options.errorsPng, options.sphereFiles};
  return request;
}

}  // namespace skyloom
