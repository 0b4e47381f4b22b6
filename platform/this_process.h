// This process and the others it meets by their ids: its own id, ending with its parent, and
// whether a process that left something behind (a temporary file, a private folder) still runs.
#pragma once

namespace skyloom {

// This process's id.
int ProcessId();

// Has the system end this process (SIGTERM) when its parent ends, however the parent ends, and
// tells whether the parent is still `parentId`: false when the parent was gone before this was
// asked (the process then has another parent and will get no signal).
bool EndWithParent(int parentId);

// True once no process `id` exists: it has ended. A process of another user still runs (the
// system only refuses to signal it).
bool ProcessHasEnded(int id);

}  // namespace skyloom
