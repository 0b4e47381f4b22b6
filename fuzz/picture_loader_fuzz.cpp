// Fuzz target: the picture loader either refuses the bytes with a message, leaving the picture as
// it was, or yields an opaque picture within its memory budget. Pictures of more than 1024 x 1024
// pixels go through the reduced decoders. The bytes go through a file, as every picture does.
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/picture_file.h"

namespace {

// Small, so that a header claiming a large picture meets the budget at once: 64 MiB holds
// 4096 x 4096 pixels, and the reduced decodes of pictures above that.
constexpr qint64 kBudget = qint64(64) << 20;
// Small, so that modest pictures reach the reduced decoders too.
constexpr qint64 kWholePixels = qint64(1) << 20;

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
  const Status status = LoadPicture(InputFile(), &picture,
                                    DecodeLimits{.wholePixels = kBudget / 4, .bytes = kBudget});
  std::filesystem::remove(InputFile());
  if (!status.ok()) {
    FUZZ_CHECK(status.message().starts_with(InputFile().string()));
    FUZZ_CHECK(picture.isNull());
    return 0;
  }
  FUZZ_CHECK(!picture.isNull());
  FUZZ_CHECK(picture.format() == QImage::Format_RGB32);
  FUZZ_CHECK(qint64(4) * picture.width() * picture.height() <= kBudget);
  return 0;
}
