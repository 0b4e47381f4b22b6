// The main window's kept placement in a real X window, under a reparenting window manager
// (openbox) and on the bare server: where the frame opens and what closing stores, read from the
// window system; and the Help windows owned by the main window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace skyloom {
namespace {

// One start of skyloom: the steps taken, the outer frame (pixels) it must open with, and the
// store (MainLeft,MainTop,MainWidth,MainHeight in twips) it must leave.
struct Start {
  const char* steps;
  QRect opensAt;
  const char* stores;
};

struct Scenario {
  const char* name;
  // Maximizing and minimizing are done by a window manager; the bare server has none.
  bool needsManager;
  // The store before the first run; empty for a first start.
  const char* store;
  std::vector<Start> runs;
};

// At 15 twips per pixel. The screen is 1280 x 1024 pixels, 19200 x 15360 twips.
const Scenario kScenarios[] = {
    {"first_start", false, "", {{"exit", {67, 67, 433, 433}, "1000,1000,6500,6500"}}},
    {"start_and_exit_three_times",
     false,
     "990,705,6525,6870",
     {{"exit", {66, 47, 435, 458}, "990,705,6525,6870"},
      {"exit", {66, 47, 435, 458}, "990,705,6525,6870"},
      {"exit", {66, 47, 435, 458}, "990,705,6525,6870"}}},
    {"move_then_exit",
     false,
     "",
     {{"move:200,150 exit", {67, 67, 433, 433}, "3000,2250,6495,6495"},
      {"exit", {200, 150, 433, 433}, "3000,2250,6495,6495"}}},
    {"maximize_then_exit",
     true,
     "1500,1200,6000,6600",
     {{"maximize exit", {100, 80, 400, 440}, "0,0,19200,15360"},
      {"exit", {0, 0, 1280, 1024}, "0,0,19200,15360"}}},
    {"minimize_then_close",
     true,
     "1500,1200,6000,6600",
     {{"minimize close", {100, 80, 400, 440}, "1500,1200,6000,6600"}}},
    {"moved_before_maximized",
     true,
     "",
     {{"move:300,200 maximize exit", {67, 67, 433, 433}, "0,0,19200,15360"},
      {"exit", {0, 0, 1280, 1024}, "0,0,19200,15360"}}},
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
std::optional<std::array<int, 4>> Numbers(const std::string& text) {
  const QStringList parts = QString::fromStdString(text).split(',');
  if (parts.size() != 4) return std::nullopt;
  return std::array<int, 4>{parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()};
}

QRect Rect(const std::string& text) {
  const auto n = Numbers(text);
  return n ? QRect((*n)[0], (*n)[1], (*n)[2], (*n)[3]) : QRect();
}

// The frame around `client` given the extents "left,right,top,bottom" as the manager lists them.
QRect FrameAround(const QRect& client, const std::string& extents) {
  const auto n = Numbers(extents);
  return n ? client.adjusted(-(*n)[0], -(*n)[2], (*n)[1], (*n)[3]) : QRect();
}

// The frame in pixels that a stored "MainLeft,MainTop,MainWidth,MainHeight" in twips stands for.
QRect StoredFrame(const std::string& stored) {
  const QStringList parts = QString::fromStdString(stored).split(',');
  if (parts.size() != 4) return QRect();
  const auto pixels = [&](int i) { return qRound(parts[i].toDouble() / 15); };
  return QRect(pixels(0), pixels(1), pixels(2), pixels(3));
}

bool WithManager(const char* mode) { return std::string(mode) == "openbox"; }

// Runs the scenarios under a fresh X server of 1280 x 1024 pixels and returns the facts; the
// screenshots stay in `artefacts`.
Facts Drive(const char* mode, const QString& artefacts, const QStringList& scenarios) {
  QDir(artefacts).removeRecursively();
  QProcess run;
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  run.start("bash", QStringList{SKYLOOM_SOURCE_DIR "/tests/app/in_x_server.sh", "bash",
                                SKYLOOM_SOURCE_DIR "/tests/app/drive_placement.sh",
                                SKYLOOM_BIN_DIR "/skyloom", artefacts, mode} +
                        scenarios);
  EXPECT_TRUE(run.waitForFinished(100000)) << "the runs did not finish";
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

// One scenario in one mode.
struct PlacementCase {
  const char* mode;
  const Scenario* scenario;
};

void PrintTo(const PlacementCase& placement, std::ostream* out) {
  *out << placement.mode << " " << placement.scenario->name;
}

// Every scenario under openbox; those that need no window manager on the bare server too.
std::vector<PlacementCase> PlacementCases() {
  std::vector<PlacementCase> cases;
  for (const char* mode : {"openbox", "bare"}) {
    for (const Scenario& scenario : kScenarios) {
      if (WithManager(mode) || !scenario.needsManager) cases.push_back({mode, &scenario});
    }
  }
  return cases;
}

class RealWindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RealWindowPlacementTest, FrameOpensAtTheStoredBoundsAndClosingStoresTheFrameShown) {
  const char* mode = GetParam().mode;
  const Scenario& scenario = *GetParam().scenario;
  QStringList runs;
  for (const Start& run : scenario.runs) runs << run.steps;
  Facts facts =
      Drive(mode, QString(SKYLOOM_ARTEFACT_DIR "/placement_%1_%2").arg(mode, scenario.name),
            {QString("%1|%2|%3").arg(scenario.name, scenario.store, runs.join(';'))});

  std::string allFacts;
  for (const auto& [key, value] : facts) allFacts += "\n  " + key + "=" + value;
  SCOPED_TRACE("what the window system showed:" + allFacts);
  for (std::size_t number = 1; number <= scenario.runs.size(); ++number) {
    const Start& run = scenario.runs[number - 1];
    const std::string at = std::string(scenario.name) + "." + std::to_string(number) + ".";
    SCOPED_TRACE(at + " " + run.steps);
    const QRect client = Rect(facts[at + "start_client"]);
    // The frame as the window tree shows it, and the manager's extents around the client.
    EXPECT_EQ(facts[at + "start_frame"], Text(run.opensAt));
    if (WithManager(mode)) {
      ASSERT_NE(facts[at + "start_extents"], "none") << "the manager framed nothing";
      EXPECT_EQ(Text(FrameAround(client, facts[at + "start_extents"])), Text(run.opensAt));
      EXPECT_LT(client.height(), run.opensAt.height()) << "a frame with a caption bar";
    } else {
      EXPECT_EQ(Text(client), Text(run.opensAt));
    }
    EXPECT_EQ(facts[at + "start_state"].find("MAXIMIZED"), std::string::npos)
        << "opens as a normal window";
    EXPECT_EQ(facts[at + "ended"], "yes");
    EXPECT_EQ(facts[at + "stored"], run.stores);
    // The store stands for the frame the window showed as it was closed.
    EXPECT_EQ(Text(StoredFrame(facts[at + "stored"])), facts[at + "close_frame"]);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RealWindowPlacementTest, ::testing::ValuesIn(PlacementCases()),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                           return std::string(info.param.mode) + "_" + info.param.scenario->name;
                         });

class RealHelpWindowsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealHelpWindowsTest, HelpWindowsAreOwnedByTheMainWindowAndAboutIsCentredOverIt) {
  const QString artefacts = QString(SKYLOOM_ARTEFACT_DIR "/help_windows_") + GetParam();
  Facts facts = Drive(GetParam(), artefacts, {"help||help exit"});
  const std::string mainId = facts["help.1.main_id"];
  ASSERT_FALSE(mainId.empty());
  EXPECT_EQ(facts["help.1.tips_transient_for"], mainId);
  EXPECT_EQ(facts["help.1.about_transient_for"], mainId);
  EXPECT_NE(facts["help.1.tips_state"].find("MODAL"), std::string::npos)
      << facts["help.1.tips_state"];
  EXPECT_NE(facts["help.1.about_state"].find("MODAL"), std::string::npos)
      << facts["help.1.about_state"];
  if (WithManager(GetParam())) {
    // Sizable with all three boxes: the manager offers each of them.
    const std::string actions = facts["help.1.tips_actions"];
    for (const char* action : {"MINIMIZE", "MAXIMIZE_HORZ", "RESIZE", "CLOSE"}) {
      EXPECT_NE(actions.find(action), std::string::npos) << action << " in " << actions;
    }
  }
  const QRect about = Rect(facts["help.1.about_frame"]);
  const QRect main = Rect(facts["help.1.main_frame"]);
  ASSERT_FALSE(about.isEmpty());
  EXPECT_LE((about.center() - main.center()).manhattanLength(), 1)
      << Text(about) << " over " << Text(main);
  EXPECT_EQ(facts["help.1.ended"], "yes");
  for (const char* shot : {"main_", "tips_", "about_"}) {
    EXPECT_FALSE(QImage(artefacts + "/" + shot + GetParam() + ".png").isNull()) << shot;
  }
}

INSTANTIATE_TEST_SUITE_P(UnderOpenboxAndBare, RealHelpWindowsTest,
                         ::testing::Values("openbox", "bare"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace skyloom
