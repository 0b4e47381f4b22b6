// Colouring a plain mesh's vertices and dropping its all-black faces.
#include "mesh/coloring.h"

#include <cstddef>
#include <numeric>

#include "mesh/grid.h"

namespace skyloom {
namespace {

// Channels 0 to 3 become 0, and 4 upward stay as read.
std::int32_t AboveNoiseFloor(int channel) { return channel < kNoiseFloor ? 0 : channel; }

bool IsBlack(const PlainVertex& v) { return v.red == 0 && v.green == 0 && v.blue == 0; }

}  // namespace

void ColorVertices(const ColorSource& colors, PlainMesh* mesh) {
  for (PlainVertex& v : mesh->vertices) {
    const ColorValue c = colors.ColorAt(kPreviewLeft + kTwipsPerGridUnit * v.x,
                                        kPreviewTop + kTwipsPerGridUnit * v.y);
    v.red = AboveNoiseFloor(ColorChannel(c, 0));
    v.green = AboveNoiseFloor(ColorChannel(c, 1));
    v.blue = AboveNoiseFloor(ColorChannel(c, 2));
  }
}

void RemoveFaces(const std::vector<bool>& drop, PlainMesh* mesh) {
  std::vector<PlainFace>& faces = mesh->faces;
  // Where each face now in place j stood at first.
  std::vector<std::size_t> origin(faces.size());
  std::iota(origin.begin(), origin.end(), std::size_t{0});
  std::size_t count = faces.size(), j = 0;
  while (j < count) {
    if (drop[origin[j]]) {
      --count;
      // Example: faces A B C D with A and D marked gives D then C at place 0; C is kept, then B,
      // leaving C B.
      faces[j] = faces[count];
      origin[j] = origin[count];
    } else {
      ++j;
    }
  }
  faces.resize(count);
}

void CullBlackFaces(PlainMesh* mesh) {
  std::vector<bool> black(mesh->faces.size());
  for (std::size_t f = 0; f < black.size(); ++f) {
    const std::int32_t* corners = mesh->faces[f].corners;
    // A face is dropped only when all three corners are black, so one coloured corner keeps it.
    black[f] = IsBlack(mesh->vertices[corners[0]]) && IsBlack(mesh->vertices[corners[1]]) &&
               IsBlack(mesh->vertices[corners[2]]);
  }
  RemoveFaces(black, mesh);
}

}  // namespace skyloom
