// The Game View window: layout, the switches, the figures and Save Panorama As.
#include "app/game_view_window.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/art.h"
#include "app/message_box.h"
#include "app/window_placement.h"
#include "mesh/mesh_tables.h"
#include "pipeline/mesh_views.h"
#include "platform/display_opengl.h"
#include "platform/fonts.h"

namespace skyloom {
namespace {

QLabel* MakeLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(DesignedFont("MS Sans Serif", 8.25));
  return label;
}

// A notice in the view's place, as large as the view.
QLabel* MakeNotice(QWidget* parent, const char* name, const QString& text) {
  QLabel* notice = MakeLabel(parent, name);
  notice->setText(text);
  notice->setAlignment(Qt::AlignCenter);
  notice->setWordWrap(true);
  notice->setMinimumSize(800, 600);
  return notice;
}

// Switches and the button leave the keys to the view: they take no focus (their access letters
// still work).
QCheckBox* MakeSwitch(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setFont(DesignedFont("MS Sans Serif", 8.25));
  box->setChecked(checked);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

}  // namespace

frmGameView::frmGameView(QWidget* owner) : QWidget(owner, kOwnedWindowFlags), dlgPanorama_(this) {
  setObjectName("frmGameView");
  setWindowTitle("Game View");
  setWindowIcon(WindowIcon());
  dlgPanorama_.SetTitle("Save Panorama As");
  dlgPanorama_.SetFilter("PNG Files (*.png)|*.png");

  // The view takes the window's top left corner, without a margin, so that its pixels are the
  // window's.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  if (DisplayOffersOpenGl()) {
    canvas_ = new GameViewCanvas(this);
    layout->addWidget(canvas_, 1);
  } else {
    layout->addWidget(
        MakeNotice(this, "lblNoOpenGl",
                   "This display offers no OpenGL, which Game View draws with. skyloom-batch "
                   "--game-view draws the same view in software."),
        1);
  }

  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(8, 0, 8, 0);
  chkSeam_ = MakeSwitch(this, "chkSeam", "&Seam", true);
  chkGrid_ = MakeSwitch(this, "chkGrid", "&Grid", false);
  chkEdges_ = MakeSwitch(this, "chkEdges", "Mesh &edges", false);
  cmdSavePanorama_ = new QPushButton("Save &Panorama As...", this);
  cmdSavePanorama_->setObjectName("cmdSavePanorama");
  cmdSavePanorama_->setFont(DesignedFont("MS Sans Serif", 8.25));
  cmdSavePanorama_->setFocusPolicy(Qt::NoFocus);
  lblLook_ = MakeLabel(this, "lblLook");
  for (QWidget* control : {static_cast<QWidget*>(chkSeam_), static_cast<QWidget*>(chkGrid_),
                           static_cast<QWidget*>(chkEdges_)}) {
    controls->addWidget(control);
  }
  controls->addStretch(1);
  controls->addWidget(lblLook_);
  controls->addStretch(1);
  controls->addWidget(cmdSavePanorama_);
  layout->addLayout(controls);

  lblFigures_ = MakeLabel(this, "lblFigures");
  lblHints_ = MakeLabel(this, "lblHints");
  // Room for both hints from the start, so that a hint coming or going never moves the view.
  lblHints_->setMinimumHeight(2 * lblHints_->fontMetrics().lineSpacing());
  lblHints_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QLabel* label : {lblFigures_, lblHints_}) {
    label->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(label);
  }

  for (QCheckBox* box : {chkSeam_, chkGrid_, chkEdges_}) {
    box->setEnabled(canvas_ != nullptr);
    connect(box, &QCheckBox::toggled, this, &frmGameView::ShowLines);
  }
  connect(cmdSavePanorama_, &QPushButton::clicked, this, &frmGameView::SavePanorama);
  if (canvas_ != nullptr) {
    connect(canvas_, &GameViewCanvas::lookChanged, this, &frmGameView::ShowLook);
    // Queued: the canvas says so while its context is being made, which is no moment to hide it.
    connect(canvas_, &GameViewCanvas::cannotDraw, this, &frmGameView::ShowCannotDraw,
            Qt::QueuedConnection);
    ShowLines();
    ShowLook();
    canvas_->setFocus();
  }
  // Where the window system puts it, moved onto the work area should that put it partly off.
  KeepOnWorkArea(this);
}

void frmGameView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
  // At its first showing the view gets its own size whole, whatever room the controls below
  // took when the layout first sized the window.
  if (!sized_ && canvas_ != nullptr) {
    sized_ = true;
    layout()->activate();
    resize(size() + (canvas_->sizeHint() - canvas_->size()));
  }
}

void frmGameView::Refresh() {
  if (!isVisible()) return;
  mesh_ = HasMesh() ? CopyMeshTables() : PlainMesh();
  if (canvas_ != nullptr) canvas_->SetMesh(mesh_);
  cmdSavePanorama_->setEnabled(!mesh_.faces.empty());
  if (mesh_.faces.empty()) {
    lblFigures_->setText("No mesh in memory");
    lblHints_->clear();
    return;
  }
  // The figures of the flat render: its columns 0 and 639 meet behind the viewer, its first and
  // last 40 rows lie round the poles.
  const MeshFigures figures = MeasureMesh(mesh_, nullptr);
  lblFigures_->setText(QString::fromStdString(SphereFiguresLine(figures.seam, figures.poles)));
  QStringList hints;
  for (const std::string& hint : SphereHints(figures.seam, figures.poles))
    hints << QString::fromStdString(hint);
  lblHints_->setText(hints.join("\n"));
}

void frmGameView::ShowCannotDraw(const QString& reason) {
  if (canvas_->isHidden()) return;  // said already
  QLabel* notice = MakeNotice(this, "lblCannotDraw", "Game View cannot draw: " + reason);
  delete layout()->replaceWidget(canvas_, notice);
  canvas_->hide();
  for (QCheckBox* box : {chkSeam_, chkGrid_, chkEdges_}) box->setEnabled(false);
}

void frmGameView::ShowLook() {
  const Look& look = canvas_->look();
  lblLook_->setText(QString("Yaw %1°, pitch %2°, field of view %3°")
                        .arg(look.yawDegrees, 0, 'f', 0)
                        .arg(look.pitchDegrees, 0, 'f', 0)
                        .arg(look.fovDegrees, 0, 'f', 0));
}

void frmGameView::ShowLines() {
  if (canvas_ == nullptr) return;
  canvas_->SetLines({chkSeam_->isChecked(), chkGrid_->isChecked(), chkEdges_->isChecked()});
}

void frmGameView::SavePanorama() {
  const QString path = dlgPanorama_.ShowSave();
  if (path.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Status saved = skyloom::SavePanorama(mesh_, QFile::encodeName(path).toStdString());
  QApplication::restoreOverrideCursor();
  if (!saved.ok()) {
    ShowMessage(this, " Could not save the panorama: " + QString::fromStdString(saved.message()),
                "Save Error ");
  }
}

}  // namespace skyloom
