// The preparation thread of the Prepare Picture window: what it delivers for a request, a failure
// with its reason, and only the newest of a quick run of requests.
#include "app/prepare_worker.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/picture_image.h"
#include "prepare/prepare_picture.h"

namespace skyloom {
namespace {

struct Delivered {
  quint64 request;
  Result<PreparedImage> prepared;
};

// A small sky with a glow in the middle and a lifted, uneven background.
Picture Sky() {
  Picture sky(96, 64);
  for (int y = 0; y < sky.height; ++y) {
    for (int x = 0; x < sky.width; ++x) {
      const int glow = std::max(0, 120 - 4 * (std::abs(x - 48) + std::abs(y - 32)));
      std::uint8_t* pixel = sky.Pixel(x, y);
      pixel[0] = static_cast<std::uint8_t>(20 + glow + (x * 7 + y * 3) % 5);
      pixel[1] = static_cast<std::uint8_t>(22 + glow / 2 + (x * 5 + y) % 4);
      pixel[2] = static_cast<std::uint8_t>(25 + glow + (x + y * 7) % 6);
    }
  }
  return sky;
}

TEST(PrepareWorkerTest, DeliversThePreparationOrWhyItFailedForTheNewestRequestOnly) {
  PrepareWorker worker;
  std::vector<Delivered> delivered;
  QObject::connect(&worker, &PrepareWorker::Prepared,
                   [&](quint64 request, const Result<PreparedImage>& prepared) {
                     delivered.push_back({request, prepared});
                   });

  const quint64 empty = worker.Request(Picture(), AutoPreparation());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 20000));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].request, empty);
  ASSERT_FALSE(delivered[0].prepared.ok());
  EXPECT_EQ(delivered[0].prepared.status().message(), "The picture to prepare is empty.");

  // A run of requests without the event loop between them: the last one is delivered, alone.
  delivered.clear();
  PrepareSettings settings = AutoPreparation();
  quint64 last = 0;
  for (int level = 10; level <= 50; level += 10) {
    settings.blackLevel = Strength::Of(level);
    last = worker.Request(Sky(), settings);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 20000));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].request, last);
  const Result<PreparedPicture> expected = PreparePicture(Sky(), settings);
  ASSERT_TRUE(expected.ok());
  ASSERT_TRUE(delivered[0].prepared.ok()) << delivered[0].prepared.status().message();
  EXPECT_TRUE(PictureOf(delivered[0].prepared->picture) == expected->picture);
  EXPECT_EQ(delivered[0].prepared->report.blackLevel, expected->report.blackLevel);
  EXPECT_EQ(delivered[0].prepared->report.starsRemoved, expected->report.starsRemoved);
}

}  // namespace
}  // namespace skyloom
