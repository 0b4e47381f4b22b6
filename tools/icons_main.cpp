// skyloom-icons: draws the window icon at the sizes of the desktop's hicolor icon theme, one
// NxN.png per size, into a folder; the install rules put each under its theme folder.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "tools/pictures.h"

namespace {

// The seed of the pictures kept in app/art, so the launcher shows the window's own icon.
constexpr std::uint64_t kArtSeed = 3;

// The fixed sizes of the hicolor theme that desktops look up for a launcher or a file's handler.
constexpr int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skyloom-icons OUTPUT_FOLDER\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "skyloom-icons: cannot create %s\n", argv[1]);
    return 1;
  }
  for (const int size : kThemeSizes) {
    const QString path = folder.filePath(QString("%1x%1.png").arg(size));
    if (!skyloom::art::WindowIcon(kArtSeed, size).save(path, "PNG")) {
      std::fprintf(stderr, "skyloom-icons: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
