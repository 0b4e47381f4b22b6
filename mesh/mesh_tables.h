// The one triangle mesh the program holds: fixed-capacity vertex and face tables and their counts.
//
// The tables are program-wide, zero at start and reserved once. Everyone reads them through Mesh();
// the functions below are the only writers. faceCount 0 means there is no mesh, whatever
// vertexCount holds. Rows above the counts may keep an earlier mesh; nothing reads them.
#pragma once

#include <cstdint>

namespace skyloom {

inline constexpr int kMaxVertices = 30000;
inline constexpr int kMaxFaces = 100000;

// Channels of a VertexTable row.
inline constexpr int kChannelX = 0;
inline constexpr int kChannelY = 1;
inline constexpr int kChannelRed = 2;
inline constexpr int kChannelGreen = 3;
inline constexpr int kChannelBlue = 4;
inline constexpr int kChannel5 = 5;        // 255 once coloured
inline constexpr int kChannel6 = 6;        // 255 once coloured
inline constexpr int kVertexChannels = 8;  // channel 7 is never written

struct MeshTables {
  // Row k is vertex k (1-based, file order); row 0 holds nothing.
  std::int32_t VertexTable[kMaxVertices + 1][kVertexChannels];
  // Row k is triangle k; its corners hold 1-based vertex numbers. Row 0 holds nothing.
  std::int32_t FaceTable[kMaxFaces + 1][3];
  std::int32_t vertexCount;
  std::int32_t faceCount;
};

// The program's mesh, read only.
const MeshTables& Mesh();

inline bool HasMesh() { return Mesh().faceCount > 0; }

// Clear: both counts become 0; no row is wiped.
void ClearMesh();

// Add a vertex: vertexCount grows by 1 and that row's channels 0 and 1 take x and y.
// The caller keeps vertexCount below kMaxVertices.
void AddVertex(std::int32_t x, std::int32_t y);

// Add a triangle: faceCount grows by 1 and that row's corners take a, b and c.
// The caller keeps faceCount below kMaxFaces.
void AddTriangle(std::int32_t a, std::int32_t b, std::int32_t c);

// Colour vertex k (1..vertexCount): channels 2-4 take red, green, blue; channels 5 and 6 take 255.
void ColorVertex(int k, std::int32_t red, std::int32_t green, std::int32_t blue);

// Clears face rows `first`..`last` (above faceCount) to 0, 0, 0, as removing the triangles that
// held them would; nothing when last < first.
void ClearFaceRows(int first, int last);

}  // namespace skyloom
