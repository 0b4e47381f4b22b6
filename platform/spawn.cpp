// posix_spawn with the descriptors placed and every other one closed, pipes, draining and reaping.
#include "platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

extern char** environ;

namespace skyloom {
namespace {

// The parent's descriptors are moved at least this high before a spawn; children get descriptors
// below it only.
constexpr int kFirstHighFd = 10;

}  // namespace

Descriptor High(int fd) {
  Descriptor original(fd);
  return Descriptor(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstHighFd));
}

Pipe MakePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  Pipe pipe{High(ends[0]), High(ends[1])};
  if (!pipe.read.valid() || !pipe.write.valid()) return {};
  return pipe;
}

Descriptor NullDevice() { return High(::open("/dev/null", O_RDWR | O_CLOEXEC)); }

pid_t Spawn(const SpawnRequest& request) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  ::posix_spawnattr_setsigmask(&attributes, &noSignals);
  ::posix_spawnattr_setflags(
      &attributes, POSIX_SPAWN_SETSIGMASK | (request.newSession ? POSIX_SPAWN_SETSID : 0));
  // The working folder first, while the child still has every descriptor of this process: a
  // folder named through one of them (/proc/self/fd/N) is reached too.
  if (!request.workingFolder.empty()) {
    ::posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
  }
  int firstClosed = 0;
  for (const auto& [from, to] : request.descriptors) {
    ::posix_spawn_file_actions_adddup2(&actions, from, to);
    firstClosed = std::max(firstClosed, to + 1);
  }
  ::posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
  std::vector<char*> arguments;
  for (const std::string& argument : request.arguments) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  pid_t id = -1;
  const int error =
      ::posix_spawn(&id, request.program.c_str(), &actions, &attributes, arguments.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return id;
}

void Reap(pid_t id) {
  pid_t got;
  while ((got = ::waitpid(id, nullptr, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got != 0) return;
  // Where no thread can be started (memory or the thread limit spent), the child is left to be
  // collected when this process ends rather than the failure ending it.
  try {
    std::thread([id] {
      while (::waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
}

DrainEnd Drain(int fd, std::string* into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into->append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return DrainEnd::kEnded;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? DrainEnd::kNothingMore : DrainEnd::kFailed;
  }
}

}  // namespace skyloom
