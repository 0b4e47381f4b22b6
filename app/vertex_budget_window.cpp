// The Vertex Budget Chart window: layout, the worker run and its reports, the chart's series.
#include "app/vertex_budget_window.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QCloseEvent>
#include <QCursor>
#include <QLegendMarker>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/art.h"
#include "app/twips_layout.h"
#include "app/window_placement.h"
#include "mesh/color_map.h"
#include "pipeline/mesh_views.h"
#include "platform/fonts.h"

namespace skyloom {
namespace {

// The layout in twips: the chart, then the progress bar and the status line under it, a 120-twip
// margin around and between everything.
constexpr int kMargin = 120;
constexpr int kChartWidth = 10800;
constexpr int kChartHeight = 6600;
constexpr int kLineHeight = 285;
constexpr int kProgressTop = kMargin + kChartHeight + kMargin;
constexpr int kProgressWidth = 3000;
constexpr int kClientWidth = kMargin + kChartWidth + kMargin;
constexpr int kClientHeight = kProgressTop + kLineHeight + kMargin;

// Each about 1.4 times the one before, from the range of 250 to 30000: enough points for a
// smooth curve, and the whole takes about as long as a couple of Generate BTG runs at 30000.
const std::vector<std::int64_t> kTargets = {250,  350,  500,  700,   1000,  1400,  2000, 2800,
                                            4000, 5600, 8000, 11000, 15000, 21000, 30000};

// An identical render has an infinite PSNR; it is drawn at this height, above any real figure.
constexpr double kIdenticalPsnr = 100;

// The PSNR axis is marked every 5 dB, and leaves at least 1 dB above the highest point so that its
// dot shows whole.
constexpr double kPsnrStep = 5;
constexpr double kPsnrHeadroom = 1;

// The colours of the quality benchmark's chart: the standard pipeline grey-blue, Best orange.
const QColor kStandardColour(50, 90, 170);
const QColor kBestColour(230, 120, 20);
const QColor kMarkerColour(120, 120, 120);

// The chart's x is log10 of the target: a log scale, labelled at the targets themselves.
double ChartX(double target) { return std::log10(target); }

double ChartY(double psnr) { return std::isinf(psnr) ? kIdenticalPsnr : psnr; }

QLineSeries* MakeSeries(QChart* chart, const QString& name, const QColor& colour) {
  auto* series = new QLineSeries(chart);
  series->setName(name);
  series->setPen(QPen(colour, 2));
  chart->addSeries(series);
  return series;
}

}  // namespace

const std::vector<std::int64_t>& frmVertexBudget::Targets() { return kTargets; }

frmVertexBudget::frmVertexBudget(QWidget* owner, const PreviewRaster& raster)
    : QWidget(owner, kOwnedWindowFlags), raster_(raster) {
  setObjectName("frmVertexBudget");
  setWindowTitle("Vertex Budget Chart");
  setWindowIcon(WindowIcon());
  QWidget* surface = ScrollingSurfaceInTwips(this, kClientWidth, kClientHeight);
  const QFont font = DesignedFont("MS Sans Serif", 8.25);

  // The chart: both qualities and the marked target over a log scale of targets.
  chart_ = new QChart();
  chart_->setTitle("PSNR of the rendered mesh against the picture shown");
  chart_->setFont(font);
  standard_ = MakeSeries(chart_, "Standard", kStandardColour);
  best_ = MakeSeries(chart_, "Best quality", kBestColour);
  marker_ = MakeSeries(chart_, "", kMarkerColour);
  for (QLineSeries* series : {standard_, best_}) {
    series->setPointsVisible(true);
    connect(series, &QLineSeries::hovered, this, &frmVertexBudget::ShowPointFigures);
  }
  auto* targetAxis = new QCategoryAxis(chart_);
  targetAxis->setTitleText("Vertex target");
  targetAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  targetAxis->setRange(ChartX(kTargets.front()), ChartX(kTargets.back()));
  for (const std::int64_t target : {250, 500, 1000, 2000, 4000, 8000, 15000, 30000})
    targetAxis->append(QString::number(target), ChartX(static_cast<double>(target)));
  psnrAxis_ = new QValueAxis(chart_);
  psnrAxis_->setTitleText("PSNR (dB)");
  psnrAxis_->setLabelFormat("%.0f");
  psnrAxis_->setTickType(QValueAxis::TicksDynamic);
  psnrAxis_->setTickAnchor(0);
  psnrAxis_->setTickInterval(kPsnrStep);
  psnrAxis_->setRange(0, 50);
  chart_->addAxis(targetAxis, Qt::AlignBottom);
  chart_->addAxis(psnrAxis_, Qt::AlignLeft);
  for (QLineSeries* series : {standard_, best_, marker_}) {
    series->attachAxis(targetAxis);
    series->attachAxis(psnrAxis_);
  }
  chart_->legend()->setAlignment(Qt::AlignBottom);

  chartView_ = new QChartView(chart_, surface);
  chartView_->setObjectName("chtBudget");
  chartView_->setRenderHint(QPainter::Antialiasing);
  PlaceInTwips(chartView_, kMargin, kMargin, kChartWidth, kChartHeight);

  progress_ = new QProgressBar(surface);
  progress_->setObjectName("ProgressBudget");
  progress_->setTextVisible(false);
  PlaceInTwips(progress_, kMargin, kProgressTop, kProgressWidth, kLineHeight);
  lblStatus_ = new QLabel(surface);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setFont(font);
  PlaceInTwips(lblStatus_, kMargin + kProgressWidth + kMargin, kProgressTop,
               kChartWidth - kProgressWidth - kMargin, kLineHeight);

  // The program may end with the window still in place: the worker ends first.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &frmVertexBudget::StopWorker);
  CentreOverOwner(this, owner);
}

frmVertexBudget::~frmVertexBudget() { StopWorker(); }

void frmVertexBudget::StopWorker() {
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

void frmVertexBudget::MarkTarget(double vertexTarget) {
  markedTarget_ = vertexTarget;
  // Targets off the chart are marked at its nearer edge.
  const double x = ChartX(std::clamp(vertexTarget, static_cast<double>(kTargets.front()),
                                     static_cast<double>(kTargets.back())));
  marker_->clear();
  marker_->append(x, psnrAxis_->min());
  marker_->append(x, psnrAxis_->max());
  marker_->setName(QString("Vertex target %1").arg(vertexTarget));
}

void frmVertexBudget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
}

void frmVertexBudget::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // The run is dropped: what it still reports is ignored, and the next showing starts afresh.
  worker_.request_stop();
  if (!complete_) {
    ++run_;
    picture_ = RgbImage();
  }
}

