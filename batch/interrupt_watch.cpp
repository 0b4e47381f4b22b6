// Signals to a flag and to the event loop through a pipe: the handler only stores and writes the
// signal's number.
#include "batch/interrupt_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace skyloom {
namespace {

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

// Read end, write end; -1 while no watch lives.
int signalPipe[2] = {-1, -1};

volatile std::sig_atomic_t received = 0;

void WriteSignal(int signalNumber) {
  received = signalNumber;
  const int saved = errno;
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

void Handle(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : kSignals) ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  // Without the pipe the signals keep their default action, which is what a batch had before.
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (onSignal_) {
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char byte = 0;
      if (::read(signalPipe[0], &byte, 1) == 1) onSignal_(byte);
    });
  }
  Handle(WriteSignal);
}

InterruptWatch::~InterruptWatch() {
  if (signalPipe[0] < 0) return;
  Handle(SIG_DFL);
  notifier_.reset();
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

int InterruptWatch::Received() { return received; }

void InterruptWatch::EndBySignal(int signalNumber) {
  Handle(SIG_DFL);
  ::raise(signalNumber);
  std::_Exit(128 + signalNumber);  // only if the default action does not end the process
}

}  // namespace skyloom
