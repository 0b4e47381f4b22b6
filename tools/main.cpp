// skyloom-art: draws Skyloom's built-in pictures into a folder, the same pictures for the same
// seed.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tools/pictures.h"

namespace {

// The seed of the pictures kept in app/art.
constexpr std::uint64_t kDefaultSeed = 3;

struct Picture {
  const char* file;
  std::function<QImage(std::uint64_t)> draw;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: skyloom-art OUTPUT_FOLDER [SEED]\n");
    return 2;
  }
  // The lettering needs the font database, which needs a GUI application, but no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const QString folder = QString::fromLocal8Bit(argv[1]);
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : kDefaultSeed;
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "skyloom-art: cannot create %s\n", argv[1]);
    return 1;
  }
  using namespace skyloom::art;
  const Picture pictures[] = {
      {"default.png", DefaultPicture},
      {"title.png", TitlePicture},
      {"icon-32.png", [](std::uint64_t s) { return WindowIcon(s, 32); }},
      {"icon-256.png", [](std::uint64_t s) { return WindowIcon(s, 256); }},
      {"tips.png", TipsBackground},
      {"poor.png", PoorExample},
      {"good.png", GoodExample},
      {"about.png", AboutBackground},
  };
  for (const Picture& picture : pictures) {
    const QString path = QDir(folder).filePath(picture.file);
    if (!picture.draw(seed).save(path, "PNG")) {
      std::fprintf(stderr, "skyloom-art: cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s\n", qPrintable(path));
  }
  return 0;
}
