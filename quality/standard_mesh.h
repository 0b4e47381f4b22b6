// The standard pipeline's mesh of a picture, made in this process: terra's mesher on the grey map,
// each vertex coloured by the point under it, the all-black faces dropped. Generate BTG gives the
// same mesh through the work files; Best quality measures its polygon count against it, and the
// vertex budget chart draws it.
#pragma once

#include <cstdint>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"

namespace skyloom {

// terra's, declared only, so that including this header brings in none of the mesher's.
struct HeightMap;
class Mesher;

// The mesh of `mesher` on `greyMap` (GreyMapOf(picture)) as the standard pipeline colours and
// culls it.
PlainMesh StandardMeshOf(const RgbImage& picture, const HeightMap& greyMap, const Mesher& mesher);

// The standard pipeline's mesh of `picture` with `vertexCount` vertices (fewer when the mesh is
// exact sooner): what Generate BTG leaves in the tables for that picture and a whole-number
// target, vertices and faces in the same order.
PlainMesh StandardMesh(const RgbImage& picture, std::int64_t vertexCount);

}  // namespace skyloom
