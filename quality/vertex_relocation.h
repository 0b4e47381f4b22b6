// Best quality's vertex relocation: greedy insertion places each vertex once, where the mesh of
// that moment erred most, and never moves it; afterwards each vertex moves to a grid point near
// it where the render, with its colour refitted, comes closer to the picture.
#pragma once

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"

namespace skyloom {

// Lowers the squared error of the render of `mesh` against `picture` by moving its vertices, in
// rounds (four at most; another only when the last moved more than a twentieth of the vertices
// that may move). In the first round every vertex, in each later round every vertex of a face
// around a vertex the round before moved, takes in turn the colour that fits the faces around it
// best, the others' held, and moves to the first grid point that lowers those faces' error at
// its best colour there, of: the Gauss-Newton step of that error (at most 6 grid units long),
// half of it, one grid step downhill.
//
//  - Vertices stay on grid points and keep their numbers; the four corners of the grid stay; a
//    vertex on a side of the grid slides along that side; every other moves only so far that no
//    face around it folds over or loses its area (the faces keep their turn). Faces and colours
//    are left as they are: the caller fits the colours to the moved vertices.
//  - Only a mesh that tiles the grid, as terra's meshes do, is changed: every vertex on the grid,
//    every face naming three vertices of the mesh, all faces turning the same way with some area
//    and adding up to the grid's area. A vertex whose faces do not close a fan around it (or, on
//    a side, do not run from that side back to it) stays where it is. Any other mesh is left as
//    it is.
//  - The result depends only on the picture and the mesh (the work is shared by two threads where
//    a second can be started, on vertices that share no face).
void RelocateVertices(const RgbImage& picture, PlainMesh* mesh);

}  // namespace skyloom
