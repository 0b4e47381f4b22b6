// BTG files and the program-wide mesh tables: Open BTG reads a file into them, Save BTG As writes
// them out.
#pragma once

#include <filesystem>

#include "btg/btg_reader.h"
#include "mesh/status.h"

namespace skyloom {

// Reads the file at `path` (ReadBtgFile) and, only when the whole file was accepted, replaces the
// mesh tables with its mesh (ReplaceMeshTables). A refused file leaves the tables and `contents`
// as they were.
Status OpenBtgFile(const std::filesystem::path& path, BtgContents* contents);

// Writes the mesh in the tables, vertices 1..vertexCount and faces 1..faceCount, to `path` as
// WriteBtgFile does. Changes no table.
Status SaveBtgFile(const std::filesystem::path& path);

}  // namespace skyloom
