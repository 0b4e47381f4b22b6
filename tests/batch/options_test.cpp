// skyloom-batch's command line read in this process: what each call asks for, the questions
// (help, version) answered wherever they stand, and every value and form refused with its message.
#include "batch/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/prepare_settings.h"

namespace skyloom {
namespace {

using Outcome = ParsedCommandLine::Outcome;

// ParseOptions of `arguments` after the program's name.
ParsedCommandLine Parse(const std::vector<std::string>& arguments) {
  // argv[0] is the program's name, as in main. The pointers are into `arguments`, which outlives
  // the call.
  std::vector<const char*> argv = {"skyloom-batch"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

// A space-joined line for traces. An empty argument still adds its space: {"-o", "", "a.png"}
// gives "-o  a.png".
std::string Joined(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments)
    line.append(line.empty() ? "" : " ").append(argument);
  return line;
}

// Every field of `options`, one per line, so that two options compare whole and a difference
// shows by name.
std::string Described(const Options& o) {
  // Any field left out here would go unchecked by every case in the first test.
  std::ostringstream text;
  text << "vertexTarget=" << o.vertexTarget << "\nredraw=" << o.redraw
       << "\nbestQuality=" << o.bestQuality << "\ntimeoutSeconds=" << o.timeoutSeconds
       << "\njobs=" << o.jobs << "\noutputFolder=" << o.outputFolder
       << "\nworkFolder=" << o.workFolder << "\npictures=";
  // Brackets keep list boundaries visible: {"a", "b"} prints "[a][b]", and an empty list prints
  // nothing.
  for (const std::string& picture : o.pictures) text << "[" << picture << "]";
  // The look prints as yaw,pitch fov, so {-30.5, 90, 120} reads "-30.5,90 fov 120".
  text << "\noutput=" << o.output << "\nrenderPng=" << o.renderPng << "\nerrorsPng=" << o.errorsPng
       << "\ngameViewPng=" << o.sphereFiles.gameViewPng
       << "\nlook=" << o.sphereFiles.look.yawDegrees << "," << o.sphereFiles.look.pitchDegrees
       << " fov " << o.sphereFiles.look.fovDegrees << "\nsize=" << o.sphereFiles.viewWidth << "x"
       << o.sphereFiles.viewHeight << "\npanoramaPng=" << o.sphereFiles.panoramaPng
       << "\nviewShaped=" << o.viewShaped << "\nshowFile=" << o.showFile
       << "\nverbose=" << o.verbose << "\nprepare=" << o.prepare
       << "\npreparation=" << FormatPrepareSettings(o.preparation)
       << "\nsavePrepared=" << o.savePrepared << "\nworkerOf=" << o.workerOf << "\n";
  // Printed on both sides of the comparison, so a mismatch shows the differing field by name.
  return text.str();
}

// value() is read unchecked; each text passed here is expected to parse.
PrepareSettings Preparation(const std::string& text) { return ParsePrepareSettings(text).value(); }

// Each call must parse to kRun. Its Options must equal a default Options changed by the case's
// function, compared field by field through Described.
TEST(OptionsTest, EachFormOfTheCallReadsIntoItsOptions) {
  struct Case {
    std::vector<std::string> arguments;
    // Sets only what differs from a default Options.
    void (*expected)(Options*);  // what the call sets, on the defaults
  };
  const Case cases[] = {
      // The defaults: 1000 vertices, the standard pipeline, ten minutes, one job.
      {{"nebula.png", "out.BTG"},
       [](Options* o) {
         o->pictures = {"nebula.png"};
         o->output = "out.BTG";
       }},
      // The largest and smallest values the usage allows.
      {{"-p", "30000", "a.png", "o.BTG"},
       [](Options* o) {
         // 30000 is the top of the -p range; 30001 is refused below.
         o->vertexTarget = 30000;
         o->pictures = {"a.png"};
         o->output = "o.BTG";
       }},
      {{"-p", "1", "a.png", "o.BTG"},
       [](Options* o) {
         // 1 is the bottom of the -p range; 0 is refused below.
         o->vertexTarget = 1;
         o->pictures = {"a.png"};
         o->output = "o.BTG";
       }},
      {{"-j", "64", "-p", "30000", "-o", "outs", "a.png"},
       [](Options* o) {
         o->vertexTarget = 30000;
         // 64 is the most jobs -j takes; 65 is refused below.
         o->jobs = 64;
         o->outputFolder = "outs";
         o->pictures = {"a.png"};
       }},
      {{"--timeout", "2147483647", "a.png", "o.BTG"},
       [](Options* o) {
         // 2147483647 is INT_MAX, the largest timeout; 2147483648 is refused below.
         o->timeoutSeconds = INT_MAX;
         o->pictures = {"a.png"};
         o->output = "o.BTG";
       }},
      // Options anywhere among the operands, the last of a repeated one counting; a lone "-" is
      // an operand.
      {{"a.png", "--quality", "best", "-", "--redraw", "--quality", "standard"},
       [](Options* o) {
         // bestQuality stays false because the last --quality, standard, wins. The lone "-"
         // becomes the output.
         o->redraw = true;
         o->pictures = {"a.png"};
         o->output = "-";
       }},
      {{"--quality", "best", "-o", "outs", "a.png", "b.png", "-j", "3", "c.png"},
       [](Options* o) {
         // The -j placed after two pictures still counts, and every operand is a picture when -o
         // is given.
         o->bestQuality = true;
         o->jobs = 3;
         o->outputFolder = "outs";
         o->pictures = {"a.png", "b.png", "c.png"};
       }},
      // "--" ends the options, questions included.
      {{"--redraw", "--", "-p", "--help"},
       [](Options* o) {
         // After "--", "-p" is the picture and "--help" is the output; neither is read as an
         // option.
         o->redraw = true;
         o->pictures = {"-p"};
         o->output = "--help";
       }},
      {{"--work-folder", "work", "--verbose", "--render", "r.png", "--errors", "e.png", "a.png",
        "o.BTG"},
       [](Options* o) {
         o->workFolder = "work";
         o->verbose = true;
         o->renderPng = "r.png";
         o->errorsPng = "e.png";
         o->pictures = {"a.png"};
         o->output = "o.BTG";
       }},
      // The view from the centre at the ends of its ranges, and the panorama.
      {{"--game-view", "v.png", "--look", "-30.5,90", "--fov", "120", "--size", "8192x1",
        "--panorama", "p.png", "a.png", "o.BTG"},
       [](Options* o) {
         o->sphereFiles.gameViewPng = "v.png";
         // Yaw, pitch, fov in that order. Pitch 90 and fov 120 are the tops of their ranges.
         o->sphereFiles.look = {-30.5, 90, 120};
         // 8192x1 takes each side to an end of its range, from 1 to 8192.
         o->sphereFiles.viewWidth = 8192;
         o->sphereFiles.viewHeight = 1;
         o->sphereFiles.panoramaPng = "p.png";
         // viewShaped is true in every case here that gives --game-view, even with --look alone.
         o->viewShaped = true;
         o->pictures = {"a.png"};
         o->output = "o.BTG";
       }},
      {{"--game-view", "v.png", "--look", "1e2,-90", "--fov", "30", "a.png", "o.BTG"},
       [](Options* o) {
         o->sphereFiles.gameViewPng = "v.png";
         // "1e2" reads as yaw 100. Pitch -90 and fov 30 are the bottoms of their ranges.
         o->sphereFiles.look = {100, -90, 30};
         o->viewShaped = true;
         o->pictures = {"a.png"};
         o->output = "o.BTG";
       }},
      {{"--game-view", "v.png", "--look", "-1e15,0", "a.png", "o.BTG"},
       [](Options* o) {
         o->sphereFiles.gameViewPng = "v.png";
         // -1e15 is the lowest yaw accepted. Without --fov the look keeps fov 90, and the size
         // keeps its default.
         o->sphereFiles.look = {-1e15, 0, 90};
         o->viewShaped = true;
         o->pictures = {"a.png"};
         o->output = "o.BTG";
       }},
      // An existing BTG file, alone or against a picture.
      {{"--show", "m.BTG"}, [](Options* o) { o->showFile = "m.BTG"; }},
      {{"--show", "m.BTG", "--errors", "e.png", "--panorama", "p.png", "a.png"},
       [](Options* o) {
         // With --show, the one operand is the picture and output stays empty.
         o->showFile = "m.BTG";
         o->errorsPng = "e.png";
         o->sphereFiles.panoramaPng = "p.png";
         o->pictures = {"a.png"};
       }},
      // Preparation, and where the prepared picture goes: a file, or with -o a folder.
      {{"--prepare", "auto", "--save-prepared", "p.png", "a.png", "o.BTG"},
       [](Options* o) {
         o->prepare = true;
         // "auto" gives the same settings as AutoPreparation().
         o->preparation = AutoPreparation();
         o->savePrepared = "p.png";
         o->pictures = {"a.png"};
         o->output = "o.BTG";
       }},
      {{"--prepare", "black=20,sides=5%", "--save-prepared", "preps", "-o", "outs", "a.png"},
       [](Options* o) {
         o->prepare = true;
         o->preparation = Preparation("black=20,sides=5%");
         // With -o, the --save-prepared value is kept as given, here "preps".
         o->savePrepared = "preps";
         o->outputFolder = "outs";
         o->pictures = {"a.png"};
       }},
      // A worker of the batch 4321: the pictures come on its standard input.
      {{"--worker", "4321", "-p", "300", "--quality", "best", "--timeout", "5", "--prepare", "off",
        "--save-prepared", "preps"},
       [](Options* o) {
         // A worker has no pictures or output. "--prepare off" still sets prepare, with the
         // settings "off" parses to.
         o->workerOf = 4321;
         o->vertexTarget = 300;
         o->bestQuality = true;
         o->timeoutSeconds = 5;
         o->prepare = true;
         o->preparation = Preparation("off");
         o->savePrepared = "preps";
       }},
  };
  // SCOPED_TRACE comes after the parse but covers the assertions that follow it.
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = Parse(c.arguments);
    SCOPED_TRACE(Joined(c.arguments));
    // ASSERT ends the whole test at the first case that does not parse to kRun, and prints its
    // error.
    ASSERT_EQ(parsed.outcome, Outcome::kRun) << parsed.error;
    Options expected;
    c.expected(&expected);
    EXPECT_EQ(Described(parsed.options), Described(expected));
  }
}

// A question is answered even after a bad value or unknown option. Of two questions, the first one
// given decides the outcome.
TEST(OptionsTest, HelpAndVersionAreAnsweredWhereverTheyStandBeforeADoubleDash) {
  const struct {
    std::vector<std::string> arguments;
    Outcome outcome;
  } cases[] = {
      {{"-h"}, Outcome::kHelp},
      {{"--help"}, Outcome::kHelp},
      {{"--version"}, Outcome::kVersion},
      // Whatever else the line holds, even a bad value or an unknown option before it.
      {{"-p", "abc", "--help"}, Outcome::kHelp},
      {{"--bogus", "a.png", "--version"}, Outcome::kVersion},
      // The first question is the one answered.
      {{"--version", "-h"}, Outcome::kVersion},
      {{"-h", "--version"}, Outcome::kHelp},
  };
  // Only the outcome is compared; nothing else in the result is checked for these calls.
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.arguments).outcome, c.outcome) << Joined(c.arguments);
  }
}

