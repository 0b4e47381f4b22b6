// Reads a BTG file back into a mesh: the inverse of the writer for every file Skyloom writes.
//
// A file is accepted when its layout holds together and every value fits the mesh tables:
//  - the header's vertexCount is 0..kMaxVertices and its polygonCount 1..kMaxFaces;
//  - the file is exactly 140 + 40 vertexCount + 16 polygonCount bytes long;
//  - every vertex lies on a grid point: x and y whole numbers, 0 <= x < 640, 0 <= y < 480;
//  - every colour is 0..255;
//  - every polygon corner names a vertex of the file (0..vertexCount - 1);
//  - the polygons' areas add up to at most 4 times the grid's (a mesh made from a picture tiles it
//    once; drawing one that covers it many times over would take that many times as long).
// Anything else is refused with a message naming the file, the record and what is wrong.
//
// Fields that the writer fills with fixed values (the header's and trailer's words, the vertex
// words 28 and 32, and the zero bytes) may hold other values in files made by other tools, and a
// coordinate may be stored as -0: they are read, not refused, and each kind of difference gives
// one note. Nothing keeps them, so saving such a mesh again writes Skyloom's values; a file read
// without notes is written back byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mesh/plain_mesh.h"
#include "mesh/status.h"

namespace skyloom {

struct BtgContents {
  PlainMesh mesh;
  // Fixed fields that held other values than Skyloom writes, in words; empty for Skyloom's files.
  std::vector<std::string> notes;
  // The file's length in bytes.
  std::size_t fileSize = 0;
};

// Decodes the bytes of a BTG file; `fileName` names it in the messages. On failure `contents` is
// unchanged.
Status DecodeBtgFile(const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                     BtgContents* contents);

// Reads and decodes the file at `path`. On failure `contents` is unchanged.
Status ReadBtgFile(const std::filesystem::path& path, BtgContents* contents);

// Whether `path` is to be opened as a BTG file rather than as a picture, as the desktop tells
// them apart: a name ending in ".btg" in any letter case, or a header that begins as in every
// file Skyloom writes (word 0 of 1536, the 640 x 480 grid in words 28 and 32). Reads at most the
// header, and only of a regular file; a file whose header cannot be read is not one unless its
// name says so.
bool LooksLikeBtgFile(const std::filesystem::path& path);

}  // namespace skyloom
