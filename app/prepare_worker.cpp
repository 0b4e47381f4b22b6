// The preparation thread: one job at a time, the newest pending one next.
#include "app/prepare_worker.h"

#include <QMetaObject>
#include <new>
#include <utility>

#include "pipeline/picture_preparation.h"
#include "platform/picture_image.h"

namespace skyloom {
namespace {

// The preparation's result with its picture as a Qt image.
Result<PreparedImage> ImageOf(const Result<PreparedPicture>& prepared) {
  if (!prepared.ok()) return prepared.status();
  QImage picture = QImageOf(prepared->picture);
  // Qt gives a null image when it cannot allocate one.
  if (picture.isNull()) return Status::Error("Could not prepare the picture: not enough memory.");
  return PreparedImage{std::move(picture), prepared->report};
}

}  // namespace

PrepareWorker::PrepareWorker() : thread_([this] { Run(); }) {}

PrepareWorker::~PrepareWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.reset();
  }
  wake_.notify_one();
  thread_.join();
}

std::uint64_t PrepareWorker::Request(const Picture& picture, const PrepareSettings& settings) {
  std::uint64_t request;
  {
    const std::lock_guard lock(mutex_);
    request = ++newest_;
    pending_ = Job{request, picture, settings};
  }
  wake_.notify_one();
  return request;
}

void PrepareWorker::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
      if (stopping_) return;
      job = std::move(*pending_);
      pending_.reset();
    }
    // No exception may leave the thread: memory that runs out fails the job alone.
    const Result<PreparedPicture> prepared = [&job]() -> Result<PreparedPicture> {
      try {
        return PreparePictureInModule(job.picture, job.settings);
      } catch (const std::bad_alloc&) {
        return Status::Error("Could not prepare the picture: not enough memory.");
      }
    }();
    const std::lock_guard lock(mutex_);
    if (stopping_ || job.request != newest_) continue;  // a newer request is there or coming
    const quint64 request = job.request;
    const Result<PreparedImage> delivered = ImageOf(prepared);
    QMetaObject::invokeMethod(
        this, [this, request, delivered] { emit Prepared(request, delivered); },
        Qt::QueuedConnection);
  }
}

}  // namespace skyloom
