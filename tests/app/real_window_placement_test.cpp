// The main window's kept placement in a real X window, under common window managers (openbox,
// icewm, fluxbox, xfwm4, metacity, twm) and on the bare server: where the frame opens and what
// closing stores, read from the window system; the splash left by the keyboard; and the Help and
// View windows owned by the main window and on the screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace skyloom {
namespace {

// What a window manager offers the scenarios.
enum class Needs {
  kNothing,  // runs on the bare server too
  kManager,  // minimizing and closing by the manager: every manager
  kHints,    // maximizing: the managers that follow the common hints (not twm)
};

// One start of skyloom: the steps taken and, when the scenario knows it in advance, the store it
// must leave (MainLeft,MainTop,MainWidth,MainHeight in twips); empty for a store that stands for
// the frame the manager showed (a maximized one).
struct Start {
  const char* steps;
  const char* stores;
};

struct Scenario {
  const char* name;
  Needs needs;
  // The store before the first run; empty for a first start.
  const char* store;
  std::vector<Start> runs;
  // QT_SCALE_FACTOR of the runs; empty for none.
  const char* scale = "";
};

// At 15 twips per pixel. The screen is 1280 x 1024 pixels, 19200 x 15360 twips.
const Scenario kScenarios[] = {
    // A first start and three untouched restarts store exactly what they read.
    {"first_start_and_three_restarts",
     Needs::kNothing,
     "",
     {{"exit", "1000,1000,6500,6500"},
      {"exit", "1000,1000,6500,6500"},
      {"exit", "1000,1000,6500,6500"},
      {"exit", "1000,1000,6500,6500"}}},
    {"move_then_exit",
     Needs::kNothing,
     "",
     {{"move:200,150 exit", "3000,2250,6495,6495"}, {"exit", "3000,2250,6495,6495"}}},
    // The maximized frame as the manager shows it; the next start opens a normal window there,
    // its caption moved onto the work area where the manager's frame reached beyond it.
    {"maximize_then_exit",
     Needs::kHints,
     "1500,1200,6000,6600",
     {{"maximize exit", ""}, {"exit", ""}}},
    // Restored before Exit: the normal frame is stored, not the maximized one.
    {"maximize_restore_then_exit",
     Needs::kHints,
     "1500,1200,6000,6600",
     {{"maximize restore exit", "1500,1200,6000,6600"}}},
    {"minimize_then_close",
     Needs::kManager,
     "1500,1200,6000,6600",
     {{"minimize close", "1500,1200,6000,6600"}}},
    // Return and Space press the splash's OK as it comes up.
    {"splash_keys",
     Needs::kNothing,
     "",
     {{"splash:Return exit", "1000,1000,6500,6500"}, {"splash:space exit", "1000,1000,6500,6500"}}},
    // At one and a half times the size a plain start and Exit change nothing.
    {"scaled_start", Needs::kNothing, "", {{"exit", "1000,1000,6500,6500"}}, "1.5"},
};

using Facts = std::map<std::string, std::string>;

std::string Text(const QRect& rect) {
  return QString("%1,%2,%3,%4")
      .arg(rect.x())
      .arg(rect.y())
      .arg(rect.width())
      .arg(rect.height())
      .toStdString();
}

// Four numbers "a,b,c,d"; nothing when the text holds other than four.
std::optional<std::array<double, 4>> Numbers(const std::string& text) {
  const QStringList parts = QString::fromStdString(text).split(',');
  if (parts.size() != 4) return std::nullopt;
  return std::array<double, 4>{parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(),
                               parts[3].toDouble()};
}

QRect Rect(const std::string& text) {
  const auto n = Numbers(text);
  return n ? QRect(int((*n)[0]), int((*n)[1]), int((*n)[2]), int((*n)[3])) : QRect();
}

// The frame around `client` given the extents "left,right,top,bottom" as the manager lists them.
QRect FrameAround(const QRect& client, const std::string& extents) {
  const auto n = Numbers(extents);
  return n ? client.adjusted(-int((*n)[0]), -int((*n)[2]), int((*n)[1]), int((*n)[3])) : QRect();
}

// The frame in screen pixels that a stored "MainLeft,MainTop,MainWidth,MainHeight" in twips
// stands for, at `scale` screen pixels to a pixel of the program.
QRect StoredFrame(const std::string& stored, double scale = 1) {
  const auto n = Numbers(stored);
  if (!n) return QRect();
  const auto pixels = [&](int i) { return qRound((*n)[i] / 15 * scale); };
  return QRect(pixels(0), pixels(1), pixels(2), pixels(3));
}

// Whether the frame `actual` is `expected`, each edge within `tolerance` pixels: a scaled program
// places whole pixels of its own, which fall between the screen's.
::testing::AssertionResult FrameNear(const std::string& actual, const QRect& expected,
                                     int tolerance) {
  const QRect frame = Rect(actual);
  const bool near = std::abs(frame.left() - expected.left()) <= tolerance &&
                    std::abs(frame.top() - expected.top()) <= tolerance &&
                    std::abs(frame.right() - expected.right()) <= tolerance &&
                    std::abs(frame.bottom() - expected.bottom()) <= tolerance;
  if (near && !frame.isNull()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << Text(expected);
}

// Where a frame stored as `frame` opens on a screen whose work area is `workArea`: as stored,
// but with its caption bar (`caption` pixels high) on the work area.
QRect OnWorkArea(QRect frame, const QRect& workArea, int caption) {
  frame.moveLeft(
      std::max(workArea.left(), std::min(frame.left(), workArea.right() + 1 - frame.width())));
  frame.moveTop(std::clamp(frame.top(), workArea.top(), workArea.bottom() + 1 - caption));
  return frame;
}

bool HasManager(const std::string& mode) { return mode != "bare"; }
bool FollowsHints(const std::string& mode) { return mode != "bare" && mode != "twm"; }

// Runs the scenarios under a fresh X server of 1280 x 1024 pixels and returns the facts; the
// screenshots stay in `artefacts`.
Facts Drive(const std::string& mode, const QString& artefacts, const QStringList& scenarios) {
  QDir(artefacts).removeRecursively();
  QProcess run;
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  run.start("bash",
            QStringList{SKYLOOM_SOURCE_DIR "/tests/app/in_x_server.sh", "bash",
                        SKYLOOM_SOURCE_DIR "/tests/app/drive_placement.sh",
                        SKYLOOM_BIN_DIR "/skyloom", artefacts, QString::fromStdString(mode)} +
                scenarios);
  EXPECT_TRUE(run.waitForFinished(120000)) << "the runs did not finish";
  if (run.state() != QProcess::NotRunning) run.kill();
  EXPECT_EQ(run.exitCode(), 0);

  Facts facts;
  QFile file(artefacts + "/facts.txt");
  if (file.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : file.readAll().split('\n')) {
      const qsizetype equals = line.indexOf('=');
      if (equals > 0) facts[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
    }
  }
  return facts;
}

std::string AllFacts(const Facts& facts) {
  std::string all;
  for (const auto& [key, value] : facts) all += "\n  " + key + "=" + value;
  return all;
}

const char* const kModes[] = {"openbox", "icewm", "fluxbox", "xfwm4", "metacity", "twm", "bare"};

// One scenario in one mode.
struct PlacementCase {
  const char* mode;
  const Scenario* scenario;
};

void PrintTo(const PlacementCase& placement, std::ostream* out) {
  *out << placement.mode << " " << placement.scenario->name;
}

// Every scenario in every mode that offers what it needs.
std::vector<PlacementCase> PlacementCases() {
  std::vector<PlacementCase> cases;
  for (const char* mode : kModes) {
    for (const Scenario& scenario : kScenarios) {
      const bool offered = scenario.needs == Needs::kNothing ||
                           (scenario.needs == Needs::kManager && HasManager(mode)) ||
                           (scenario.needs == Needs::kHints && FollowsHints(mode));
      if (offered) cases.push_back({mode, &scenario});
    }
  }
  return cases;
}

class RealWindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RealWindowPlacementTest, FrameOpensAtTheStoredBoundsAndClosingStoresTheFrameShown) {
  const std::string mode = GetParam().mode;
  const Scenario& scenario = *GetParam().scenario;
  QStringList runs;
  for (const Start& run : scenario.runs) runs << run.steps;
  Facts facts = Drive(
      mode,
      QString(SKYLOOM_ARTEFACT_DIR "/placement_%1_%2")
          .arg(QString::fromStdString(mode), scenario.name),
      {QString("%1|%2|%3|%4").arg(scenario.name, scenario.store, runs.join(';'), scenario.scale)});
  SCOPED_TRACE("what the window system showed:" + AllFacts(facts));
  const double scale = *scenario.scale != '\0' ? std::stod(scenario.scale) : 1;
  const int tolerance = scale == 1 ? 0 : 1;

