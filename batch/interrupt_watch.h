// Turns an interrupt, hang-up or termination signal into a call on the Qt event loop, so that a
// batch can end its children and remove its private folders before it ends itself.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace skyloom {

// While an InterruptWatch lives, SIGINT, SIGHUP and SIGTERM call `onSignal` from the event loop
// (one watch at a time). `onSignal` is expected to clean up and then call EndBySignal.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void(int signalNumber)> onSignal);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Ends the process by `signalNumber` with its default action, so whoever started the batch
  // sees how it ended.
  [[noreturn]] static void EndBySignal(int signalNumber);

 private:
  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace skyloom
