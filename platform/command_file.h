// Starting a command file (temp.bat) in the background, the way the Windows command interpreter
// would run it, through a detached POSIX shell.
#pragma once

#include <filesystem>

namespace skyloom {

// Starts the lines of `path` one after the other in a detached /bin/sh whose working folder is
// `workingFolder`, and returns at once; the caller keeps nothing of the process.
//  - Each line loses its trailing CR and blanks and is split into words on blanks (space, tab);
//    every word reaches the program exactly as written, single-quoted, so nothing in the file
//    can change what the shell does beyond running that program with those arguments.
//  - The first word names the program: a file of that name in the working folder runs by its
//    path there, otherwise the shell looks the name up in PATH, when the line is reached.
//  - A missing or failing program does not stop the later lines; output goes to the null device.
// Returns false when the file cannot be read, holds a NUL byte (no shell argument can carry
// one), or the shell cannot be started in that folder.
bool StartCommandFile(const std::filesystem::path& path,
                      const std::filesystem::path& workingFolder);

}  // namespace skyloom
