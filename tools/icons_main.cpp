// skyloom-icons: draws the window icon for the desktop's hicolor icon theme into a folder: one
// NxN.png per fixed size, and scalable.svg, whose mesh stays lines over the tile drawn as a
// 256-pixel picture. The install rules put each under its theme folder.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "tools/pictures.h"

namespace {

// The seed of the pictures kept in app/art, so the launcher shows the window's own icon.
constexpr std::uint64_t kArtSeed = 3;

// The fixed sizes of the hicolor theme that desktops look up for a launcher or a file's handler.
constexpr int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The size the scalable icon is designed at, and its tile's pixels.
constexpr int kScalableSize = 256;

// Writes the scalable icon to `path`.
bool WriteScalableIcon(const QString& path) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(QSize(kScalableSize, kScalableSize));
  svg.setViewBox(QRect(0, 0, kScalableSize, kScalableSize));
  svg.setTitle("Skyloom");
  svg.setDescription("A mesh of six triangles over a nebula");
  QPainter painter(&svg);
  painter.drawImage(0, 0, skyloom::art::WindowIconTile(kArtSeed, kScalableSize));
  skyloom::art::DrawWindowIconMesh(painter, kScalableSize);
  return painter.end() && QFileInfo(path).size() > 0;
}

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
  const QString scalable = folder.filePath("scalable.svg");
  if (!WriteScalableIcon(scalable)) {
    std::fprintf(stderr, "skyloom-icons: cannot write %s\n", qPrintable(scalable));
    return 1;
  }
  return 0;
}
