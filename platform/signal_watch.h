// Signals turned into a flag and a call on the Qt event loop (the self-pipe): the handler only
// stores the signal's number and writes it to a pipe, which the event loop reads.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <initializer_list>
#include <memory>

namespace skyloom {

// While a SignalWatch lives, the signals it watches no longer end the program: they set
// Received() and, when `onSignal` is given, call it from the event loop. One watch lives at a
// time; when the pipe cannot be made, the signals keep their default action. Destroying the watch
// gives them their default action back.
class SignalWatch {
 public:
  SignalWatch(std::initializer_list<int> signalNumbers,
              std::function<void(int signalNumber)> onSignal = {});
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The latest signal received while a watch lived, or 0. Safe to ask at any time.
  static int Received();

  // Ends the process by `signalNumber` with its default action, so whoever started it sees how it
  // ended.
  [[noreturn]] static void EndBySignal(int signalNumber);

 private:
  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace skyloom
