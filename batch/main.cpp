// skyloom-batch: Generate BTG (or the reading half of Redraw Mesh) and Save BTG As, for scripts.
//
//   skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [--redraw] [--render PNG]
//                 [--errors PNG] PICTURE OUTPUT
//   skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [-j JOBS] -o OUTDIR PICTURE...
//   skyloom-batch --show FILE.BTG [--render PNG] [--errors PNG] [PICTURE]
//
// Exit status: 0 saved; 1 no mesh, a malformed temp.obj, a failed export, start or save, a
// mesher that did not finish in time, or (with -o) any picture failed; 2 bad usage or a picture
// that cannot be loaded.
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "batch/convert.h"
#include "batch/exit_codes.h"
#include "batch/interrupt_watch.h"
#include "batch/options.h"
#include "batch/picture_batch.h"
#include "batch/render_output.h"
#include "batch/show_btg.h"
#include "batch/worker.h"
#include "platform/program_folder.h"

int main(int argc, char** argv) {
  using namespace skyloom;
  // A file-size limit makes a write fail, reported like a full disk, instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);

  // The command line, before anything runs.
  const ParsedCommandLine parsed = ParseOptions(argc, argv);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::kHelp:
      std::fputs(kUsage, stdout);
      return kExitSuccess;
    case ParsedCommandLine::Outcome::kUsageError:
      std::fprintf(stderr, "skyloom-batch: %s\n%s", parsed.error.c_str(), kUsage);
      return kExitUsage;
    case ParsedCommandLine::Outcome::kRun:
      break;
  }
  const Options& options = parsed.options;
  QCoreApplication app(argc, argv);

  // An existing BTG file, no mesher.
  if (!options.showFile.empty()) return ShowBtg(options);

  // Many pictures, by a few workers; and a worker of such a batch.
  if (!options.outputFolder.empty()) return ConvertPictures(options);
  if (options.worker) return RunWorker(options);

  // One picture, in the program folder or the work folder given.
  ConversionRequest request;
  request.picture = options.pictures.front();
  request.output = options.output;
  request.vertexTarget = options.vertexTarget;
  request.redraw = options.redraw;
  request.bestQuality = options.bestQuality;
  request.workFolder =
      options.workFolder.empty() ? ProgramFolder() : std::filesystem::path(options.workFolder);
  request.timeoutSeconds = options.timeoutSeconds;
  request.showProgress = ::isatty(STDERR_FILENO) == 1;
  request.renderPng = options.renderPng;
  request.errorsPng = options.errorsPng;
  // An interrupt stops the mesher rather than leaving it running, then ends the program by it.
  const InterruptWatch watch;
  const Result<ConvertedMesh> conversion = ConvertPicture(request);
  if (!conversion.ok()) {
    std::fprintf(stderr, "%s\n", conversion.status().message().c_str());
    if (InterruptWatch::Received() != 0) InterruptWatch::EndBySignal(InterruptWatch::Received());
    return conversion.status().badInput() ? kExitUsage : kExitFailure;
  }
  std::printf("Vertices: %d\nPolygons: %d\n%s\n", conversion->vertexCount, conversion->faceCount,
              PsnrLine(conversion->psnr).c_str());
  return kExitSuccess;
}
