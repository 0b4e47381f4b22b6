// Open BTG and Save BTG As over the mesh tables, through one copy each way.
#include "pipeline/btg_files.h"

#include <utility>

#include "btg/btg_writer.h"
#include "mesh/plain_mesh.h"
#include "platform/safe_save.h"

namespace skyloom {

Status OpenBtgFile(const std::filesystem::path& path, BtgContents* contents) {
  BtgContents read;
  const Status status = ReadBtgFile(path, &read);
  if (!status.ok()) return status;
  ReplaceMeshTables(read.mesh);
  *contents = std::move(read);
  return Status::Ok();
}

Status SaveBtgFile(const std::filesystem::path& path) {
  return WriteBtgFile(path, CopyMeshTables(), SystemOutputFiles());
}

}  // namespace skyloom
