// Private work folders: a folder of this process's own with its own terra and waitmark.exe.
#include "batch/private_folder.h"

#include <string_view>

namespace skyloom {
namespace {

// Private folders are named kPrefix, the owner's process id, "-" and six random characters.
constexpr std::string_view kPrefix = "skyloom-batch-";

}  // namespace

PrivateFolder::PrivateFolder() : folder_(kPrefix) {}

void RemoveAbandonedPrivateFolders() { RemoveAbandonedFolders(kPrefix); }

Status PrivateFolder::Create(const std::filesystem::path& programFolder) {
  if (!folder_.made()) {
    return Status::Error("cannot make a private work folder in " +
                         ProcessFolder::Parent().string() + ": " + folder_.reason());
  }
  for (const char* program : {"terra", "waitmark.exe"}) {
    if (Status put = folder_.PutFile(programFolder / program); !put.ok()) return put;
  }
  return Status::Ok();
}

}  // namespace skyloom
