// skyloom-batch: Generate BTG (or the reading half of Redraw Mesh) and Save BTG As, for scripts.
//
//   skyloom-batch [-p TARGET] [--redraw] PICTURE OUTPUT
//
// Exit status: 0 saved; 1 no mesh, a malformed temp.obj, a failed export, start or save;
// 2 bad usage or a picture that cannot be loaded.
#include <QCoreApplication>
#include <QString>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>
#include <string>
#include <unistd.h>

#include "batch/batch_host.h"
#include "btg/btg_writer.h"
#include "mesh/mesh_commands.h"
#include "mesh/mesh_tables.h"
#include "mesh/vertex_target.h"
#include "platform/command_file.h"
#include "platform/preview_raster.h"
#include "platform/program_folder.h"

namespace skyloom {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: skyloom-batch [-p TARGET] [--redraw] PICTURE OUTPUT\n"
    "  Turns PICTURE into a BTG background mesh saved as OUTPUT (used as given, no extension\n"
    "  added), with the work files and the mesher in this program's folder.\n"
    "  -p TARGET   vertices asked of the mesher, read like the Vertex Target box (default 1000)\n"
    "  --redraw    do not run the mesher: read the temp.obj already in the program folder and\n"
    "              colour it from PICTURE\n"
    "  -h, --help  show this text\n"
    "On success prints the mesh's vertex and polygon counts.\n";

struct Options {
  double vertexTarget = 1000;
  bool redraw = false;
  std::string picture;
  std::string output;
};

// The options, or nothing after printing usage (exitCode set: 0 for -h, 2 for a mistake).
std::optional<Options> ParseOptions(int argc, char** argv, int* exitCode) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      *exitCode = 0;
      return std::nullopt;
    }
    if (arg == "-p" && i + 1 < argc) {
      options.vertexTarget = ReadVertexTarget(argv[++i]);
    } else if (arg == "--redraw") {
      options.redraw = true;
    } else if (arg == "--" && i + 1 < argc) {
      positional.insert(positional.end(), argv + i + 1, argv + argc);
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "skyloom-batch: %s\n%s",
                   arg == "-p" ? "-p needs a TARGET" : ("unknown option " + arg).c_str(), kUsage);
      *exitCode = kExitUsage;
      return std::nullopt;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "skyloom-batch: expected PICTURE and OUTPUT\n%s", kUsage);
    *exitCode = kExitUsage;
    return std::nullopt;
  }
  options.picture = positional[0];
  options.output = positional[1];
  return options;
}

int Run(const Options& options) {
  // Load Image.
  QImage picture;
  if (!LoadPicture(QString::fromStdString(options.picture), &picture).ok()) {
    std::fputs(" Not a valid image file \n", stderr);
    return kExitUsage;
  }
  const PreviewRaster preview(picture);

  // Generate BTG, or the reading half of Redraw Mesh.
  BatchHost host(preview, ::isatty(STDERR_FILENO) == 1);
  const std::filesystem::path folder = ProgramFolder();
  const MeshCommandResult result =
      options.redraw ? RedrawMesh(host, folder)
                     : GenerateBtg(host, folder, options.vertexTarget, StartCommandFile);
  if (!result.status.ok()) {
    std::fprintf(stderr, "%s\n", result.status.message().c_str());
    return kExitFailure;
  }

  // Save BTG As.
  if (!HasMesh()) {
    std::fputs(" No Mesh to save \n", stderr);
    return kExitFailure;
  }
  const Status saved = WriteBtgFile(options.output);
  if (!saved.ok()) {
    std::fprintf(stderr, " Could not save the BTG file: %s\n", saved.message().c_str());
    return kExitFailure;
  }

  // BTG Mesh Properties.
  std::printf("Vertices: %d\nPolygons: %d\n", Mesh().vertexCount, Mesh().faceCount);
  return 0;
}

}  // namespace
}  // namespace skyloom

int main(int argc, char** argv) {
  // A file-size limit makes a write fail, reported like a full disk, instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  int exitCode = 0;
  const std::optional<skyloom::Options> options = skyloom::ParseOptions(argc, argv, &exitCode);
  if (!options) return exitCode;
  QCoreApplication app(argc, argv);
  return skyloom::Run(*options);
}
