// Many pictures in one call: a pool of child skyloom-batch processes, one per picture, each in a
// private work folder.
#include "batch/picture_batch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "batch/exit_codes.h"
#include "batch/interrupt_watch.h"
#include "batch/private_folder.h"
#include "platform/program_folder.h"

namespace skyloom {
namespace {

struct Picture {
  std::string name;  // as given on the command line
  std::filesystem::path output;
};

struct Outcome {
  bool converted = false;
  std::string detail;  // the counts, or why it failed
};

// outputFolder/<base name>.BTG per picture, or a message naming two pictures that would share one.
std::string PlanOutputs(const Options& options, std::vector<Picture>* pictures) {
  std::map<std::filesystem::path, std::string> taken;
  for (const std::string& name : options.pictures) {
    const std::filesystem::path output = std::filesystem::path(options.outputFolder) /
                                         std::filesystem::path(name).stem().concat(".BTG");
    if (const auto [it, added] = taken.emplace(output, name); !added) {
      return "\"" + it->second + "\" and \"" + name + "\" would both be saved as " +
             output.string();
    }
    pictures->push_back({name, output});
  }
  return "";
}

// A child's message on one line: each line trimmed of blanks, the non-empty ones joined by ": "
// (" Not a valid image file " and the reason below it read "Not a valid image file: reason").
std::string OneLine(const QByteArray& text) {
  QStringList lines;
  for (const QString& line : QString::fromLocal8Bit(text).split('\n')) {
    if (const QString trimmed = line.simplified(); !trimmed.isEmpty()) lines << trimmed;
  }
  return lines.join(": ").toStdString();
}

// What a finished child reported: its counts on stdout, or its message on stderr.
Outcome ReadOutcome(QProcess& child) {
  if (child.exitStatus() == QProcess::CrashExit) return {false, "the conversion crashed"};
  const QByteArray out = child.readAllStandardOutput();
  const std::string message = OneLine(child.readAllStandardError());
  int vertices = 0, polygons = 0;
  char psnr[32] = "";
  if (child.exitCode() == kExitSuccess &&
      std::sscanf(out.constData(), "Vertices: %d\nPolygons: %d\nPSNR: %31s", &vertices, &polygons,
                  psnr) >= 2) {
    std::string detail =
        std::to_string(vertices) + " vertices, " + std::to_string(polygons) + " polygons";
    if (psnr[0] != '\0') detail.append(", PSNR ").append(psnr).append(" dB");
    return {true, detail};
  }
  if (!message.empty()) return {false, message};
  return {false, "ended with exit status " + std::to_string(child.exitCode())};
}

// How long an interrupted child may take to stop its mesher: ending the mesher's processes takes
// milliseconds, but a child may still be loading a large picture before it looks at the signal.
constexpr int kStopMs = 5000;

// Runs the children, `jobs` at a time, and reports each as it ends.
class Pool {
 public:
  Pool(const Options& options, std::vector<Picture> pictures)
      : options_(options), pictures_(std::move(pictures)), outcomes_(pictures_.size()) {}

  // Converts every picture; the outcomes in the pictures' order.
  const std::vector<Outcome>& Run() {
    const InterruptWatch watch([this](int signalNumber) { Abort(signalNumber); });
    for (int i = 0; i < options_.jobs; ++i) StartNext();
    if (running_ > 0) loop_.exec();
    return outcomes_;
  }

 private:
  // A running conversion: its folder, and its process (owned by owner_ until deleted).
  struct Child {
    std::unique_ptr<PrivateFolder> folder;
    QProcess* process;
  };

