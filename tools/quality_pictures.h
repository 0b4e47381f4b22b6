// The picture set the quality benchmark measures both pipelines on: varied 640 x 480 skies beside
// the built-in pictures.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace skyloom::art {

struct NamedPicture {
  std::string name;
  QImage picture;
};

// Star fields with nebulae of two and of three hues, a spiral galaxy and a dense star field, each
// 640 x 480 and drawn from `seed`; then the built-in pictures (the default picture, the good and
// poor examples, the Tips and About backgrounds) as they are, whatever their size.
std::vector<NamedPicture> QualityPictures(std::uint64_t seed);

// 640 x 480: a spiral galaxy seen at a slant, warm bulge, blue arms with pink knots and dust lanes,
// with foreground stars.
QImage SpiralGalaxy(std::uint64_t seed);

}  // namespace skyloom::art
