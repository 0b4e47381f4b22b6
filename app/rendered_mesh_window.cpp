// The Rendered Mesh window: layout, rendering on every change, the render / heat map switch.
#include "app/rendered_mesh_window.h"

#include <QShowEvent>
#include <utility>

#include "app/art.h"
#include "app/twips_layout.h"
#include "app/window_placement.h"
#include "btg/btg_records.h"
#include "mesh/grid.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/mesh_views.h"
#include "platform/fonts.h"
#include "platform/raster_image.h"
#include "render/image_error.h"

namespace skyloom {
namespace {

// The layout in twips: two views of the preview's size side by side, a 120-twip margin around
// and between everything.
constexpr int kMargin = 120;
// Each row's top is the row above's top plus its height and a 120-twip margin, so a taller row
// moves every row below it: the views start at 120 + 285 = 405 twips.
constexpr int kCaptionHeight = 285;
constexpr int kViewTop = kMargin + kCaptionHeight;
constexpr int kRightViewLeft = kMargin + kPreviewWidth + kMargin;
constexpr int kSwitchTop = kViewTop + kPreviewHeight + kMargin;
constexpr int kFiguresTop = kSwitchTop + kCaptionHeight + kMargin;
// The seam and pole figures, and up to two hints.
constexpr int kSphereTop = kFiguresTop + kCaptionHeight + kMargin;
// Three lines of 195 twips each, for the seam and pole figures and up to two hints.
constexpr int kSphereHeight = 3 * 195;
constexpr int kNotesTop = kSphereTop + kSphereHeight + kMargin;
constexpr int kNotesHeight = 1200;  // room for five lines of notes
// Two previews side by side with three margins: left, between and right.
constexpr int kClientWidth = kRightViewLeft + kPreviewWidth + kMargin;
constexpr int kClientHeight = kNotesTop + kNotesHeight + kMargin;
// The width of both views and the margin between them (2 × kPreviewWidth + 120). Rows that run
// across the window use it.
constexpr int kFullWidth = kClientWidth - 2 * kMargin;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(DesignedFont("MS Sans Serif", 8.25));
  return label;
}

}  // namespace

// Only the controls are built here. Rendering waits for Refresh, which showEvent calls, so an
// unshown window costs no render.
frmRenderedMesh::frmRenderedMesh(QWidget* owner, const PreviewRaster& raster,
                                 const std::vector<std::string>& notes)
    : QWidget(owner, kOwnedWindowFlags), raster_(raster), notes_(notes) {
  setObjectName("frmRenderedMesh");
  setWindowTitle("Rendered Mesh");
  setWindowIcon(WindowIcon());
  // Every control is placed on this surface, not on the window itself, so the whole layout scrolls
  // when the screen is too small for it.
  QWidget* surface = ScrollingSurfaceInTwips(this, kClientWidth, kClientHeight);

  PlaceInTwips(MakeLabel(surface, "lblPicture", "Picture"), kMargin, kMargin, kPreviewWidth,
               kCaptionHeight);
  lblRender_ = MakeLabel(surface, "lblRender", "Rendered mesh");
  PlaceInTwips(lblRender_, kRightViewLeft, kMargin, kPreviewWidth, kCaptionHeight);

  picPicture_ = new PictureView(surface);
  picPicture_->setObjectName("picPicture");
  PlaceInTwips(picPicture_, kMargin, kViewTop, kPreviewWidth, kPreviewHeight);
  picRender_ = new PictureView(surface);
  picRender_->setObjectName("picRender");
  PlaceInTwips(picRender_, kRightViewLeft, kViewTop, kPreviewWidth, kPreviewHeight);

  const QFont font = DesignedFont("MS Sans Serif", 8.25);
  optRender_ = new QRadioButton("&Render", surface);
  optRender_->setFont(font);
  optRender_->setObjectName("optRender");
  // Render starts checked, so the heat map shows only once it is chosen.
  optRender_->setChecked(true);
  PlaceInTwips(optRender_, kMargin, kSwitchTop, 1500, kCaptionHeight);
  optHeatMap_ = new QRadioButton("&Error heat map", surface);
  optHeatMap_->setFont(font);
  optHeatMap_->setObjectName("optHeatMap");
  // 1620 is the Render button's 1500 twips plus a 120-twip gap. The legend's 3940 is 1620 + 2200 +
  // 120 in the same way.
  PlaceInTwips(optHeatMap_, kMargin + 1620, kSwitchTop, 2200, kCaptionHeight);
  PlaceInTwips(MakeLabel(surface, "lblLegend",
                         "Heat map of the mean channel error: 0 black, 16 purple, 48 red, "
                         "112 yellow, 255 white"),
               kMargin + 3940, kSwitchTop, kFullWidth - 3940, kCaptionHeight);
  // Only optRender_ is connected. The two buttons share a parent and exclude each other, so
  // choosing either one toggles optRender_, and this one signal covers both.
  connect(optRender_, &QRadioButton::toggled, this, &frmRenderedMesh::ShowChosenImage);

  lblFigures_ = MakeLabel(surface, "lblFigures", "");
  PlaceInTwips(lblFigures_, kMargin, kFiguresTop, kFullWidth, kCaptionHeight);
  lblSphere_ = MakeLabel(surface, "lblSphere", "");
  lblSphere_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PlaceInTwips(lblSphere_, kMargin, kSphereTop, kFullWidth, kSphereHeight);
  lblNotes_ = MakeLabel(surface, "lblNotes", "");
  lblNotes_->setWordWrap(true);
  lblNotes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PlaceInTwips(lblNotes_, kMargin, kNotesTop, kFullWidth, kNotesHeight);

  CentreOverOwner(this, owner);
}

