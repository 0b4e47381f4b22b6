// The built-in pictures: sizes as designed, and black where the mesh must stay empty.
#include "app/art.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

namespace skyloom {
namespace {

// True when every pixel of `area` is pure black.
bool AllBlack(const QImage& picture, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // The 0xFFFFFF mask drops the alpha byte, so only red, green and blue must be zero.
      if ((picture.pixel(x, y) & 0xFFFFFF) != 0) return false;
    }
  }
  return true;
}

// The strongest channel in `area`.
int Brightest(const QImage& picture, const QRect& area) {
  int brightest = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      // Alpha is left out, so the result is the highest red, green or blue value anywhere in the
      // area, from 0 to 255.
      brightest = std::max({brightest, qRed(pixel), qGreen(pixel), qBlue(pixel)});
    }
  }
  return brightest;
}

TEST(ArtTest, PicturesHaveTheirDesignedSizes) {
  EXPECT_EQ(DefaultPicture().size(), QSize(640, 480));
  EXPECT_EQ(TipsBackground().size(), QSize(784, 510));
  EXPECT_EQ(PoorExample().size(), QSize(320, 240));
  EXPECT_EQ(GoodExample().size(), QSize(640, 480));
  EXPECT_EQ(AboutBackground().size(), QSize(478, 479));
  EXPECT_EQ(IconPicture().size(), QSize(32, 32));
  const QImage title = TitlePicture();
  // Cross-multiplying checks the 3:2 ratio exactly in integers: 300 x 200 passes and 300 x 201
  // fails.
  EXPECT_EQ(title.width() * 2, title.height() * 3);  // the splash's 4500 x 3000 twips
  EXPECT_FALSE(WindowIcon().pixmap(QSize(256, 256)).isNull());
}

TEST(ArtTest, DefaultAndGoodPicturesAreBrightNebulaeWithBlackMarginsAndSides) {
  for (const QImage& picture : {DefaultPicture(), GoodExample()}) {
    // Since a QRect's bottom() is y + height - 1, these bands are rows 0..47, rows 432..479,
    // columns 0..79 and columns 560..639.
    EXPECT_TRUE(AllBlack(picture, QRect(0, 0, 640, 48)));
    EXPECT_TRUE(AllBlack(picture, QRect(0, 432, 640, 48)));
    EXPECT_TRUE(AllBlack(picture, QRect(0, 0, 80, 480)));
    EXPECT_TRUE(AllBlack(picture, QRect(560, 0, 80, 480)));
    // The centre square covers columns 220..419 and rows 140..339.
    EXPECT_GT(Brightest(picture, QRect(220, 140, 200, 200)), 240);
  }
}

TEST(ArtTest, PoorExampleFillsTheFrameToEveryEdge) {
  const QImage poor = PoorExample();
  for (const QRect edge :
       {QRect(0, 0, 320, 1), QRect(0, 239, 320, 1), QRect(0, 0, 1, 240), QRect(319, 0, 1, 240)}) {
    // Each one-pixel strip along an edge needs at least one pixel that is not black.
    EXPECT_FALSE(AllBlack(poor, edge));
  }
}

}  // namespace
}  // namespace skyloom
