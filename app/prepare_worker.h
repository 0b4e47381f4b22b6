// Prepares pictures on a thread of its own for the Prepare Picture window: the newest request
// wins, a request not yet begun is replaced by a newer one, and a result that is no longer the
// newest is not delivered.
#pragma once

#include <QImage>
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "mesh/picture.h"
#include "mesh/status.h"
#include "prepare/prepare_picture.h"

namespace skyloom {

// A picture prepared for the window: the picture and what the preparation found.
struct PreparedImage {
  QImage picture;
  PrepareReport report;
};

class PrepareWorker : public QObject {
  Q_OBJECT

 public:
  PrepareWorker();
  // Waits for the preparation under way, if any, to end; a pending one is dropped.
  ~PrepareWorker() override;

  // Asks for `picture` prepared with `settings`, returning the request's number (rising).
  std::uint64_t Request(const Picture& picture, const PrepareSettings& settings);

 signals:
  // On the worker object's thread, for the newest request only: the prepared picture and what
  // the preparation found, or why it failed.
  void Prepared(quint64 request, const skyloom::Result<skyloom::PreparedImage>& prepared);

 private:
  struct Job {
    std::uint64_t request = 0;
    Picture picture;
    PrepareSettings settings;
  };
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> pending_;
  std::uint64_t newest_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace skyloom
