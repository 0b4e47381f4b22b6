// skyloom-batch: Generate BTG (or the reading half of Redraw Mesh) and Save BTG As, for scripts.
//
//   skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [--redraw] [--render PNG]
//                 [--errors PNG] [--game-view PNG [--look YAW,PITCH] [--fov DEG] [--size WxH]]
//                 [--panorama PNG] PICTURE OUTPUT
//   skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [-j JOBS] -o OUTDIR PICTURE...
//   skyloom-batch --show FILE.BTG [--render PNG] [--errors PNG] [--game-view PNG ...]
//                 [--panorama PNG] [PICTURE]
//
// Exit status: 0 saved; 1 no mesh, a malformed temp.obj, a failed export, start or save, a
// mesher that did not finish in time, or (with -o) any picture failed; 2 bad usage or a picture
// that cannot be loaded.
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "batch/batch_host.h"
#include "batch/exit_codes.h"
#include "batch/interrupt_watch.h"
#include "batch/options.h"
#include "batch/picture_batch.h"
#include "batch/same_files.h"
#include "batch/show_btg.h"
#include "batch/worker.h"
#include "pipeline/conversion.h"
#include "platform/command_file.h"
#include "platform/large_pages.h"
#include "platform/program_folder.h"
#include "platform/work_folder.h"

int main(int argc, char** argv) {
  using namespace skyloom;
  // A file-size limit makes a write fail, reported like a full disk, instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);

  // The command line, before anything runs.
  const ParsedCommandLine parsed = ParseOptions(argc, argv);
  // A conversion fills a few MiB of fresh memory (the picture, the grid, the mesh, the render); a
  // worker does so picture after picture.
  UseLargePagesForTheHeap(parsed.options.workerOf != 0 ? HeapUse::kWorker : HeapUse::kOneRun);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::kHelp:
      std::fputs(kUsage, stdout);
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kVersion:
      std::printf("skyloom-batch %s\n", SKYLOOM_VERSION);
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kUsageError:
      std::fprintf(stderr, "skyloom-batch: %s\n%s", parsed.error.c_str(), kTryHelp);
      return kExitUsage;
    case ParsedCommandLine::Outcome::kRun:
      break;
  }
  const Options& options = parsed.options;
  if (const Status apart = CheckOutputsApart(options); !apart.ok()) {
    std::fprintf(stderr, "skyloom-batch: %s\n", apart.message().c_str());
    return kExitUsage;
  }
  QCoreApplication app(argc, argv);

  // An existing BTG file, no mesher.
  if (!options.showFile.empty()) return ShowBtg(options);

  // Many pictures, by a few workers; and a worker of such a batch.
  if (!options.outputFolder.empty()) return ConvertPictures(options);
  if (options.workerOf != 0) return RunWorker(options);

  // One picture, in the work folder given, else in the program folder or, where that cannot be
  // written, this user's own.
  ConversionRequest request = RequestOf(options);
  if (request.workFolder.empty()) {
    const Result<WorkFolder> chosen = ChooseWorkFolder(ProgramFolder(), CacheHome());
    if (!chosen.ok()) {
      std::fprintf(stderr, "skyloom-batch: %s\n", chosen.status().message().c_str());
      return kExitFailure;
    }
    if (options.verbose && !chosen->notice.empty()) {
      std::fprintf(stderr, "skyloom-batch: %s\n", chosen->notice.c_str());
    }
    request.workFolder = chosen->path;
  }
  // An interrupt stops the mesher rather than leaving it running, then ends the program by it.
  const InterruptWatch watch;
  const Result<ConvertedMesh> conversion = ConvertPicture(
      request,
      BatchHost(::isatty(STDERR_FILENO) == 1, std::chrono::seconds(options.timeoutSeconds)),
      SystemProcesses());
  if (!conversion.ok()) {
    std::fprintf(stderr, "%s\n", conversion.status().message().c_str());
    if (InterruptWatch::Received() != 0) InterruptWatch::EndBySignal(InterruptWatch::Received());
    return conversion.status().badInput() ? kExitUsage : kExitFailure;
  }
  std::printf("Vertices: %d\nPolygons: %d\nPSNR: %s\n%s\n%s\n", conversion->vertexCount,
              conversion->faceCount, PsnrText(conversion->psnr).c_str(),
              SeamLine(conversion->seam).c_str(), PolesLine(conversion->poles).c_str());
  return kExitSuccess;
}
