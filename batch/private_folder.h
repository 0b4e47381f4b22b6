// A private work folder for one conversion: a fresh folder of this process's own
// (platform/process_folder.h) holding the mesher and the completion-flag program, so that runs
// side by side never share a work file. The folder and all it holds go when the object goes, on
// every path out of its owner.
#pragma once

#include <filesystem>

#include "mesh/status.h"
#include "platform/process_folder.h"

namespace skyloom {

class PrivateFolder {
 public:
  // Makes the folder in the system's temporary folder.
  PrivateFolder();

  // Puts terra and waitmark.exe from `programFolder` in the folder, or says why the folder
  // could not be made or filled: hard links where the file system allows, copies otherwise (never
  // symbolic links: waitmark writes its flag beside its own resolved executable).
  Status Create(const std::filesystem::path& programFolder);

  std::filesystem::path path() const { return folder_.path(); }

 private:
  ProcessFolder folder_;
};

// Removes this user's private folders in the system's temporary folder whose owning process has
// ended without removing them. Folders of a running owner, and anything of another user's, are
// left alone.
void RemoveAbandonedPrivateFolders();

}  // namespace skyloom
