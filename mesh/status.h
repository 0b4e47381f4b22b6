// How an operation that can fail ended: `Status` (ok, or a message naming the file and what was
// wrong), `Result<T>` (a value, or the Status of the failure), and `RunOutcome` for a run that can
// end in more ways than success and failure.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace skyloom {

class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(Kind::kError, std::move(message)); }
  // A failure caused by what the user gave (a picture that cannot be read, a value out of
  // range), which programs may report apart from a failed step.
  static Status BadInput(std::string message) {
    return Status(Kind::kBadInput, std::move(message));
  }

  bool ok() const { return kind_ == Kind::kOk; }
  bool badInput() const { return kind_ == Kind::kBadInput; }
  // The message of a failed status; empty when ok.
  const std::string& message() const { return message_; }

 private:
  enum class Kind { kOk, kError, kBadInput };

  Status() = default;
  Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  Kind kind_ = Kind::kOk;
  std::string message_;
};

// A value, or why there is none. Built from a value (ok) or from a failed Status.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts, as in `return x;`
  Result(Status failure) : status_(std::move(failure)) {  // NOLINT: so does a failure
    assert(!status_.ok());
  }

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }

  // The value; only when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  Status status_ = Status::Ok();
  std::optional<T> value_;
};

// How a run that waits on something outside the program ended.
enum class RunEnd {
  kFinished,   // it did what it was for
  kAbandoned,  // the wait was given up; what it waited on goes on by itself
  kCancelled,  // the user stopped it; everything it started has been ended
  kTimedOut,   // its time limit passed; everything it started has been ended
  kFailed,     // a step failed
};

// The end of a run, with the message when it timed out or failed (ok otherwise).
struct RunOutcome {
  RunEnd end = RunEnd::kFinished;
  Status status = Status::Ok();

  static RunOutcome Finished() { return {}; }
  static RunOutcome Abandoned() { return {RunEnd::kAbandoned}; }
  static RunOutcome Cancelled() { return {RunEnd::kCancelled}; }
  static RunOutcome TimedOut(std::string message) {
    return {RunEnd::kTimedOut, Status::Error(std::move(message))};
  }
  static RunOutcome Failed(Status status) { return {RunEnd::kFailed, std::move(status)}; }

  bool finished() const { return end == RunEnd::kFinished; }
};

}  // namespace skyloom
