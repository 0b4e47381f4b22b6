// The signals that interrupt a batch.
#include "batch/interrupt_watch.h"

#include <csignal>
#include <utility>

namespace skyloom {

InterruptWatch::InterruptWatch(std::function<void(int)> onSignal)
    : SignalWatch({SIGINT, SIGHUP, SIGTERM}, std::move(onSignal)) {}

}  // namespace skyloom
