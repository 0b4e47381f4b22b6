// skyloom: shows the splash window and runs until the main window closes.
#include <QApplication>
#include <csignal>

#include "app/art.h"
#include "app/size_hints.h"
#include "app/splash_window.h"

int main(int argc, char** argv) {
  // A file-size limit makes a write fail, reported like a full disk, instead of ending Skyloom.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Skyloom");
  QApplication::setWindowIcon(skyloom::WindowIcon());
  const skyloom::ScaledSizeHints sizeHints;

  auto* splash = new skyloom::frmSplash;
  splash->show();
  splash->repaint();
  // The keyboard goes to the splash, whose OK has the focus: Return or Space presses it.
  splash->activateWindow();
  return app.exec();
}
