// Keeping the order in which windows open.
#include "app/window_order.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>

namespace skyloom {
namespace {

bool IsTrackedWindow(const QWidget* widget) {
  if (!widget->isWindow()) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

}  // namespace

// A filter on the application object sees every object's events first, so each window's shows and
// hides reach eventFilter.
WindowOrder::WindowOrder() { qApp->installEventFilter(this); }

WindowOrder::~WindowOrder() { qApp->removeEventFilter(this); }

std::vector<QWidget*> WindowOrder::OpenWindows() const {
  std::vector<QWidget*> open;
  for (const QPointer<QWidget>& window : windows_) {
    // A destroyed window reads as null through its QPointer, so it is skipped even before a later
    // event prunes it.
    if (window && window->isVisible()) open.push_back(window);
  }
  return open;
}

bool WindowOrder::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Minimizing and restoring hide and show a window spontaneously; it stays open all the same.
  if ((type == QEvent::Show || type == QEvent::Hide) && !event->spontaneous() &&
      watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (IsTrackedWindow(widget)) {
      // Removing the window before appending it again moves a reshown window to the end, keeps no
      // duplicates and prunes destroyed entries.
      std::erase_if(windows_,
                    [widget](const QPointer<QWidget>& w) { return w.isNull() || w == widget; });
      if (type == QEvent::Show) windows_.emplace_back(widget);
    }
  }
  // The base result is returned, so every event still goes on to its target.
  return QObject::eventFilter(watched, event);
}

}  // namespace skyloom
