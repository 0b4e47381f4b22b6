// Many pictures in one call: a pool of worker skyloom-batch processes, one per job slot, each
// picture converted in a private work folder of its own.
#include "batch/picture_batch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/exit_codes.h"
#include "batch/interrupt_watch.h"
#include "batch/private_folder.h"
#include "batch/same_files.h"
#include "batch/worker.h"
#include "pipeline/conversion.h"
#include "platform/child_process.h"
#include "platform/program_folder.h"
#include "platform/safe_save.h"
#include "platform/this_process.h"

namespace skyloom {
Status PlanOutputs(const Options& options, std::vector<BatchPicture>* pictures) {
  std::map<std::filesystem::path, std::string> taken;
  for (const std::string& name : options.pictures) {
    const std::filesystem::path output = std::filesystem::path(options.outputFolder) /
                                         std::filesystem::path(name).stem().concat(".BTG");
    if (const auto [it, added] = taken.emplace(output, name); !added) {
      std::string clash(1, '"');
      clash.append(it->second).append("\" and \"").append(name);
      return Status::BadInput(clash.append("\" would both be saved as ").append(output.string()));
    }
    pictures->push_back({name, output});
  }
  // No output may be a picture of the call, under whatever name.
  std::vector<CallFile> inputs, outputs;
  for (const BatchPicture& picture : *pictures) {
    inputs.push_back({picture.name, "PICTURE " + picture.name});
    outputs.push_back({picture.output.string(), "the output " + picture.output.string()});
    if (!options.savePrepared.empty()) {
      const std::string prepared =
          PreparedPicturePath(options.savePrepared, picture.output.string());
      outputs.push_back({prepared, "the prepared picture " + prepared});
    }
  }
  return CheckOutputsApart(inputs, outputs);
}

namespace {

// How long an interrupted worker may take to stop its mesher: ending the mesher's processes takes
// milliseconds, but a worker may still be loading a large picture before it looks at the signal.
// It also bounds the wait for a worker that has closed its output to end.
constexpr std::chrono::milliseconds kStopMs{5000};

// Why a worker that ended in the middle of a job gave no answer for it. A worker closes its output
// as it ends; one that has not ended within kStopMs of that is killed.
std::string HowItEnded(ChildProcess& process) {
  std::optional<ChildExit> exit = process.Wait(kStopMs);
  if (!exit) {
    process.Kill();
    exit = process.Wait(kStopMs);
  }
  if (!exit || exit->way == ChildExit::Way::kKilledBySignal) return "the conversion crashed";
  return "the conversion ended with exit status " + std::to_string(exit->number) + " and no answer";
}

// Runs `jobs` workers and hands each picture in turn to the next worker that is free; reports
// each picture as its answer comes.
class Pool {
 public:
  Pool(const Options& options, std::vector<BatchPicture> pictures)
      : options_(options),
        pictures_(std::move(pictures)),
        outcomes_(pictures_.size(), Status::Error("the picture was not converted")) {}

  // Converts every picture; the outcomes in the pictures' order.
  const std::vector<Status>& Run() {
    const InterruptWatch watch([this](int signalNumber) { Abort(signalNumber); });
    for (int i = 0; i < options_.jobs && next_ < pictures_.size(); ++i) StartWorker();
    if (!workers_.empty()) loop_.exec();
    return outcomes_;
  }

 private:
  // A worker process, the notifier that watches its output (owned by owner_ until deleted), and
  // the picture it converts, if any, with that picture's private folder.
  struct Worker {
    std::unique_ptr<ChildProcess> process;
    QSocketNotifier* answers = nullptr;
    std::optional<std::size_t> job;
    std::unique_ptr<PrivateFolder> folder;
    std::string pending;  // answer bytes before their line feed
  };

  // A new worker, given the next picture. A worker that cannot start fails that picture, and the
  // next worker is tried for the picture after it.
  void StartWorker() {
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::vector<std::string> arguments = {"-p",        std::to_string(options_.vertexTarget),
                                          "--timeout", std::to_string(options_.timeoutSeconds),
                                          "--quality", options_.bestQuality ? "best" : "standard",
                                          "--worker",  std::to_string(ProcessId())};
    if (options_.prepare) {
      arguments.insert(arguments.end(), {"--prepare", FormatPrepareSettings(options_.preparation)});
    }
    if (!options_.savePrepared.empty())
      arguments.insert(arguments.end(), {"--save-prepared", options_.savePrepared});
    while (next_ < pictures_.size()) {
      auto process = std::make_unique<ChildProcess>();
      if (const Status started = process->Start(program, arguments); !started.ok()) {
        Report(next_++, started);
        continue;
      }
      const int id = nextWorkerId_++;
      auto* answers =
          new QSocketNotifier(process->outputDescriptor(), QSocketNotifier::Read, &owner_);
      QObject::connect(answers, &QSocketNotifier::activated, [this, id] { Read(id); });
      Worker& worker = workers_[id];
      worker.process = std::move(process);
      worker.answers = answers;
      GiveNextJob(worker);
      return;
    }
  }

