// The picture loader against hostile files: cut short, huge from a tiny header, not files at all,
// and names that are not UTF-8.
#include "platform/picture_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "tests/support/hostile_pictures.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

// Rings and stripes that differ all over: a picture filled in flat from some row on shows.
QImage Detailed() {
  QImage picture(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      picture.setPixel(x, y, qRgb((x * x + y * y) / 61 % 256, x * 7 % 256, (x ^ y) % 256));
    }
  }
  return picture;
}

// The picture in every format the tests can write, with the format's name.
std::vector<std::pair<std::string, std::string>> EveryFormat() {
  const QImage picture = Detailed();
  return {{"png", testing::Encoded(picture, "png")},   {"jpeg", testing::Encoded(picture, "jpg")},
          {"bmp", testing::Encoded(picture, "bmp")},   {"tiff", testing::Encoded(picture, "tiff")},
          {"webp", testing::Encoded(picture, "webp")}, {"gif", testing::GreyGif(picture)}};
}

TEST(PictureFileTest, WholeFilesOfEveryFormatLoadWhateverTheirNamesBytes) {
  ScratchFolder folder;
  for (const auto& [format, bytes] : EveryFormat()) {
    SCOPED_TRACE(format);
    ASSERT_FALSE(bytes.empty());
    const std::string name = "\xff\xfe-" + format;  // not UTF-8
    folder.Write(name, bytes);
    QImage loaded;
    const Status status = LoadPicture(folder / name, &loaded);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(loaded.size(), QSize(640, 480));
    EXPECT_EQ(loaded.format(), QImage::Format_RGB32);
  }
}

TEST(PictureFileTest, AFileCutShortFailsSayingSoInEveryFormat) {
  ScratchFolder folder;
  for (const auto& [format, bytes] : EveryFormat()) {
    for (const double kept : {0.18, 0.5, 0.9, 0.999}) {
      SCOPED_TRACE(format + " cut to " + std::to_string(kept));
      folder.Write("cut", testing::CutShort(bytes, kept));
      QImage picture(8, 8, QImage::Format_RGB32);
      picture.fill(Qt::red);
      const QImage before = picture;
      const Status status = LoadPicture(folder / "cut", &picture);
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(picture, before);
      // A cut WebP is refused by its reader, which reads the file whole and cannot tell why.
      const std::string reason =
          format == "webp" ? "Unable to read image data" : "the picture file ends early";
      const std::string withSize = (folder / "cut").string() + " (640 x 480 pixels): " + reason;
      const std::string withoutSize = (folder / "cut").string() + ": " + reason;
      EXPECT_TRUE(status.message() == withSize || status.message() == withoutSize)
          << status.message();
    }
  }
}

TEST(PictureFileTest, WhatIsNotAFileIsRefusedWithoutWaitingOnIt) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder");
  const struct {
    std::filesystem::path file;
    std::string reason;
  } cases[] = {
      {folder / "fifo", "not a picture file but a named pipe (FIFO)"},
      {"/dev/zero", "not a picture file but a character device"},
      {folder / "folder", "Is a directory"},
      {folder / "missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    QImage picture;
    const Status status = LoadPicture(c.file, &picture);
    EXPECT_EQ(status.message(), c.file.string() + ": " + c.reason);
    EXPECT_TRUE(picture.isNull());
  }
}

TEST(PictureFileTest, APictureTooLargeForMemoryIsRefusedFromItsHeader) {
  ScratchFolder folder;
  const std::string tiff = testing::HugeBlackTiff(30000, 30000);
  ASSERT_LT(tiff.size(), 16384u);
  folder.Write("huge.tiff", tiff);
  QImage picture;
  const Status status = LoadPicture(folder / "huge.tiff", &picture);
  EXPECT_EQ(status.message(), (folder / "huge.tiff").string() +
                                  " (30000 x 30000 pixels): the picture is too large for memory "
                                  "(30000 \u00d7 30000)");
  EXPECT_TRUE(picture.isNull());

  // Within the budget the same kind of file is a picture like any other.
  folder.Write("small.tiff", testing::HugeBlackTiff(300, 250));
  ASSERT_TRUE(LoadPicture(folder / "small.tiff", &picture).ok());
  EXPECT_EQ(picture.size(), QSize(300, 250));
  EXPECT_EQ(picture.pixel(299, 249), qRgb(0, 0, 0));
}

TEST(PictureFileTest, AStopRequestEndsTheLoad) {
  ScratchFolder folder;
  folder.Write("picture.png", testing::Encoded(Detailed(), "png"));
  QImage picture;
  int asked = 0;
  const Status status =
      LoadPicture(folder / "picture.png", &picture, kWholeDecodeBytes, [&] { return ++asked > 3; });
  EXPECT_TRUE(status.message().starts_with((folder / "picture.png").string()));
  EXPECT_TRUE(status.message().ends_with(": interrupted")) << status.message();
  EXPECT_TRUE(picture.isNull());
}

}  // namespace
}  // namespace skyloom
