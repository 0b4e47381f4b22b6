// Process ids, the parent-death signal and the test for a process that has ended.
#include "platform/this_process.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace skyloom {

int ProcessId() { return ::getpid(); }

bool EndWithParent(int parentId) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  return ::getppid() == parentId;
}

bool ProcessHasEnded(int id) { return ::kill(id, 0) != 0 && errno == ESRCH; }

}  // namespace skyloom
