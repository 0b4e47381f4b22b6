// The Vertex Budget Chart window: the core's curve for the picture shown, drawn as it comes, the
// Vertex Target marked, a worker that stops when the window closes or the program ends, and a
// new run for a new picture.
#include "app/vertex_budget_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QChartView>
#include <QLineSeries>
#include <QProgressBar>
#include <QTest>
#include <QValueAxis>
#include <chrono>
#include <cmath>
#include <thread>

#include "mesh/color_map.h"
#include "tests/app/app_test_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::AnswerNextFileDialog;
using testing::MainWindowTest;
using testing::ScratchFolder;

// A whole curve takes a few seconds; a stopped worker ends within a step.
constexpr int kCurveMs = 60000;
constexpr int kStopMs = 5000;

class VertexBudgetWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    window->show();
  }

  void Open() { window->findChild<QAction*>("mnuViewVertexBudget")->trigger(); }
  frmVertexBudget* Chart() { return window->findChild<frmVertexBudget*>("frmVertexBudget"); }
  bool Finished() {
    return QTest::qWaitFor(
        [&] {
          return !Chart()->working() &&
                 Chart()->points().size() == frmVertexBudget::Targets().size();
        },
        kCurveMs);
  }
  QLineSeries* Series(int k) {
    return qobject_cast<QLineSeries*>(
        Chart()->findChild<QChartView*>("chtBudget")->chart()->series()[k]);
  }

  // Loads `picture` through Load Image.
  void LoadPicture(const QImage& picture) {
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "picture.png").string())));
    AnswerNextFileDialog(QString::fromStdString((folder / "picture.png").string()));
    window->findChild<QAction*>("mnuFileOpen")->trigger();
  }

  ScratchFolder folder;
};

TEST_F(VertexBudgetWindowTest, DrawsTheCoreCurveOfThePictureShownWithTheTargetMarked) {
  Open();
  ASSERT_NE(Chart(), nullptr);
  EXPECT_TRUE(Chart()->isVisible());
  EXPECT_EQ(Chart()->parentWidget(), window.get());
  ASSERT_TRUE(Finished());

  // The core's figures for the bare picture, drawn against log10 of the target.
  const BudgetCurve expected =
      VertexBudgetCurve(SampleGridPicture(window->previewRaster()), frmVertexBudget::Targets());
  ASSERT_EQ(Chart()->points().size(), expected.points.size());
  EXPECT_EQ(Series(0)->name(), "Standard");
  EXPECT_EQ(Series(1)->name(), "Best quality");
  for (std::size_t i = 0; i < expected.points.size(); ++i) {
    const BudgetPoint& want = expected.points[i];
    const BudgetPoint& shown = Chart()->points()[i];
    EXPECT_EQ(shown.target, want.target);
    EXPECT_EQ(shown.standard.psnr, want.standard.psnr);
    EXPECT_EQ(shown.best.psnr, want.best.psnr);
    EXPECT_EQ(shown.best.polygons, want.best.polygons);
    EXPECT_EQ(Series(0)->at(static_cast<int>(i)),
              QPointF(std::log10(want.target), want.standard.psnr));
    EXPECT_EQ(Series(1)->at(static_cast<int>(i)), QPointF(std::log10(want.target), want.best.psnr));
  }
  auto* progress = Chart()->findChild<QProgressBar*>("ProgressBudget");
  EXPECT_EQ(progress->value(), progress->maximum());
  EXPECT_EQ(progress->maximum(), 2 * static_cast<int>(expected.points.size()));

  // The axes, and the target marked from bottom to top.
  const QList<QAbstractAxis*> axes = Series(0)->attachedAxes();
  ASSERT_EQ(axes.size(), 2);
  EXPECT_EQ(axes[0]->titleText(), "Vertex target");
  EXPECT_EQ(axes[1]->titleText(), "PSNR (dB)");
  auto* psnr = qobject_cast<QValueAxis*>(axes[1]);
  const auto marked = [&](double target) {
    return Series(2)->points() ==
           QList<QPointF>{{std::log10(target), psnr->min()}, {std::log10(target), psnr->max()}};
  };
  EXPECT_EQ(Series(2)->name(), "Vertex target 1000");
  EXPECT_TRUE(marked(1000));
  window->findChild<QLineEdit*>("Text1")->setText("4000");
  EXPECT_EQ(Series(2)->name(), "Vertex target 4000");
  EXPECT_TRUE(marked(4000));
}

TEST_F(VertexBudgetWindowTest, ClosingStopsTheWorkerAndAFinishedCurveIsKeptForItsPicture) {
  // Closed at once: the whole curve takes far longer than the worker needs to see the close.
  // (Waiting for a first point before closing would race a busy machine, on which the window's
  // first events can come after the worker has finished.)
  Open();
  ASSERT_TRUE(Chart()->working());
  Chart()->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Chart()->working(); }, kStopMs));
  EXPECT_LT(Chart()->points().size(), frmVertexBudget::Targets().size());

  // Open again: worked out afresh. Closed once the worker has ended but before the window has
  // drawn its last points (no events handled meanwhile), and opened again: the finished curve is
  // kept, not worked out again, and its points arrive.
  Open();
  EXPECT_TRUE(Chart()->working());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCurveMs);
  while (Chart()->working() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Chart()->close();
  Open();
  EXPECT_FALSE(Chart()->working());
  ASSERT_TRUE(Finished());

  // And kept while the picture stays.
  const std::vector<BudgetPoint> first = Chart()->points();
  Chart()->close();
  Open();
  EXPECT_FALSE(Chart()->working());
  EXPECT_EQ(Chart()->points().size(), first.size());
}

TEST_F(VertexBudgetWindowTest, ANewPictureIsWorkedOutAndTheProgramCanEndDuringARun) {
  Open();
  ASSERT_TRUE(Finished());

  // One grey all over: every mesh renders it exactly, an infinite PSNR drawn at the top.
  QImage grey(640, 480, QImage::Format_RGB32);
  grey.fill(qRgb(90, 90, 90));
  LoadPicture(grey);
  ASSERT_TRUE(Finished());
  for (const BudgetPoint& point : Chart()->points()) {
    EXPECT_TRUE(std::isinf(point.standard.psnr));
    EXPECT_TRUE(std::isinf(point.best.psnr));
    EXPECT_EQ(point.standard.vertices, 4u);
  }
  EXPECT_EQ(Series(0)->at(0).y(), 100);

  // Another picture, and the main window goes in the middle of its run: the worker is stopped
  // and waited for, and nothing it still reports reaches a window that is gone.
  grey.fill(qRgb(10, 200, 40));
  grey.setPixel(300, 200, qRgb(255, 255, 255));
  LoadPicture(grey);
  EXPECT_TRUE(Chart()->working());
  window.reset();
  // The worker has been waited for: whatever it posted before it stopped is delivered now.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace skyloom
