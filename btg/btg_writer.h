// Writes a mesh as a BTG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "mesh/output_files.h"
#include "mesh/plain_mesh.h"
#include "mesh/status.h"

namespace skyloom {

// The BTG bytes of `mesh`: header, 24 zero bytes, the vertices in order (words 28 and 32 hold 255,
// channels 5 and 6 of a coloured vertex), the polygons in order (0-based corners, as the plain mesh
// holds them), then the trailer 4 bytes before the end of the polygon block. 140 + 40 V + 16 F
// bytes.
std::vector<std::uint8_t> EncodeBtgFile(const PlainMesh& mesh);

// Saves EncodeBtgFile(mesh) as the file `path`, used exactly as given, through `files`; the
// programs hand in SystemOutputFiles() (platform/safe_save.h), the safe save: links followed only
// where another user cannot have planted them, only a regular file replaced, through a temporary
// file renamed into place, so that a failure at any step (a full disk, a file-size limit, a folder
// that cannot be written) leaves any existing file whole. A failure returns "<path>: <reason>".
// With a file-size limit the process must ignore SIGXFSZ for the failed write to be reported
// rather than end it.
Status WriteBtgFile(const std::filesystem::path& path, const PlainMesh& mesh, OutputFiles& files);

}  // namespace skyloom