void frmRenderedMesh::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Refresh does nothing while the window is hidden, so anything that changed while it was hidden
  // is rendered here.
  Refresh();
}

void frmRenderedMesh::Refresh() {
  // A hidden window skips the render and the measuring. Its next showEvent brings it back here.
  if (!isVisible()) return;
  // The picture is shown even when there is no mesh.
  picPicture_->SetPicture(raster_.raster());
  hasMesh_ = HasMesh();
  optRender_->setEnabled(hasMesh_);
  optHeatMap_->setEnabled(hasMesh_);
  if (!hasMesh_) {
    // render_ is emptied so the right view shows no stale render. heatMap_ is kept, but
    // ShowChosenImage never picks it while hasMesh_ is false.
    render_ = RgbImage();
    lblFigures_->setText("No mesh in memory");
    lblSphere_->clear();
    lblNotes_->clear();
    ShowChosenImage();
    return;
  }

  // Render, measure, and the figures of the mesh.
  const RgbImage picture = RgbImageOf(raster_.raster());
  // The render comes from a copy of the mesh tables, measured against the same picture that the
  // left view shows.
  MeshFigures figures = MeasureMesh(CopyMeshTables(), &picture);
  render_ = std::move(figures.render);
  // This must come after render_ takes the render, because the heat map compares that render with
  // the picture.
  heatMap_ = ErrorHeatMap(render_, picture);
  const MeshTables& mesh = Mesh();
  lblFigures_->setText(
      QString("Vertices: %1    Polygons: %2    File size: %3 bytes    PSNR: %4    Mean error: %5")
          .arg(mesh.vertexCount)
          .arg(mesh.faceCount)
          .arg(BtgFileSize(mesh.vertexCount, mesh.faceCount))
          .arg(QString::fromStdString(PsnrText(figures.error.psnr)))
          .arg(figures.error.meanAbsoluteError, 0, 'f', 2));
  // Where the sides meet on the game's sphere and how much reaches its poles, with the hints.
  QStringList sphere = {QString::fromStdString(SphereFiguresLine(figures.seam, figures.poles))};
  // Each hint goes on its own line under the figures line, within the three lines that
  // kSphereHeight allows.
  for (const std::string& hint : SphereHints(figures.seam, figures.poles))
    sphere << QString::fromStdString(hint);
  lblSphere_->setText(sphere.join("\n"));
  QStringList notes;
  for (const std::string& note : notes_) notes << QString::fromStdString(note);
  // The notes are joined by "; ": the notes "a" and "b" read "Read from a file made elsewhere: a;
  // b.". With no notes the label stays empty.
  lblNotes_->setText(
      notes.isEmpty() ? QString() : "Read from a file made elsewhere: " + notes.join("; ") + ".");
  ShowChosenImage();
}

void frmRenderedMesh::ShowChosenImage() {
  // Without a mesh the render side is chosen even if the heat map button stays checked.
  const bool heat = hasMesh_ && optHeatMap_->isChecked();
  lblRender_->setText(heat ? "Error heat map" : "Rendered mesh");
  picRender_->SetPicture(QImageOf(heat ? heatMap_ : render_));
}

}  // namespace skyloom
