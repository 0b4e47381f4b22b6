// The worker's loop: a job from standard input, a conversion, an answer line.
#include "batch/worker.h"

#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "batch/batch_host.h"
#include "batch/exit_codes.h"
#include "batch/interrupt_watch.h"
#include "pipeline/conversion.h"
#include "platform/command_file.h"
#include "platform/this_process.h"

namespace skyloom {
namespace {

constexpr char kConverted[] = "ok";
constexpr char kFailed[] = "failed";

// A conversion's message on one line: each line trimmed of blanks, the non-empty ones joined by
// ": " (" Not a valid image file " and the reason below it read "Not a valid image file: reason").
std::string OneLine(const std::string& text) {
  QStringList lines;
  for (const QString& line : QString::fromStdString(text).split('\n')) {
    if (const QString trimmed = line.simplified(); !trimmed.isEmpty()) lines << trimmed;
  }
  return lines.join(": ").toStdString();
}

// One NUL-ended field of standard input; nothing at the end of the input or when a signal
// interrupted the read.
std::optional<std::string> ReadField() {
  char* buffer = nullptr;
  std::size_t size = 0;
  const ssize_t length = ::getdelim(&buffer, &size, '\0', stdin);
  std::optional<std::string> field;
  if (length > 0 && buffer[length - 1] == '\0') field.emplace(buffer, length - 1);
  std::free(buffer);
  return field;
}

void Answer(const Result<std::string>& outcome) {
  std::printf("%s\t%s\n", outcome.ok() ? kConverted : kFailed,
              (outcome.ok() ? outcome.value() : outcome.status().message()).c_str());
  std::fflush(stdout);
}

}  // namespace

QByteArray EncodeJob(const WorkerJob& job) {
  QByteArray bytes;
  for (const std::string& field : {job.workFolder.string(), job.picture, job.output}) {
    bytes.append(field.data(), static_cast<qsizetype>(field.size()));
    bytes.append('\0');
  }
  return bytes;
}

Result<std::string> DecodeOutcome(const std::string& line) {
  const std::size_t tab = line.find('\t');
  const std::string verdict = line.substr(0, tab);
  if (tab == std::string::npos || (verdict != kConverted && verdict != kFailed)) {
    return Status::Error("the conversion gave no answer but \"" + line + "\"");
  }
  std::string detail = line.substr(tab + 1);
  if (verdict == kFailed) return Status::Error(std::move(detail));
  return detail;
}

int RunWorker(const Options& options) {
  const InterruptWatch watch;
  // The worker ends with its batch, however the batch ends: the kernel sends SIGTERM when the
  // parent goes (the watch above turns it into a stop before anything more is written), and a
  // batch gone before that was asked leaves this process another parent.
  if (!EndWithParent(options.workerOf)) return kExitFailure;
  const ConversionRequest request = RequestOf(options);
  const MeshCommandHost host = BatchHost(false, std::chrono::seconds(options.timeoutSeconds));
  for (;;) {
    std::optional<std::string> fields[3];
    for (std::optional<std::string>& field : fields) field = ReadField();
    if (InterruptWatch::Received() != 0) InterruptWatch::EndBySignal(InterruptWatch::Received());
    if (!fields[0] || !fields[1] || !fields[2]) return kExitSuccess;

    ConversionRequest job = request;
    job.workFolder = *fields[0];
    job.picture = *fields[1];
    job.output = *fields[2];
    if (!options.savePrepared.empty())
      job.savePrepared = PreparedPicturePath(options.savePrepared, job.output);
    const Result<ConvertedMesh> conversion = ConvertPicture(job, host, SystemProcesses());
    if (InterruptWatch::Received() != 0) InterruptWatch::EndBySignal(InterruptWatch::Received());
    if (!conversion.ok()) {
      Answer(Status::Error(OneLine(conversion.status().message())));
      continue;
    }
    Answer(std::to_string(conversion->vertexCount) + " vertices, " +
           std::to_string(conversion->faceCount) + " polygons, PSNR " + PsnrText(conversion->psnr));
  }
}

}  // namespace skyloom