  std::string storeBefore = *scenario.store != '\0' ? scenario.store : "1000,1000,6500,6500";
  for (std::size_t number = 1; number <= scenario.runs.size(); ++number) {
    const Start& run = scenario.runs[number - 1];
    const std::string at = std::string(scenario.name) + "." + std::to_string(number) + ".";
    SCOPED_TRACE(at + " " + run.steps);
    ASSERT_EQ(facts[at + "main_found"], "yes") << "no main window";
    if (std::string(run.steps).starts_with("splash:")) {
      EXPECT_EQ(facts[at + "splash_dismissed"], "yes") << "the key left the splash as it was";
    }
    const QRect client = Rect(facts[at + "start_client"]);
    const QRect frame = Rect(facts[at + "start_frame"]);
    // The frame opens where the store says, its caption on the work area.
    const QRect opensAt = OnWorkArea(StoredFrame(storeBefore, scale), Rect(facts[at + "workarea"]),
                                     client.top() - frame.top());
    EXPECT_TRUE(FrameNear(facts[at + "start_frame"], opensAt, tolerance));
    if (facts[at + "start_extents"] != "none") {
      EXPECT_EQ(Text(FrameAround(client, facts[at + "start_extents"])), facts[at + "start_frame"]);
    }
    if (HasManager(mode)) {
      EXPECT_LT(client.height(), opensAt.height()) << "a frame with a caption bar";
    } else {
      EXPECT_EQ(Text(client), facts[at + "start_frame"]);
    }
    // Opens as a normal window; xfwm4 maximizes a window as large as the screen itself.
    if (!(mode == "xfwm4" && opensAt.size() == Rect(facts[at + "workarea"]).size())) {
      EXPECT_EQ(facts[at + "start_state"].find("MAXIMIZED"), std::string::npos)
          << "opens as a normal window";
    }
    EXPECT_EQ(facts[at + "ended"], "yes");
    const std::string stored = facts[at + "stored"];
    if (*run.stores != '\0') EXPECT_EQ(stored, run.stores);
    const std::string steps = run.steps;
    if (steps == "exit" || (steps.starts_with("splash:") && steps.ends_with(" exit"))) {
      // Untouched: exactly what it read, whatever the frame and the scale.
      EXPECT_EQ(stored, storeBefore);
    } else if (steps.find("minimize") == std::string::npos) {
      // The store stands for the frame the window showed as it was closed.
      EXPECT_TRUE(FrameNear(facts[at + "close_frame"], StoredFrame(stored, scale), tolerance));
    }
    storeBefore = stored;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RealWindowPlacementTest, ::testing::ValuesIn(PlacementCases()),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                           return std::string(info.param.mode) + "_" + info.param.scenario->name;
                         });

// The Help and View windows of one start, in one mode, at one scale.
struct OwnedCase {
  const char* mode;
  const char* scale;
};

void PrintTo(const OwnedCase& owned, std::ostream* out) {
  *out << owned.mode << " at scale " << (*owned.scale != '\0' ? owned.scale : "1");
}

std::vector<OwnedCase> OwnedCases() {
  std::vector<OwnedCase> cases;
  for (const char* mode : kModes) cases.push_back({mode, ""});
  // Twice the size: the views are wider than the screen at their designed size.
  for (const char* mode : {"openbox", "bare"}) cases.push_back({mode, "2"});
  return cases;
}

class RealOwnedWindowsTest : public ::testing::TestWithParam<OwnedCase> {};

TEST_P(RealOwnedWindowsTest, HelpAndViewWindowsAreOwnedByTheMainWindowAndOnTheWorkArea) {
  const std::string mode = GetParam().mode;
  const bool scaled = *GetParam().scale != '\0';
  const QString artefacts = QString(SKYLOOM_ARTEFACT_DIR "/owned_windows_%1%2")
                                .arg(QString::fromStdString(mode), scaled ? "_scaled" : "");
  // Under a manager the main window is minimized with the views open, then closed (twm's close
  // on an icon does not reach a window that owns others: it is shown again and left by Exit).
  QString steps = "help view exit";
  if (scaled) {
    steps = "view exit";
  } else if (mode == "twm") {
    steps = "help view minimize unminimize exit";
  } else if (HasManager(mode)) {
    steps = "help view minimize close";
  }
  Facts facts = Drive(mode, artefacts, {"owned||" + steps + "|" + GetParam().scale});
  SCOPED_TRACE("what the window system showed:" + AllFacts(facts));
  const std::string mainId = facts["owned.1.main_id"];
  ASSERT_FALSE(mainId.empty());
  const QRect workArea = Rect(facts["owned.1.workarea"]);
  const QRect main = Rect(facts["owned.1.main_frame"]);
  std::vector<std::string> windows = {"render", "chart", "prepare", "game"};
  if (!scaled) windows.insert(windows.begin(), {"tips", "about"});
  for (const std::string& window : windows) {
    SCOPED_TRACE(window);
    EXPECT_EQ(facts["owned.1." + window + "_transient_for"], mainId);
    const QRect frame = Rect(facts["owned.1." + window + "_frame"]);
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(workArea.contains(frame)) << Text(frame) << " on " << Text(workArea);
  }
  if (!scaled) {
    EXPECT_NE(facts["owned.1.tips_state"].find("MODAL"), std::string::npos);
    EXPECT_NE(facts["owned.1.about_state"].find("MODAL"), std::string::npos);
    // About is centred over the main window where that keeps it on the work area.
    const QRect about = Rect(facts["owned.1.about_frame"]);
    EXPECT_LE((about.center() - main.center()).manhattanLength(), 1)
        << Text(about) << " over " << Text(main);
    if (FollowsHints(mode)) {
      // Tips is sizable with all three boxes: the manager offers each of them, except that
      // xfwm4 and metacity offer an owned window no minimize (metacity no maximize either)
      // whatever it asks for; it asks for both (Motif functions 0x08 and 0x10).
      const std::string actions = facts["owned.1.tips_actions"];
      const bool ownedKeepsNoBoxes = mode == "xfwm4" || mode == "metacity";
      const int functions = std::stoi(facts["owned.1.tips_motif_functions"], nullptr, 16);
      EXPECT_EQ(functions & 0x18, 0x18) << "functions asked for: " << functions;
      for (const char* action : {"MINIMIZE", "MAXIMIZE_HORZ", "RESIZE", "CLOSE"}) {
        if (ownedKeepsNoBoxes && std::string(action).starts_with("M")) continue;
        EXPECT_NE(actions.find(action), std::string::npos) << action << " in " << actions;
      }
    }
  }
  if (HasManager(mode) && !scaled) {
    // Minimizing the main window takes the windows it owns with it.
    for (const char* window : {"render", "chart", "prepare", "game"})
      EXPECT_EQ(facts["owned.1." + std::string(window) + "_hidden"], "yes") << window;
  }
  EXPECT_EQ(facts["owned.1.ended"], "yes");
  if (!scaled) {
    for (const char* shot : {"main_", "tips_", "about_", "view_"}) {
      EXPECT_FALSE(QImage(artefacts + "/" + shot + QString::fromStdString(mode) + ".png").isNull())
          << shot;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RealOwnedWindowsTest, ::testing::ValuesIn(OwnedCases()),
                         [](const ::testing::TestParamInfo<OwnedCase>& info) {
                           return std::string(info.param.mode) +
                                  (*info.param.scale != '\0' ? "_scaled" : "");
                         });

}  // namespace
}  // namespace skyloom
