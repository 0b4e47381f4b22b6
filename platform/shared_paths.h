// Following a path through folders that other users may write to, so that none of them can send
// a save, a new folder or a run of this user's somewhere else: which symbolic links are followed,
// and folders opened one name at a time without following any link at all.
//
// Whose link is followed: a link of this user's or of root's, always. Another user's link is not
// followed where that user may write to the folder holding it (it is that user's folder, or its
// group or everyone may write to it, sticky or not): that user may have planted it, as in
//     /tmp/theirs/  (theirs, mode 777)    pic.BTG -> /root/secret
// where following it would replace root's file. This is the kernel's protected-symlinks rule for
// sticky folders such as /tmp, carried to every folder another user may write to, and without its
// trust in the folder's owner when that owner is another user.
#pragma once

#include <filesystem>

#include "mesh/status.h"
#include "platform/descriptor.h"

namespace skyloom {

enum class LinkRule {
  kAny,        // every link is followed
  kProtected,  // another user's link where that user may write is not followed
};

// Where a path leads: an absolute path without links (its last names may not exist yet).
struct Resolution {
  std::filesystem::path file;
  bool throughLinks = false;  // a link was followed on the way
};

// Follows every symbolic link along `path` (relative to the working folder), one name at a time,
// as the kernel would; with kProtected a link that the rule refuses stops the walk, named in the
// failure. Names that do not exist are kept as they are. Fails with why the path cannot be
// followed: a refused link, a circle of links (more than 40 in a row), a link that cannot be read.
Result<Resolution> ResolveLinks(const std::filesystem::path& path, LinkRule rule);

// How OpenFolder treats the folders on its way.
struct FolderWalk {
  // Missing folders are made with these permission bits (less the umask); 0: none are made.
  unsigned makeMode = 0;
  // False: refuse the walk where other users could swap a folder on its way for one of theirs
  // (CheckNoOtherCanSwap at every step).
  bool othersMayWrite = true;
};

// Fails, saying which, when other users could put something of theirs in the place of `child`, a
// folder open at `childPath` in the folder open as `parent` (both descriptors): that folder is
// neither this user's nor root's ("the folder P belongs to another user"), or its group or others
// may write to it and it is not sticky ("other users may write to the folder P"), or it is sticky
// but `child` is neither this user's nor root's (in a sticky folder only an entry's owner may
// rename it). A `child` of -1 stands for a folder this user is about to make there.
Status CheckNoOtherCanSwap(int parent, int child, const std::filesystem::path& childPath);

// Opens `folder` (absolute and without links, as ResolveLinks gives it) from the root down, one
// name at a time, never following a link: a link or a file put in the place of one of its
// folders since it was resolved fails the walk (ENOTDIR) instead of leading elsewhere. Each
// folder made is made inside its parent held open. The descriptor is an O_PATH one. A failure
// says why, naming the folder where the walk stopped.
Result<Descriptor> OpenFolder(const std::filesystem::path& folder, const FolderWalk& walk);

}  // namespace skyloom
