// Saving an output file (a BTG file, a PNG render) safely in folders that other users share, and
// telling files apart by what they are rather than by their names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "mesh/output_files.h"
#include "mesh/status.h"

namespace skyloom {

// Saves `bytes` as the file `path`, used exactly as given, replacing any regular file there:
//  - Symbolic links along the path are followed (the links stay, the file at the end of them is
//    replaced), except another user's link in a folder that user may write to (platform/
//    shared_paths.h): that user may have planted it to send the save elsewhere, so the save is
//    refused naming the link. The folder is then opened name by name without following links,
//    so that nothing swapped in on the way since leads the save elsewhere.
//  - Something that exists but is not a regular file (a folder, a named pipe, a device, a socket)
//    is refused, not replaced; so is a file the caller may not write.
//  - The bytes go to a new temporary file beside the file, created exclusively under an
//    unpredictable name ".skyloom-save-<process id>-<random>.tmp", which is flushed to the disk,
//    closed and renamed over the file (platform/file_writes.h). A failure at any step leaves any
//    existing file whole and removes the temporary; a save that was killed leaves it, and the next
//    save into that folder by the same user removes it once that process has ended.
//  - A replaced file that belongs to the caller passes its permission bits (read, write, execute
//    for owner, group and others; never set-user-ID, set-group-ID or sticky) to the new file;
//    otherwise the new file gets the permissions of any new file of the caller.
//  - In a program told to stop by a signal that a SignalWatch watches (platform/signal_watch.h),
//    nothing is put in place from then on: a save under way when the signal came ends before its
//    rename, leaving any existing file whole, and fails with "not saved: the program was told to
//    stop".
// A failure returns "<path>: <reason in words>", naming the link or the temporary file involved.
// The process must ignore SIGXFSZ for a write beyond a file-size limit to be reported rather than
// end it.
Status WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);

// Makes the output folder `folder` and every missing folder above it (permission bits 0777 less
// the umask), after the whole path has been followed under WriteOutputFile's rule for links, so
// that nothing is made on the way to a link that is not followed; each folder is made inside its
// parent held open. A failure says why (the refused link, or the system's reason).
Status MakeOutputFolder(const std::filesystem::path& folder);

// WriteOutputFile behind mesh's interface, for the rooms that save without calling the system.
OutputFiles& SystemOutputFiles();

// What a file of `mode` (st_mode) is, in words, when it is not a regular file: "a named pipe
// (FIFO)", "a character device", "a block device", "a socket", "a folder".
std::string FileKindInWords(std::uint32_t mode);

// A file as the system knows it: its device and inode. A file that does not exist yet is the
// nearest existing folder on its way plus the rest of the path, as saving would create it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string rest;  // the names below that folder, "" for an existing file

  bool operator==(const FileIdentity&) const = default;
};

// The file that reading `path` reads, or that a save to `path` writes (links followed as the save
// follows them), so that two names of one file (links, hard links, "dir/../x") compare equal.
// Fails, "<path>: <reason>", when the path cannot be followed (a circle of links, a link that
// cannot be read).
Result<FileIdentity> IdentifyFile(const std::filesystem::path& path);

}  // namespace skyloom
