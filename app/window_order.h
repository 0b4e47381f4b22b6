// Skyloom's open windows in the order in which they were opened.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace skyloom {

// Watches every top-level window (plain windows and dialogs, not menus or tool tips) that is shown
// while it lives, and forgets it when it is hidden or destroyed.
class WindowOrder : public QObject {
  Q_OBJECT

 public:
  // Watches the windows of the running QApplication from now on.
  WindowOrder();
  ~WindowOrder() override;

  // The open windows, the first opened first.
  std::vector<QWidget*> OpenWindows() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> windows_;
};

}  // namespace skyloom
