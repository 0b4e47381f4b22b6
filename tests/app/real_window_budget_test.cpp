// The Vertex Budget Chart in the real skyloom, in a real X window under Xvfb and openbox: closed
// while its worker runs, drawn to the end, and the program ended during a run, without a crash.
// Screenshots are left in the artefact folder (real_window_budget: chart, screen).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMap>

#include "tests/app/real_window_support.h"

namespace skyloom {
namespace {

using testing::DriveInXServer;

// Pixels of `shot` within a small distance of `colour` in every channel (the lines are smoothed).
int PixelsNear(const QImage& shot, QColor colour) {
  constexpr int kTolerance = 24;
  int count = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      count += std::abs(c.red() - colour.red()) <= kTolerance &&
               std::abs(c.green() - colour.green()) <= kTolerance &&
               std::abs(c.blue() - colour.blue()) <= kTolerance;
    }
  }
  return count;
}

TEST(RealWindowBudgetTest, TheChartDrawsBothCurvesAndItsWorkerNeverOutlivesTheProgram) {
  const QString artefacts = SKYLOOM_ARTEFACT_DIR "/real_window_budget";
  QDir(artefacts).removeRecursively();
  const QMap<QString, QString> facts = DriveInXServer(
      "drive_budget.sh",
      {SKYLOOM_BIN_DIR "/skyloom", artefacts, SKYLOOM_SOURCE_DIR "/app/art/poor.png"}, artefacts,
      140000);
  EXPECT_EQ(facts.value("chart_window"), "yes");
  EXPECT_EQ(facts.value("alive_after_closing_mid_run"), "yes");
  EXPECT_EQ(facts.value("alive_after_new_picture"), "yes");
  EXPECT_EQ(facts.value("ended"), "yes");
  EXPECT_EQ(facts.value("exit_status"), "0");

  // Both curves drawn, in the standard pipeline's blue and Best's orange.
  const QImage chart(artefacts + "/chart.png");
  ASSERT_FALSE(chart.isNull());
  EXPECT_GT(PixelsNear(chart, QColor(50, 90, 170)), 400);
  EXPECT_GT(PixelsNear(chart, QColor(230, 120, 20)), 400);
}

}  // namespace
}  // namespace skyloom
