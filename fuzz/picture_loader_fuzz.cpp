// Fuzz target: the picture loader either refuses the bytes with a message, leaving the picture as
// it was, or yields an opaque picture within its memory budget or a scaled decode's (decoded scaled
// where the budget asks for it). The bytes go through a file, as every picture does.
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "mesh/grid.h"
#include "platform/picture_file.h"

namespace {

// Small, so that a header claiming a large picture meets the budget at once: 16 MiB holds
// 2048 x 2048 pixels.
constexpr qint64 kBudget = qint64(16) << 20;

const std::filesystem::path& InputFile() {
  static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                            ("skyloom-picture-fuzz-" + std::to_string(::getpid()));
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyloom;
  static int argc = 1;
  static char name[] = "picture_loader_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);  // for the format plugins
  {
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  QImage picture;
  const Status status = LoadPicture(InputFile(), &picture, kBudget);
  std::filesystem::remove(InputFile());
  if (!status.ok()) {
    FUZZ_CHECK(status.message().starts_with(InputFile().string()));
    FUZZ_CHECK(picture.isNull());
    return 0;
  }
  FUZZ_CHECK(!picture.isNull());
  FUZZ_CHECK(picture.format() == QImage::Format_RGB32);
  // Within the budget, or within what a scaled decode takes, whichever is more.
  const qint64 bytes = qint64(4) * picture.width() * picture.height();
  const bool scaled = picture.width() <= 4 * kGridWidth && picture.height() <= 4 * kGridHeight;
  const qint64 scaledBytes = qint64(4) * (4 * kGridWidth) * (4 * kGridHeight);
  FUZZ_CHECK(bytes <= kBudget || scaled || bytes <= scaledBytes);
  return 0;
}
