// The handler stores and writes the signal's number; the notifier reads it on the event loop.
#include "platform/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace skyloom {
namespace {

// Read end, write end; -1 while no watch lives.
int signalPipe[2] = {-1, -1};

// The signals of the living watch.
std::vector<int> watched;

volatile sig_atomic_t received = 0;

void WriteSignal(int signalNumber) {
  received = signalNumber;
  const int saved = errno;
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

void Handle(const std::vector<int>& signalNumbers, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : signalNumbers) ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

SignalWatch::SignalWatch(std::initializer_list<int> signalNumbers,
                         std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (onSignal_) {
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char byte = 0;
      if (::read(signalPipe[0], &byte, 1) == 1) onSignal_(byte);
    });
  }
  watched = signalNumbers;
  Handle(watched, WriteSignal);
}

SignalWatch::~SignalWatch() {
  if (signalPipe[0] < 0) return;
  Handle(watched, SIG_DFL);
  notifier_.reset();
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

int SignalWatch::Received() { return received; }

void SignalWatch::EndBySignal(int signalNumber) {
  Handle({signalNumber}, SIG_DFL);
  ::raise(signalNumber);
  std::_Exit(128 + signalNumber);  // only if the default action does not end the process
}

}  // namespace skyloom
