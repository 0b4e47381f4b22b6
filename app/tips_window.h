// The Tips window frmtips: advice on preparing a source picture, with a poor and a good example.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace skyloom {

// A sizable window owned by the main window, placed where the system puts new windows (moved onto
// the work area where that leaves part of it off), built afresh for every showing. Nothing in it
// moves when it is resized. Close (focused at opening, pressed by Enter) and the close box close
// it; Escape does nothing.
class frmtips : public QWidget {
  Q_OBJECT

 public:
  explicit frmtips(QWidget* owner);

  // Shows the window modal (the owner takes no input) and returns when it has been closed.
  void ShowModal();

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPixmap background_;
};

}  // namespace skyloom