  void StartNext() {
    while (next_ < pictures_.size()) {
      const std::size_t index = next_++;
      auto folder = std::make_unique<PrivateFolder>();
      if (const Status made = folder->Create(ProgramFolder()); !made.ok()) {
        Report(index, {false, made.message()});
        continue;
      }
      auto* process = new QProcess(&owner_);
      process->setStandardInputFile(QProcess::nullDevice());
      QObject::connect(process, &QProcess::finished,
                       [this, index, process] { Ended(index, ReadOutcome(*process)); });
      QObject::connect(
          process, &QProcess::errorOccurred, [this, index, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            Ended(index, {false, "could not start " + process->program().toStdString() + ": " +
                                     process->errorString().toStdString()});
          });
      const Picture& picture = pictures_[index];
      const QStringList arguments = {"-p",
                                     QString::number(options_.vertexTarget),
                                     "--timeout",
                                     QString::number(options_.timeoutSeconds),
                                     "--quality",
                                     options_.bestQuality ? "best" : "standard",
                                     "--work-folder",
                                     QString::fromStdString(folder->path().string()),
                                     "--",
                                     QString::fromStdString(picture.name),
                                     QString::fromStdString(picture.output.string())};
      children_[index] = Child{std::move(folder), process};
      ++running_;
      process->start(QCoreApplication::applicationFilePath(), arguments);
      return;
    }
  }

  // A child ended: its folder goes, its line is printed, and the next picture starts.
  void Ended(std::size_t index, Outcome outcome) {
    const auto found = children_.find(index);
    if (found == children_.end()) return;
    Child child = std::move(found->second);
    children_.erase(found);
    child.process->disconnect();
    child.process->deleteLater();  // it is in the middle of emitting a signal
    child.folder.reset();
    --running_;
    Report(index, std::move(outcome));
    StartNext();
    if (running_ == 0) loop_.quit();
  }

  // The batch was interrupted: the children are asked to stop (each stops its mesher), ended if
  // they have not within kStopMs, and their folders removed; then the batch ends by the signal.
  [[noreturn]] void Abort(int signalNumber) {
    for (auto& [index, child] : children_) {
      child.process->disconnect();
      child.process->terminate();
    }
    for (auto& [index, child] : children_) {
      if (!child.process->waitForFinished(kStopMs)) {
        child.process->kill();
        child.process->waitForFinished();
      }
    }
    children_.clear();
    InterruptWatch::EndBySignal(signalNumber);
  }

  void Report(std::size_t index, Outcome outcome) {
    ++reported_;
    std::printf("[%zu/%zu] %s: %s%s\n", reported_, pictures_.size(), pictures_[index].name.c_str(),
                outcome.converted ? "" : "failed: ", outcome.detail.c_str());
    std::fflush(stdout);
    outcomes_[index] = std::move(outcome);
  }

  const Options& options_;
  const std::vector<Picture> pictures_;
  std::vector<Outcome> outcomes_;
  QObject owner_;
  std::map<std::size_t, Child> children_;
  std::size_t next_ = 0;
  std::size_t reported_ = 0;
  int running_ = 0;
  QEventLoop loop_;
};

}  // namespace

int ConvertPictures(const Options& options) {
  // Every output decided, and the output folder made, before any picture runs; folders left by
  // a batch that was killed go first.
  std::vector<Picture> pictures;
  if (const std::string clash = PlanOutputs(options, &pictures); !clash.empty()) {
    std::fprintf(stderr, "skyloom-batch: %s\n", clash.c_str());
    return kExitUsage;
  }
  RemoveAbandonedPrivateFolders();
  std::error_code error;
  std::filesystem::create_directories(options.outputFolder, error);
  if (error) {
    std::fprintf(stderr, "skyloom-batch: cannot make the output folder %s: %s\n",
                 options.outputFolder.c_str(), error.message().c_str());
    return kExitFailure;
  }

  // The pictures, then the summary.
  Pool pool(options, std::move(pictures));
  const std::vector<Outcome>& outcomes = pool.Run();
  std::size_t failed = 0;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].converted) continue;
    ++failed;
    std::fprintf(stderr, "failed: %s: %s\n", options.pictures[i].c_str(),
                 outcomes[i].detail.c_str());
  }
  std::printf("%zu converted, %zu failed\n", outcomes.size() - failed, failed);
  return failed == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace skyloom
