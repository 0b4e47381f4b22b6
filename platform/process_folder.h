// Folders of this process's own in the system's temporary folder, for work that must not share a
// folder with any other run. A folder has an end that holds on every path: it goes with its
// object, and a process killed outright leaves it only until RemoveAbandonedFolders runs.
#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <string_view>

#include "mesh/status.h"

namespace skyloom {

// A new folder named <prefix><process id>-<6 random characters> in the system's temporary folder
// ($TMPDIR, else /tmp), with mode 0700, removed with all it holds when the object goes.
class ProcessFolder {
 public:
  explicit ProcessFolder(std::string_view prefix);

  // False when the folder could not be made; reason() then says why.
  bool made() const { return folder_.isValid(); }
  std::string reason() const { return folder_.errorString().toStdString(); }
  std::filesystem::path path() const { return folder_.path().toStdString(); }

  // Puts the file `from` in the folder under its own name: a hard link where the file system
  // allows one, else a copy with the same permission bits. A failure gives the system's reason
  // ("No space left on device"), and leaves no part of a copy behind.
  Status PutFile(const std::filesystem::path& from) const;

  // The folder that holds these folders.
  static std::filesystem::path Parent();

 private:
  QTemporaryDir folder_;
};

// Removes the folders of `prefix` in Parent() that belong to this user and whose process has
// ended without removing them. A folder of a process that still runs stays, and so does anything
// of another user's under such a name (a folder, or a link, which is never followed).
void RemoveAbandonedFolders(std::string_view prefix);

}  // namespace skyloom
