// The OpenGL check: one context made and dropped.
#include "platform/display_opengl.h"

#include <QOpenGLContext>

namespace skyloom {

bool DisplayOffersOpenGl() {
  static const bool offered = [] {
    QOpenGLContext context;
    return context.create();
  }();
  return offered;
}

}  // namespace skyloom
