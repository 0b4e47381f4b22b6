// The folder of the work files (temp.pgm, temp.bat, wait.tmp, temp.obj, skyloom.lock): the program
// folder wherever this user can write it (a build folder, a portable copy), else a folder of this
// user's own, for an installed copy whose program folder belongs to root.
#pragma once

#include <filesystem>
#include <string>

#include "mesh/status.h"

namespace skyloom {

struct WorkFolder {
  // Where the work files go. This user's own folder is named through a descriptor this process
  // holds until it ends (/proc/self/fd/N), never by its name again once it has been checked.
  std::filesystem::path path;
  // Empty for the program folder. For this user's own folder, a line saying where the work files
  // are and why, for the programs to show once.
  std::string notice;
};

// True when this user may create and remove files in `folder` (false also when it is missing).
bool CanWriteIn(const std::filesystem::path& folder);

// The program folder when CanWriteIn it; otherwise UserWorkFolder(programFolder, cacheHome).
Result<WorkFolder> ChooseWorkFolder(const std::filesystem::path& programFolder,
                                    const std::filesystem::path& cacheHome);

// `cacheHome`/skyloom, made with mode 0700 when missing (with `cacheHome` and the folders above
// it, also 0700, when those are missing). What it holds is run, so no other user may be able to
// put anything in its place or in it:
//  - the links on the way to `cacheHome` are followed only under the rule of
//    platform/shared_paths.h, and every folder from the root to `cacheHome` must be this user's
//    or root's, and one its group or others may write to only when it is sticky and the next
//    folder is this user's or root's (as /tmp and a folder of this user's in it): else it is
//    refused, naming the folder others may write to;
//  - an existing work folder must be this user's own real folder (not a link); group and others
//    lose any access to it;
//  - from then on it is used through its descriptor (WorkFolder::path).
// It gets a copy of the program folder's
// waitmark.exe (which writes its flag beside its own resolved executable, so a link would send
// the flag to the program folder) and a symbolic link to its terra, each made as a temporary
// (platform/file_writes.h, which also clears away those of runs that were killed) and put in place
// by a rename when missing or different, so a run in progress keeps the files it started with.
Result<WorkFolder> UserWorkFolder(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& cacheHome);

// The user's cache folder: $XDG_CACHE_HOME, or ~/.cache when that is unset or not absolute.
std::filesystem::path CacheHome();

}  // namespace skyloom
