// Game View's picture: the mesh on the sphere seen from its centre, in OpenGL, looked around with
// the mouse and the keys.
#pragma once

#include <QOpenGLWidget>
#include <QPoint>
#include <QString>

#include "app/game_view_painter.h"
#include "mesh/plain_mesh.h"
#include "mesh/status.h"
#include "sphere/sphere_view.h"

namespace skyloom {

// Drag to look around, the wheel or + and - to narrow or widen the field of view (30 to 120
// degrees, 5 a step), the arrow keys to turn 10 degrees, Home to face the middle of the picture.
class GameViewCanvas : public QOpenGLWidget {
  Q_OBJECT

 public:
  static constexpr int kTurnDegrees = 10;
  static constexpr int kZoomDegrees = 5;

  explicit GameViewCanvas(QWidget* parent);
  ~GameViewCanvas() override;

  // Draws `mesh` from the next frame on.
  void SetMesh(const PlainMesh& mesh);
  void SetLines(const GameViewLines& lines);
  const Look& look() const { return look_; }
  // Pitch is kept within -90..90, yaw within (-180, 180], the field of view within 30..120.
  void SetLook(const Look& look);
  // The shaders the canvas compiles when its OpenGL context comes: the painter's own unless a
  // test gives others first.
  void SetShaders(const GameViewShaders& shaders) { shaders_ = shaders; }
  // Ok until the display's OpenGL refuses the shaders; then why (GameViewPainter::Initialize),
  // and the canvas stays black.
  const Status& drawing() const { return drawing_; }

  QSize sizeHint() const override { return {800, 600}; }

 signals:
  void lookChanged();
  // The display's OpenGL refused the shaders, for `reason`: the canvas cannot draw.
  void cannotDraw(const QString& reason);

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ReleaseGl();

  GameViewPainter painter_;
  GameViewShaders shaders_ = kGameViewShaders;
  Status drawing_ = Status::Ok();
  PlainMesh mesh_;
  bool meshChanged_ = true;
  GameViewLines lines_;
  Look look_;
  QPoint dragFrom_;
};

}  // namespace skyloom
