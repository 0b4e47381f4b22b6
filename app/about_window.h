// The About window frmAbout: what Skyloom does, how to use it, and thanks.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringList>

namespace skyloom {

// A fixed-size dialog whose outer frame is centred over its owner's, built afresh for every
// showing; show it with exec(). Close is the default and the cancel button: Enter and Escape close
// the window, as do Close and the close box.
class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(QWidget* owner);

  // The lines of the About text, one list item each, at most 59 characters long.
  static QStringList AboutLines();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap background_;
};

}  // namespace skyloom
