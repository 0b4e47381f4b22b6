// The size hints that every top-level window gives the window manager at a fractional scale.
#pragma once

#include <QObject>

namespace skyloom {

// At a fractional scale (QT_SCALE_FACTOR=1.5, say) Qt asks the window manager for sizes in steps
// of two screen pixels from a base size of -2 (the unset base size, scaled), from which fluxbox
// works out windows 65534 pixels wide. While it lives, every top-level window of the application
// is given a base size of zero as it shows, before the manager sees it.
class ScaledSizeHints : public QObject {
 public:
  ScaledSizeHints();
  ~ScaledSizeHints() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace skyloom
