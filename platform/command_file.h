// The program-folder lock, and a command file (temp.bat) run the way the Windows command
// interpreter would run it, through a POSIX shell, under that lock. Beside platform/child_process
// (the batch's workers), with platform/spawn under both, it is the one place that starts, watches
// and ends child processes.
#pragma once

#include "mesh/folder_processes.h"

namespace skyloom {

// The lock file in the program folder. It is created empty on the first run and stays; the lock
// itself is the operating system's lock (flock) on the open file, which ends when the last
// process holding it ends, however it ends.
inline constexpr char kLockFileName[] = "skyloom.lock";

// The operating system's side of a mesher run, for both programs.
//
// The lock: an exclusive flock on programFolder / kLockFileName, shared by every process on the
// machine that runs in that folder.
//
// A command file started under the lock runs in a /bin/sh of a new session and process group,
// with the program folder as its working folder:
//  - Each line loses its trailing CR and blanks and is split into words on blanks (space, tab);
//    every word reaches the program exactly as written, single-quoted, so nothing in the file
//    can change what the shell does beyond running that program with those arguments.
//  - The first word names the program: a file of that name in the working folder runs by its
//    path there, otherwise the shell looks the name up in PATH, when the line is reached.
//  - A missing or failing program does not stop the later lines; the exit status of each line
//    is reported through a pipe, in order.
//  - Standard input and output are the null device; the error output of the shell and of every
//    program goes through a pipe into CommandFileState::errorOutput (its last 4 KiB), never into
//    the starting program's own.
//  - Every process of the command file holds the lock too, so the folder stays held until the
//    last of them ends, even when the starting program gave the run up, crashed or was killed.
//  - The shell is not a child that has to be waited for: nothing is left behind as a zombie.
//  - Should its status pipe fail to read, the run can no longer be watched: its process group is
//    ended and Poll reports it ended, with the statuses read until then.
// Stop ends the whole process group (SIGKILL) and returns once the shell and every process that
// kept its error output open have closed their files: they write nothing more, and the lock is
// free.
// Starting fails when the file cannot be read, holds a NUL byte (no shell argument can carry
// one), or the shell cannot be started in that folder.
FolderProcesses& SystemProcesses();

}  // namespace skyloom
