// A mesh as plain values outside the program-wide tables, with copies between the two.
//
// The BTG reader produces one, the renderer draws one, and a caller that builds meshes of its own
// can render them without touching the tables. Vertex numbers are 0-based here, as in a BTG file;
// the tables are 1-based.
#pragma once

#include <cstdint>
#include <vector>

namespace skyloom {

// Channels 0-4 of a VertexTable row: the grid point and its colour.
struct PlainVertex {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;

  bool operator==(const PlainVertex&) const = default;
};

// The three corners of a triangle, 0-based vertex numbers, in the face table's order.
struct PlainFace {
  std::int32_t corners[3] = {0, 0, 0};

  bool operator==(const PlainFace&) const = default;
};

struct PlainMesh {
  std::vector<PlainVertex> vertices;
  std::vector<PlainFace> faces;

  bool operator==(const PlainMesh&) const = default;
};

// Rows 1..vertexCount and 1..faceCount of the tables, corners minus 1. Changes no table.
PlainMesh CopyMeshTables();

// Replaces the tables with `mesh`: Clear, then Add a vertex and Colour it (channels 5 and 6 take
// 255) for every vertex, then Add a triangle (corners plus 1) for every face. Face rows above the
// new faceCount, up to the old one, are cleared to 0, 0, 0, as removing triangles leaves them, so
// a mesh copied out, coloured and culled, and replaced leaves the tables as colouring and culling
// them in place would. The caller keeps the counts within kMaxVertices and kMaxFaces.
void ReplaceMeshTables(const PlainMesh& mesh);

}  // namespace skyloom
