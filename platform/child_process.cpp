// A child program on two pipes: posix_spawn with its standard input and output on pipes and its
// error output on the null device; writes that survive a reader that has gone; a bounded wait.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/file_writes.h"
#include "platform/spawn.h"

namespace skyloom {
namespace {

// A wait for the child's end looks at it this often: its output closes a moment before the
// system counts it as ended, so the first look or the next one usually finds it.
constexpr int kWaitSliceMs = 1;

// The exit of `id` when it has ended (collected: the id is free again), or nothing.
std::optional<ChildExit> Collect(pid_t id) {
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(id, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got != id) return std::nullopt;
  if (WIFSIGNALED(status)) return ChildExit{ChildExit::Way::kKilledBySignal, WTERMSIG(status)};
  return ChildExit{ChildExit::Way::kExited, WEXITSTATUS(status)};
}

// Runs `write` with SIGPIPE held back from this thread, and discards the SIGPIPE it raised: a
// write to a pipe whose reader has gone then fails with EPIPE instead of ending this process. The
// errno that `write` left is kept.
template <typename Write>
auto WithoutPipeSignal(Write write) {
  sigset_t pipeSignal, previous, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  ::sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  const auto result = write();
  const int writeError = errno;  // what the write left, for its caller
  if (!alreadyPending) {
    const timespec now = {0, 0};
    while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = writeError;
  return result;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (id_ < 0 || exit_) return;
  Kill();
  Reap(id_);
}

Status ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  const auto failed = [&](int error) {
    return Status::Error("Could not start " + program + ": " + Reason(error));
  };
  Pipe input = MakePipe();
  Pipe output = input.read.valid() ? MakePipe() : Pipe{};
  Descriptor nullDevice = output.read.valid() ? NullDevice() : Descriptor();
  if (!nullDevice.valid()) return failed(errno);

  SpawnRequest request;
  request.program = program;
  request.arguments.push_back(program);
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.descriptors = {{input.read.get(), STDIN_FILENO},
                         {output.write.get(), STDOUT_FILENO},
                         {nullDevice.get(), STDERR_FILENO}};
  id_ = Spawn(request);
  if (id_ < 0) return failed(errno);

  // Only the child keeps its ends, so that its input ends when this object closes it and its
  // output ends with the child.
  input_ = std::move(input.write);
  output_ = std::move(output.read);
  ::fcntl(output_.get(), F_SETFL, O_NONBLOCK);
  return Status::Ok();
}

Status ChildProcess::Write(std::string_view bytes) {
  if (bytes.empty()) return Status::Ok();
  if (!input_.valid())
    return Status::Error("The input of process " + std::to_string(id_) + " is closed");
  if (!WithoutPipeSignal([&] { return WriteAll(input_.get(), bytes); })) {
    return Status::Error("Could not write to process " + std::to_string(id_) + ": " +
                         Reason(errno));
  }
  return Status::Ok();
}

void ChildProcess::CloseInput() { input_.Reset(); }

bool ChildProcess::ReadAvailable(std::string* into) {
  if (!output_.valid()) return false;
  if (Drain(output_.get(), into) == DrainEnd::kNothingMore) return true;
  output_.Reset();
  return false;
}

std::optional<ChildExit> ChildProcess::Wait(std::chrono::milliseconds bound) {
  if (exit_ || id_ < 0) return exit_;
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (!(exit_ = Collect(id_)) && std::chrono::steady_clock::now() < giveUp) {
    ::poll(nullptr, 0, kWaitSliceMs);
  }
  return exit_;
}

void ChildProcess::Terminate() { Signal(SIGTERM); }

void ChildProcess::Kill() { Signal(SIGKILL); }

// Only a child not yet collected is signalled: once collected, its id may be another process's.
void ChildProcess::Signal(int signalNumber) {
  if (id_ >= 0 && !exit_) ::kill(id_, signalNumber);
}

}  // namespace skyloom
