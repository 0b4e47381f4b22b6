// Game View's canvas: the painter driven by Qt's OpenGL widget, and the look changed by the user.
#include "app/game_view_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace skyloom {

GameViewCanvas::GameViewCanvas(QWidget* parent) : QOpenGLWidget(parent) {
  setObjectName("picGameView");
  setFocusPolicy(Qt::StrongFocus);
}

GameViewCanvas::~GameViewCanvas() { ReleaseGl(); }

// The painter's GL calls need its context current. A widget whose context was never made has
// nothing to free and returns early.
void GameViewCanvas::ReleaseGl() {
  if (context() == nullptr) return;
  makeCurrent();
  painter_.Release();
  doneCurrent();
}

// Only copies the mesh; the upload waits for paintGL, where the context is current.
void GameViewCanvas::SetMesh(const PlainMesh& mesh) {
  mesh_ = mesh;
  meshChanged_ = true;
  update();
}

void GameViewCanvas::SetLines(const GameViewLines& lines) {
  lines_ = lines;
  update();
}

void GameViewCanvas::SetLook(const Look& look) {
  Look kept = look;
  kept.pitchDegrees = std::clamp(look.pitchDegrees, -90.0, 90.0);
  kept.fovDegrees = std::clamp(look.fovDegrees, kMinFovDegrees, kMaxFovDegrees);
  // std::remainder maps yaw into [-180, 180]; for example, 190 becomes -170. The next line turns
  // -180 into 180, so the range is (-180, 180]. lookChanged is emitted on every call, even when
  // nothing changed.
  kept.yawDegrees = std::remainder(look.yawDegrees, 360.0);
  if (kept.yawDegrees == -180) kept.yawDegrees = 180;
  look_ = kept;
  update();
  emit lookChanged();
}

void GameViewCanvas::initializeGL() {
  drawing_ = painter_.Initialize(shaders_);
  if (!drawing_.ok()) emit cannotDraw(QString::fromStdString(drawing_.message()));
  // A new context has new, empty buffers, so the mesh must be uploaded again at the next paint.
  meshChanged_ = true;
  // The context can go (the widget moved to another window): its buffers go with it.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GameViewCanvas::ReleaseGl,
          Qt::UniqueConnection);
}

void GameViewCanvas::paintGL() {
  if (meshChanged_) {
    painter_.SetMesh(mesh_);
    meshChanged_ = false;
  }
  // The view's pixels are device pixels: an 800-pixel-wide widget at a ratio of 1.5 gives a
  // 1200-pixel viewport.
  const qreal ratio = devicePixelRatioF();
  painter_.Paint(MakeViewCamera(look_, static_cast<int>(std::lround(width() * ratio)),
                                static_cast<int>(std::lround(height() * ratio))),
                 lines_);
}

void GameViewCanvas::mousePressEvent(QMouseEvent* event) {
  dragFrom_ = event->position().toPoint();
}

// The sky follows the pointer: a drag to the right turns the view to the left.
void GameViewCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint to = event->position().toPoint();
  // One pixel turns the view by the field of view divided by the width: 60 / 800 = 0.075 degrees,
  // so a 100-pixel drag to the right subtracts 7.5 from yaw. max(1, ...) keeps a zero-width widget
  // from dividing by zero.
  const double degreesPerPixel = look_.fovDegrees / std::max(1, width());
  SetLook({look_.yawDegrees - (to.x() - dragFrom_.x()) * degreesPerPixel,
           look_.pitchDegrees + (to.y() - dragFrom_.y()) * degreesPerPixel, look_.fovDegrees});
  // Moving the anchor means each move event applies only the distance since the previous one.
  dragFrom_ = to;
}

void GameViewCanvas::wheelEvent(QWheelEvent* event) {
  // One notch of a wheel is 120; away from the user narrows the view.
  const double notches = event->angleDelta().y() / 120.0;
  // One notch (120) forward narrows the view by 5 degrees; SetLook clamps the result to 30..120.
  SetLook({look_.yawDegrees, look_.pitchDegrees, look_.fovDegrees - kZoomDegrees * notches});
}

void GameViewCanvas::keyPressEvent(QKeyEvent* event) {
  Look look = look_;
  switch (event->key()) {
    case Qt::Key_Left:
      look.yawDegrees -= kTurnDegrees;
      break;
    case Qt::Key_Right:
      look.yawDegrees += kTurnDegrees;
      break;
    case Qt::Key_Up:
      look.pitchDegrees += kTurnDegrees;
      break;
    case Qt::Key_Down:
      look.pitchDegrees -= kTurnDegrees;
      break;
    case Qt::Key_Plus:
    // Lets the unshifted key that carries + zoom in as well.
    case Qt::Key_Equal:
      look.fovDegrees -= kZoomDegrees;
      break;
    case Qt::Key_Minus:
      look.fovDegrees += kZoomDegrees;
      break;
    case Qt::Key_Home:
      look.yawDegrees = 0;
      look.pitchDegrees = 0;
      break;
    default:
      // Keys the view does not use go to the base class and on to the parent.
      QOpenGLWidget::keyPressEvent(event);
      return;
  }
  SetLook(look);
}

}  // namespace skyloom
