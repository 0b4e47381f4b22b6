// Turns an interrupt, hang-up or termination signal into a flag and a call on the Qt event loop,
// so that a conversion can stop its mesher, and a batch end its children and remove their private
// folders, before the program ends itself.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace skyloom {

// While an InterruptWatch lives, SIGINT, SIGHUP and SIGTERM no longer end the program: they set
// Received() and, when `onSignal` is given, call it from the event loop (one watch at a time).
// The owner is expected to clean up and then call EndBySignal.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void(int signalNumber)> onSignal = {});
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The latest signal received while a watch lived, or 0. Safe to ask at any time.
  static int Received();

  // Ends the process by `signalNumber` with its default action, so whoever started the batch
  // sees how it ended.
  [[noreturn]] static void EndBySignal(int signalNumber);

 private:
  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace skyloom
