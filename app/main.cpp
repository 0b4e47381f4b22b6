// skyloom: shows the splash window, or with a file the main window at once, and runs until the
// main window closes.
#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/art.h"
#include "app/main_window.h"
#include "app/size_hints.h"
#include "app/splash_window.h"
#include "app/start_options.h"

int main(int argc, char** argv) {
  using namespace skyloom;
  // A file-size limit makes a write fail, reported like a full disk, instead of ending Skyloom.
  std::signal(SIGXFSZ, SIG_IGN);

  // --help and --version are answered before the window system is reached: no display needed.
  const StartOptions asked = ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (asked.request == StartOptions::Request::kHelp) {
    std::fputs(kStartUsage, stdout);
    return 0;
  }
  if (asked.request == StartOptions::Request::kVersion) {
    std::printf("skyloom %s\n", SKYLOOM_VERSION);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Skyloom");
  QApplication::setWindowIcon(WindowIcon());
  const ScaledSizeHints sizeHints;
  // The rest of the line, once Qt has taken its own options out of argv: as its bytes, so that a
  // file's name that is not UTF-8 still names that file.
  const StartOptions options = ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (options.request == StartOptions::Request::kUsageError) {
    std::fprintf(stderr, "skyloom: %s\n%s", options.error.c_str(), kStartUsage);
    return 2;
  }

  if (options.file.empty()) {
    auto* splash = new frmSplash;
    splash->show();
    splash->repaint();
    // The keyboard goes to the splash, whose OK has the focus: Return or Space presses it.
    splash->activateWindow();
  } else {
    // A file to open: straight to the main window, which opens it once it is on the screen.
    frmMain* main = LoadMainWindow();
    main->show();
    const std::filesystem::path file = options.file;
    QTimer::singleShot(0, main, [main, file] { main->OpenFile(file); });
  }
  return app.exec();
}
