// What stops skyloom-batch: an interrupt, hang-up or termination signal becomes a flag and a call
// on the Qt event loop (platform/signal_watch.h), so that a conversion can stop its mesher, and a
// batch end its children and remove their private folders, before the program ends itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/signal_watch.h"

namespace skyloom {

// A program that has not ended within this long of a signal is stuck where no signal is looked at
// (Qt's scaling of a picture waits for ever for a thread that could not be started): the signal
// then ends it. Stopping a mesher takes milliseconds, and a batch waits 5 s for its workers.
inline constexpr std::chrono::milliseconds kInterruptGrace{10000};

// While an InterruptWatch lives, SIGINT, SIGHUP and SIGTERM no longer end the program: they set
// Received() and, when `onSignal` is given, call it from the event loop (one watch at a time).
// The owner is expected to clean up and then call EndBySignal; a program that has not ended
// within `grace` of the first signal is ended by it with its default action all the same (where
// no thread can be started for that watch, that is left out).
class InterruptWatch : public SignalWatch {
 public:
  explicit InterruptWatch(std::function<void(int signalNumber)> onSignal = {},
                          std::chrono::milliseconds grace = kInterruptGrace);
  ~InterruptWatch();

 private:
  // Ends the program `grace` after a signal, unless the watch goes first.
  void EndWhenStuck(std::chrono::milliseconds grace);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool gone_ = false;
  std::thread stuckWatch_;
};

}  // namespace skyloom