// Each call must end as kUsageError with exactly the given message. A value message ends with the
// refused text in double quotes: "-p 0" gives target + "\"0\"".
TEST(OptionsTest, EveryBadValueOrFormIsRefusedWithWhatIsWrong) {
  const std::string target =
      "-p TARGET must be a whole number from 1 to 30000 (the most vertices a mesh holds), not ";
  const std::string look =
      "--look YAW,PITCH must be two numbers of degrees, the pitch from -90 to 90, not ";
  const std::string fov = "--fov DEG must be a number from 30 to 120, not ";
  const std::string size = "--size WxH must be two whole numbers from 1 to 8192 joined by x, not ";
  const std::string timeout = "--timeout SECONDS must be a whole number from 1, not ";
  // Fixed text: the worker message quotes no value, whichever option broke the rule.
  const std::string worker =
      "--worker takes only -p, --quality, --timeout, --prepare and --save-prepared";
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // "99999999999999999999" overflows a 64-bit integer, and "2147483648" is one past INT_MAX; both
  // must still be refused with the range message.
  const Case cases[] = {
      // Unknown options, missing values and operands.
      {{"--bogus", "a.png", "o.BTG"}, "unknown option --bogus"},
      {{"a.png", "o.BTG", "-p"}, "-p needs a TARGET"},
      {{"a.png", "o.BTG", "--look"}, "--look needs a YAW,PITCH"},
      {{"a.png"}, "expected PICTURE and OUTPUT"},
      {{"a.png", "b.png", "o.BTG"}, "expected PICTURE and OUTPUT"},
      // -p: decimal digits alone, 1 to 30000.
      {{"-p", "abc", "a.png", "o.BTG"}, target + "\"abc\""},
      {{"-p", "1,000", "a.png", "o.BTG"}, target + "\"1,000\""},
      {{"-p", " ", "a.png", "o.BTG"}, target + "\" \""},
      {{"-p", "", "a.png", "o.BTG"}, target + "\"\""},
      {{"-p", "2.5", "a.png", "o.BTG"}, target + "\"2.5\""},
      {{"-p", " 500", "a.png", "o.BTG"}, target + "\" 500\""},
      {{"-p", "+500", "a.png", "o.BTG"}, target + "\"+500\""},
      {{"-p", "0", "a.png", "o.BTG"}, target + "\"0\""},
      {{"-p", "30001", "a.png", "o.BTG"}, target + "\"30001\""},
      {{"-p", "100000", "a.png", "o.BTG"}, target + "\"100000\""},
      {{"-p", "99999999999999999999", "a.png", "o.BTG"}, target + "\"99999999999999999999\""},
      {{"--timeout", "0", "a.png", "o.BTG"}, timeout + "\"0\""},
      {{"--timeout", "1m", "a.png", "o.BTG"}, timeout + "\"1m\""},
      {{"--timeout", "2147483648", "a.png", "o.BTG"}, timeout + "\"2147483648\""},
      {{"--quality", "better", "a.png", "o.BTG"},
       "--quality Q must be best or standard, not \"better\""},
      // Names that must not be empty.
      {{"-o", "", "a.png"}, "-o OUTDIR must not be empty"},
      {{"--render", "", "a.png", "o.BTG"}, "--render PNG must not be empty"},
      {{"--show", ""}, "--show FILE.BTG must not be empty"},
      // Many pictures.
      {{"-j", "0", "-o", "outs", "a.png"},
       "-j JOBS must be a whole number from 1 to 64, not \"0\""},
      {{"-j", "65", "-o", "outs", "a.png"},
       "-j JOBS must be a whole number from 1 to 64, not \"65\""},
      {{"-j", "2", "a.png", "o.BTG"}, "-j needs -o OUTDIR"},
      {{"-o", "outs"}, "expected at least one PICTURE after -o OUTDIR"},
      {{"--redraw", "-o", "outs", "a.png"},
       "--redraw reads the program folder's temp.obj: not with -o"},
      {{"--render", "r.png", "-o", "outs", "a.png"}, "--render and --errors: not with -o"},
      {{"--work-folder", "w", "-o", "outs", "a.png"},
       "--work-folder: not with -o, which makes its own"},
      {{"--game-view", "v.png", "-o", "outs", "a.png"}, "--game-view and --panorama: not with -o"},
      // An existing BTG file.
      {{"--show", "m.BTG", "-o", "outs"}, "--show: not with -o"},
      {{"--show", "m.BTG", "--redraw"}, "--show reads a BTG file: not with --redraw"},
      {{"--show", "m.BTG", "a.png", "b.png"}, "--show FILE.BTG takes at most one PICTURE"},
      {{"--show", "m.BTG", "--errors", "e.png"}, "--errors needs a PICTURE"},
      {{"--show", "m.BTG", "--prepare", "auto"}, "--show makes no mesh: not with --prepare"},
      // Preparation.
      {{"--prepare", "black=abc", "a.png", "o.BTG"},
       "--prepare STEPS: \"black=abc\": expected auto, off or a number from 0 to 254"},
      {{"--prepare", "auto,stars=keep", "-o", "outs", "a.png"},
       "--prepare STEPS: \"auto\": expected auto, off or key=value items (black, denoise, smooth, "
       "stars, sides, poles, lines, jpeg, hot, vignetting, trails)"},
      {{"--prepare", "sides=80%", "a.png", "o.BTG"},
       "--prepare STEPS: \"sides=80%\": expected auto, off or a number from 0 to 50 (a "
       "percentage)"},
      {{"--save-prepared", "p.png", "a.png", "o.BTG"}, "--save-prepared needs --prepare"},
      // The view from the centre.
      {{"--look", "10,20", "a.png", "o.BTG"},
       "--look, --fov and --size shape the view of --game-view PNG"},
      {{"--panorama", "p.png", "--fov", "60", "a.png", "o.BTG"},
       "--look, --fov and --size shape the view of --game-view PNG"},
      {{"--game-view", "v.png", "--look", "10", "a.png", "o.BTG"}, look + "\"10\""},
      {{"--game-view", "v.png", "--look", "10,91", "a.png", "o.BTG"}, look + "\"10,91\""},
      {{"--game-view", "v.png", "--look", "east,0", "a.png", "o.BTG"}, look + "\"east,0\""},
      {{"--game-view", "v.png", "--look", "10,nan", "a.png", "o.BTG"}, look + "\"10,nan\""},
      // A yaw beyond 1e15 has lost what was typed before it could be taken modulo 360.
      {{"--game-view", "v.png", "--look", "1e19,0", "a.png", "o.BTG"},
       "--look YAW,PITCH must have a yaw from -1e15 to 1e15, not \"1e19,0\""},
      {{"--game-view", "v.png", "--look", "-1000000000000001,0", "a.png", "o.BTG"},
       "--look YAW,PITCH must have a yaw from -1e15 to 1e15, not \"-1000000000000001,0\""},
      {{"--game-view", "v.png", "--fov", "29.9", "a.png", "o.BTG"}, fov + "\"29.9\""},
      {{"--game-view", "v.png", "--fov", "inf", "a.png", "o.BTG"}, fov + "\"inf\""},
      {{"--game-view", "v.png", "--size", "800", "a.png", "o.BTG"}, size + "\"800\""},
      {{"--game-view", "v.png", "--size", "0x600", "a.png", "o.BTG"}, size + "\"0x600\""},
      {{"--game-view", "v.png", "--size", "800x9000", "a.png", "o.BTG"}, size + "\"800x9000\""},
      // A worker takes its pictures on standard input and nothing that shapes another form.
      {{"--worker", "0"}, "--worker PID must be a process id, not \"0\""},
      {{"--worker", "4321", "a.png"}, worker},
      {{"--worker", "4321", "-o", "outs"}, worker},
      {{"--worker", "4321", "--render", "r.png"}, worker},
      {{"--worker", "4321", "-j", "2"}, worker},
  };
  // EXPECT rather than ASSERT, so every case is checked even after one fails.
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = Parse(c.arguments);
    SCOPED_TRACE(Joined(c.arguments));
    // The error is compared even when the outcome is already wrong.
    EXPECT_EQ(parsed.outcome, Outcome::kUsageError);
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace skyloom
