// Writes a mesh as a BTG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "mesh/plain_mesh.h"
#include "mesh/status.h"

namespace skyloom {

// The BTG bytes of `mesh`: header, 24 zero bytes, the vertices in order (words 28 and 32 hold 255,
// channels 5 and 6 of a coloured vertex), the polygons in order (0-based corners, as the plain mesh
// holds them), then the trailer 4 bytes before the end of the polygon block. 140 + 40 V + 16 F
// bytes.
std::vector<std::uint8_t> EncodeBtgFile(const PlainMesh& mesh);

// Writes EncodeBtgFile(mesh) to `path`, used exactly as given, replacing the file as a user
// expects:
//  - a symbolic link keeps pointing where it did, and the file at the end of it is replaced;
//  - a file that exists but may not be changed (read-only) is refused, not replaced;
//  - the replaced file's permission bits carry over to the new one;
//  - the bytes go to a new, exclusively created temporary file of a short name in the same
//    folder, which is closed and then renamed over the file, so a failure at any step (a full
//    disk, a file-size limit, a folder that cannot be written) leaves any existing file whole
//    and no temporary behind.
// A failure returns "<path>: <reason>". With a file-size limit the process must ignore SIGXFSZ
// for the failed write to be reported rather than end it.
Status WriteBtgFile(const std::filesystem::path& path, const PlainMesh& mesh);

}  // namespace skyloom
