// The signals that interrupt a batch, and the end of a program stuck after one.
#include "batch/interrupt_watch.h"

#include <csignal>
#include <system_error>
#include <utility>

namespace skyloom {
namespace {

// How often the stuck watch looks for a signal: a tenth of a second is nothing beside the grace.
constexpr std::chrono::milliseconds kLookEvery{100};

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int)> onSignal, std::chrono::milliseconds grace)
    : SignalWatch({SIGINT, SIGHUP, SIGTERM}, std::move(onSignal)) {
  // The stuck watch starts with the signals blocked, so that they keep interrupting what the
  // program's own thread waits for (a worker's read of its next job).
  sigset_t watched, previous;
  sigemptyset(&watched);
  for (const int signalNumber : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&watched, signalNumber);
  ::pthread_sigmask(SIG_BLOCK, &watched, &previous);
  try {
    stuckWatch_ = std::thread([this, grace] { EndWhenStuck(grace); });
  } catch (const std::system_error&) {
    // No thread: signals are still flagged, and end the program where it looks at them.
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

InterruptWatch::~InterruptWatch() {
  {
    const std::lock_guard lock(mutex_);
    gone_ = true;
  }
  changed_.notify_one();
  if (stuckWatch_.joinable()) stuckWatch_.join();
}

void InterruptWatch::EndWhenStuck(std::chrono::milliseconds grace) {
  std::unique_lock lock(mutex_);
  while (Received() == 0) {
    if (changed_.wait_for(lock, kLookEvery, [this] { return gone_; })) return;
  }
  if (changed_.wait_for(lock, grace, [this] { return gone_; })) return;
  const int signalNumber = Received();
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, signalNumber);
  ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
  EndBySignal(signalNumber);
}

}  // namespace skyloom
