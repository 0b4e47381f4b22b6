// What stops skyloom-batch: an interrupt, hang-up or termination signal becomes a flag and a call
// on the Qt event loop (platform/signal_watch.h), so that a conversion can stop its mesher, and a
// batch end its children and remove their private folders, before the program ends itself.
#pragma once

#include <functional>

#include "platform/signal_watch.h"

namespace skyloom {

// While an InterruptWatch lives, SIGINT, SIGHUP and SIGTERM no longer end the program: they set
// Received() and, when `onSignal` is given, call it from the event loop (one watch at a time).
// The owner is expected to clean up and then call EndBySignal.
class InterruptWatch : public SignalWatch {
 public:
  explicit InterruptWatch(std::function<void(int signalNumber)> onSignal = {});
};

}  // namespace skyloom
