// The recipes of Skyloom's built-in pictures, each drawn from a seed.
#pragma once

#include <QImage>
#include <cstdint>

class QPainter;

namespace skyloom::art {

// 640 x 480: a bright nebula in the middle of a black frame, black margins and sides.
QImage DefaultPicture(std::uint64_t seed);
// Title picture of the splash window (drawn at twice the window's 300 x 200 pixels).
QImage TitlePicture(std::uint64_t seed);
// The window icon at `size` pixels square: its tile, with the mesh drawn over it.
QImage WindowIcon(std::uint64_t seed, int size);
// The icon's rounded tile with its nebula, transparent around it.
QImage WindowIconTile(std::uint64_t seed, int size);
// The icon's mesh, a hexagon of six triangles, drawn for a `size`-pixel icon on any painter (a
// picture, or a vector file that keeps the lines as lines).
void DrawWindowIconMesh(QPainter& painter, int size);
// 784 x 510: a star field with a faint nebula, behind the Tips window.
QImage TipsBackground(std::uint64_t seed);
// 320 x 240: a colourful nebula filling the frame to every edge, with stars.
QImage PoorExample(std::uint64_t seed);
// 640 x 480: the same nebula cut out and centred on black, black left and right sides.
QImage GoodExample(std::uint64_t seed);
// 478 x 479: a nebula behind the About window.
QImage AboutBackground(std::uint64_t seed);

}  // namespace skyloom::art
