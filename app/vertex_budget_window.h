// The Vertex Budget Chart window frmVertexBudget: how close the render of the mesh comes to the
// picture shown (PSNR) at vertex targets from 250 to 30000, in the standard pipeline and in Best
// quality, with the Vertex Target marked, so that a user can pick the smallest target that looks
// right.
#pragma once

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QValueAxis>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "mesh/rgb_image.h"
#include "platform/preview_raster.h"
#include "quality/vertex_budget_curve.h"

namespace skyloom {

// A window owned by the main window (it closes and minimizes with it), not modal, opened centred
// over it on the work area; its layout scrolls on a screen too small for it. The curve is worked
// out by VertexBudgetCurve on a worker thread, from the picture as stretched into the preview,
// sampled when the work starts; the window stays responsive, a progress bar counts the steps, and
// the points appear as they come. Closing the window tells the worker to stop, and the window waits
// for it only when it starts another run, is destroyed or the program ends, which the worker's stop
// checks keep short. A finished curve is kept while the picture shown stays the same; showing the
// window again for another picture, or a new picture while it shows, works it out anew.
class frmVertexBudget : public QWidget {
  Q_OBJECT

 public:
  // `raster` belongs to the owner and outlives the window.
  frmVertexBudget(QWidget* owner, const PreviewRaster& raster);
  ~frmVertexBudget() override;

  // The vertex targets of the chart, in increasing order.
  static const std::vector<std::int64_t>& Targets();

  // Marks `vertexTarget` on the chart (a vertical line, named in the legend).
  void MarkTarget(double vertexTarget);

  // Starts working the curve out for the picture shown now, when the window shows and the curve
  // shown (or being worked out) is of another picture; a hidden window does it when it shows next.
  void Refresh();

  // Whether the worker thread is still at work (a stopped worker ends within a step).
  bool working() const { return working_; }

  // The points shown so far, in the targets' order.
  const std::vector<BudgetPoint>& points() const { return points_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Start();
  // Tells the worker to stop and waits for it.
  void StopWorker();
  void ShowProgress(int run, int done, int total);
  void AddPoint(int run, const BudgetPoint& point);
  void Finish(int run, bool cancelled);
  void ScalePsnrAxis();
  void ShowPointFigures(const QPointF& point, bool hovering);

  const PreviewRaster& raster_;
  // The picture of the points shown, and whether its run has worked them all out: set by the
  // worker as it ends, before the last points are drawn, so that a window closed in between keeps
  // the finished curve.
  RgbImage picture_;
  std::atomic<bool> complete_ = false;
  std::vector<BudgetPoint> points_;
  double markedTarget_ = 0;

  QChart* chart_ = nullptr;
  QChartView* chartView_ = nullptr;
  QLineSeries* standard_ = nullptr;
  QLineSeries* best_ = nullptr;
  QLineSeries* marker_ = nullptr;
  QValueAxis* psnrAxis_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* lblStatus_ = nullptr;

  // The number of the latest run: what earlier runs still report is dropped.
  int run_ = 0;
  std::atomic<bool> working_ = false;
  // Declared last, so that it is stopped and joined before anything it reports to goes.
  std::jthread worker_;
};

}  // namespace skyloom
