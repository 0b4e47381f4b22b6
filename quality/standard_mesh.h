// The standard pipeline's mesh of a picture, made in this process: terra's mesher on the grey map,
// each vertex coloured by the point under it, the all-black faces dropped. Generate BTG gives the
// same mesh through the work files; Best quality measures its polygon count against it, and the
// vertex budget chart draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/plain_mesh.h"
#include "render/rgb_image.h"

namespace skyloom {

// terra's, declared only, so that including this header brings in none of the mesher's.
struct HeightMap;
class Mesher;

// Gives every vertex the colour of the pixel under it (the nearest one for a vertex off the
// grid), each channel below the noise floor made 0: the plain colouring of the mesh tables.
void ColorByPointUnder(const RgbImage& picture, PlainMesh* mesh);

// Removes the faces whose index is marked in `drop` (one entry per face) as the tables remove
// triangles, scanning from the first face: a removed face's place takes the last face, which is
// looked at next. So the faces that stay and their order are those the mesh tables would hold.
void RemoveFaces(const std::vector<bool>& drop, PlainMesh* mesh);

// Removes every face whose three corners are black, as CullBlackFaces does in the tables. Every
// corner must name a vertex.
void CullBlackFaces(PlainMesh* mesh);

// The mesh of `mesher` on `greyMap` (GreyMapOf(picture)) as the standard pipeline colours and
// culls it.
PlainMesh StandardMeshOf(const RgbImage& picture, const HeightMap& greyMap, const Mesher& mesher);

// The standard pipeline's mesh of `picture` with `vertexCount` vertices (fewer when the mesh is
// exact sooner): what Generate BTG leaves in the tables for that picture and a whole-number
// target, vertices and faces in the same order.
PlainMesh StandardMesh(const RgbImage& picture, std::int64_t vertexCount);

}  // namespace skyloom
