// A base size of zero for every top-level window.
#include "app/size_hints.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace skyloom {

ScaledSizeHints::ScaledSizeHints() { qApp->installEventFilter(this); }

ScaledSizeHints::~ScaledSizeHints() { qApp->removeEventFilter(this); }

bool ScaledSizeHints::eventFilter(QObject* watched, QEvent* event) {
  // A widget's show event comes after its window exists and before it is mapped.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && widget->windowHandle() != nullptr)
      widget->windowHandle()->setBaseSize(QSize(0, 0));
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace skyloom
