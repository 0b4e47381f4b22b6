// The preparation thread: one job at a time, the newest pending one next.
#include "app/prepare_worker.h"

#include <QMetaObject>

#include "platform/picture_image.h"

namespace skyloom {

PrepareWorker::PrepareWorker() : thread_([this] { Run(); }) {
  qRegisterMetaType<skyloom::PrepareReport>("skyloom::PrepareReport");
}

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
    const Result<PreparedPicture> prepared = PreparePicture(job.picture, job.settings);
    const std::lock_guard lock(mutex_);
    if (stopping_ || job.request != newest_) continue;  // a newer request is there or coming
    const QImage image = prepared.ok() ? QImageOf(prepared->picture) : QImage();
    const PrepareReport report = prepared.ok() ? prepared->report : PrepareReport();
    const QString error =
        prepared.ok() ? QString() : QString::fromStdString(prepared.status().message());
    const quint64 request = job.request;
    QMetaObject::invokeMethod(
        this,
        [this, request, image, report, error] { emit Prepared(request, image, report, error); },
        Qt::QueuedConnection);
  }
}

}  // namespace skyloom
