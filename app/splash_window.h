// The splash window frmSplash: the title picture and an OK button that starts the main window.
#pragma once

#include <QWidget>

namespace skyloom {

// No caption bar, not in the task bar, centred on the screen; it stays until OK is pressed.
class frmSplash : public QWidget {
  Q_OBJECT

 public:
  frmSplash();

  // OK: creates and loads the main window, closes the splash, shows the main window. The main
  // window deletes itself when closed, and Skyloom ends with it.
  void Command1_Click();
};

}  // namespace skyloom
