// skyloom: shows the splash window and runs until the main window closes.
#include <QApplication>

#include "app/art.h"
#include "app/splash_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Skyloom");
  QApplication::setWindowIcon(skyloom::WindowIcon());

  auto* splash = new skyloom::frmSplash;
  splash->show();
  splash->repaint();
  return app.exec();
}