  // The next picture to `worker` in a new private folder, or the end of its input when none is
  // left. A folder that cannot be made fails its picture alone. A worker that no longer takes
  // input is ended, and its picture fails by the way it ended.
  void GiveNextJob(Worker& worker) {
    while (next_ < pictures_.size()) {
      const std::size_t index = next_++;
      auto folder = std::make_unique<PrivateFolder>();
      if (const Status made = folder->Create(ProgramFolder()); !made.ok()) {
        Report(index, made);
        continue;
      }
      const BatchPicture& picture = pictures_[index];
      const QByteArray job = EncodeJob({folder->path(), picture.name, picture.output.string()});
      worker.job = index;
      worker.folder = std::move(folder);
      if (!worker.process->Write({job.constData(), static_cast<std::size_t>(job.size())}).ok()) {
        worker.process->Kill();
      }
      return;
    }
    worker.process->CloseInput();
  }

  // A worker's answers: each ends its job (the folder goes), and it is given the next. The end of
  // its output is its end.
  void Read(int id) {
    const auto found = workers_.find(id);
    if (found == workers_.end()) return;
    Worker& worker = found->second;
    const bool open = worker.process->ReadAvailable(&worker.pending);
    for (std::size_t end; (end = worker.pending.find('\n')) != std::string::npos;) {
      const std::string line = worker.pending.substr(0, end);
      worker.pending.erase(0, end + 1);
      if (!worker.job) continue;
      const std::size_t index = *worker.job;
      worker.job.reset();
      worker.folder.reset();
      Report(index, DecodeOutcome(line));
      GiveNextJob(worker);
    }
    if (!open) Ended(id);
  }

  // A worker ended: a picture it had not answered fails with how it ended, and a new worker takes
  // over while pictures are left.
  void Ended(int id) {
    const auto found = workers_.find(id);
    Worker worker = std::move(found->second);
    workers_.erase(found);
    worker.answers->setEnabled(false);
    worker.answers->deleteLater();  // it is in the middle of emitting a signal
    const std::string why = HowItEnded(*worker.process);
    worker.folder.reset();
    if (worker.job) Report(*worker.job, Status::Error(why));
    if (next_ < pictures_.size()) StartWorker();
    if (workers_.empty()) loop_.quit();
  }

  // The batch was interrupted: the workers are asked to stop (each stops its mesher), killed if
  // they have not ended within kStopMs, and their folders removed; then the batch ends by the
  // signal.
  [[noreturn]] void Abort(int signalNumber) {
    for (auto& [id, worker] : workers_) worker.process->Terminate();
    for (auto& [id, worker] : workers_) {
      if (!worker.process->Wait(kStopMs)) {
        worker.process->Kill();
        worker.process->Wait(kStopMs);
      }
    }
    workers_.clear();
    InterruptWatch::EndBySignal(signalNumber);
  }

  // A picture's line: the converted picture's counts and PSNR, or why it failed.
  void Report(std::size_t index, const Result<std::string>& outcome) {
    ++reported_;
    std::printf("[%zu/%zu] %s: %s%s\n", reported_, pictures_.size(), pictures_[index].name.c_str(),
                outcome.ok() ? "" : "failed: ",
                (outcome.ok() ? outcome.value() : outcome.status().message()).c_str());
    std::fflush(stdout);
    outcomes_[index] = outcome.status();
  }

  const Options& options_;
  const std::vector<BatchPicture> pictures_;
  // Per picture, ok once converted; a picture not reported counts as failed.
  std::vector<Status> outcomes_;
  QObject owner_;
  std::map<int, Worker> workers_;
  int nextWorkerId_ = 0;
  std::size_t next_ = 0;
  std::size_t reported_ = 0;
  QEventLoop loop_;
};

}  // namespace

int ConvertPictures(const Options& options) {
  // Every output decided, and the output folder made, before any picture runs; folders left by
  // a batch that was killed go first.
  std::vector<BatchPicture> pictures;
  if (const Status planned = PlanOutputs(options, &pictures); !planned.ok()) {
    std::fprintf(stderr, "skyloom-batch: %s\n", planned.message().c_str());
    return kExitUsage;
  }
  RemoveAbandonedPrivateFolders();
  for (const std::string& folder : {options.outputFolder, options.savePrepared}) {
    if (folder.empty()) continue;
    if (const Status made = MakeOutputFolder(folder); !made.ok()) {
      std::fprintf(stderr, "skyloom-batch: cannot make the output folder %s: %s\n", folder.c_str(),
                   made.message().c_str());
      return kExitFailure;
    }
  }

  // The pictures, then the summary.
  Pool pool(options, std::move(pictures));
  const std::vector<Status>& outcomes = pool.Run();
  std::size_t failed = 0;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].ok()) continue;
    ++failed;
    std::fprintf(stderr, "failed: %s: %s\n", options.pictures[i].c_str(),
                 outcomes[i].message().c_str());
  }
  std::printf("%zu converted, %zu failed\n", outcomes.size() - failed, failed);
  return failed == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace skyloom
