// skyloom-batch: Generate BTG (or the reading half of Redraw Mesh) and Save BTG As, for scripts.
//
//   skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [--redraw] PICTURE OUTPUT
//   skyloom-batch [-p TARGET] [--quality Q] [--timeout SECONDS] [-j JOBS] -o OUTDIR PICTURE...
//
// Exit status: 0 saved; 1 no mesh, a malformed temp.obj, a failed export, start or save, a
// mesher that did not finish in time, or (with -o) any picture failed; 2 bad usage or a picture
// that cannot be loaded.
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

#include "batch/convert.h"
#include "batch/exit_codes.h"
#include "batch/options.h"
#include "batch/picture_batch.h"
#include "platform/program_folder.h"

int main(int argc, char** argv) {
  using namespace skyloom;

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

  // Many pictures, each by a child of its own.
  if (!options.outputFolder.empty()) return ConvertPictures(options);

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
  const Conversion conversion = ConvertPicture(request);
  if (conversion.exitCode != kExitSuccess) {
    std::fprintf(stderr, "%s\n", conversion.message.c_str());
    return conversion.exitCode;
  }
  std::printf("Vertices: %d\nPolygons: %d\n", conversion.vertexCount, conversion.faceCount);
  return kExitSuccess;
}