void frmVertexBudget::Refresh() {
  if (!isVisible()) return;
  const RgbImage shown = SampleGridPicture(raster_);
  const bool sameRun = shown == picture_ && (complete_ || working_);
  if (!sameRun) {
    picture_ = shown;
    Start();
  }
}

void frmVertexBudget::Start() {
  // A new run: the last worker is told to stop and waited for, and its points go.
  StopWorker();
  const int run = ++run_;
  complete_ = false;
  points_.clear();
  standard_->clear();
  best_->clear();
  lblStatus_->setText("Working out the PSNR at each vertex target\u2026");
  progress_->setValue(0);

  working_ = true;
  worker_ = std::jthread([this, run, picture = picture_](std::stop_token stop) {
    const BudgetCurve curve = VertexBudgetCurve(
        picture, kTargets,
        {.cancelled = [&stop] { return stop.stop_requested(); },
         .progress =
             [this, run](int done, int total) {
               QMetaObject::invokeMethod(
                   this, [=, this] { ShowProgress(run, done, total); }, Qt::QueuedConnection);
             },
         .pointDone =
             [this, run](const BudgetPoint& point) {
               QMetaObject::invokeMethod(
                   this, [=, this] { AddPoint(run, point); }, Qt::QueuedConnection);
             }});
    const bool cancelled = curve.cancelled;
    if (!cancelled) complete_ = true;
    QMetaObject::invokeMethod(
        this, [=, this] { Finish(run, cancelled); }, Qt::QueuedConnection);
    working_ = false;
  });
}

void frmVertexBudget::ShowProgress(int run, int done, int total) {
  if (run != run_) return;
  progress_->setRange(0, total);
  progress_->setValue(done);
}

void frmVertexBudget::AddPoint(int run, const BudgetPoint& point) {
  if (run != run_) return;
  points_.push_back(point);
  const double x = ChartX(static_cast<double>(point.target));
  standard_->append(x, ChartY(point.standard.psnr));
  best_->append(x, ChartY(point.best.psnr));
  ScalePsnrAxis();
}

void frmVertexBudget::Finish(int run, bool cancelled) {
  // A run is only stopped once a newer one has begun, or the window or the program goes.
  if (run != run_ || cancelled) return;
  lblStatus_->setText(
      QString("%1 vertex targets, both qualities, as Generate BTG gives them. Hover over a point "
              "for its figures.")
          .arg(points_.size()));
}

// From the lowest to the highest figure shown, widened to whole steps with room above the highest
// point for its dot.
void frmVertexBudget::ScalePsnrAxis() {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const BudgetPoint& point : points_) {
    for (const double psnr : {ChartY(point.standard.psnr), ChartY(point.best.psnr)}) {
      low = std::min(low, psnr);
      high = std::max(high, psnr);
    }
  }
  psnrAxis_->setRange(std::floor(low / kPsnrStep) * kPsnrStep,
                      std::ceil((high + kPsnrHeadroom) / kPsnrStep) * kPsnrStep);
  MarkTarget(markedTarget_);
}

void frmVertexBudget::ShowPointFigures(const QPointF& point, bool hovering) {
  if (!hovering || points_.empty()) {
    QToolTip::hideText();
    return;
  }
  const auto nearest =
      std::min_element(points_.begin(), points_.end(), [&](const auto& a, const auto& b) {
        return std::abs(ChartX(static_cast<double>(a.target)) - point.x()) <
               std::abs(ChartX(static_cast<double>(b.target)) - point.x());
      });
  QToolTip::showText(
      QCursor::pos(),
      QString("%1 vertices\nStandard: %2, %3 polygons\nBest quality: %4, %5 polygons")
          .arg(nearest->target)
          .arg(QString::fromStdString(PsnrText(nearest->standard.psnr)))
          .arg(nearest->standard.polygons)
          .arg(QString::fromStdString(PsnrText(nearest->best.psnr)))
          .arg(nearest->best.polygons),
      chartView_);
}

}  // namespace skyloom
